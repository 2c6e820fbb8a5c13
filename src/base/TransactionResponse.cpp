/*
 * Turns the text of a backend reply into a GenericResponse, or into nullopt with a reason. Read
 * parses the text, walks the members once in their stored order and hands each known one to a
 * helper that converts it into its field; the token is checked after the walk. Rounding of nested
 * reals is a separate step: Read does not call ConvertResponseData, so a caller has to run it on
 * Data afterwards.
 */
#include "base/TransactionResponse.h"

#include <algorithm>

#include "base/ValueJson.h"

namespace Kestrix {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool ReadText(const Value& value, std::string& out) {
    if (value.IsNull()) return true;
    if (value.IsList() || value.IsMap() || value.IsObject()) return false;
    // The kinds left are bool, int, real and text, and ConvertValue gives a string for each, so
    // the optional is never empty here.
    out = *ConvertValue<std::string>(value);
    return true;
}

template <class I>
bool ReadInteger(const Value& value, I& out) {
    if (value.IsNull()) return true;
    auto n = ConvertValue<I>(value);
    if (!n) return false;
    out = *n;
    return true;
}

void RoundReals(ValueList& list);

void RoundReals(ValueMap& map) {
    for (auto& [key, value] : map) {
        if (value.IsReal()) {
            value = Value(static_cast<float>(value.AsReal()));
        } else if (ValueMap* inner = value.TryMap()) {
            RoundReals(*inner);
        } else if (ValueList* list = value.TryList()) {
            RoundReals(*list);
        }
    }
}

// A list's maps are nested objects; its other elements, and lists directly inside
// it, stay as they were read.
void RoundReals(ValueList& list) {
    for (Value& element : list) {
        if (ValueMap* inner = element.TryMap()) RoundReals(*inner);
    }
}

}  // namespace

Error::Error(int32_t code, std::string message) {
    if (code > 0) {
        ErrorCode = code;
        Message = std::move(message);
    }
}

std::optional<GenericResponse> GenericResponse::Read(std::string_view text, std::string* error) {
    auto parsed = ParseJson(text, error);
    if (!parsed) return std::nullopt;
    ValueMap* members = parsed->TryMap();
    const auto fail = [&](std::string reason) -> std::optional<GenericResponse> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (!members)
        return fail(std::string("the response is a ") + parsed->KindName() + ", not an object");
    GenericResponse out;
    for (auto& [key, value] : *members) {
        bool ok = true;
        if (EqualsIgnoreCase(key, "error")) {
            ok = ReadInteger(value, out.Error);
        } else if (EqualsIgnoreCase(key, "message")) {
            ok = ReadText(value, out.Message);
        } else if (EqualsIgnoreCase(key, "token")) {
            ok = ReadText(value, out.Token);
        } else if (EqualsIgnoreCase(key, "time")) {
            ok = ReadInteger(value, out.Time);
        } else if (EqualsIgnoreCase(key, "data")) {
            if (ValueMap* data = value.TryMap()) {
                out.Data = std::move(*data);
            } else if (value.IsNull()) {
                // A null data clears an object taken from an earlier key in other letter case,
                // while a null in the other fields leaves the earlier value.
                out.Data.reset();
            } else {
                ok = false;
            }
        }
        if (!ok) return fail("member \"" + key + "\" holds a " + value.KindName());
    }
    // The reason gives the token's size and not its text, which keeps a session token out of the
    // error string.
    if (!IsAcceptableToken(out.Token)) {
        return fail("the token (" + std::to_string(out.Token.size()) + " bytes) is longer than " +
                    std::to_string(MAX_TOKEN_BYTES) +
                    " bytes or holds bytes outside printable ASCII");
    }
    return out;
}

bool GenericResponse::IsAcceptableToken(std::string_view token) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned they fail the second.
    return token.size() <= MAX_TOKEN_BYTES &&
           std::all_of(token.begin(), token.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Reals directly in data keep double precision: in {"a": 0.1, "b": {"c": 0.1}} only c is rounded,
// to about 0.100000001.
void ConvertResponseData(ValueMap& data) {
    for (auto& [key, value] : data) {
        if (ValueMap* inner = value.TryMap()) {
            RoundReals(*inner);
        } else if (ValueList* list = value.TryList()) {
            RoundReals(*list);
        }
    }
}

}  // namespace Kestrix
