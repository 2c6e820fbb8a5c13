#pragma once
// RecordReader: reads the named fields of one static data record by the game's
// conversion rules.
//
// Integers take the ordinary integer conversion (a real rounds to nearest, ties to
// even), reals a single-precision conversion, booleans accept booleans, numbers
// (non-zero = true) and the texts true/false, texts take the text form. A null reads
// as 0, false or empty text.
//
// A required field that is absent throws MissingFieldError (the loader ends its whole
// parse there); a value that cannot be read as its field's type throws
// WrongKindError (the loader ends that data set).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/Value.h"

namespace Kestrix {

class MissingFieldError : public std::runtime_error {
  public:
    // "The given key '<key>' was not present in the dictionary."
    explicit MissingFieldError(std::string_view key);
};

class WrongKindError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RecordReader {
  public:
    // Missing fields: Strict throws MissingFieldError, Lenient reads the default.
    enum class Mode { Strict, Lenient };

    RecordReader(const std::string& key, const ValueMap& details, Mode mode = Mode::Strict)
        : _key(key), _details(details), _mode(mode) {}

    const std::string& Key() const { return _key; }
    bool Has(std::string_view field) const { return _details.Contains(field); }

    int32_t Int(std::string_view field) const;
    float Real(std::string_view field) const;
    bool Bool(std::string_view field) const;
    std::string Text(std::string_view field) const;

    // Read only when present.
    int32_t Int(std::string_view field, int32_t defaultValue) const;
    float Real(std::string_view field, float defaultValue) const;
    std::string Text(std::string_view field, std::string defaultValue) const;

  private:
    const Value& Require(std::string_view field) const;
    template <class T>
    T Read(std::string_view field, const Value& value, const char* kind) const;

    const std::string& _key;
    const ValueMap& _details;
    Mode _mode;
};

}  // namespace Kestrix
