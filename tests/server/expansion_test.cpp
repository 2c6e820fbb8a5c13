// Reference expansion costs no more than its answer: every object is written at most once
// per answer, and an answer that would pass its budget of objects or bytes is refused.
#include <gtest/gtest.h>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Stores objects that refer to themselves, to each other or to nothing, fetches them back with
// expansion on, and checks how often each one's data shows up in the answer and which fetches are
// refused. SetUp registers a player and binds the client to it, so every call is made as that
// player. A test first creates objects with NewGameId to learn their ids, then links them with
// Rewrite, since a reference needs an id that exists already. Get or a bulk call fetches the
// result, which is judged both as raw text and as parsed data.
class ExpansionTest : public BackendTest {
  protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns only from the base, so without this check the lines
        // below would go on to use a server that was not started.
        if (IsSkipped()) return;
        _player = Server().Register("expansion-device");
        _client = std::make_unique<TestClient>(Server().ClientFor(_player));
    }

    TestClient& Client() { return *_client; }

    std::string NewGameId(const Json& data = Json{{"n", 0}}) {
        Reply reply = Client().Call("POST", "object.set", NewGame(data));
        // The ASSERT macros need a function returning void, so this one can only record the
        // failure and go on.
        EXPECT_EQ(reply.Error(), 0) << reply.raw.substr(0, 300);
        return reply.Data()["id"];
    }

    // One counter serves all objects of a test, so the first rewrite sends version 2 and the next
    // one 3, even for another object. A failed assertion here ends Rewrite, not the test that
    // called it.
    void Rewrite(const std::string& id, const std::string& className, const Json& data) {
        Reply reply = Client().Call(
            "POST", "object.set",
            Json{{"className", className}, {"id", id}, {"version", ++_version}, {"data", data}});
        ASSERT_EQ(reply.Error(), 0) << reply.raw.substr(0, 300);
    }

    Reply Get(const std::string& id, int references, const std::string& className = "Game") {
        return Client().Call(
            "object.get", Json{{"id", id}, {"className", className}, {"references", references}});
    }

    Player _player;
    std::unique_ptr<TestClient> _client;
    int _version = 1;
};
KESTRIX_ALL_STORAGES(ExpansionTest);

Json Ref(const std::string& id, const std::string& className = "Game") {
    return Json{{"id", id}, {"className", className}, {"type", "Reference"}};
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_P(ExpansionTest, AnObjectFullOfReferencesToItselfIsWrittenOnce) {
    std::string id = NewGameId();
    Json self = Json::array();
    for (int i = 0; i < 10; ++i) self.push_back(Ref(id));
    // The run of 400 letters marks the object's data: it is in the answer once for each time the
    // object is written out.
    const std::string padding(400, 'p');
    Rewrite(id, "Game", Json{{"self", self}, {"padding", padding}});

    // Were every reference followed three levels down, the answer would hold 1 + 10 + 100 + 1000 =
    // 1111 copies of the object.
    Reply reply = Get(id, 3);
    ASSERT_EQ(reply.Error(), 0) << reply.raw.substr(0, 300);
    EXPECT_EQ(Occurrences(reply.raw, padding), 1u) << reply.raw.size() << " bytes";
    // The object is already written as the root of the answer, so its ten references stay as they
    // were stored.
    for (const Json& element : reply.Data()["data"]["self"]) {
        EXPECT_EQ(SortedJson(element), SortedJson(Ref(id)));
    }
}

TEST_P(ExpansionTest, ObjectsReferringToEachOtherAreEachExpandedOnce) {
    std::string a = NewGameId();
    std::string b = NewGameId();
    const std::string paddingA(300, 'a');
    const std::string paddingB(300, 'b');
    Rewrite(a, "Game", Json{{"others", Json::array({Ref(b), Ref(b), Ref(b)})}, {"pad", paddingA}});
    Rewrite(b, "Game", Json{{"others", Json::array({Ref(a), Ref(a), Ref(a)})}, {"pad", paddingB}});

    Reply reply = Get(a, 3);
    ASSERT_EQ(reply.Error(), 0) << reply.raw.substr(0, 300);
    EXPECT_EQ(Occurrences(reply.raw, paddingA), 1u);
    EXPECT_EQ(Occurrences(reply.raw, paddingB), 1u);
    const Json& others = reply.Data()["data"]["others"];
    ASSERT_EQ(others.size(), 3u);
    EXPECT_EQ(others[0]["type"], "Blob") << "the first reference carries the object";
    EXPECT_EQ(others[0]["data"]["pad"], paddingB);
    // Inside the expanded b, the way back to a stays a plain reference, because a is the root.
    EXPECT_EQ(SortedJson(others[0]["data"]["others"][0]), SortedJson(Ref(a)));
    EXPECT_EQ(SortedJson(others[1]), SortedJson(Ref(b)));
    EXPECT_EQ(SortedJson(others[2]), SortedJson(Ref(b)));
}

TEST_P(ExpansionTest, ABulkFetchAnswersEachObjectOnce) {
    std::string id = NewGameId();
    Json entry{{"id", id}, {"className", "Game"}, {"references", 1}};
    Reply reply = Client().Call("object.multi_get",
                                Json{{"objects", Json::array({entry, entry, entry, entry})}});
    ASSERT_EQ(reply.Error(), 0) << reply.raw;
    ASSERT_EQ(reply.Data()["objects"].size(), 1u) << reply.raw;
    EXPECT_EQ(reply.Data()["objects"][0]["id"], id);
}

TEST_P(ExpansionTest, AnAnswerThatWouldLookUpTooManyObjectsIsRefused) {
    Json games = Json::array();
    // The test creates none of these games, so it is the number of look-ups that has to be
    // refused, not the size of what they find.
    for (int i = 0; i < 2100; ++i) games.push_back(Ref(std::to_string(900000000 + i)));
    Rewrite(_player.userDataId, "_ZUUserData", Json{{"games", games}});

    Reply expanded = Get(_player.userDataId, 1, "_ZUUserData");
    EXPECT_EQ(expanded.Error(), 1) << expanded.raw.substr(0, 300);
    EXPECT_NE(expanded.Message().find("limit"), std::string::npos) << expanded.Message();
    EXPECT_FALSE(expanded.body.contains("data"));

    // With references at 0 nothing is looked up, and the same object with all its 2100 references
    // is answered in full.
    Reply plain = Get(_player.userDataId, 0, "_ZUUserData");
    ASSERT_EQ(plain.Error(), 0) << plain.raw.substr(0, 300);
    EXPECT_EQ(plain.Data()["data"]["games"].size(), 2100u);
}

TEST_P(ExpansionTest, AnAnswerThatWouldPassItsSizeIsRefused) {
    // Nine games of nearly a megabyte each: more than an answer may hold.
    Json objects = Json::array();
    for (int i = 0; i < 9; ++i) {
        std::string id = NewGameId(Json{{"blob", std::string(950 * 1000, 'x')}});
        objects.push_back(Json{{"id", id}, {"className", "Game"}});
    }
    // Three of the games, about 2.85 MB, still fit. The refusal of all nine, about 8.55 MB, thus
    // comes from the sum and not from one object.
    Reply some = Client().Call(
        "object.multi_get", Json{{"objects", Json::array({objects[0], objects[1], objects[2]})}});
    ASSERT_EQ(some.Error(), 0) << some.raw.substr(0, 300);
    EXPECT_EQ(some.Data()["objects"].size(), 3u);

    Reply all = Client().Call("object.multi_get", Json{{"objects", objects}});
    EXPECT_EQ(all.Error(), 1) << all.raw.substr(0, 300);
    EXPECT_NE(all.Message().find("limit"), std::string::npos) << all.Message();
    // The refusal itself is short: none of the objects gathered so far may be left in it.
    EXPECT_LT(all.raw.size(), 1000u);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
