/*
 * Picks a language code from the device's locale, loads that language's JSON table and answers
 * lookups by category and id. ChooseLanguage, called directly or through LanguageForLocale, yields
 * the code; Load reads the tables and hands them to SetTables, which replaces code, strings and
 * fallback together. GetString asks the chosen table first and the English one second, with
 * INVALID_STRING as the sign of a miss. The static Get, GetOr and the one-argument FormatNumber go
 * through the registered instance and have an answer ready when there is none.
 */
#include "ui/Localization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

// Device system language -> table.
const std::map<std::string, std::string>& SupportedLanguages() {
    // Built once and then shared, so the find and end calls in ChooseLanguage work on the same map
    // and their iterators may be compared.
    static const std::map<std::string, std::string> map = {
        {"German", "de"},
        {"English", "en"},
        {"Spanish", "es"},
        {"French", "fr"},
        {"Italian", "it"},
        {"Japanese", "ja"},
        {"Korean", "ko"},
        {"Portuguese", "pt"},
        {"Russian", "ru"},
        {"Turkish", "tr"},
        {"Chinese", "zh"},
        {"ChineseSimplified", "zh"},
        {"ChineseTraditional", "zh"},
    };
    return map;
}

// A locale's language code -> the system language it names.
const std::map<std::string, std::string>& SystemLanguages() {
    // Some names here have no string table: "nl" gives "Dutch", which SupportedLanguages does not
    // list, so ChooseLanguage ends at English.
    static const std::map<std::string, std::string> map = {
        {"de", "German"},    {"en", "English"},    {"es", "Spanish"},   {"fr", "French"},
        {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},    {"pt", "Portuguese"},
        {"ru", "Russian"},   {"tr", "Turkish"},    {"zh", "Chinese"},   {"nl", "Dutch"},
        {"pl", "Polish"},    {"sv", "Swedish"},    {"da", "Danish"},    {"fi", "Finnish"},
        {"nb", "Norwegian"}, {"cs", "Czech"},      {"el", "Greek"},     {"hu", "Hungarian"},
        {"ar", "Arabic"},    {"he", "Hebrew"},     {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
        {"th", "Thai"},      {"id", "Indonesian"},
    };
    return map;
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* TypeName(const nlohmann::json& value) {
    return value.type_name();
}

void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // An empty placeholder matches at every position, so the loop below would never end.
    if (placeholder.empty()) return;
    // The search goes on behind the inserted value, so a value that contains its own placeholder
    // is not expanded again: "{n}" replaced by "{n}!" stays "{n}!".
    for (size_t pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + value.size())) {
        text.replace(pos, placeholder.size(), value);
    }
}

}  // namespace

const std::vector<std::string>& Localization::Languages() {
    // "tl" has no row in SupportedLanguages; ChooseLanguage reaches it through the locale alone.
    static const std::vector<std::string> languages = {"en", "de", "es", "fr", "it", "ja",
                                                       "ko", "pt", "ru", "tr", "zh", "tl"};
    return languages;
}

bool Localization::IsSupported(const std::string& code) {
    const auto& all = Languages();
    return std::find(all.begin(), all.end(), code) != all.end();
}

std::string Localization::ChooseLanguage(const std::string& localeLanguage,
                                         const std::string& systemLanguage) {
    const std::string locale = Lower(localeLanguage);
    // This must come before the lookup by system language, which knows no name for Tagalog and
    // would end at English. Both codes lead to the one table "tl".
    if (locale == "fil" || locale == "tl") return "tl";
    auto it = SupportedLanguages().find(systemLanguage);
    return it == SupportedLanguages().end() ? DEFAULT_LANGUAGE : it->second;
}

std::string Localization::LanguageForLocale(const std::string& locale) {
    // language[_TERRITORY][.codeset][@modifier], also with '-' as in "zh-Hant"
    const size_t end = locale.find_first_of("_-.@");
    // "pt_BR.UTF-8" splits at index 2 into "pt" and the rest "BR.UTF-8", which the next steps cut
    // to "br"; the system name is "Portuguese" and the result "pt". "C" has no separator, so the
    // whole string becomes "c", no system name is found and the result is "en".
    const std::string language = Lower(locale.substr(0, end));
    std::string rest = end == std::string::npos ? "" : locale.substr(end + 1);
    rest = Lower(rest.substr(0, rest.find_first_of(".@")));
    std::string system;
    if (auto it = SystemLanguages().find(language); it != SystemLanguages().end())
        system = it->second;
    // Chinese overrides the name found above by territory or script: "zh_TW" gives
    // "ChineseTraditional", plain "zh" gives "Chinese" and "zh_CN" gives "ChineseSimplified". All
    // three names share the table "zh" in SupportedLanguages.
    if (language == "zh") {
        const bool traditional = rest == "tw" || rest == "hk" || rest == "mo" || rest == "hant";
        system = traditional    ? "ChineseTraditional"
                 : rest.empty() ? "Chinese"
                                : "ChineseSimplified";
    }
    return ChooseLanguage(language, system);
}

std::string Localization::DesktopLocale(const std::function<const char*(const char*)>& getenv) {
    // The order is the precedence. A variable that is set but empty counts as unset, so an empty
    // LC_ALL lets LC_MESSAGES or LANG decide.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv ? getenv(name) : std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

std::optional<Localization::Table> Localization::ReadTable(const std::filesystem::path& file) {
    const auto text = ReadWholeFile(file);
    if (!text) {
        Log::Error("[Localization] No string table " + file.string());
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which is no object;
    // broken text and valid JSON of another shape therefore take the same exit.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        Log::Error("[Localization] The string table " + file.string() + " is damaged");
        return std::nullopt;
    }
    return ParseTable(json);
}

bool Localization::Load(const std::filesystem::path& dir, const std::string& languageCode) {
    // An unsupported code is replaced before any file is read, so LanguageCode() then reports "en"
    // and no separate fallback is loaded.
    const std::string code = IsSupported(languageCode) ? languageCode : DEFAULT_LANGUAGE;
    auto strings = ReadTable(dir / (code + ".json"));
    std::optional<Table> defaults;
    if (code != DEFAULT_LANGUAGE) {
        defaults = ReadTable(dir / (std::string(DEFAULT_LANGUAGE) + ".json"));
        // An unreadable English table becomes an empty one, so HasFallback() stays true for every
        // language but English.
        if (!defaults) defaults = Table{};
    }
    // The tables are installed even when the chosen one could not be read: the code is kept, the
    // strings are empty and lookups go on to English. When English itself is the chosen one, there
    // is no second table and lookups answer INVALID_STRING.
    SetTables(code, strings ? std::move(*strings) : Table{}, std::move(defaults));
    // Moving the table out above leaves the optional engaged, so this still tells whether the file
    // was read.
    return strings.has_value();
}

void Localization::SetTables(std::string languageCode, Table strings,
                             std::optional<Table> defaults) {
    _languageCode = std::move(languageCode);
    _strings = std::move(strings);
    _defaultStrings = std::move(defaults);
}

Localization::Table Localization::ParseTable(const nlohmann::json& json) {
    Table table;
    if (!json.is_object()) return table;
    for (const auto& [category, ids] : json.items()) {
        if (!ids.is_object()) {
            Log::Error(std::string("[LOG_TAG] Error unpacking localization, found a ") +
                       "non-dictionary entry: " + category + " (" + TypeName(ids) + ")");
            continue;
        }
        // Creates the category even if none of its entries is accepted, so a later lookup reports
        // a missing id and not a missing category.
        auto& entries = table[category];
        for (const auto& [id, value] : ids.items()) {
            if (value.is_string()) {
                entries.emplace(id, value.get<std::string>());
            } else if (value.is_array() &&
                       std::all_of(value.begin(), value.end(),
                                   [](const nlohmann::json& v) { return v.is_string(); })) {
                // An empty array also arrives here, since all_of is true for no elements; it
                // becomes a list in which every index is out of range.
                entries.emplace(id, value.get<std::vector<std::string>>());
            } else {
                Log::Error("[Localization] Invalid data type: " + id + " is " + TypeName(value));
            }
        }
    }
    return table;
}

std::string Localization::Lookup(const Table& table, const std::string& category,
                                 const std::string& stringId, const Replacements& stringReplace) {
    auto cat = table.find(category);
    if (cat == table.end()) {
        Log::Error("[Localization] Invalid string category: " + category);
        return INVALID_STRING;
    }
    auto entry = cat->second.find(stringId);
    if (entry == cat->second.end()) {
        Log::Info("[Localization] Invalid string id: " + stringId + " (" + category + ")");
        return INVALID_STRING;
    }
    const auto* text = std::get_if<std::string>(&entry->second);
    if (!text) {
        Log::Error("[Localization] ERROR - This string id is a sub category: " + stringId + " (" +
                   category + ")  Call GetString with an list index.");
        return INVALID_STRING;
    }
    std::string result = *text;
    // The replacements run one after another over the growing result, so a later one also acts on
    // text that an earlier one put in: with "{a}" to "{b}" and "{b}" to "x", the text "{a}" ends
    // as "x".
    for (const auto& [placeholder, value] : stringReplace) ReplaceAll(result, placeholder, value);
    return result;
}

std::string Localization::LookupLine(const Table& table, const std::string& category,
                                     const std::string& subCategory, int stringIndex) {
    auto cat = table.find(category);
    if (cat == table.end()) {
        Log::Error("[Localization] Invalid string category: " + category);
        return INVALID_STRING;
    }
    auto entry = cat->second.find(subCategory);
    if (entry == cat->second.end()) {
        Log::Error("[Localization] Invalid sub category: " + subCategory);
        return INVALID_STRING;
    }
    const auto* lines = std::get_if<std::vector<std::string>>(&entry->second);
    if (!lines) {
        Log::Error("[Localization] ERROR - This sub category is not a list: " + subCategory);
        return INVALID_STRING;
    }
    if (stringIndex < 0 || static_cast<size_t>(stringIndex) >= lines->size()) {
        Log::Error("[Localization] Invalid string index: " + std::to_string(stringIndex) + " (" +
                   category + "." + subCategory + ")");
        return INVALID_STRING;
    }
    return (*lines)[static_cast<size_t>(stringIndex)];
}

std::string Localization::GetString(const std::string& category, const std::string& stringId,
                                    const Replacements& stringReplace) const {
    // A miss in the chosen table is logged by Lookup even if the English table then supplies the
    // text. Placeholders are filled in within whichever table answers.
    std::string text = Lookup(_strings, category, stringId, stringReplace);
    if (text == INVALID_STRING && _defaultStrings)
        text = Lookup(*_defaultStrings, category, stringId, stringReplace);
    return text;
}

std::string Localization::GetString(const std::string& category, const std::string& subCategory,
                                    int stringIndex) const {
    // The fallback works line by line: if the translated list has two lines and the English one
    // three, index 2 comes from English.
    std::string text = LookupLine(_strings, category, subCategory, stringIndex);
    if (text == INVALID_STRING && _defaultStrings)
        text = LookupLine(*_defaultStrings, category, subCategory, stringIndex);
    return text;
}

// A list that only the English table holds answers false here, although GetString with an index
// would find its lines.
bool Localization::IsStringList(const std::string& category, const std::string& subCategory) const {
    auto cat = _strings.find(category);
    if (cat == _strings.end()) {
        Log::Error("[Localization] Invalid string category: " + category);
        return false;
    }
    auto entry = cat->second.find(subCategory);
    if (entry == cat->second.end()) {
        Log::Error("[Localization] Invalid sub category: " + subCategory);
        return false;
    }
    return std::holds_alternative<std::vector<std::string>>(entry->second);
}

std::string Localization::GetTwoLines(const std::string& category,
                                      const std::string& subCategory) const {
    // The table that holds the entry decides whether it is a list.
    auto holds = [&](const Table& table) {
        auto cat = table.find(category);
        return cat != table.end() && cat->second.contains(subCategory);
    };
    const Table* table = &_strings;
    // The chosen table decides whenever it holds the key in either form; English is asked only if
    // the key is absent there.
    if (!holds(_strings) && _defaultStrings && holds(*_defaultStrings)) table = &*_defaultStrings;
    // The first test guards the at() calls, which would throw for an absent key. Such a key goes
    // on to GetString, which logs it and answers the marker.
    if (!holds(*table) ||
        !std::holds_alternative<std::vector<std::string>>(table->at(category).at(subCategory)))
        return GetString(category, subCategory);
    return GetString(category, subCategory, 0) + "\n" + GetString(category, subCategory, 1);
}

std::string Localization::Get(const std::string& category, const std::string& stringId,
                              const Replacements& stringReplace) {
    Localization* loc = TryInstance();
    return loc ? loc->GetString(category, stringId, stringReplace) : INVALID_STRING;
}

std::string Localization::Get(const std::string& category, const std::string& subCategory,
                              int stringIndex) {
    Localization* loc = TryInstance();
    return loc ? loc->GetString(category, subCategory, stringIndex) : INVALID_STRING;
}

bool Localization::HasString(const std::string& category, const std::string& stringId) const {
    auto holds = [&](const Table& table) {
        auto cat = table.find(category);
        if (cat == table.end()) return false;
        auto entry = cat->second.find(stringId);
        // A list entry does not count, in line with Lookup, which refuses lists; the other table
        // may still hold the key as a text.
        return entry != cat->second.end() && std::holds_alternative<std::string>(entry->second);
    };
    return holds(_strings) || (_defaultStrings && holds(*_defaultStrings));
}

std::string Localization::GetOr(const std::string& category, const std::string& stringId,
                                const std::string& fallback) {
    Localization* loc = TryInstance();
    // Asking first keeps the log quiet for a key in neither table, since GetString would log each
    // miss.
    if (!loc || !loc->HasString(category, stringId)) return fallback;
    return loc->GetString(category, stringId);
}

std::string Localization::FormatNumber(int64_t value, const std::string& languageCode) {
    static const std::map<std::string, std::string> SEPARATORS = {
        {"de", "."}, {"es", "."},      {"it", "."},     {"pt", "."},
        {"tr", "."}, {"fr", "\u00a0"}, {"ru", "\u00a0"}};
    const auto found = SEPARATORS.find(languageCode);
    // Codes without a row, unknown ones included, use the comma.
    const std::string separator = found == SEPARATORS.end() ? "," : found->second;
    // The magnitude as unsigned, so the most negative value has one too.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three: for
        // "12345" that is at i = 2 with 3 left, giving "12,345". The test on i keeps "123" from
        // starting with a separator, and the sign is already in place, so it is not counted.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string Localization::FormatNumber(int64_t value) {
    const Localization* loc = TryInstance();
    return FormatNumber(value, loc ? loc->LanguageCode() : DEFAULT_LANGUAGE);
}

}  // namespace Kestrix
