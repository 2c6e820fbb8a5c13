// analytics.add: the game's analytics records and crash reports, written by a signed-in
// player under their own account and readable by nobody through the protocol.
#include <gtest/gtest.h>

#include "server/service/Objects.h"
#include "server/storage/Storage.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Sends records to analytics.add through a player's client, then opens a second database handle on
// the same storage to see what was filed, because the protocol offers no way to look. The first
// test checks the owner put on each record, the second that the read services refuse the record's
// class, the third that bad batches get an error code. Each test registers its own player.
class AnalyticsTest : public BackendTest {
  protected:
    Json Records(const Json& records) { return Json{{"records", records}}; }
    // The user_id of 9999 is a false claim made on purpose: the first test shows that it does not
    // become the owner on file.
    Json Event(const std::string& name) {
        return Json{
            {"kind", "event"}, {"name", name}, {"params", Json::object()}, {"user_id", "9999"}};
    }
};

TEST_P(AnalyticsTest, APlayersRecordsAreStoredUnderTheirOwnAccount) {
    Player player = Server().Register("analytics-1");
    TestClient client = Server().ClientFor(player);
    Reply reply = client.Call(
        "POST", "analytics.add",
        Records(Json::array(
            {Event("user_logged_in"),
             Json{{"kind", "crash"}, {"fatal", true}, {"message", "The game ended on SIGSEGV"}}})));
    ASSERT_EQ(reply.Error(), 0) << reply.raw;
    EXPECT_EQ(reply.Data()["stored"], 2);

    // Each record names the session's user, whatever the record itself claims.
    auto db = OpenDatabase(_storage->Url(), Durability::Normal, {.size = 1});
    auto lease = db->Acquire();
    const int64_t user = *ParseWireId(player.appUserId);
    // The value to match is given as JSON text, so a string carries its own quotes inside the C++
    // literal.
    auto events = lease->FindByAttribute("_AnalyticsRecord", "kind", "\"event\"", 10);
    auto crashes = lease->FindByAttribute("_AnalyticsRecord", "kind", "\"crash\"", 10);
    // The sizes are asserted, not just expected, because the lines below index the first element
    // of each list.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_EQ(Json::parse(events[0].data)["name"], "user_logged_in");
    EXPECT_EQ(Json::parse(crashes[0].data)["message"], "The game ended on SIGSEGV");
    for (const auto& row : {events[0], crashes[0]}) {
        // The owner is read from `internal`, which is kept apart from the `data` that holds the
        // client's own fields.
        EXPECT_EQ(Json::parse(row.internal)["user"], user);
    }
}

TEST_P(AnalyticsTest, NobodyReadsThemThroughTheProtocol) {
    Player player = Server().Register("analytics-2");
    TestClient client = Server().ClientFor(player);
    ASSERT_EQ(client.Call("POST", "analytics.add", Records(Json::array({Event("x")}))).Error(), 0);
    auto db = OpenDatabase(_storage->Url(), Durability::Normal, {.size = 1});
    auto rows = db->Acquire()->FindByAttribute("_AnalyticsRecord", "name", "\"x\"", 10);
    ASSERT_EQ(rows.size(), 1u);
    // The id of the row that was just stored goes into the request, so the error cannot come from
    // a missing object. Code 6 is the answer for a class the protocol does not know, while an
    // unknown id would give 5.
    const std::string id = WireId(rows[0].id);
    EXPECT_EQ(
        client.Call("object.get", Json{{"id", id}, {"className", "_AnalyticsRecord"}}).Error(), 6);
    // The query would match the stored row, yet it gets the same refusal instead of an empty
    // result.
    EXPECT_EQ(
        client
            .Call("object.query",
                  Json{{"className", "_AnalyticsRecord"}, {"attribute", "name"}, {"value", "x"}})
            .Error(),
        6);
}

TEST_P(AnalyticsTest, RefusesWhatItCannotFile) {
    Player player = Server().Register("analytics-3");
    TestClient signedIn = Server().ClientFor(player);
    Json tooMany = Json::array();
    // Each of these 201 records is valid alone, so only their number can cause the refusal.
    for (int i = 0; i < 201; ++i) tooMany.push_back(Event("e"));
    struct Case {
        const char* what;
        bool withSession;
        Json params;
        int error;
    };
    // A missing session answers 2 even though its record is valid. The other cases are signed in
    // and answer 7, so the fault lies in the parameters. The oversized record is a well-formed
    // event apart from its name of 17000 bytes.
    const std::vector<Case> cases = {
        {"no session", false, Records(Json::array({Event("e")})), 2},
        {"no list", true, Json{{"records", "x"}}, 7},
        {"a record that is not an object", true, Records(Json::array({1})), 7},
        {"an unknown kind", true, Records(Json::array({Json{{"kind", "other"}}})), 7},
        {"too many at once", true, Records(tooMany), 7},
        {"an oversized record", true,
         Records(Json::array({Json{{"kind", "event"}, {"name", std::string(17000, 'a')}}})), 7},
    };
    TestClient anonymous = Server().Client();
    for (const auto& c : cases) {
        TestClient& client = c.withSession ? signedIn : anonymous;
        EXPECT_EQ(client.Call("POST", "analytics.add", c.params).Error(), c.error) << c.what;
    }
}

KESTRIX_ALL_STORAGES(AnalyticsTest);

}  // namespace
}  // namespace Kestrix::Server::Testing
