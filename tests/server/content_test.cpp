// The content check, on the game's own content and on damaged copies of it, and the import
// that replaces the static data.
#include <gtest/gtest.h>

#include <functional>

#include "server/content/ContentCheck.h"
#include "server/content/ContentStore.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Loads the game's content file once and shares it as a constant between the tests. The first
// tests run the check on it and measure it, and the damage test breaks one thing at a time in a
// copy and expects CheckContent to name the place. The last test puts a changed copy into a seeded
// storage with ImportContent, then starts a server there and reads the data as a client would.
const Json& GameContent() {
    static const Json content = ReadContentFile(KESTRIX_CONTENT_FILE);
    return content;
}

TEST(ContentCheckTest, TheGamesContentPasses) {
    // Each problem becomes a failure of its own, so one run lists them all.
    for (const auto& problem : CheckContent(GameContent())) ADD_FAILURE() << problem.ToString();
}

TEST(ContentCheckTest, TheGamesContentIsSizedForRealPlay) {
    const Json& content = GameContent();
    size_t cities = content["Cities"].size() + content["CitiesNew"].size();
    EXPECT_GE(cities, 12u);
    // Some city must be open at level 1, or a new player would have nowhere to play.
    EXPECT_EQ(content["Cities"]["san_francisco"]["level_needed"], 1);
    EXPECT_EQ(content["Powerups"].size(), 9u);
    EXPECT_GE(content["FirstNames"].size(), 50u);
    EXPECT_GE(content["LastNames"].size(), 50u);
    EXPECT_GE(content["SocialBotDetails"].size(), 10u);
    // For each number of cards from 1 to 8, exactly one row may apply, with both ends of its range
    // included. Rows for 1 to 2 and 2 to 4 cards would give a count of 2 at two cards, and a gap
    // would give 0.
    for (int cards = 1; cards <= 8; ++cards) {
        int rows = 0;
        for (const auto& row : content["PowerupWeights"]) {
            rows += row["min_cards"] <= cards && cards <= row["max_cards"];
        }
        EXPECT_EQ(rows, 1) << cards << " cards";
    }
    std::set<std::string> currencies, tabs;
    for (const auto& item : content["Store"]) {
        currencies.insert(item["currency"]);
        tabs.insert(item["store_category"]);
    }
    // The currencies must match this set exactly, while the tabs below only have to be present and
    // may have others beside them.
    EXPECT_EQ(currencies, (std::set<std::string>{"iap", "chips", "coins"}));
    for (const char* tab : {"chips", "coins", "time_extenders", "powerups", "keys"}) {
        EXPECT_TRUE(tabs.count(tab)) << tab;
    }
}

// `apply` changes a copy of the content in one place, and `where` is the path the check must
// report, from data set to record to field.
struct Damage {
    const char* name;
    std::function<void(Json&)> apply;
    const char* where;  // the start of the problem's text
};

TEST(ContentCheckTest, EachDamageIsReportedWithDataSetRecordAndField) {
    // Most entries damage a single field or record, but some break a link between data sets: a
    // collection without its city, an item without its collection, or two cities that need the
    // same level.
    const std::vector<Damage> damages{
        {"missing data set", [](Json& c) { c.erase("Gifts"); }, "Gifts: missing data set"},
        {"missing field", [](Json& c) { c["Levels"]["7"].erase("xp_delta"); },
         "Levels/7/xp_delta: missing field"},
        {"wrong kind", [](Json& c) { c["Cities"]["paris"]["card_cost"] = "eight"; },
         "Cities/paris/card_cost: must be an integer"},
        {"shared city level", [](Json& c) { c["Cities"]["rome"]["level_needed"] = 12; },
         "Cities/rome/level_needed: same level"},
        {"level record missing below the cap", [](Json& c) { c["Levels"].erase("39"); },
         "Levels/39: missing level record"},
        {"collection of no city",
         [](Json& c) { c["Collections"]["atlantis"] = c["Collections"]["rome"]; },
         "Collections/atlantis: no city"},
        {"item of no collection",
         [](Json& c) { c["CollectionItems"]["rome_gelato"]["collection_id"] = "atlantis"; },
         "CollectionItems/rome_gelato/collection_id"},
        {"unknown store category",
         [](Json& c) { c["Store"]["chips_25"]["store_category"] = "gems"; },
         "Store/chips_25/store_category: unknown value \"gems\""},
        {"unknown currency", [](Json& c) { c["Store"]["chips_25"]["currency"] = "gold"; },
         "Store/chips_25/currency"},
        {"unknown image", [](Json& c) { c["Store"]["chips_25"]["image"] = "shop/x.png"; },
         "Store/chips_25/image"},
        {"missing fixed product", [](Json& c) { c["Store"].erase("1_spin"); },
         "Store/1_spin: missing store item"},
        {"unknown slot symbol", [](Json& c) { c["SlotMachine"]["keys"]["symbol"] = "slots/x.png"; },
         "SlotMachine/keys/symbol"},
        {"unknown power-up", [](Json& c) { c["Powerups"]["freeze"]["name"] = "melt"; },
         "Powerups/freeze/name"},
        {"achievement over no statistic",
         [](Json& c) { c["Achievements"]["first_bingo"]["game_stat"] = "naps"; },
         "Achievements/first_bingo/game_stat"},
        {"missing global", [](Json& c) { c["Globals"].erase("regen_seconds"); },
         "Globals/regen_seconds: missing global"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A fresh copy for each case, so that damage does not add up and the shared content stays
        // whole.
        Json content = GameContent();
        damage.apply(content);
        auto problems = CheckContent(content);
        bool found = false;
        for (const auto& problem : problems) {
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            // One damage may lead to several problems; it is enough that one of them begins with
            // the expected path.
            found |= problem.ToString().rfind(damage.where, 0) == 0;
        }
        EXPECT_TRUE(found) << (problems.empty() ? "no problem reported"
                                                : "first: " + problems.front().ToString());
    }
}

TEST(ContentImportTest, ImportReplacesTheStaticDataAndRaisesItsVersion) {
    // The short-lived server started next fills the empty storage with the game's content, so the
    // import has existing static data to replace.
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    { LocalBackend server(*storage); }
    Json content = GameContent();
    // The changed value serves as a marker: reading 90 through the server shows that the imported
    // copy is the one in use.
    content["Globals"]["game_time"]["value"] = 90;
    auto database = OpenDatabase(storage->Url(), Durability::Normal, {.size = 1});
    auto lease = database->Acquire();
    ImportContent(*lease, content, DEFAULT_APP_ID, 0);

    LocalBackend server(*storage);
    TestClient client = server.Client();
    // The id is taken from config.get, as a game client does it, so the test also checks that the
    // configuration still points to the static object after the import.
    Json reference = client.Call("config.get").Data()["internal"]["static_data"];
    Reply data =
        client.Call("object.get", Json{{"id", reference["id"]}, {"className", "_StaticObject"}});
    EXPECT_EQ(data.Data()["data"]["Globals"]["game_time"]["value"], 90);
    // Seeding made version 1, so the import must leave version 2.
    EXPECT_EQ(data.Data()["version"], 2);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
