// The string tables against the game: every key the code asks for (literal keys in
// the sources) and every key the content's records name is in every language's table,
// each translation has the English entry's shape and keeps its placeholders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Paths.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One request for a string. Ordering uses category and id alone, so two requests that differ only
// in list or where compare as equivalent; the duplicate check in KeysTheGameAsksFor() therefore
// builds its own tuple that includes list.
struct Key {
    std::string category, id;
    bool list = false;  // asked for by line index
    // Origin shown in failure messages: a path relative to the source directory, or a label for
    // the content.
    std::string where;
    friend bool operator<(const Key& a, const Key& b) {
        return std::tie(a.category, a.id) < std::tie(b.category, b.id);
    }
};

// The categories of the string tables.
const std::set<std::string>& Categories() {
    // Filter for the source scan: a literal outside this set is not taken for a category, which is
    // how an unrelated GetString("ZULAuthToken", "") is passed over. A new category must be added
    // here before the scan can see its keys.
    static const std::set<std::string> categories = {
        "achievements", "buttons", "cities", "collectables", "error",      "generic",
        "help",         "items",   "menu",   "messaging",    "messsaging", "notif",
        "powers",       "results", "slots",  "shop",         "social",     "tutorial",
        "upgrade",      "vungle",  "max_xp", "debug_round"};
    return categories;
}

// The whole text must consist of these characters, so one capital rejects it: "are_you_sure"
// passes, "Learn More" and "" do not.
bool IsKeyShaped(const std::string& text) {
    static const std::regex shape("[a-z0-9_!{} ]+");
    return !text.empty() && std::regex_match(text, shape);
}

// A non-empty KESTRIX_CONTENT_DIR wins over the platform's directory. Give it without a trailing
// slash: KeysTheGameAsksFor() takes the parent of this path, and the parent of "a/content/" is
// "a/content", not "a".
fs::path ContentDir() {
    if (const char* dir = std::getenv("KESTRIX_CONTENT_DIR"); dir && *dir) return dir;
    return Paths::ContentDirectory();
}

// A file that cannot be opened gives an empty string, not an error; the JSON parse of that empty
// text is what reports it.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source with comments blanked out; string and character literals kept.
std::string WithoutComments(const std::string& source) {
    std::string out = source;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            for (++i; i < out.size() && out[i] != c; ++i) {
                if (out[i] == '\\') ++i;
            }
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            // Characters are overwritten, not erased, so the text keeps its length and its line
            // breaks.
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            for (; i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/'); ++i)
                if (out[i] != '\n') out[i] = ' ';
            // Both closing characters are blanked, otherwise the final slash could be read as the
            // start of another comment. The bounds check covers a comment that never closes.
            if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
        }
    }
    return out;
}

// A call's arguments from just after its "(", split at top-level commas.
std::vector<std::string> Arguments(const std::string& text, size_t pos) {
    // Starts with one empty argument, so the result is never empty and back() is valid from the
    // start; "f()" gives one empty string.
    std::vector<std::string> args(1);
    int depth = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        // A string is copied in one piece with its quotes, so commas and brackets inside it
        // neither split arguments nor change the depth.
        if (c == '"') {
            const size_t start = pos;
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
                if (text[pos] == '\\') ++pos;
            }
            args.back() += text.substr(start, pos - start + 1);
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') {
            // A closing bracket at depth 0 is the call's own ")". In "social", "days_ago",
            // {{"{number}", "3"}}) the comma before "3" sits at depth 2, so the result is three
            // arguments.
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) {
            args.emplace_back();
        } else {
            args.back() += c;
        }
    }
    return args;
}

// Returns the contents of each string literal in order, without the quotes and with escapes left
// as written.
std::vector<std::string> Literals(const std::string& text) {
    static const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::string Trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    const size_t b = text.find_last_not_of(" \t\r\n");
    // Text of whitespace alone has no first character to keep and gives "", so b is used only when
    // it is valid.
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

// Keys asked for by one source text:
// - calls GetString / Localization::Get(Or) / GetTwoLines / IsStringList whose first
//   argument is a literal category: every literal of the second argument is an id
//   (so both sides of a choice count); an integer third argument asks for a list;
// - runs of literal (category, id) pairs in braces or parentheses, as the dialog
//   catalogue writes its titles and texts;
// - dialog button labels ("buttons" unless a category literal stands beside the id).
std::vector<Key> KeysInSource(const std::string& source, const std::string& where) {
    const std::string text = WithoutComments(source);
    std::vector<Key> keys;
    static const std::regex call(
        "\\b(GetString|Localization::Get|Localization::GetOr|GetTwoLines|IsStringList)\\s*\\(");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
         it != std::sregex_iterator(); ++it) {
        // The pattern ends with the opening parenthesis, so position plus length is the first
        // character of the arguments.
        const auto args = Arguments(text, static_cast<size_t>(it->position() + it->length()));
        if (args.size() < 2) continue;
        const auto category = Literals(args[0]);
        // The category must be a single known literal that opens the argument; one chosen or
        // computed at run time is skipped.
        if (category.size() != 1 || Trimmed(args[0]).rfind('"', 0) != 0 ||
            !Categories().contains(category[0]))
            continue;
        const std::string third = args.size() > 2 ? Trimmed(args[2]) : "";
        // Only a leading digit counts as a line index, so 1 asks for a list while a brace list of
        // replacements does not. The cast is needed because isdigit is undefined for negative char
        // values.
        const bool list = !third.empty() && std::isdigit(static_cast<unsigned char>(third[0]));
        // An id built at run time ("powers", id + "_name") names no key of its own.
        static const std::regex literal("\"(?:[^\"\\\\]|\\\\.)*\"");
        // Literals are removed before looking for "+", so a plus inside a string does not make the
        // id look computed.
        if (std::regex_replace(args[1], literal, "").find('+') != std::string::npos) continue;
        for (const std::string& id : Literals(args[1])) {
            if (!id.empty()) keys.push_back({category[0], id, list, where});
        }
    }
    // This also matches the parentheses of the calls handled above, so GetString("tutorial",
    // "no_match", 1) yields the key a second time with list false. Duplicates are dropped later.
    static const std::regex run("[({]\\s*(\"[^\"]*\"(?:\\s*,\\s*\"[^\"]*\")+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), run);
         it != std::sregex_iterator(); ++it) {
        const auto literals = Literals((*it)[1]);
        if (literals.size() % 2 != 0) continue;
        bool pairs = true;
        for (size_t i = 0; i < literals.size(); i += 2) {
            // A pair of empty strings stands for no text: it does not disqualify the run, and it
            // adds no key. Any other pair that fails the test rejects the whole run, as with
            // {"Legal", "Options"}.
            const bool empty = literals[i].empty() && literals[i + 1].empty();
            pairs = pairs &&
                    (empty || (Categories().contains(literals[i]) && IsKeyShaped(literals[i + 1])));
        }
        if (!pairs) continue;
        for (size_t i = 0; i < literals.size(); i += 2) {
            if (!literals[i].empty()) keys.push_back({literals[i], literals[i + 1], false, where});
        }
    }
    static const std::regex button(
        "Dialog(?:Accept|Cancel|Destructive|CancelNoClose|Close)\\s*,\\s*\"([^\"]*)\""
        "(?:\\s*,\\s*\"([^\"]*)\")?");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), button);
         it != std::sregex_iterator(); ++it) {
        const std::string first = (*it)[1], second = (*it)[2];
        // An absent second literal converts to an empty string, so matched tells it apart from one
        // that was written as "".
        if ((*it)[2].matched && Categories().contains(first)) {
            keys.push_back({first, second, false, where});
        } else if ((*it)[2].matched && Categories().contains(second)) {
            keys.push_back({second, first, false, where});  // (id, category)
        } else if (IsKeyShaped(first) && first.find(' ') == std::string::npos) {
            keys.push_back({"buttons", first, false, where});
        }
    }
    return keys;
}

// Keys the content's records name: achievement names and descriptions, city and
// collection names, collectable item names, power-up names and descriptions, and the
// item texts of every reward type.
std::vector<Key> KeysInContent(const json& content) {
    std::vector<Key> keys;
    // Visits the records of one set; a set the content does not have is skipped without failing.
    auto each = [&content](const char* set, auto&& visit) {
        if (!content.contains(set)) return;
        for (const auto& [id, record] : content.at(set).items()) visit(id, record);
    };
    const std::string where = "static_data.json";
    for (const char* set : {"Achievements", "Achievements2"}) {
        each(set, [&](const std::string&, const json& r) {
            // A record lacking the field still yields a key, here "_name", and is not passed over.
            keys.push_back({"achievements", r.value("id", "") + "_name", false, where});
            // Descriptions go by loc_key, not id, so records with the same loc_key ask for one
            // shared description.
            keys.push_back({"achievements", r.value("loc_key", "") + "_description", false, where});
        });
    }
    for (const char* set : {"Cities", "CitiesNew"}) {
        each(set, [&](const std::string&, const json& r) {
            keys.push_back({"cities", r.value("city", ""), false, where});
        });
    }
    for (const char* set : {"Collections", "CollectionsNew"}) {
        each(set, [&](const std::string&, const json& r) {
            // Collection names are looked up in the "cities" category too.
            keys.push_back({"cities", r.value("id", ""), false, where});
        });
    }
    each("CollectionItems", [&](const std::string&, const json& r) {
        keys.push_back({"collectables", r.value("id", ""), false, where});
    });
    each("Powerups", [&](const std::string&, const json& r) {
        keys.push_back({"powers", r.value("name", "") + "_name", false, where});
        keys.push_back({"powers", r.value("name", "") + "_description", false, where});
    });
    // Rewards can sit in any set, so all are searched for a textual reward_type.
    for (const auto& [set, records] : content.items()) {
        if (!records.is_object()) continue;
        for (const auto& [id, r] : records.items()) {
            if (r.is_object() && r.contains("reward_type") && r["reward_type"].is_string())
                keys.push_back({"items", r["reward_type"].get<std::string>(), false, where});
        }
    }
    // The reward types a reward row can name beyond those of the content.
    for (const char* type : {"xp", "coins", "powerups", "elite_powerups", "chips", "keys", "chests",
                             "spins", "time_extenders"})
        keys.push_back({"items", type, false, "reward types"});
    return keys;
}

std::vector<Key> KeysTheGameAsksFor() {
    std::vector<Key> keys;
    // The sources are expected in "src" beside the content directory; the iterator throws if that
    // directory does not exist.
    const fs::path sources = ContentDir().parent_path() / "src";
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        auto found =
            KeysInSource(ReadText(entry.path()), fs::relative(entry.path(), sources).string());
        keys.insert(keys.end(), found.begin(), found.end());
    }
    // Unlike Table(), this parse throws on missing or damaged content, which ends the calling
    // test.
    auto data = KeysInContent(json::parse(ReadText(ContentDir() / "static_data.json")));
    keys.insert(keys.end(), data.begin(), data.end());
    // One report per key and way of asking for it.
    std::set<std::tuple<std::string, std::string, bool>> seen;
    // The first request for a key is kept, and sources are gathered before content, so a key found
    // in both is reported with its source file. The set is captured by reference so that copies of
    // the predicate share it.
    std::erase_if(keys, [&seen](const Key& k) {
        return !seen.insert({k.category, k.id, k.list}).second;
    });
    return keys;
}

json Table(const std::string& code) {
    // With exceptions off, a missing or damaged file gives a discarded value whose is_object() is
    // false, which the tests check before using the table.
    return json::parse(ReadText(ContentDir() / "strings" / (code + ".json")), nullptr, false);
}

// Returned as a set, so a translation may reorder or repeat placeholders such as "{number}" and
// still compare equal.
std::set<std::string> Placeholders(const std::string& text) {
    static const std::regex placeholder("\\{[A-Za-z0-9_]+\\}");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
         it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(StringTables, TheScannerFindsLiteralKeysChoicesAndCataloguePairs) {
    const std::string source = R"cpp(
        // Localization::Get("menu", "in_a_comment") is not asked for
        label = Localization::Get("buttons", owns ? "extend" : "buy_and_extend");
        text = loc.GetString("social", "days_ago", {{"{number}", "3"}});
        line = loc.GetString("tutorial", "no_match", 1);
        value = store->GetString("ZULAuthToken", "");
        name = Localization::Get("powers", id + "_name");
        return {"generic",
                "are_you_sure",
                "messaging",
                "forfeit_round_body",
                {{B::DialogCancel, "cancel"},
                 {B::DialogAccept, "vungle", "accept_chips"},
                 {B::DialogCancelNoClose, "Learn More"}}};
        at(T::TutorialWelcome) = Message(Key("tutorial", "welcome_title"), {},
                                         {Btn(B::DialogAccept, "welcome_button", "tutorial")});
        names = {"Legal", "Options"};
    )cpp";
    std::set<std::string> found;
    for (const Key& key : KeysInSource(source, "fixture"))
        found.insert(key.category + "/" + key.id + (key.list ? "[]" : ""));
    // tutorial/no_match appears twice because the call pattern finds it as a list and the pair
    // pattern finds it as plain text. The commented-out call, the computed "powers" id,
    // "ZULAuthToken", "Learn More" and the "names" list must yield nothing.
    EXPECT_EQ(found, (std::set<std::string>{
                         "buttons/extend", "buttons/buy_and_extend", "social/days_ago",
                         "tutorial/no_match[]", "tutorial/no_match", "generic/are_you_sure",
                         "messaging/forfeit_round_body", "buttons/cancel", "vungle/accept_chips",
                         "tutorial/welcome_title", "tutorial/welcome_button"}));
}

TEST(StringTables, EveryKeyTheGameAsksForIsInEveryTable) {
    const auto keys = KeysTheGameAsksFor();
    ASSERT_GT(keys.size(), 200u);  // the scan reached the sources and the content
    for (const std::string& code : Localization::Languages()) {
        const json table = Table(code);
        // A fatal check, since the lookups below need an object; missing keys are only recorded,
        // so one run lists them all.
        ASSERT_TRUE(table.is_object()) << code << ".json is missing or damaged";
        for (const Key& key : keys) {
            const json* entry = nullptr;
            // The category is tested before it is indexed, because operator[] on a const json is
            // undefined for an absent key.
            if (table.contains(key.category) && table[key.category].contains(key.id))
                entry = &table[key.category][key.id];
            EXPECT_TRUE(entry) << code << ": no " << key.category << "/" << key.id
                               << " (asked for by " << key.where << ")";
            // Checked in one direction only: a request without an index accepts either a list or a
            // single text.
            if (entry && key.list) {
                EXPECT_TRUE(entry->is_array()) << code << ": " << key.category << "/" << key.id
                                               << " must be a list (" << key.where << ")";
            }
        }
    }
}

TEST(StringTables, EveryTranslationHasTheEnglishShapeAndKeepsItsPlaceholders) {
    const json english = Table("en");
    ASSERT_TRUE(english.is_object());
    for (const std::string& code : Localization::Languages()) {
        if (code == "en") continue;
        const json table = Table(code);
        ASSERT_TRUE(table.is_object()) << code;
        for (const auto& [category, ids] : english.items()) {
            for (const auto& [id, text] : ids.items()) {
                const std::string name = code + ": " + category + "/" + id;
                if (!table.contains(category) || !table[category].contains(id)) {
                    ADD_FAILURE() << name << " is not translated";
                    continue;
                }
                const json& translated = table[category][id];
                // A single text is wrapped as a one-line list so that both shapes go through the
                // same loop.
                const json lines = text.is_array() ? text : json::array({text});
                const json ours = translated.is_array() ? translated : json::array({translated});
                // Sizes alone are not enough, since "a" and ["a"] both wrap to one line; the types
                // must match too. Equal sizes also make ours[i] valid in the loop below.
                if (text.type() != translated.type() || lines.size() != ours.size()) {
                    ADD_FAILURE() << name << " differs in shape from English";
                    continue;
                }
                for (size_t i = 0; i < lines.size(); ++i) {
                    const auto wanted = Placeholders(lines[i].get<std::string>());
                    const auto have = Placeholders(ours[i].get<std::string>());
                    EXPECT_EQ(have, wanted) << name << " drops or adds a placeholder";
                    // A translation may not be blank, whatever the English line holds.
                    EXPECT_FALSE(ours[i].get<std::string>().empty()) << name << " is empty";
                }
            }
        }
        // The reverse pass: with the loop above it requires both tables to hold exactly the same
        // keys, so an entry removed from English must leave every translation as well.
        for (const auto& [category, ids] : table.items()) {
            for (const auto& [id, text] : ids.items()) {
                EXPECT_TRUE(english.contains(category) && english[category].contains(id))
                    << code << ": " << category << "/" << id << " is not in the English table";
            }
        }
    }
}

}  // namespace
}  // namespace Kestrix
