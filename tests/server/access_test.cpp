// Who may read and write what: own, another player's, public objects; no token, a bad
// token, a wrong application id.
#include <gtest/gtest.h>

#include <map>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Calls a local backend as different callers and checks the error code each one gets: 0 for
// success, 2 for a refusal and 3 for a bad token. The main test walks the CASES table over four
// objects, keeping count of their versions, because the accepted writes build on each other. The
// other tests cover bulk reads and queries without a session, the creation of objects, and changes
// to an object's access list. Each registers its own players first, since their ids and tokens are
// what the calls are made of.
class AccessTest : public BackendTest {};
INSTANTIATE_TEST_SUITE_P(, AccessTest, ::testing::Values(StorageKind::Sqlite), StorageName);

// The values index the name list below, so the order of the two must match.
enum class Who { Owner, Other, NoToken, BadToken, WrongAppId, NoAppId };
enum class What { Profile, Account, Game, StaticData };
enum class Action { Read, Write };

struct Case {
    Who who;
    What what;
    Action action;
    // The expected error code, with 0 meaning that the call succeeds and returns data.
    int error;
};

const char* Name(Who who) {
    static const char* names[] = {"owner",     "other",        "no token",
                                  "bad token", "wrong app id", "no app id"};
    return names[static_cast<int>(who)];
}

// As with the callers, a new kind of object needs its name at the same position, and also an entry
// in the object and version maps of the test.
const char* Name(What what) {
    static const char* names[] = {"profile", "account", "game", "static data"};
    return names[static_cast<int>(what)];
}

// Profiles and games are their owner's alone; an account is readable by every signed-in
// player and writable by its owner; the static data is readable by everybody, token or not.
const Case CASES[] = {
    {Who::Owner, What::Profile, Action::Read, 0},
    {Who::Other, What::Profile, Action::Read, 2},
    {Who::NoToken, What::Profile, Action::Read, 2},
    {Who::Owner, What::Profile, Action::Write, 0},
    {Who::Other, What::Profile, Action::Write, 2},
    {Who::NoToken, What::Profile, Action::Write, 2},
    {Who::Owner, What::Account, Action::Read, 0},
    {Who::Other, What::Account, Action::Read, 0},
    {Who::NoToken, What::Account, Action::Read, 2},
    {Who::Owner, What::Account, Action::Write, 0},
    {Who::Other, What::Account, Action::Write, 2},
    {Who::NoToken, What::Account, Action::Write, 2},
    {Who::Owner, What::Game, Action::Read, 0},
    {Who::Other, What::Game, Action::Read, 2},
    {Who::NoToken, What::Game, Action::Read, 2},
    {Who::Owner, What::Game, Action::Write, 0},
    {Who::Other, What::Game, Action::Write, 2},
    {Who::NoToken, What::StaticData, Action::Read, 0},
    {Who::Other, What::StaticData, Action::Read, 0},
    {Who::Owner, What::StaticData, Action::Write, 2},
    {Who::BadToken, What::Profile, Action::Read, 3},
    {Who::BadToken, What::StaticData, Action::Read, 3},
    {Who::BadToken, What::Game, Action::Write, 3},
    {Who::WrongAppId, What::Profile, Action::Read, 2},
    {Who::WrongAppId, What::StaticData, Action::Read, 2},
    {Who::NoAppId, What::StaticData, Action::Read, 2},
    {Who::WrongAppId, What::Game, Action::Write, 2},
};

TEST_P(AccessTest, EveryReadAndWriteFollowsTheAccessList) {
    Player owner = Server().Register("owner-device");
    Player other = Server().Register("other-device");
    TestClient ownerClient = Server().ClientFor(owner);
    std::string game = ownerClient.Call("object.set", NewGame(Json{{"n", 0}})).Data()["id"];
    // The id of the static data is not fixed; config.get hands it out even to a client without a
    // token.
    std::string staticData =
        Server().Client().Call("config.get").Data()["internal"]["static_data"]["id"];
    std::map<What, std::pair<std::string, std::string>> objects{
        {What::Profile, {owner.userDataId, "_ZUUserData"}},
        {What::Account, {owner.appUserId, "_ZUAppUser"}},
        {What::Game, {game, "Game"}},
        {What::StaticData, {staticData, "_StaticObject"}}};
    // The version each object is at now. All four start at 1, and only an accepted write moves one
    // on.
    std::map<What, int> versions{
        {What::Profile, 1}, {What::Account, 1}, {What::Game, 1}, {What::StaticData, 1}};

    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(Name(c.who)) + " / " + Name(c.what) +
                     (c.action == Action::Read ? " / read" : " / write"));
        // A fresh client for each row, so no token or application id carries over from the row
        // before.
        TestClient client = Server().Client();
        // The wrong application id goes with the owner's valid token, so the id alone can be the
        // cause of the refusal.
        if (c.who == Who::Owner || c.who == Who::WrongAppId) client.SetToken(owner.token);
        if (c.who == Who::Other) client.SetToken(other.token);
        // A token that was never handed out. It is refused with 3 even for the static data, which
        // can be read with no token at all.
        if (c.who == Who::BadToken) client.SetToken(std::string(64, 'a'));
        if (c.who == Who::WrongAppId) client.SetAppId("123456789012345678");
        if (c.who == Who::NoAppId) client.SetAppId(std::nullopt);
        auto [id, className] = objects[c.what];
        Reply reply;
        if (c.action == Action::Read) {
            reply = client.Call("object.get", Json{{"id", id}, {"className", className}});
        } else {
            // A write must name the next version. The owner's profile write sends 2 and is
            // accepted; the other player's then sends 3 and is refused, so the profile stays at 2.
            // Since refused writes carry the right number too, their error comes from the access
            // rules and not from a stale version.
            int version = versions[c.what] + 1;
            reply = client.Call("object.set", Json{{"className", className},
                                                   {"id", id},
                                                   {"version", version},
                                                   {"data", {{"written", version}}}});
            if (reply.Error() == 0) versions[c.what] = version;
        }
        EXPECT_EQ(reply.Error(), c.error) << reply.raw;
        // Data must be present exactly when the call succeeded, so a refusal cannot give away the
        // object along with its error.
        EXPECT_EQ(reply.body.contains("data"), c.error == 0) << reply.raw;
    }
}

TEST_P(AccessTest, WithoutASessionOnlyTheContentIsReadable) {
    Player player = Server().Register("walked-device");
    TestClient anonymous = Server().Client();
    Reply bulk = anonymous.Call(
        "object.multi_get",
        Json{{"objects",
              Json::array({Json{{"id", player.appUserId}, {"className", "_ZUAppUser"}},
                           Json{{"id", player.userDataId}, {"className", "_ZUUserData"}}})}});
    ASSERT_EQ(bulk.Error(), 0) << bulk.raw;
    // The bulk call itself succeeds; objects the caller may not read are left out of the list
    // instead of failing the whole call.
    EXPECT_EQ(bulk.Data()["objects"], Json::array());
    Reply random = anonymous.Call(
        "object.query",
        Json{{"className", "_ZUAppUser"}, {"attribute", "_Random"}, {"value", ""}, {"auth", true}});
    ASSERT_EQ(random.Error(), 0) << random.raw;
    // The query likewise reports no error and answers with an empty object, so it gives no hint of
    // the player registered above.
    EXPECT_EQ(random.Data(), Json::object());

    Reply config = anonymous.Call("config.get");
    ASSERT_EQ(config.Error(), 0) << config.raw;
    const Json& staticData = config.Data()["internal"]["static_data"];
    Reply content = anonymous.Call(
        "object.get", Json{{"id", staticData["id"]}, {"className", staticData["className"]}});
    // The content can be long, so a failure prints only its first 300 characters.
    EXPECT_EQ(content.Error(), 0) << content.raw.substr(0, 300);
}

TEST_P(AccessTest, OnlyGamesAreMadeByClientsAndOnlyWithASession) {
    Player player = Server().Register("maker-device");
    TestClient signedIn = Server().ClientFor(player);
    // No id is sent, so these calls ask for new objects. Being signed in does not help with any of
    // these four classes.
    for (const char* className : {"_ZUUserData", "_ZUAppUser", "_Config", "_StaticObject"}) {
        EXPECT_EQ(
            signedIn.Call("object.set", Json{{"className", className}, {"data", Json::object()}})
                .Error(),
            2)
            << className;
    }
    // The one class a player may create is refused as well once the session is missing.
    EXPECT_EQ(Server().Client().Call("object.set", NewGame(Json::object())).Error(), 2);
}

TEST_P(AccessTest, ChangingAnAccessListNeedsTheAdminBit) {
    Player owner = Server().Register("acl-owner");
    Player other = Server().Register("acl-other");
    TestClient ownerClient = Server().ClientFor(owner);
    // A game the owner shares for reading and writing, without the admin bit.
    Json shared{{DEFAULT_APP_ID, {{owner.appUserId, 15}, {other.appUserId, 3}}}};
    Reply created = ownerClient.Call(
        "object.set", Json{{"className", "Game"}, {"data", {{"n", 1}}}, {"acls", shared}});
    ASSERT_EQ(created.Error(), 0) << created.raw;
    std::string id = created.Data()["id"];
    TestClient otherClient = Server().ClientFor(other);
    // This plain write has to succeed first: it proves that the other player may write, so the
    // refusal that follows can only be about the access list.
    EXPECT_EQ(
        otherClient
            .Call("object.set",
                  Json{{"className", "Game"}, {"id", id}, {"version", 2}, {"data", {{"n", 2}}}})
            .Error(),
        0);
    // A list naming the other player alone, which would shut the owner out if it were accepted.
    Json takeover{{DEFAULT_APP_ID, {{other.appUserId, 15}}}};
    // Version 3 is the correct next one after the write above, so the version is not what gets
    // this call refused.
    EXPECT_EQ(otherClient
                  .Call("object.set",
                        Json{{"className", "Game"}, {"id", id}, {"version", 3}, {"acls", takeover}})
                  .Error(),
              2);
    // The owner can still read the game, so the refused call left the old list in force.
    EXPECT_EQ(ownerClient.Call("object.get", Json{{"id", id}, {"className", "Game"}}).Error(), 0);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
