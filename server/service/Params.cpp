/*
 * Turns a request's text into a checked JSON object and reads single parameters out of it.
 * ParseRequest comes first and limits nesting and characters, so the helpers and later walkers get
 * a value of known shape. The helpers treat a JSON null like an absent parameter, and refuse a
 * value of the wrong type even where the parameter is optional. Refusals are thrown through
 * Refuse, and no state is kept between calls.
 */
#include "server/service/Params.h"

#include <limits>

#include "server/service/ErrorCode.h"

namespace Kestrix::Server::Params {
namespace {

// Deeper requests are refused before they are parsed: nothing the game sends comes close,
// and the object walkers recurse.
constexpr int MAX_NESTING = 64;
// Reference expansion follows at most this many levels, whatever the request asks.
constexpr int MAX_REFERENCE_DEPTH = 3;

[[noreturn]] void Refuse(const std::string& message) {
    throw ServiceError(ErrorCode::InvalidData, message);
}

// Counts open brackets over the raw text without parsing it. Brackets inside strings do not count,
// and mismatched ones are left for the parser to refuse.
bool WithinNesting(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // 64 levels pass; the 65th open bracket ends the scan.
            if (++depth > MAX_NESTING) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// The JSON library calls integers and fractions alike "number", so 2.5 for an integer parameter is
// reported as "must be an integer, not number".
std::string KindName(const SortedJson& value) {
    return value.type_name();
}

bool HoldsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// U+0000 in any text: PostgreSQL cannot keep it in JSON (and libpq not in text), so no
// store accepts it.
bool HoldsNul(const SortedJson& value) {
    if (value.is_string()) return HoldsNul(value.get_ref<const std::string&>());
    if (value.is_array()) {
        for (const SortedJson& element : value) {
            if (HoldsNul(element)) return true;
        }
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (HoldsNul(key) || HoldsNul(member)) return true;
        }
    }
    return false;
}

}  // namespace

// The result refers into `params` and must not outlive it; RequireObject and RequireArray pass the
// same reference on.
const SortedJson& Require(const SortedJson& params, const char* name) {
    auto found = params.find(name);
    if (found == params.end() || found->is_null()) {
        Refuse(std::string("missing parameter \"") + name + "\"");
    }
    return *found;
}

std::string RequireString(const SortedJson& params, const char* name) {
    const SortedJson& value = Require(params, name);
    if (!value.is_string()) {
        Refuse(std::string("parameter \"") + name + "\" must be a string, not " + KindName(value));
    }
    return value.get<std::string>();
}

// An empty string counts as present and is returned as such.
std::optional<std::string> OptionalString(const SortedJson& params, const char* name) {
    auto found = params.find(name);
    if (found == params.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        Refuse(std::string("parameter \"") + name + "\" must be a string, not " + KindName(*found));
    }
    return found->get<std::string>();
}

const SortedJson& RequireObject(const SortedJson& params, const char* name) {
    const SortedJson& value = Require(params, name);
    if (!value.is_object()) {
        Refuse(std::string("parameter \"") + name + "\" must be an object, not " + KindName(value));
    }
    return value;
}

const SortedJson& RequireArray(const SortedJson& params, const char* name) {
    const SortedJson& value = Require(params, name);
    if (!value.is_array()) {
        Refuse(std::string("parameter \"") + name + "\" must be an array, not " + KindName(value));
    }
    return value;
}

bool OptionalBool(const SortedJson& params, const char* name) {
    auto found = params.find(name);
    if (found == params.end() || found->is_null()) return false;
    if (!found->is_boolean()) {
        Refuse(std::string("parameter \"") + name + "\" must be a boolean, not " +
               KindName(*found));
    }
    return found->get<bool>();
}

// Accepts 0 to 2147483647; negative numbers are refused as out of range.
std::optional<int32_t> OptionalInt32(const SortedJson& params, const char* name) {
    auto found = params.find(name);
    if (found == params.end() || found->is_null()) return std::nullopt;
    if (!found->is_number_integer()) {
        Refuse(std::string("parameter \"") + name + "\" must be an integer, not " +
               KindName(*found));
    }
    auto value = found->get<int64_t>();
    // Compared as unsigned, because the int64_t above cannot hold 2^63 or more:
    // 18446744073709551615 reads there as -1.
    if (found->is_number_unsigned() &&
        found->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) {
        Refuse(std::string("parameter \"") + name + "\" is out of range");
    }
    if (value < 0 || value > std::numeric_limits<int32_t>::max()) {
        Refuse(std::string("parameter \"") + name + "\" is out of range");
    }
    return static_cast<int32_t>(value);
}

// The value true asks for one level. Numbers are cut to whole levels and held between 0 and
// MAX_REFERENCE_DEPTH: -2 and 0.5 give 0, 2.9 gives 2 and 50 gives 3.
int ReferenceDepth(const SortedJson& params) {
    auto found = params.find("references");
    if (found == params.end() || found->is_null()) return 0;
    if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
    if (!found->is_number()) {
        Refuse("parameter \"references\" must be a number, not " + KindName(*found));
    }
    double depth = found->get<double>();
    if (depth <= 0) return 0;
    // The limit is compared before the cast, since converting a double such as 1e300 to int is
    // undefined.
    return depth >= MAX_REFERENCE_DEPTH ? MAX_REFERENCE_DEPTH : static_cast<int>(depth);
}

SortedJson ParseRequest(std::string_view text) {
    if (text.empty()) return SortedJson::object();
    if (!WithinNesting(text)) Refuse("malformed data: nested too deeply");
    // With exceptions off, a syntax error comes back as a discarded value, which must be tested
    // before anything else.
    SortedJson params = SortedJson::parse(text, nullptr, false);
    if (params.is_discarded()) Refuse("malformed data: not JSON");
    if (!params.is_object()) Refuse("malformed data: expected a JSON object");
    // Checked after parsing, because an escaped U+0000 becomes the character itself only then.
    if (HoldsNul(params)) Refuse("malformed data: the character U+0000 is not allowed");
    return params;
}

}  // namespace Kestrix::Server::Params
