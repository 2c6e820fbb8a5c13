#pragma once
// Value: one datum of a data map — null, boolean, 64-bit integer, real, text, list,
// ordered map, or a resolved persistent object.
//
// Transaction parameters, decoded responses, the data and internal maps of persistent
// objects and the static data sets are all made of Values. Lists and maps own their
// elements (copying a Value copies them); an object is shared: a Value holding an
// object holds the one client object of that server object (see Cache).
//
// ConvertValue<T> applies the game's conversion rules for reading a datum as a given
// type; ValueJson.h reads and writes the JSON text form.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/ValueMap.h"

namespace Kestrix {

class ObjectBase;
class Value;
using ValueList = std::vector<Value>;
using ValueMap = OrderedMap<Value>;
using ObjectPtr = std::shared_ptr<ObjectBase>;

// A checked accessor met a Value of another kind.
class ValueKindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Value {
  public:
    enum class Kind { Null, Bool, Int, Real, Text, List, Map, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : _v(b) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I i) : _v(static_cast<int64_t>(i)) {}
    Value(double d) : _v(d) {}
    Value(float f) : _v(static_cast<double>(f)) {}
    Value(std::string s) : _v(std::move(s)) {}
    Value(std::string_view s) : _v(std::string(s)) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(ValueList l) : _v(std::move(l)) {}
    Value(ValueMap m) : _v(std::move(m)) {}
    template <class T>
    requires std::derived_from<T, ObjectBase> Value(std::shared_ptr<T> object) {
        if (object) _v = ObjectPtr(std::move(object));
    }

    Kind GetKind() const { return static_cast<Kind>(_v.index()); }
    // "null", "bool", "int", "real", "text", "list", "map", "object".
    const char* KindName() const;
    static const char* KindName(Kind kind);

    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Bool; }
    bool IsInt() const { return GetKind() == Kind::Int; }
    bool IsReal() const { return GetKind() == Kind::Real; }
    bool IsNumber() const { return IsInt() || IsReal(); }
    bool IsText() const { return GetKind() == Kind::Text; }
    bool IsList() const { return GetKind() == Kind::List; }
    bool IsMap() const { return GetKind() == Kind::Map; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    // Checked accessors: throw ValueKindError for any other kind. AsReal also
    // accepts an integer.
    bool AsBool() const;
    int64_t AsInt() const;
    double AsReal() const;
    const std::string& AsText() const;
    const ValueList& AsList() const;
    ValueList& AsList();
    const ValueMap& AsMap() const;
    ValueMap& AsMap();
    const ObjectPtr& AsObject() const;

    // nullptr for any other kind.
    const std::string* TryText() const { return std::get_if<std::string>(&_v); }
    const ValueList* TryList() const { return std::get_if<ValueList>(&_v); }
    ValueList* TryList() { return std::get_if<ValueList>(&_v); }
    const ValueMap* TryMap() const { return std::get_if<ValueMap>(&_v); }
    ValueMap* TryMap() { return std::get_if<ValueMap>(&_v); }
    const ObjectBase* TryObject() const;
    ObjectPtr TryObjectPtr() const;

    // Same kind and equal contents; objects compare by identity.
    friend bool operator==(const Value& a, const Value& b) { return a._v == b._v; }

  private:
    // The order of the alternatives is the order of Kind.
    std::variant<std::monostate, bool, int64_t, double, std::string, ValueList, ValueMap, ObjectPtr>
        _v;
};

// Reads `value` as T by the game's conversion rules; nullopt when it cannot be read
// so (and for null). T is bool, int32_t, int64_t, float, double or std::string.
//   numbers: integers and reals convert to each other; a real read as an integer
//            rounds to nearest, ties to even; out of range fails; a boolean reads as
//            1 or 0; a text that reads wholly as a number converts like that number.
//   bool:    booleans; numbers (non-zero = true); the texts true/false, any case.
//   text:    texts; integers in decimal; reals in their shortest form; booleans as
//            "True"/"False".
template <class T>
std::optional<T> ConvertValue(const Value& value);

template <>
std::optional<bool> ConvertValue<bool>(const Value& value);
template <>
std::optional<int32_t> ConvertValue<int32_t>(const Value& value);
template <>
std::optional<int64_t> ConvertValue<int64_t>(const Value& value);
template <>
std::optional<float> ConvertValue<float>(const Value& value);
template <>
std::optional<double> ConvertValue<double>(const Value& value);
template <>
std::optional<std::string> ConvertValue<std::string>(const Value& value);

// The shortest text that reads back as the same double ("2.5", "70", "1e+20").
std::string FormatReal(double value);

}  // namespace Kestrix
