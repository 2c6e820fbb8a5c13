// The profile's stored form: reading and writing every field, damaged data, the
// dirty marks, the object store's classes.
#include <gtest/gtest.h>

#include <ostream>

#include "backend/Global.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "profile/AppUser.h"
#include "profile/Cache.h"
#include "profile/UserData.h"
#include "social/Game.h"
#include "support/BackendWorld.h"

namespace Kestrix {
namespace {

// Expects rather than asserts, because ASSERT macros work only in functions returning void.
// Malformed text therefore fails the test but still hands back a null Value.
Value Json(const std::string& json) {
    auto value = ParseJson(json);
    EXPECT_TRUE(value.has_value()) << json;
    return value ? *value : Value();
}

// The text must hold a JSON object, as AsMap throws ValueKindError for other kinds. The map is
// returned by value because the Value it is read from is a temporary that ends with this
// statement.
ValueMap Parse(const std::string& json) {
    return Json(json).AsMap();
}

// A profile in its stored form, every member set (times after 2038-01-19). The
// members of its maps are written in key order.
const char* FULL_PROFILE = R"({
  "xp": 640, "coins": 1234, "chips": 77, "level": 4,
  "lastRegenTime": 4102444800, "chipBonusVersion": 55,
  "gamestats": {"bingos": 12, "daub": 310},
  "collections": {"new_york": false, "san_francisco": true},
  "inventory": {"daub2": 2, "key": 3, "mystery_item": 4, "spin": 1},
  "seenFlags": ["finishedFTUI", "installed"],
  "timers": {"upgrade_app_prompt": 4102444801, "watched_rewarded_ad": 2147483648},
  "achievements": {"first_daubs": {"unlocked": true, "value": 310.0}},
  "games": [],
  "botGames": [{"user": {"name": "Ada", "picUrl": "", "lastLoginTime": 4102444802,
                         "lastNudge": 0, "numNormalPowerups": 12, "numElitePowerups": 0,
                         "isSocialBotUser": true},
                "startTime": 4102444803}],
  "gifts": [{"type": "gift", "message": "Hello", "giftId": "g1"}]
})";

class ProfileStore : public Testing::HeadlessWorldTest {
  protected:
    // Built anew for each test. It has no Id, so it counts as no server object until a test gives
    // it one.
    UserData profile;
};

// Comparing JSON text makes order and number kinds count as well as values. The achievement's
// 310.0 must come back as a real, not as 310, and the top-level members must be written in the
// order FULL_PROFILE lists them.
TEST_F(ProfileStore, EveryFieldReadsAndWritesBackUnchanged) {
    const ValueMap stored = Parse(FULL_PROFILE);
    profile.Load(stored);
    ASSERT_TRUE(profile.IsDataLoaded());
    EXPECT_EQ(ToJsonText(Value(profile.StoredFields())), ToJsonText(Value(stored)));
    EXPECT_TRUE(
        log.Contains("[USER_DATA] User Data loaded: _coins 1234 _chips 77 _xp 640 _level 4"));
}

// 2147483648 is one more than a signed 32-bit integer can hold, so a single narrowing step on the
// way in or out would show. 4102444800 cut to 32 bits would read as -192522496.
TEST_F(ProfileStore, TimesAfter2038StayWhole) {
    profile.Load(Parse(FULL_PROFILE));
    EXPECT_EQ(profile.GetLastRegenTime(), int64_t{4102444800});
    EXPECT_EQ(profile.GetTimeStamp("watched_rewarded_ad"), int64_t{2147483648});
    EXPECT_EQ(profile.GetTimeStamp("upgrade_app_prompt"), int64_t{4102444801});
    // Asserted, not expected: with an empty list the next lines would index past its end.
    ASSERT_EQ(profile.BotGames.size(), 1u);
    EXPECT_EQ(profile.BotGames[0].StartTime, int64_t{4102444803});
    EXPECT_EQ(profile.BotGames[0].User.LastLoginTime, int64_t{4102444802});
    platform.clock.Set(int64_t{2200000000});  // the clock itself past 2038
    // The loaded profile has no timer of this name, so the reset has to create the entry and stamp
    // it with the clock's present time.
    profile.ResetTimeStamp("last_social_bot_add_time");
    EXPECT_EQ(profile.GetTimeStamp("last_social_bot_add_time"), int64_t{2200000000});
    const ValueMap written = profile.StoredFields();
    EXPECT_EQ(written.Find("timers")->AsMap().Find("last_social_bot_add_time")->AsInt(),
              int64_t{2200000000});
}

// Load replaces only what the map holds. With nothing but coins stored, 25 chips, level 1 and
// bonus version -1 are the values a new UserData starts with.
TEST_F(ProfileStore, MissingMembersKeepTheNewPlayersValues) {
    profile.Load(Parse(R"({"coins": 5})"));
    EXPECT_EQ(profile.GetCoins(), 5);
    EXPECT_EQ(profile.GetChips(), 25);
    EXPECT_EQ(profile.GetLevel(), 1);
    EXPECT_EQ(profile.GetChipBonusVersion(), -1);
}

// A member of the wrong kind: the Part's error line, the load stops there, and the
// profile is never saved over the stored one.
struct WrongKindCase {
    const char* member;
    const char* value;
    const char* line;
    // GoogleTest finds this by argument-dependent lookup and prints the member's name for a
    // failing case, in place of a dump of the struct's bytes.
    friend void PrintTo(const WrongKindCase& c, std::ostream* os) { *os << c.member; }
};

// Adds WithParamInterface instead of deriving from TestWithParam, since ProfileStore already
// brings in the Test base and a second one would be ambiguous.
class ProfileWrongKind : public ProfileStore,
                         public ::testing::WithParamInterface<WrongKindCase> {};

// Each case adds one wrongly shaped member to a map that also holds good coins. The load must log
// the case's line, report failure and refuse later saves.
TEST_P(ProfileWrongKind, StopsTheLoadWithItsErrorLine) {
    const WrongKindCase& c = GetParam();
    profile.Id = "u1";  // a server object, so only the damage can stop a save
    ValueMap data = Parse(R"({"coins": 9})");
    data.Set(c.member, Json(c.value));
    profile.Load(data);
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
    EXPECT_TRUE(profile.LoadFailed());
    EXPECT_FALSE(profile.IsDataLoaded());
    // 9 is the stored value and 100 the starting one, so this proves coins were read before the
    // load stopped.
    EXPECT_EQ(profile.GetCoins(), 9) << "what was read before stays";
    // Save normally copies the fields into ObjectData even when it sends nothing, so an unchanged
    // copy shows that this step was skipped too. MarkDirty comes first so that a lack of changes
    // cannot be why nothing was written.
    const ValueMap before = profile.ObjectData;
    profile.MarkDirty();
    profile.Save();
    EXPECT_TRUE(profile.ObjectData == before) << "a damaged profile is not written";
    EXPECT_TRUE(log.Contains("[USER_DATA] The stored profile did not load whole"));
}

// The last word of each line is the kind that was found, not the one wanted. botGames appears
// twice because a member that is no list and a list with an element that is no map are reported by
// different lines.
INSTANTIATE_TEST_SUITE_P(
    Members, ProfileWrongKind,
    ::testing::Values(
        WrongKindCase{"gamestats", "[1]", "[USER_DATA] Error invalid Game Stats data type: list"},
        WrongKindCase{"achievements", "7", "[USER_DATA] Error invalid Achievements data type: int"},
        WrongKindCase{"collections", "\"x\"",
                      "[USER_DATA] Error invalid Collection data type: text"},
        WrongKindCase{"inventory", "true", "[USER_DATA] Error invalid Inventory data type: bool"},
        WrongKindCase{"timers", "[]", "[USER_DATA] Error invalid Data Timers data type: list"},
        WrongKindCase{"gifts", "{}", "[USER_DATA] Error invalid Gifts data type: map"},
        WrongKindCase{"seenFlags", "\"installed\"",
                      "[USER_DATA] Error invalid Seen Flags data type: text"},
        WrongKindCase{"games", "{}", "[USER_DATA] Invalid Game Data type: map"},
        WrongKindCase{"botGames", "3", "[USER_DATA] Invalid Bot Game Data type: int"},
        WrongKindCase{"botGames", "[5]",
                      "[USER_DATA] Error invalid Game, Dictionary<string, object> expected: int"}));

// The failure mark belongs to the latest load only. If it outlived a good one, the profile could
// never be saved again.
TEST_F(ProfileStore, AFollowingGoodLoadClearsTheDamage) {
    profile.Load(Parse(R"({"inventory": "keys"})"));
    ASSERT_TRUE(profile.LoadFailed());
    profile.Load(Parse(R"({"inventory": {"key": 2}})"));
    EXPECT_FALSE(profile.LoadFailed());
    EXPECT_EQ(profile.GetItemCount("key"), 2);
}

// Here the containers have the right shape and only single values are bad, so the load carries on.
// A refused scalar keeps its starting value: coins "lots" leaves 100, chips -5 leaves 25, level 0
// leaves 1. A refused map or list entry is left out, while daub 4.0 is a whole number and is read
// as 4.
TEST_F(ProfileStore, UnreadableValuesAreSkippedOneByOne) {
    profile.Load(Parse(R"({
      "coins": "lots", "chips": -5, "xp": 1e12, "level": 0, "lastRegenTime": -1,
      "inventory": {"key": -3, "spin": "two", "daub1": 2},
      "gamestats": {"daub": 4.0, "bingos": null},
      "timers": {"a": "soon", "b": 4102444800},
      "seenFlags": ["installed", 7, null, "installed"],
      "gifts": [3, {"type": "gift"}]
    })"));
    EXPECT_FALSE(profile.LoadFailed());
    EXPECT_EQ(profile.GetCoins(), 100);
    EXPECT_EQ(profile.GetChips(), 25);
    EXPECT_EQ(profile.GetXp(), 0);
    EXPECT_EQ(profile.GetLevel(), 1);
    // Only the sign is checked: the stored -1 must not get through, and the starting value itself
    // is not pinned down.
    EXPECT_GT(profile.GetLastRegenTime(), 0);
    EXPECT_EQ(profile.Inventory(), (std::map<std::string, int32_t>{{"daub1", 2}}));
    EXPECT_EQ(profile.Stats(), (std::map<std::string, int32_t>{{"daub", 4}}));
    EXPECT_EQ(profile.Timers(), (std::map<std::string, int64_t>{{"b", 4102444800}}));
    // The number 7 is accepted as text, the null is dropped, and the second "installed" is not
    // added again.
    EXPECT_EQ(profile.SeenFlags(), (std::vector<std::string>{"installed", "7"}));
    ASSERT_EQ(profile.Gifts.size(), 1u);
    EXPECT_EQ(profile.Gifts[0].Type, "gift");
}

// Four changes leave the profile clean, and only the statistic marks it. Code that relies on Save
// to send chips, items, flags or timers must therefore also cause a dirty mark, or use
// SaveIfChanged.
TEST_F(ProfileStore, OnlyTheListedChangesMarkTheProfileDirty) {
    profile.Load(ValueMap());
    profile.AddChips(-3);
    profile.AddItem("key", 1, false);
    profile.SetSeenFlag("x");
    profile.ResetTimeStamp("y");
    EXPECT_FALSE(profile.IsDirty());
    profile.IncrementStat("daub", 1);
    EXPECT_TRUE(profile.IsDirty());
}

TEST_F(ProfileStore, CurrencyAndInventoryChangesRaiseInventoryChanged) {
    int raised = 0;
    Subscription s = profile.InventoryChanged.Subscribe([&] { ++raised; });
    profile.AddChips(2);
    profile.AddCoins(3);
    profile.AddItem("key", 1, false);
    profile.RemoveItem("key", 1);
    // One event for each of the four calls above, spending and gaining alike.
    EXPECT_EQ(raised, 4);
    // Removing an item that is not held returns -1 and logs a line. It raises no event, so the
    // count below stays at 4.
    EXPECT_EQ(profile.RemoveItem("spin", 1), -1);
    EXPECT_TRUE(log.Contains("[USER_DATA] RemoveItem does not exist: spin"));
    EXPECT_EQ(raised, 4);
}

TEST_F(ProfileStore, AProfileThatIsNoServerObjectIsNotSaved) {
    profile.Load(ValueMap());
    // Makes the profile dirty, so the refusal comes from the missing server object and not from
    // having nothing to save.
    profile.IncrementStat("daub", 1);
    // Both start at the opposite of what is expected, so each check passes only if the callback
    // ran. It has to run before Save returns, as nothing here waits for it.
    bool heard = false, succeeded = true;
    profile.Save([&](bool ok, const Error&) {
        heard = true;
        succeeded = ok;
    });
    EXPECT_TRUE(heard);
    EXPECT_FALSE(succeeded);
}

// ---- through the object store ----------------------------------------------------

class ProfileObjects : public Testing::BackendWorldTest {};

TEST_F(ProfileObjects, ARegistrationAnswerBecomesTheAccountAndTheProfile) {
    ValueMap internal;
    internal.Set("user", Value(Parse(R"({"first_name": "Ada", "last_name": "Byron"})")));
    ValueMap appUserWire = Testing::WireObject("_ZUAppUser", "1", Parse(R"({"spender": true})"));
    // Set on the wire object itself, beside what WireObject built, because the internal part is
    // not one of the object's data members.
    appUserWire.Set("internal", Value(internal));
    auto appUser =
        std::dynamic_pointer_cast<AppUser>(ObjectBase::UpdateOrCreateObject(Value(appUserWire)));
    auto profile = std::dynamic_pointer_cast<UserData>(ObjectBase::UpdateOrCreateObject(
        Value(Testing::WireObject("_ZUUserData", "2", Parse(R"({"chips": 40})")))));
    // The class name in the wire object decides which C++ type is created. A wrong type makes the
    // cast give null, so both pointers are checked before use.
    ASSERT_NE(appUser, nullptr);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(appUser->Name(), "Ada Byron");
    EXPECT_TRUE(appUser->IsSpender());
    EXPECT_EQ(profile->GetChips(), 40);
    EXPECT_TRUE(profile->IsDataLoaded());
}

// Save writes its own fields into the data map and leaves the other members there. Chips were not
// stored, so they start at 25 and the spent one leaves 24.
TEST_F(ProfileObjects, SaveKeepsMembersItDoesNotKnow) {
    auto profile = std::dynamic_pointer_cast<UserData>(
        ObjectBase::UpdateOrCreateObject(Value(Testing::WireObject(
            "_ZUUserData", "2", Parse(R"({"coins": 1, "futureMember": {"a": 1}})")))));
    ASSERT_NE(profile, nullptr);
    profile->AddChips(-1);  // spending marks nothing dirty
    profile->Save();        // so nothing is sent, but the data map is written
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(profile->ObjectData.Find("chips")->AsInt(), 24);
    EXPECT_EQ(ToJsonText(*profile->ObjectData.Find("futureMember")), R"({"a":1})");
}

// After the plain Save the data map already holds the flag, though the backend does not.
// SaveIfChanged must still see a change, so comparing the profile with that map alone would not be
// enough.
TEST_F(ProfileObjects, TheSaveBeforeAQuitSendsWhatEarlierSavesOnlyWroteIntoTheDataMap) {
    UseEndpoint();
    auto profile = std::dynamic_pointer_cast<UserData>(ObjectBase::UpdateOrCreateObject(
        Value(Testing::WireObject("_ZUUserData", "2", Parse(R"({"coins": 1})")))));
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->SaveIfChanged()) << "nothing changed since the load";
    profile->SetSeenFlag("installed");  // marks nothing dirty
    profile->Save();                    // so nothing is sent
    ASSERT_TRUE(http.requests.empty());
    EXPECT_TRUE(profile->SaveIfChanged());
    ASSERT_TRUE(RunUntil([&] { return !http.requests.empty(); }));
    EXPECT_NE(http.LastRequest().url.find("installed"), std::string::npos);
}

// Of the three entries only the first is marked as a Reference. The one without a type and the
// null are dropped, and neither comes back when the list is written.
TEST_F(ProfileObjects, AReferencedGameBecomesOneUnfetchedGameAndIsFetched) {
    UseEndpoint();
    auto profile = std::dynamic_pointer_cast<UserData>(ObjectBase::UpdateOrCreateObject(Value(
        Testing::WireObject("_ZUUserData", "2", Parse(R"({"games": [{"id": "7", "className": "Game",
                                                 "type": "Reference"},
                                                {"id": "8", "className": "Game"}, null]})")))));
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->GetGames().size(), 1u);
    const auto& game = profile->GetGames()[0];
    EXPECT_EQ(game->Id, "7");
    EXPECT_TRUE(game->IsReference());
    // Compares pointers: the profile must share the cached object instead of making its own copy.
    EXPECT_EQ(game, ObjectBase::GetReferenceFromCache("7", "Game"))
        << "one object per server object";
    ASSERT_TRUE(RunUntil([&] { return !http.requests.empty(); })) << "the game fetches itself";
    EXPECT_NE(http.LastRequest().url.find("object.get"), std::string::npos);
    const ValueMap written = profile->StoredFields();
    EXPECT_EQ(ToJsonText(*written.Find("games")),
              R"([{"id":"7","className":"Game","type":"Reference"}])");
}

// One game is a bare reference whose data never arrived, the other was never stored. They sit next
// to each other, so the repair must not skip an element while it removes.
TEST_F(ProfileObjects, RepairDropsGamesThatWereNeverFetched) {
    UseEndpoint();
    auto profile = std::make_shared<UserData>();
    profile->Load(ValueMap());
    auto broken = std::dynamic_pointer_cast<Game>(ObjectBase::GetReferenceFromCache("9", "Game"));
    auto unsaved = std::make_shared<Game>();
    profile->AddGame(broken);
    profile->AddGame(unsaved);
    profile->RepairGames();
    EXPECT_TRUE(profile->GetGames().empty());
    EXPECT_EQ(log.Count("[USER_DATA] Removing invalid game from games array"), 2);
    EXPECT_TRUE(profile->IsDirty());
}

TEST_F(ProfileObjects, PowerUpCountsArePublishedOnTheApplicationUser) {
    auto user = std::make_shared<AppUser>();
    // UpdatePowerupCounts is given no user and this profile has none set, so the global one must
    // be in place before the call.
    Global::SetAppUser(user);
    UserData profile;
    profile.AddItem("normal_powerup", 3, false);
    profile.AddItem("elite_powerup", 1, false);
    profile.UpdatePowerupCounts();
    EXPECT_EQ(user->NumNormalPowerups, 3);
    EXPECT_EQ(user->NumElitePowerups, 1);
    // The count must reach the data map as well as the member.
    EXPECT_EQ(user->ObjectData.Find("numNormalPowerups")->AsInt(), 3);
}

// The spender mark set as a purchase starts, and the power-up counts, reach the
// backend when they change; an account whose values are as stored sends nothing.
TEST_F(ProfileObjects, TheAccountsSpenderMarkAndCountsAreSentWhenTheyChange) {
    UseEndpoint();
    http.SetHandler(
        [](const HttpRequest&) { return Testing::Ok(Testing::Envelope(Json(R"({"id": "1"})"))); });
    auto user = std::dynamic_pointer_cast<AppUser>(
        ObjectBase::UpdateOrCreateObject(Value(Testing::WireObject(
            "_ZUAppUser", "1",
            ValueMap{{"numNormalPowerups", 2}, {"numElitePowerups", 0}, {"spender", false}}))));
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->NumNormalPowerups, 2);
    // The values 2, 0 and false equal the stored ones, so Save sends no request. A null callback
    // is allowed.
    user->Save(nullptr);
    EXPECT_TRUE(http.requests.empty()) << "nothing changed";
    // Sends by itself, with no Save call from the test.
    user->MarkAsSpender();
    ASSERT_EQ(http.requests.size(), 1u);
    const Value* data = Testing::RequestParams(http.LastRequest()).Find("data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*data->AsMap().Find("spender"), Value(true));
    // Lets the first request finish, so the next save does not overlap it.
    ASSERT_TRUE(RunUntil([this] { return http.PendingCount() == 0; }));
    // A plain assignment marks nothing. Save has to notice by itself that 3 differs from the
    // stored 2.
    user->NumNormalPowerups = 3;
    user->Save(nullptr);
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(
        *Testing::RequestParams(http.LastRequest()).Find("data")->AsMap().Find("numNormalPowerups"),
        Value(3));
}

// The request must carry the user's id, 42, and the callback runs only after the answer. The 2 in
// the log line is the number of messages in that answer.
TEST_F(ProfileObjects, UpdateFromMessagesAsksForTheUsersMessagesAndCallsBack) {
    UseEndpoint();
    http.SetHandler([](const HttpRequest&) {
        return Testing::Ok(Testing::Envelope(Json(R"({"messages": {"m1": {}, "m2": {}}})")));
    });
    UserData profile;
    profile.User = std::make_shared<AppUser>();
    profile.User->Id = "42";
    bool called = false;
    profile.UpdateFromMessages([&] { called = true; });
    // Waits here because the callback writes to a local variable, which must still exist when it
    // runs.
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_NE(http.LastRequest().url.find("message.get"), std::string::npos);
    EXPECT_NE(http.LastRequest().url.find("42"), std::string::npos);
    EXPECT_TRUE(log.Contains("<color=#ff8855>GetMessage returned True 2 </color>"));
}

struct NameCase {
    const char* user;  // the internal "user" member, JSON; "" for none
    const char* name;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class AppUserNames : public Testing::BackendWorldTest,
                     public ::testing::WithParamInterface<NameCase> {};

TEST_P(AppUserNames, AreMadeFromTheInternalUser) {
    AppUser user;
    // Leaves the member out entirely when the case has none, which is a different situation from
    // an empty map.
    if (*GetParam().user) user.Internal.Set("user", Json(GetParam().user));
    EXPECT_EQ(user.Name(), GetParam().name);
}

// A first name alone is enough, and a last name is joined to it with one space. A user without
// names, no user at all and a user that is no map all end as Anonymous.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppUserNames,
    ::testing::Values(NameCase{R"({"first_name": "Ada"})", "Ada"},
                      NameCase{R"({"first_name": "Ada", "last_name": "Byron"})", "Ada Byron"},
                      NameCase{R"({"first_name": "Ada", "last_name": ""})", "Ada"},
                      NameCase{R"({})", "Anonymous"}, NameCase{"", "Anonymous"},
                      NameCase{R"("not a map")", "Anonymous"}));

// 4102444800 does not fit a signed 32-bit integer. An account with no login stored answers 0
// instead of failing.
TEST_F(ProfileObjects, LastLoginIsKeptAs64Bits) {
    AppUser user;
    user.Internal.Set("login", int64_t{4102444800});
    EXPECT_EQ(user.LastLoginTime(), int64_t{4102444800});
    AppUser never;
    EXPECT_EQ(never.LastLoginTime(), 0);
}

}  // namespace
}  // namespace Kestrix
