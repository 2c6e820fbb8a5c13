/*
 * Turns the named fields of one record into typed values. The public getters find the field,
 * through Require or by a direct lookup with a fallback, and hand it to Read, which handles nulls,
 * conversion and error text for all of them. The key and the field map are held by reference, so
 * both must outlive the reader.
 */
#include "gamedata/RecordReader.h"

namespace Kestrix {

MissingFieldError::MissingFieldError(std::string_view key)
    : std::runtime_error("The given key '" + std::string(key) +
                         "' was not present in the dictionary.") {}

// The result is a reference, so the lenient case returns a static Value that outlives the call; a
// local one would dangle.
const Value& RecordReader::Require(std::string_view field) const {
    static const Value NONE;
    const Value* value = _details.Find(field);
    if (value) return *value;
    if (_mode == Mode::Lenient) return NONE;
    throw MissingFieldError(field);
}

template <class T>
T RecordReader::Read(std::string_view field, const Value& value, const char* kind) const {
    // Tested before conversion, so a null gives 0, false or empty text in either mode and never
    // reaches the throw below.
    if (value.IsNull()) return T{};
    auto converted = ConvertValue<T>(value);
    if (!converted) {
        // Names field and record so the bad row can be found; a value with no text form is shown
        // as the word "value".
        throw WrongKindError("Field '" + std::string(field) + "' of record '" + _key +
                             "' holds the " + value.KindName() + " " +
                             ConvertValue<std::string>(value).value_or("value") +
                             ", which cannot be read as " + kind);
    }
    return *converted;
}

int32_t RecordReader::Int(std::string_view field) const {
    return Read<int32_t>(field, Require(field), "an integer");
}

float RecordReader::Real(std::string_view field) const {
    return Read<float>(field, Require(field), "a number");
}

bool RecordReader::Bool(std::string_view field) const {
    return Read<bool>(field, Require(field), "a boolean");
}

std::string RecordReader::Text(std::string_view field) const {
    return Read<std::string>(field, Require(field), "a text");
}

// The default stands in only for an absent field. With a default of 5, a field holding null still
// reads as 0, and one of the wrong kind still throws, even in Lenient mode.
int32_t RecordReader::Int(std::string_view field, int32_t defaultValue) const {
    const Value* value = _details.Find(field);
    return value ? Read<int32_t>(field, *value, "an integer") : defaultValue;
}

float RecordReader::Real(std::string_view field, float defaultValue) const {
    const Value* value = _details.Find(field);
    return value ? Read<float>(field, *value, "a number") : defaultValue;
}

std::string RecordReader::Text(std::string_view field, std::string defaultValue) const {
    const Value* value = _details.Find(field);
    return value ? Read<std::string>(field, *value, "a text") : defaultValue;
}

}  // namespace Kestrix
