/*
 * Gives checked access to a Value's content and converts it between kinds. The accessors demand
 * the exact kind and throw through WrongKind, apart from AsReal, which takes integers too; the
 * ConvertValue specializations report failure with nullopt. Numeric conversions share AsNumber,
 * which reduces a number, boolean or text to a double; ToInteger adds rounding and a range check,
 * and takes stored integers by a path of their own. Nothing here changes the Value it reads,
 * though the non-const AsList and AsMap return references through which a caller can.
 */
#include "base/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Kestrix {
namespace {

[[noreturn]] void WrongKind(const Value& value, Value::Kind wanted) {
    throw ValueKindError(std::string("expected a ") + Value::KindName(wanted) + ", found a " +
                         value.KindName());
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// std::from_chars accepts neither leading spaces nor a plus sign, so both are removed first: " +12
// " gives 12.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text has to be used up: "12a" stops at the a and is refused. A number too large
    // for a double, such as "1e999", fails through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

std::optional<double> AsNumber(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Int:
            return static_cast<double>(value.AsInt());
        case Value::Kind::Real:
            return value.AsReal();
        case Value::Kind::Bool:
            return value.AsBool() ? 1.0 : 0.0;
        case Value::Kind::Text:
            return ParseNumber(value.AsText());
        default:
            return std::nullopt;
    }
}

template <class I>
std::optional<I> ToInteger(const Value& value) {
    // Stored integers are compared as int64 and never pass through a double, which cannot hold
    // every integer above 2^53.
    if (value.IsInt()) {
        const int64_t v = value.AsInt();
        if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            v > static_cast<int64_t>(std::numeric_limits<I>::max()))
            return std::nullopt;
        return static_cast<I>(v);
    }
    auto number = AsNumber(value);
    // Texts like "inf" and "nan" parse as doubles, so they are stopped here; converting them to an
    // integer would be undefined.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Rounding comes before the range check. For int32_t, 2147483647.4 becomes 2147483647 and
    // passes, while 2147483647.5 becomes 2147483648, equal to the negated minimum, and fails.
    const double rounded = std::nearbyint(*number);  // default rounding: ties to even
    // The upper bound of int64 is not exactly representable: compare with < 2^63.
    if (rounded < static_cast<double>(std::numeric_limits<I>::min()) ||
        rounded >= -static_cast<double>(std::numeric_limits<I>::min()))
        return std::nullopt;
    return static_cast<I>(rounded);
}

}  // namespace

const char* Value::KindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "bool";
        case Kind::Int:
            return "int";
        case Kind::Real:
            return "real";
        case Kind::Text:
            return "text";
        case Kind::List:
            return "list";
        case Kind::Map:
            return "map";
        case Kind::Object:
            return "object";
    }
    return "?";
}

const char* Value::KindName() const {
    return KindName(GetKind());
}

bool Value::AsBool() const {
    if (!IsBool()) WrongKind(*this, Kind::Bool);
    return std::get<bool>(_v);
}

int64_t Value::AsInt() const {
    if (!IsInt()) WrongKind(*this, Kind::Int);
    return std::get<int64_t>(_v);
}

double Value::AsReal() const {
    if (IsInt()) return static_cast<double>(std::get<int64_t>(_v));
    if (!IsReal()) WrongKind(*this, Kind::Real);
    return std::get<double>(_v);
}

const std::string& Value::AsText() const {
    if (!IsText()) WrongKind(*this, Kind::Text);
    return std::get<std::string>(_v);
}

const ValueList& Value::AsList() const {
    if (!IsList()) WrongKind(*this, Kind::List);
    return std::get<ValueList>(_v);
}

ValueList& Value::AsList() {
    if (!IsList()) WrongKind(*this, Kind::List);
    return std::get<ValueList>(_v);
}

const ValueMap& Value::AsMap() const {
    if (!IsMap()) WrongKind(*this, Kind::Map);
    return std::get<ValueMap>(_v);
}

ValueMap& Value::AsMap() {
    if (!IsMap()) WrongKind(*this, Kind::Map);
    return std::get<ValueMap>(_v);
}

const ObjectPtr& Value::AsObject() const {
    if (!IsObject()) WrongKind(*this, Kind::Object);
    return std::get<ObjectPtr>(_v);
}

// The pointer does not own the object and is valid only while some shared owner remains;
// TryObjectPtr returns a shared owner instead.
const ObjectBase* Value::TryObject() const {
    auto p = std::get_if<ObjectPtr>(&_v);
    return p ? p->get() : nullptr;
}

ObjectPtr Value::TryObjectPtr() const {
    auto p = std::get_if<ObjectPtr>(&_v);
    return p ? *p : nullptr;
}

std::string FormatReal(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

template <>
std::optional<bool> ConvertValue<bool>(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Bool:
            return value.AsBool();
        case Value::Kind::Int:
            return value.AsInt() != 0;
        case Value::Kind::Real:
            return value.AsReal() != 0.0;
        case Value::Kind::Text: {
            std::string text(Trim(value.AsText()));
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Texts other than these two fail, numbers included: the text "1" gives nullopt
            // although the integer 1 reads as true.
            if (text == "true") return true;
            if (text == "false") return false;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

template <>
std::optional<int32_t> ConvertValue<int32_t>(const Value& value) {
    return ToInteger<int32_t>(value);
}

template <>
std::optional<int64_t> ConvertValue<int64_t>(const Value& value) {
    return ToInteger<int64_t>(value);
}

template <>
std::optional<double> ConvertValue<double>(const Value& value) {
    return AsNumber(value);
}

template <>
std::optional<float> ConvertValue<float>(const Value& value) {
    auto number = AsNumber(value);
    if (!number) return std::nullopt;
    // Narrowing rounds to a nearby float: the integer 16777217 comes out as 16777216.
    return static_cast<float>(*number);
}

template <>
std::optional<std::string> ConvertValue<std::string>(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Text:
            return value.AsText();
        case Value::Kind::Int:
            return std::to_string(value.AsInt());
        case Value::Kind::Real:
            return FormatReal(value.AsReal());
        case Value::Kind::Bool:
            // This spelling differs from JSON's true and false, but ConvertValue<bool> reads it
            // back because it ignores case.
            return std::string(value.AsBool() ? "True" : "False");
        default:
            return std::nullopt;
    }
}

}  // namespace Kestrix
