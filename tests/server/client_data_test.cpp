// What clients write: the same on every storage, never able to break another player's
// queries, and never served back as a value only the server makes.
#include <gtest/gtest.h>

#include "server/content/ContentCheck.h"
#include "server/service/Objects.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Checks how data written by clients is taken in, stored and sent back, on each storage kind. Two
// tests go through the service and look at what it refuses or returns unchanged. The other two use
// StoreDirectly to place objects that the service would refuse today, then read them as a client
// does. StaticDataId supplies the id of the real static object, which the forged and legacy values
// point to.
class ClientDataTest : public BackendTest {
  protected:
    std::string StaticDataId() {
        return Server().Client().Call("config.get").Data()["internal"]["static_data"]["id"];
    }
};
KESTRIX_ALL_STORAGES(ClientDataTest);

Json Ref(const std::string& id, const std::string& className) {
    return Json{{"id", id}, {"className", className}, {"type", "Reference"}};
}

Json Query(const std::string& attribute, const Json& value) {
    return Json{{"className", "Game"}, {"attribute", attribute}, {"value", value}};
}

// Joined from pieces because a constructor that takes a C string would stop at the NUL. The result
// has three characters, with the NUL in the middle.
const std::string NUL_TEXT = std::string("a") + '\0' + "b";

TEST_P(ClientDataTest, TextHoldingTheCharacterU0000IsRefusedAtTheDoor) {
    Player player = Server().Register("nul-device");
    TestClient client = Server().ClientFor(player);
    struct Case {
        const char* name;
        std::string service;
        Json params;
    };
    // The cases cover an object's values, its keys, nested lists, and parameters of services that
    // store no game, so the check has to cover the whole request and not just the data of an
    // object.
    const std::vector<Case> cases{
        {"in a value", "object.set", NewGame(Json{{"locale", "paris"}, {"name", NUL_TEXT}})},
        {"in a key", "object.set", NewGame(Json{{"locale", "paris"}, {NUL_TEXT, 1}})},
        {"deep in a list", "object.set",
         NewGame(Json{{"rounds", Json::array({Json{{"names", Json::array({NUL_TEXT})}}})}})},
        {"in a query's value", "object.query", Query("locale", NUL_TEXT)},
        {"in a receipt", "store.save_receipt", Json{{"receipt", NUL_TEXT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = client.Call(c.service, c.params);
        EXPECT_EQ(reply.Error(), 7) << reply.raw;
        EXPECT_NE(reply.Message().find("U+0000"), std::string::npos) << reply.Message();
    }
    // A second player uses the same locale, paris, as the first two refused writes. The query must
    // succeed and find one object, the neighbour's own.
    Player other = Server().Register("nul-neighbour");
    TestClient neighbour = Server().ClientFor(other);
    ASSERT_EQ(neighbour.Call("object.set", NewGame(Json{{"locale", "paris"}})).Error(), 0);
    Reply found = neighbour.Call("object.query", Query("locale", "paris"));
    ASSERT_EQ(found.Error(), 0) << found.raw;
    EXPECT_EQ(found.Data().size(), 1u) << found.raw;
}

TEST_P(ClientDataTest, AnObjectStoredEarlierWithU0000BreaksNobodysQuery) {
    Player player = Server().Register("query-device");
    TestClient client = Server().ClientFor(player);
    Reply own = client.Call("object.set", NewGame(Json{{"locale", "rome"}}));
    ASSERT_EQ(own.Error(), 0) << own.raw;

    StoredObject poisoned;
    poisoned.className = "Game";
    poisoned.data = R"({"locale":"rome","name":"a\u0000b"})";
    poisoned.acl = Json{{DEFAULT_APP_ID, {{"1", 15}}}}.dump();
    poisoned.version = 1;
    StoreDirectly(*_storage, poisoned);

    Reply found = client.Call("object.query", Query("locale", "rome"));
    ASSERT_EQ(found.Error(), 0) << found.raw;
    // Both objects have the locale rome, but only the player's own comes back: the poisoned one is
    // left out and does not make the query fail.
    ASSERT_EQ(found.Data().size(), 1u) << found.raw;
    EXPECT_EQ(found.Data().begin().value()["id"], own.Data()["id"]);
}

TEST_P(ClientDataTest, AClientWritesReferencesButNoServerMadeValue) {
    Player player = Server().Register("typed-device");
    TestClient client = Server().ClientFor(player);
    std::string game = client.Call("object.set", NewGame(Json{{"n", 0}})).Data()["id"];
    // Carries the id and class of the real static object, but a made-up version 99 and empty
    // Globals. Stored as it is, it could later be served as if the server had made it.
    Json forged{{"id", StaticDataId()},
                {"className", "_StaticObject"},
                {"type", "Blob"},
                {"version", 99},
                {"data", {{"Globals", Json::array()}}}};
    struct Case {
        const char* name;
        Json data;
        int error;
    };
    // A map counts as a typed value only when it has an id, a class and a type of Reference or
    // Blob. With one of these missing, or with another type such as Pet, it is plain data and must
    // be accepted. A Reference is also checked for a string id and a known class.
    const std::vector<Case> cases{
        {"a blob", Json{{"static", forged}}, 7},
        {"a blob deep in a list", Json{{"list", Json::array({1, Json{{"x", forged}}})}}, 7},
        {"a reference with a number for id",
         Json{{"g", Json{{"id", 5}, {"className", "Game"}, {"type", "Reference"}}}}, 7},
        {"a reference to no known class", Json{{"g", Ref(game, "Weapon")}}, 7},
        {"a reference", Json{{"games", Json::array({Ref(game, "Game")})}}, 0},
        {"a reference to the static data", Json{{"s", Ref(StaticDataId(), "_StaticObject")}}, 0},
        {"a map with an id and a class but no type",
         Json{{"g", Json{{"id", "7"}, {"className", "Game"}}}}, 0},
        {"a map of another type",
         Json{{"g", Json{{"id", "7"}, {"className", "Game"}, {"type", "Pet"}}}}, 0},
        {"a map typed blob without an id", Json{{"g", Json{{"type", "Blob"}}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply saved = client.Call("object.set", NewGame(c.data));
        EXPECT_EQ(saved.Error(), c.error) << saved.raw;
        if (c.error != 0) {
            EXPECT_NE(saved.Message().find("\"data\""), std::string::npos) << saved.Message();
            // A refused write returns no id, so there is nothing to fetch.
            continue;
        }
        // The fetch does not ask for references to be expanded, so even the accepted references
        // must come back just as they were written.
        Reply fetched =
            client.Call("object.get", Json{{"id", saved.Data()["id"]}, {"className", "Game"}});
        EXPECT_EQ(SortedJson(fetched.Data()["data"]), SortedJson(c.data));
    }
}

TEST_P(ClientDataTest, ABlobStoredEarlierGoesOutAsAReferenceToTheRealObject) {
    Player player = Server().Register("legacy-device");
    TestClient client = Server().ClientFor(player);
    std::string staticId = StaticDataId();
    // The same forged shape as in the test above, stored directly because the service now refuses
    // it.
    StoredObject legacy;
    legacy.className = "Game";
    legacy.data = Json{{"static",
                        {{"id", staticId},
                         {"className", "_StaticObject"},
                         {"type", "Blob"},
                         {"version", 99},
                         {"data", {{"Globals", Json::array()}}}}}}
                      .dump();
    // The access list names the player, so that the player's own client can fetch the object. It
    // needs the storage form of the id, hence the parse.
    legacy.acl = Acl::OwnerOnly(DEFAULT_APP_ID, *ParseWireId(player.appUserId)).dump();
    legacy.version = 1;
    std::string id = StoreDirectly(*_storage, legacy);

    // With references at 0, the blob shrinks to id, class and type Reference. Its stored version
    // and data must not go out.
    Reply plain =
        client.Call("object.get", Json{{"id", id}, {"className", "Game"}, {"references", 0}});
    ASSERT_EQ(plain.Error(), 0) << plain.raw;
    EXPECT_EQ(SortedJson(plain.Data()["data"]["static"]),
              SortedJson(Ref(staticId, "_StaticObject")));

    // With references at 1, the server builds the blob from the real object. Version 1 and the
    // content file's data replace the stored 99 and the empty Globals.
    Reply expanded =
        client.Call("object.get", Json{{"id", id}, {"className", "Game"}, {"references", 1}});
    // The expanded reply holds the whole game content, so only its first 300 characters are
    // printed.
    ASSERT_EQ(expanded.Error(), 0) << expanded.raw.substr(0, 300);
    const Json& blob = expanded.Data()["data"]["static"];
    EXPECT_EQ(blob["type"], "Blob");
    EXPECT_EQ(blob["version"], 1);
    EXPECT_EQ(blob["data"], ReadContentFile(KESTRIX_CONTENT_FILE));
}

}  // namespace
}  // namespace Kestrix::Server::Testing
