/*
 * Converts between JSON and Value: it parses text into a Value, writes a Value as compact JSON
 * text, and maps Values to and from nlohmann::ordered_json. Parsing runs nlohmann's SAX parser
 * over a builder that hangs a new value in the innermost open container, and a builder method that
 * returns false ends the parse. Writing recurses through lists and maps and appends to one string
 * owned by the caller. A single UTF-8 check serves the string writer, the validity test and the
 * repair function, so the three agree on which bytes are bad.
 */
#include "profile/ValueJson.h"

#include <cmath>
#include <limits>
#include <vector>

#include "profile/ObjectBase.h"

namespace Kestrix {
namespace {

using Json = nlohmann::json;

// Builds a Value from nlohmann's SAX events, without an intermediate document.
class ValueBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Scalars go through Put, whose true result tells the parser to carry on.
    bool null() { return Put(Value()); }
    bool boolean(bool b) { return Put(Value(b)); }
    bool number_integer(number_integer_t n) { return Put(Value(static_cast<int64_t>(n))); }
    // nlohmann sends integers without a minus sign here. Value holds signed 64-bit integers, so
    // 9223372036854775807 stays an Int while 9223372036854775808 becomes a Real; larger numbers
    // may lose their low digits.
    bool number_unsigned(number_unsigned_t n) {
        if (n > static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max()))
            return Put(Value(static_cast<double>(n)));
        return Put(Value(static_cast<int64_t>(n)));
    }
    bool number_float(number_float_t x, const string_t&) { return Put(Value(x)); }
    bool string(string_t& s) { return Put(Value(std::move(s))); }
    // The SAX interface requires this method, though JSON text has no binary form.
    bool binary(binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(Value(ValueMap())); }
    // The key waits here until its value arrives and Place moves it into the map. A nested object
    // may overwrite it, because the outer key was already used when that object was opened.
    bool key(string_t& k) {
        _key = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value(ValueList())); }
    bool end_array() { return Close(); }
    // Malformed text ends up here, including extra text after a complete value.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        return Fail(e.what());
    }

    Value& Root() { return _root; }
    const std::string& Error() const { return _error; }

private:
    // Stores v and returns the address of the stored copy, which Open needs for the stack. For
    // {"a":[1]} the map becomes the root, the list is set under "a", and 1 is appended to the
    // list.
    Value* Place(Value v) {
        if (_stack.empty()) {
            _root = std::move(v);
            return &_root;
        }
        Value* top = _stack.back();
        if (ValueList* list = top->TryList()) {
            list->push_back(std::move(v));
            return &list->back();
        }
        return &top->AsMap().Set(std::move(_key), std::move(v));
    }
    bool Put(Value v) {
        Place(std::move(v));
        return true;
    }
    // Containers are entered in place: while one is open only its own contents
    // grow, so the pointers on the stack stay valid.
    bool Open(Value container) {
        // Checked before placing, so MAX_JSON_DEPTH containers may be open at once and the next is
        // refused. This also bounds how deep the recursive writers go on a parsed Value.
        if (static_cast<int>(_stack.size()) >= MAX_JSON_DEPTH)
            return Fail("nesting deeper than " + std::to_string(MAX_JSON_DEPTH));
        _stack.push_back(Place(std::move(container)));
        return true;
    }
    // The stack holds plain pointers, so popping ends the filling of a container but leaves it in
    // its parent.
    bool Close() {
        _stack.pop_back();
        return true;
    }
    bool Fail(std::string error) {
        _error = std::move(error);
        return false;
    }

    Value _root;
    std::vector<Value*> _stack;
    std::string _key;
    std::string _error;
};

// Length of the valid UTF-8 sequence at text[i], or 0 when it is invalid.
size_t ValidSequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out: they could only start two-byte forms of ASCII characters. They fall
    // through to 0, as do stray continuation bytes 80 to BF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // A smaller second byte would spell a code point below U+10000, which fits in three bytes.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read: E2 82 at the end of the text announces
    // three bytes but has two, so it is invalid.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

void AppendReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no form for them
        return;
    }
    const std::string text = FormatReal(value);
    out += text;
    // Digits alone, such as 3, become 3.0, so that parsing the text again gives a Real and not an
    // Int.
    if (text.find_first_of(".eE") == std::string::npos) out += ".0";
}

}  // namespace

// On failure the result is empty and *error, if error is not null, gets the reason; on success
// *error is left untouched.
std::optional<Value> ParseJson(std::string_view text, std::string* error) {
    ValueBuilder builder;
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder);
    if (!ok) {
        if (error) *error = builder.Error().empty() ? "not JSON" : builder.Error();
        return std::nullopt;
    }
    return std::move(builder.Root());
}

// Appends text in quotes, escaped where JSON demands it. The output is valid UTF-8 even when the
// input is not.
void AppendJsonString(std::string& out, std::string_view text) {
    static const char* const HEX = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = ValidSequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Skipping one byte, not a whole presumed sequence, lets a valid character right
                // after the bad byte survive.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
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
        case Value::Kind::Null: out += "null"; break;
        case Value::Kind::Bool: out += value.AsBool() ? "true" : "false"; break;
        case Value::Kind::Int: out += std::to_string(value.AsInt()); break;
        case Value::Kind::Real: AppendReal(out, value.AsReal()); break;
        case Value::Kind::Text: AppendJsonString(out, value.AsText()); break;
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
        // An object is written as whatever its ToJSON returns, by another pass through this
        // function.
        case Value::Kind::Object: AppendJsonText(out, Value(value.AsObject()->ToJSON())); break;
    }
}

std::string ToJsonText(const Value& value) {
    std::string out;
    AppendJsonText(out, value);
    return out;
}

// Unlike AppendJsonText, this keeps non-finite reals and malformed text as they are; no
// replacement happens here.
nlohmann::ordered_json ToJson(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Bool: return value.AsBool();
        case Value::Kind::Int: return value.AsInt();
        case Value::Kind::Real: return value.AsReal();
        case Value::Kind::Text: return value.AsText();
        case Value::Kind::List: {
            // Starting from an explicit array makes an empty list come out as [] and not null; the
            // map case does the same for {}.
            auto out = nlohmann::ordered_json::array();
            for (const Value& element : value.AsList()) out.push_back(ToJson(element));
            return out;
        }
        case Value::Kind::Map: {
            auto out = nlohmann::ordered_json::object();
            for (const auto& [key, member] : value.AsMap()) out[key] = ToJson(member);
            return out;
        }
        case Value::Kind::Object: return ToJson(Value(value.AsObject()->ToJSON()));
    }
    return nullptr;
}

// The counterpart of ToJson, except that objects come back as plain maps.
Value FromJson(const nlohmann::ordered_json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer: return Value(json.get<int64_t>());
        // The same split at the int64 maximum as in ValueBuilder, so both routes from JSON give
        // the same kind of number.
        case nlohmann::json::value_t::number_unsigned: {
            const auto n = json.get<uint64_t>();
            if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return Value(static_cast<double>(n));
            return Value(static_cast<int64_t>(n));
        }
        case nlohmann::json::value_t::number_float: return Value(json.get<double>());
        case nlohmann::json::value_t::string: return Value(json.get<std::string>());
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
        // Takes null, and also nlohmann's binary and discarded types, which have no counterpart in
        // Value.
        default: return Value();
    }
}

// Empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = ValidSequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Valid text comes back unchanged; a bad byte turns into U+FFFD, by the same rule as in
// AppendJsonString.
std::string ToValidUtf8(std::string_view text) {
    std::string out;
    // A starting size, not a limit: a replaced byte grows to three, so 'a', 0xFF, 'b' yields five
    // bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = ValidSequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace Kestrix
