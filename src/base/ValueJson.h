#pragma once
// The JSON text form of Values.
//
// Reading (strict JSON: RFC 8259) keeps member order and kinds as written: integers become 64-bit
// integers (those beyond its range become reals), numbers with a fraction or exponent become reals,
// texts stay texts (nothing is turned into a date). A member that repeats an earlier key replaces
// that member's value in place. Writing is compact (no whitespace), members in order, persistent
// objects in their reference form.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Value.h"

namespace Kestrix {

// Deepest nesting of lists and maps that ParseJson accepts. Deeper text is refused
// rather than built, so that no hostile answer can exhaust the stack of the code
// that walks a Value.
constexpr int MAX_JSON_DEPTH = 256;

// One JSON value read from `text` (surrounding whitespace and a leading byte order
// mark allowed). nullopt, with
// the reason in *error when given, for anything else.
std::optional<Value> ParseJson(std::string_view text, std::string* error = nullptr);

std::string ToJsonText(const Value& value);
// The reference form of a persistent object, which is how the writers here write an object
// Value. ObjectBase (profile/) owns that form and defines this; base/ only names it.
ValueMap ObjectReferenceForm(const ObjectBase& object);
void AppendJsonText(std::string& out, const Value& value);
void AppendJsonString(std::string& out, std::string_view text);

// Interchange with nlohmann's ordered JSON (the globals keep that form).
nlohmann::ordered_json ToJson(const Value& value);
Value FromJson(const nlohmann::ordered_json& json);

// UTF-8 checks: text as it came from the network may hold any bytes.
bool IsValidUtf8(std::string_view text);
// Length of the valid UTF-8 sequence that starts at text[i], or 0 when it is invalid
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
size_t Utf8SequenceLength(std::string_view text, size_t i);
// `text` with every invalid byte sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view text);

}  // namespace Kestrix
