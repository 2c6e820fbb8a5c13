// Globals and session values of GameDataManager.
#include <gtest/gtest.h>

#include <ostream>

#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

namespace Kestrix {
namespace {

// Gives each test a log it can read and a GameDataManager without data. The destructor body runs
// before the members are destroyed, so the reset happens while `log` still exists.
class Globals : public ::testing::Test {
  protected:
    Globals() { Log::SetSink(&log); }
    ~Globals() override { ProcessState::ResetAll(); }
    // Wraps the entries under "Globals" and runs just the globals step, so a test needs none of
    // the other data sets that a full parse asks for.
    void Load(Json globals) {
        GameDataManager::SetData(Json{{"Globals", std::move(globals)}});
        GameDataManager::GetGlobalsData();
    }
    MemoryLogSink log;
};

// The typed read with a default gives back that default and logs one line, without the "data not
// loaded" line that the untyped read adds in the same state. Defaults print in their short form:
// 70.0f as 70.
TEST_F(Globals, DefaultingFormBeforeLoadingLogsOnlyTheNotFoundLine) {
    EXPECT_EQ(GameDataManager::GetGlobal<int32_t>("max_bingos", 3), 3);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(
        log.Lines()[0].text,
        "<color=#FF0000>[GameDataManager] ERROR: Global max_bingos not found, assigning 3</color>");
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_FLOAT_EQ(GameDataManager::GetGlobal<float>("game_time", 70.0f), 70.0f);
    EXPECT_TRUE(log.Contains("Global game_time not found, assigning 70"));
    EXPECT_FLOAT_EQ(GameDataManager::GetGlobal<float>("key_chance", 0.5f), 0.5f);
    EXPECT_TRUE(log.Contains("Global key_chance not found, assigning 0.5"));
}

// One input with its expected result for three target types; nullopt means that the conversion is
// refused. PrintTo lets GoogleTest show the case name in place of a dump of the object.
struct ConversionCase {
    const char* name;
    Json value;
    std::optional<bool> asBool;
    std::optional<int32_t> asInt;
    std::optional<float> asFloat;
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

class Conversion : public Globals, public ::testing::WithParamInterface<ConversionCase> {};

// A non-zero number is true. Reals round to the nearest integer and ties go to the even one, so
// 2.5 gives 2 and 3.5 gives 4. 1e12 is beyond int32_t, whose maximum is 2147483647, so the integer
// read is refused while bool and float succeed. Text is stricter: "12" is a number but not a bool,
// and "true" is a bool but not a number.
TEST_P(Conversion, FollowsTheNumericRules) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(GameDataManager::Convert<bool>(c.value), c.asBool);
    EXPECT_EQ(GameDataManager::Convert<int32_t>(c.value), c.asInt);
    EXPECT_EQ(GameDataManager::Convert<float>(c.value), c.asFloat);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Conversion,
    ::testing::Values(
        ConversionCase{"Integer", 2, true, 2, 2.0f},
        ConversionCase{"RealRoundsToNearest", 2.5, true, 2, 2.5f},
        ConversionCase{"RealTieGoesToEven", 3.5, true, 4, 3.5f},
        ConversionCase{"Zero", 0, false, 0, 0.0f}, ConversionCase{"Negative", -5, true, -5, -5.0f},
        ConversionCase{"TrueText", "true", true, std::nullopt, std::nullopt},
        ConversionCase{"FalseTextAnyCase", "False", false, std::nullopt, std::nullopt},
        ConversionCase{"NumericText", "12", std::nullopt, 12, 12.0f},
        ConversionCase{"Boolean", true, true, 1, 1.0f},
        ConversionCase{"Object", Json::object(), std::nullopt, std::nullopt, std::nullopt},
        ConversionCase{"Null", nullptr, std::nullopt, std::nullopt, std::nullopt},
        ConversionCase{"TooLarge", 1e12, true, std::nullopt, 1e12f}),
    [](const auto& info) { return std::string(info.param.name); });

// A "Globals" content that lacks a usable daub_points, with the log fragment that names the
// reason.
struct MalformedCase {
    const char* name;
    Json globals;
    const char* line;
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class Malformed : public Globals, public ::testing::WithParamInterface<MalformedCase> {};

// The same bad entry is read in two ways: the untyped read reports it with a null pointer and a
// log line, the typed read without a default throws.
TEST_P(Malformed, LogsTheReasonAndFailsTheRead) {
    Load(GetParam().globals);
    EXPECT_EQ(GameDataManager::GetGlobal("daub_points"), nullptr);
    EXPECT_TRUE(log.Contains(GetParam().line)) << GetParam().line;
    EXPECT_THROW(GameDataManager::GetGlobal<int32_t>("daub_points"), GlobalReadError);
    // The defaulting form avoids the failure only for an absent key.
    if (GetParam().globals.contains("daub_points")) {
        // An entry that is present but malformed throws even with a default. The "Missing" case is
        // left out because there the default of 10 would be returned.
        EXPECT_THROW(GameDataManager::GetGlobal<int32_t>("daub_points", 10), GlobalReadError);
    }
}

// NoValue has an entry of the right shape whose key is "val", so the lookup of "value" inside it
// fails. The names become part of the test names, so they must be unique and contain letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Entries, Malformed,
    ::testing::Values(MalformedCase{"Missing", Json{{"other", {{"value", 1}}}},
                                    "Error global not found daub_points"},
                      MalformedCase{"NotAnObject", Json{{"daub_points", 10}},
                                    "data not formated properly on server, expected a Dictionary"},
                      MalformedCase{
                          "NoValue", Json{{"daub_points", {{"val", 10}}}},
                          "data not formated properly on server, expected a value entry"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry is well formed, as it is an object with a "value", so the untyped read succeeds.
// Converting the array to an integer is what fails, and the default of 10 does not hide that.
TEST_F(Globals, ValueOfTheWrongKindFailsTheTypedReadOnly) {
    Load({{"daub_points", {{"value", Json::array()}}}});
    EXPECT_NE(GameDataManager::GetGlobal("daub_points"), nullptr);
    EXPECT_THROW(GameDataManager::GetGlobal<int32_t>("daub_points", 10), GlobalReadError);
    EXPECT_TRUE(log.Contains("Error converting global daub_points"));
}

// Two lines come from one call: first that no data is loaded, then that the key was not found.
TEST_F(Globals, ReadingBeforeLoadingSaysTheDataIsNotLoaded) {
    EXPECT_EQ(GameDataManager::GetGlobal("daub_points"), nullptr);
    EXPECT_TRUE(log.Contains("Error getting Globals, data not loaded"));
    EXPECT_TRUE(log.Contains("Error global not found daub_points"));
}

TEST_F(Globals, StoredNumbersReadAsTheRequestedType) {
    Load({{"two", {{"value", 2}}}, {"twoAndHalf", {{"value", 2.5}}}, {"on", {{"value", "true"}}}});
    EXPECT_FLOAT_EQ(GameDataManager::GetGlobal<float>("two"), 2.0f);
    EXPECT_EQ(GameDataManager::GetGlobal<int32_t>("twoAndHalf"), 2);
    EXPECT_TRUE(GameDataManager::GetGlobal<bool>("on"));
    EXPECT_TRUE(GameDataManager::HasKey<int32_t>("two"));
    // HasKey asks for more than presence: "on" exists, but its text "true" does not convert to an
    // integer, so the answer is false for int32_t.
    EXPECT_FALSE(GameDataManager::HasKey<int32_t>("on"));
    EXPECT_TRUE(GameDataManager::IsDataLoaded(GameDataLoadedFlag::GlobalsLoaded));
}

// Three kinds of unusable "Globals" are told apart. An array is passed over with no log line and
// no loaded flag, null is logged, and an absent key makes GetGlobalsData() return false, which
// ends a full parse.
TEST_F(Globals, GlobalsThatAreNotAnObjectAreIgnoredAndNullIsLogged) {
    GameDataManager::SetData(Json{{"Globals", Json::array()}});
    EXPECT_TRUE(GameDataManager::GetGlobalsData());
    EXPECT_FALSE(GameDataManager::IsDataLoaded(GameDataLoadedFlag::GlobalsLoaded));
    // This has to come before the null case below, which writes to the same log.
    EXPECT_TRUE(log.Lines().empty());
    GameDataManager::SetData(Json{{"Globals", nullptr}});
    GameDataManager::GetGlobalsData();
    EXPECT_TRUE(log.Contains("Error retreiving Globals, not found"));
    GameDataManager::SetData(Json::object());
    EXPECT_FALSE(GameDataManager::GetGlobalsData()) << "absent: the parse ends";
}

// The typed read with a default is silent, so the log is still empty when the untyped read adds
// its line. A stored value wins over the default until ClearSessionData() drops it.
TEST_F(Globals, SessionValuesDefaultSilentlyAndLogWhenReadWithoutDefault) {
    GameDataManager::ClearSessionData();
    EXPECT_EQ(GameDataManager::GetSessionData<int32_t>("num_games_played", 0), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(GameDataManager::GetSessionData("num_games_played").is_null());
    EXPECT_TRUE(log.Contains("Error session data not found: num_games_played"));
    GameDataManager::SetSessionData("num_games_played", 2);
    EXPECT_EQ(GameDataManager::GetSessionData<int32_t>("num_games_played", 0), 2);
    GameDataManager::ClearSessionData();
    EXPECT_EQ(GameDataManager::GetSessionData<int32_t>("num_games_played", 0), 0);
}

TEST_F(Globals, ShippedContentHasEveryGlobalTheRoundReads) {
    const std::string path = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";
    // A failed load stops the test here, since each key check below would otherwise fail as well
    // and bury the cause.
    ASSERT_TRUE(GameDataManager::LoadFromFile(path, nullptr));
    for (const char* key : {"game_time",
                            "extra_time_per_card",
                            "time_penalty",
                            "last_chance_time",
                            "last_chance_max_uses",
                            "time_extender_base_time",
                            "daub_points",
                            "daub_xp",
                            "first_daub_coins",
                            "coins_per_5_daubs",
                            "bingo1_points",
                            "bingo2_points",
                            "bingo3_points",
                            "bingo_xp",
                            "bingo_coins",
                            "blackout_points",
                            "blackout_xp",
                            "blackout_coins",
                            "max_bingos",
                            "max_multiplier",
                            "gold_square_minimum",
                            "gold_square_coins"}) {
        // HasKey<float> requires the key to exist and its value to convert to a number, so an
        // entry holding text such as "true" fails too.
        EXPECT_TRUE(GameDataManager::HasKey<float>(key)) << key;
    }
    EXPECT_LT(GameDataManager::GetGlobal<float>("time_penalty"), 0) << "a penalty is negative";
    EXPECT_LT(GameDataManager::GetGlobal<int32_t>("minimum_app_version"), 56);
}

}  // namespace
}  // namespace Kestrix
