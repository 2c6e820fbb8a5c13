/*
 * Carries Values to and from JSON by two routes. AppendJsonText writes text straight into a
 * caller's string, recursing through lists and maps, while ToJson and FromJson build and read
 * nlohmann trees. The direct writer repairs invalid UTF-8 and writes non-finite reals as null;
 * ToJson hands texts and reals over unchanged. Both replace an object by its ObjectReferenceForm.
 * Utf8SequenceLength is the one judge of UTF-8 for escaping, checking and repair alike.
 */
#include "base/ValueJson.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Kestrix {

// Returns the length of the sequence starting at i, or 0 if none is valid there; i must be less
// than text.size(), since the first byte is read unchecked. The first byte fixes the length and,
// in four cases, a narrower range for the second byte.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        // Here c is a continuation byte (0x80 to 0xBF), 0xC0 or 0xC1, which could start only
        // overlong forms, or a byte above 0xF4.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and testing that first keeps the reads
    // below within bounds.
    if (i + length > text.size()) return 0;
    // E0 80 80 fails here because 80 is below A0, and ED A0 80 because A0 is above 9F.
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

namespace {

// Appends the UTF-8 sequence at `i`, or U+FFFD for a byte that starts none; returns
// where the next one starts.
size_t AppendUtf8Sequence(std::string& out, std::string_view text, size_t i) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
        out += "\xEF\xBF\xBD";
        // Only one byte is skipped, so what follows is judged afresh: C3 41 yields U+FFFD and then
        // the letter A.
        return i + 1;
    }
    out.append(text.substr(i, length));
    return i + length;
}

void AppendReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no form for them
        return;
    }
    const std::string text = FormatReal(value);
    out += text;
    // Without the suffix 70.0 would be written as 70 and FromJson would make an Int of it; "1e+20"
    // already reads as a real.
    if (text.find_first_of(".eE") == std::string::npos) out += ".0";
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static const char* const HEX = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            i = AppendUtf8Sequence(out, text, i);
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void AppendJsonText(std::string& out, const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Null:
            out += "null";
            break;
        case Value::Kind::Bool:
            out += value.AsBool() ? "true" : "false";
            break;
        case Value::Kind::Int:
            out += std::to_string(value.AsInt());
            break;
        case Value::Kind::Real:
            AppendReal(out, value.AsReal());
            break;
        case Value::Kind::Text:
            AppendJsonString(out, value.AsText());
            break;
        case Value::Kind::List: {
            out += '[';
            bool first = true;
            for (const Value& element : value.AsList()) {
                if (!first) out += ',';
                first = false;
                AppendJsonText(out, element);
            }
            out += ']';
            break;
        }
        case Value::Kind::Map: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.AsMap()) {
                if (!first) out += ',';
                first = false;
                AppendJsonString(out, key);
                out += ':';
                AppendJsonText(out, member);
            }
            out += '}';
            break;
        }
        case Value::Kind::Object:
            AppendJsonText(out, Value(ObjectReferenceForm(*value.AsObject())));
            break;
    }
}

std::string ToJsonText(const Value& value) {
    std::string out;
    AppendJsonText(out, value);
    return out;
}

nlohmann::ordered_json ToJson(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Null:
            return nullptr;
        case Value::Kind::Bool:
            return value.AsBool();
        case Value::Kind::Int:
            return value.AsInt();
        case Value::Kind::Real:
            return value.AsReal();
        case Value::Kind::Text:
            // nlohmann's dump() throws by default on invalid UTF-8, so a text in doubt needs
            // ToValidUtf8 before it is dumped.
            return value.AsText();
        case Value::Kind::List: {
            // Starting from an explicit array makes an empty list [] and not null, which a
            // default-built json would be; the map case does the same with {}.
            auto out = nlohmann::ordered_json::array();
            for (const Value& element : value.AsList()) out.push_back(ToJson(element));
            return out;
        }
        case Value::Kind::Map: {
            auto out = nlohmann::ordered_json::object();
            for (const auto& [key, member] : value.AsMap()) out[key] = ToJson(member);
            return out;
        }
        case Value::Kind::Object:
            return ToJson(Value(ObjectReferenceForm(*value.AsObject())));
    }
    return nullptr;
}

Value FromJson(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::boolean:
            return Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Value(json.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            // nlohmann's parser gives non-negative integers this type, so small ones such as 5
            // come this way too and become Int. 9223372036854775808, one above the int64 maximum,
            // becomes a Real.
            const auto n = json.get<uint64_t>();
            if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return Value(static_cast<double>(n));
            return Value(static_cast<int64_t>(n));
        }
        case nlohmann::json::value_t::number_float:
            return Value(json.get<double>());
        case nlohmann::json::value_t::string:
            return Value(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            ValueList list;
            list.reserve(json.size());
            for (const auto& element : json) list.push_back(FromJson(element));
            return Value(std::move(list));
        }
        case nlohmann::json::value_t::object: {
            ValueMap map;
            for (const auto& [key, member] : json.items()) map.Set(key, FromJson(member));
            return Value(std::move(map));
        }
        default:
            // Null lands here, as do the binary and discarded types, which have no Value kind.
            return Value();
    }
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string ToValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The helper moves on by at least one byte, so the loop ends. Each replacement takes three
    // bytes for one, so out can outgrow the reserved size.
    for (size_t i = 0; i < text.size();) i = AppendUtf8Sequence(out, text, i);
    return out;
}

}  // namespace Kestrix
