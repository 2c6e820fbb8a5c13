#pragma once
// Localization: every visible text is a (category, id) key in a per-language string
// table; an entry is a text or a list of texts picked by index. The language is
// chosen once at start-up from the device's locale; the English table backs up every
// other language. A missing key answers the marker "***INVALID***"; placeholders
// ("{numSeconds}") are replaced by the caller's values.
//
// Thread safety: main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Singleton.h"

namespace Kestrix {

class Localization : public ProcessWide<Localization> {
  public:
    static constexpr const char* LOG_TAG = "Localization";
    static constexpr const char* INVALID_STRING = "***INVALID***";
    static constexpr const char* INVALID = INVALID_STRING;
    static constexpr const char* DEFAULT_LANGUAGE = "en";
    // Replaced in the map's order, each by plain substring replacement.
    using Replacements = std::map<std::string, std::string>;
    using Entry = std::variant<std::string, std::vector<std::string>>;
    using Table = std::map<std::string, std::map<std::string, Entry>>;

    // The supported language codes, English first.
    static const std::vector<std::string>& Languages();
    static bool IsSupported(const std::string& code);

    // The language for the device: `localeLanguage` is the platform's locale language
    // ("fil" gives Tagalog), `systemLanguage` the device's system language by name
    // ("German", "ChineseSimplified"); a language without a table counts as English.
    static std::string ChooseLanguage(const std::string& localeLanguage,
                                      const std::string& systemLanguage);
    // The same for a desktop locale such as "pt_BR.UTF-8", "zh_TW" or "C".
    static std::string LanguageForLocale(const std::string& locale);
    // The desktop's message locale: LC_ALL, else LC_MESSAGES, else LANG (empty when none
    // is set). `getenv` is handed in so tests need not touch the process environment.
    static std::string DesktopLocale(
        const std::function<const char*(const char*)>& getenv = nullptr);

    // Reads the tables "<code>.json" (and "en.json" unless the code is English) from
    // `dir`. False when the chosen table is missing or damaged; lookups then fall back.
    bool Load(const std::filesystem::path& dir, const std::string& languageCode);
    // Installs tables directly; `defaults` is the English fallback (none for English).
    void SetTables(std::string languageCode, Table strings, std::optional<Table> defaults);
    // A table from its JSON form; entries of other types are logged and left out.
    static Table ParseTable(const nlohmann::json& json);

    const std::string& LanguageCode() const { return _languageCode; }
    bool HasFallback() const { return _defaultStrings.has_value(); }

    std::string GetString(const std::string& category, const std::string& stringId,
                          const Replacements& stringReplace = {}) const;
    // Line `stringIndex` of a list entry.
    std::string GetString(const std::string& category, const std::string& subCategory,
                          int stringIndex) const;
    // Whether the entry is a list, in the chosen language's table.
    bool IsStringList(const std::string& category, const std::string& subCategory) const;
    // Lines 0 and 1 of a list entry joined by "\n"; a plain text as it stands.
    std::string GetTwoLines(const std::string& category, const std::string& subCategory) const;

    // The same through the registered component; "***INVALID***" without one.
    static std::string Get(const std::string& category, const std::string& stringId,
                           const Replacements& stringReplace = {});
    static std::string Get(const std::string& category, const std::string& subCategory,
                           int stringIndex);
    // The text of the key in the interface language, or `fallback` (without a log line)
    // where no table has it: for texts that come with a built-in default.
    static std::string GetOr(const std::string& category, const std::string& stringId,
                             const std::string& fallback);
    // `value` with its digits grouped in threes as the language writes numbers: "12,345"
    // (en, ja, ko, zh, tl), "12.345" (de, es, it, pt, tr), "12 345" with a no-break space
    // (fr, ru). Every number the interface shows goes through here.
    static std::string FormatNumber(int64_t value, const std::string& languageCode);
    // The same in the registered component's language (English without one).
    static std::string FormatNumber(int64_t value);
    // Whether the chosen table or the English one holds the key.
    bool HasString(const std::string& category, const std::string& stringId) const;

  private:
    static std::string Lookup(const Table& table, const std::string& category,
                              const std::string& stringId, const Replacements& stringReplace);
    static std::string LookupLine(const Table& table, const std::string& category,
                                  const std::string& subCategory, int stringIndex);
    static std::optional<Table> ReadTable(const std::filesystem::path& file);

    std::string _languageCode = DEFAULT_LANGUAGE;
    Table _strings;
    std::optional<Table> _defaultStrings;
};

}  // namespace Kestrix
