// Localization: choosing the language, lookups with fallback, lists and placeholders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// Feeds Localization small JSON tables and checks how it picks a language, looks texts up and
// formats numbers. A lookup tries the chosen table first and then the optional English fallback,
// and logs a miss in each, so an entry that fails in both is expected twice in the log. The static
// helpers are tested without a fixture. The others share one component and a memory log, and
// TearDown resets the process-wide state. Files are written only for the loading test; elsewhere
// the tables are installed directly.
void WriteFile(const std::filesystem::path& file, const char* text) {
    std::ofstream(file) << text;
}

// Goes through ParseTable so that the tests get the same filtering of entries as the component's
// own format demands. Malformed JSON throws from nlohmann's parse and fails the test.
Localization::Table Parse(const char* json) {
    return Localization::ParseTable(nlohmann::json::parse(json));
}

class LocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetSink(&log); }
    void TearDown() override { ProcessState::ResetAll(); }

    // German table over the English fallback.
    void InstallGermanOverEnglish() {
        // The tables differ on purpose: retry, generic and new_game_text exist only in English,
        // days_ago only in German, and cities_unlocked is a list in both.
        loc.SetTables("de", Parse(R"({
            "buttons": {"ok": "OK", "cancel": "Abbrechen"},
            "social": {"days_ago": "vor {number} Tagen"},
            "menu": {"cities_unlocked": ["Städte", "freigeschaltet"]}
        })"),
                      Parse(R"({
            "buttons": {"ok": "OK", "cancel": "Cancel", "retry": "Retry"},
            "generic": {"oops": "Oops!"},
            "social": {"new_game_text": ["No games yet.", "Start one!"]},
            "menu": {"cities_unlocked": ["Cities", "unlocked"]}
        })"));
    }

    MemoryLogSink log;
    Localization loc;
};

TEST(LocalizationLanguage, TheDesktopLocaleMapsThroughTheSystemLanguage) {
    // The encoding, the region and the letter case must not matter, and both fil and tl lead to
    // tl. A language without a table, such as nl, and the neutral C, POSIX and empty locales end
    // in English.
    const std::map<std::string, std::string> cases = {
        {"de_DE.UTF-8", "de"},
        {"en_GB.UTF-8", "en"},
        {"es_MX", "es"},
        {"fr_CA.UTF-8", "fr"},
        {"it_IT", "it"},
        {"ja_JP.UTF-8", "ja"},
        {"ko_KR", "ko"},
        {"pt_BR.UTF-8", "pt"},
        {"ru_RU.KOI8-R", "ru"},
        {"tr_TR", "tr"},
        {"zh_CN.UTF-8", "zh"},
        {"zh_TW.Big5", "zh"},
        {"zh-Hant", "zh"},
        {"fil_PH.UTF-8", "tl"},
        {"tl_PH", "tl"},
        {"nl_NL.UTF-8", "en"},
        {"C", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"DE_de@euro", "de"},
    };
    for (const auto& [locale, code] : cases) {
        EXPECT_EQ(Localization::LanguageForLocale(locale), code) << locale;
    }
}

TEST(LocalizationLanguage, FilipinoWinsOverTheSystemLanguageAndUnknownIsEnglish) {
    // The first argument wins even though the system language says English; when it is empty, the
    // second one decides.
    EXPECT_EQ(Localization::ChooseLanguage("fil", "English"), "tl");
    EXPECT_EQ(Localization::ChooseLanguage("", "Dutch"), "en");
    EXPECT_EQ(Localization::ChooseLanguage("", "ChineseTraditional"), "zh");
    EXPECT_EQ(Localization::ChooseLanguage("", "Korean"), "ko");
}

TEST(LocalizationLanguage, LcAllBeatsLcMessagesBeatsLang) {
    std::map<std::string, const char*> env = {
        {"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}};
    // Returns null for an unset variable, as getenv does. It captures the map by reference, so the
    // edits below take effect on the next call.
    auto get = [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second;
    };
    EXPECT_EQ(Localization::DesktopLocale(get), "ja_JP.UTF-8");
    // A variable that is set but empty counts as unset, so the search moves on to LC_MESSAGES.
    env["LC_ALL"] = "";
    EXPECT_EQ(Localization::DesktopLocale(get), "fr_FR");
    env.erase("LC_MESSAGES");
    EXPECT_EQ(Localization::DesktopLocale(get), "de_DE");
    env.clear();
    EXPECT_EQ(Localization::DesktopLocale(get), "");
}

TEST_F(LocalizationTest, AKeyOnlyInEnglishIsFoundThroughTheFallback) {
    InstallGermanOverEnglish();
    EXPECT_EQ(loc.GetString("buttons", "cancel"), "Abbrechen");
    // Here just the key is missing from the German table; in the next check the whole category is.
    // Both must reach the fallback.
    EXPECT_EQ(loc.GetString("buttons", "retry"), "Retry");
    EXPECT_EQ(loc.GetString("generic", "oops"), "Oops!");
    EXPECT_EQ(loc.GetString("social", "new_game_text", 1), "Start one!");
    EXPECT_EQ(loc.GetString("generic", "nothing"), Localization::INVALID_STRING);
}

TEST_F(LocalizationTest, EnglishHasNoFallbackAndMissingKeysReadInvalid) {
    // std::nullopt means no fallback at all, which is not the same as an empty fallback table.
    // Each miss is therefore logged once.
    loc.SetTables("en", Parse(R"({"buttons": {"ok": "OK"}})"), std::nullopt);
    EXPECT_FALSE(loc.HasFallback());
    EXPECT_EQ(loc.GetString("buttons", "ok"), "OK");
    EXPECT_EQ(loc.GetString("buttons", "nope"), "***INVALID***");
    EXPECT_EQ(log.Count("[Localization] Invalid string id: nope (buttons)"), 1);
    EXPECT_EQ(loc.GetString("shop", "keys"), "***INVALID***");
    EXPECT_EQ(log.Count("[Localization] Invalid string category: shop"), 1);
}

TEST_F(LocalizationTest, EveryOccurrenceOfEachPlaceholderIsReplaced) {
    InstallGermanOverEnglish();
    EXPECT_EQ(loc.GetString("social", "days_ago", {{"{number}", "3"}}), "vor 3 Tagen");
    loc.SetTables("en", Parse(R"({"t": {"x": "{a}+{a}={b}, not {c}", "y": "{a}"}})"), std::nullopt);
    // A placeholder without a value stays in the text as it is, here {c}.
    EXPECT_EQ(loc.GetString("t", "x", {{"{a}", "1"}, {"{b}", "2"}}), "1+1=2, not {c}");
    // A value holding its own placeholder is not replaced again.
    EXPECT_EQ(loc.GetString("t", "y", {{"{a}", "{a}{a}"}}), "{a}{a}");
}

TEST_F(LocalizationTest, AListAskedAsATextIsInvalidEvenWithTheEnglishList) {
    InstallGermanOverEnglish();
    EXPECT_EQ(loc.GetString("menu", "cities_unlocked"), "***INVALID***");
    // Two entries, because the German list is refused first and the English one after it.
    EXPECT_EQ(log.Count("This string id is a sub category: cities_unlocked (menu)"), 2);
    EXPECT_EQ(loc.GetString("menu", "cities_unlocked", 0), "Städte");
    EXPECT_EQ(loc.GetTwoLines("menu", "cities_unlocked"), "Städte\nfreigeschaltet");
    // The German table lacks this list, so both lines come from English. The next check shows that
    // a plain text passes through unjoined.
    EXPECT_EQ(loc.GetTwoLines("social", "new_game_text"), "No games yet.\nStart one!");
    EXPECT_EQ(loc.GetTwoLines("buttons", "cancel"), "Abbrechen");
}

TEST_F(LocalizationTest, ListLookupsOutOfShapeAreInvalidAndLogged) {
    InstallGermanOverEnglish();
    // Both lists hold two items, so index 2 is one past the end in each table, and each logs it.
    EXPECT_EQ(loc.GetString("menu", "cities_unlocked", 2), "***INVALID***");
    EXPECT_EQ(log.Count("[Localization] Invalid string index: 2 (menu.cities_unlocked)"), 2);
    EXPECT_EQ(loc.GetString("buttons", "ok", 0), "***INVALID***");
    EXPECT_EQ(log.Count("This sub category is not a list: ok"), 2);
    EXPECT_EQ(loc.GetString("menu", "nope", 0), "***INVALID***");
    EXPECT_EQ(log.Count("[Localization] Invalid sub category: nope"), 2);
}

TEST_F(LocalizationTest, IsStringListLooksAtTheChosenTableOnly) {
    InstallGermanOverEnglish();
    EXPECT_TRUE(loc.IsStringList("menu", "cities_unlocked"));
    EXPECT_FALSE(loc.IsStringList("buttons", "ok"));
    // It is a list in English, but the fallback isn't asked, so the answer is false with a single
    // log entry.
    EXPECT_FALSE(loc.IsStringList("social", "new_game_text"));
    EXPECT_EQ(log.Count("[Localization] Invalid sub category: new_game_text"), 1);
    EXPECT_FALSE(loc.IsStringList("generic", "oops"));
    EXPECT_EQ(log.Count("[Localization] Invalid string category: generic"), 1);
}

TEST_F(LocalizationTest, EntriesOfOtherTypesAreLoggedAndLeftOut) {
    const auto table = Parse(R"({"a": {"t": "x", "n": 3, "l": ["1", 2]}, "b": "loose"})");
    // Only t survives. One number among its items costs l the whole list, not just that item.
    EXPECT_EQ(table.at("a").size(), 1u);
    EXPECT_FALSE(table.contains("b"));
    EXPECT_EQ(log.Count("[Localization] Invalid data type: n is number"), 1);
    EXPECT_EQ(log.Count("[Localization] Invalid data type: l is array"), 1);
    EXPECT_EQ(log.Count("[LOG_TAG] Error unpacking localization, found a non-dictionary entry: "
                        "b (string)"),
              1);
}

TEST_F(LocalizationTest, LoadingAnUnknownOrDamagedTableFallsBackToEnglish) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "kestrix_localization_test";
    // Doesn't fail if the directory is left over from an interrupted run; the files in it are then
    // overwritten.
    std::filesystem::create_directories(dir);
    WriteFile(dir / "en.json", R"({"buttons": {"ok": "OK"}})");
    WriteFile(dir / "de.json", R"({"buttons": )");
    // A damaged table returns false and keeps the code de, with texts coming from the fallback. An
    // unknown code, below, switches to English itself: Load succeeds and there is no fallback.
    EXPECT_FALSE(loc.Load(dir, "de"));
    EXPECT_EQ(loc.LanguageCode(), "de");
    EXPECT_EQ(loc.GetString("buttons", "ok"), "OK");
    EXPECT_TRUE(loc.Load(dir, "xx"));
    EXPECT_EQ(loc.LanguageCode(), "en");
    EXPECT_FALSE(loc.HasFallback());
    std::filesystem::remove_all(dir);
}

// Numbers are grouped in threes by the language's own mark, minus sign kept in front.
TEST(LocalizationNumbers, DigitsAreGroupedByEachLanguagesConvention) {
    struct Case {
        const char* language;
        int64_t value;
        const char* text;
    };
    // Groups are counted from the right, so 1234567 becomes 1,234,567 and 999 gets no mark.
    // INT64_MIN has no positive counterpart in int64_t, so the sign can't be split off by plain
    // negation. French and Russian use a no-break space, and an unknown code gets the comma.
    const Case cases[] = {
        {"en", 0, "0"},
        {"en", 999, "999"},
        {"en", 12345, "12,345"},
        {"ja", 1234567, "1,234,567"},
        {"de", 12345, "12.345"},
        {"tr", 1000, "1.000"},
        {"fr", 12345, "12\u00a0345"},
        {"ru", -1234567, "-1\u00a0234\u00a0567"},
        {"en", INT64_MIN, "-9,223,372,036,854,775,808"},
        {"xx", 12345, "12,345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::FormatNumber(c.value, c.language), c.text)
            << c.language << " " << c.value;
}

TEST(LocalizationNumbers, TheComponentsLanguageGroupsTheDigitsShown) {
    // Has to run before loc is created, because the call without a language takes it from the
    // existing component.
    EXPECT_EQ(Localization::FormatNumber(31200), "31,200") << "without a component, English";
    Localization loc;
    loc.SetTables("de", {}, Localization::Table{});
    EXPECT_EQ(Localization::FormatNumber(31200), "31.200");
}

}  // namespace
}  // namespace Kestrix
