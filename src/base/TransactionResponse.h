#pragma once
// The records of one backend exchange: the error record, the envelope as read from
// the wire (GenericResponse) and what callers receive (TransactionResponse).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Value.h"

namespace Kestrix {

// An error code of ErrorCodes and its message. A code of 0 or below means success:
// it is stored as 0 with an empty message.
struct Error {
    Error() = default;
    Error(int32_t code, std::string message);

    int32_t ErrorCode = 0;
    std::string Message;

    bool IsError() const { return ErrorCode != 0; }
};

// The envelope as read. Members are matched without regard to letter case; absent
// (or null) members keep the defaults below.
struct GenericResponse {
    // A session token travels in a header of every later request: one longer than
    // this, or with a byte outside printable ASCII, makes the envelope malformed.
    static constexpr size_t MAX_TOKEN_BYTES = 4096;

    int32_t Error = -1;
    std::string Message;
    std::string Token;
    int64_t Time = -1;             // server time, Unix seconds
    std::optional<ValueMap> Data;  // the "data" object

    // Reads `text` as an envelope: nullopt, with the reason in *error, when the text
    // is not a JSON object, "data" is present but not an object, a member has a
    // kind its field cannot hold, or the token is not acceptable.
    static std::optional<GenericResponse> Read(std::string_view text, std::string* error);
    // At most MAX_TOKEN_BYTES bytes, each of them printable ASCII (an empty token
    // is acceptable: it means none).
    static bool IsAcceptableToken(std::string_view token);
};

struct TransactionResponse {
    std::optional<ValueMap> Data;  // the decoded "data", or none
    Kestrix::Error Error;
    int64_t Time = -1;  // the envelope's time, Unix seconds (-1 when not given)
    std::string Token;
};

// Prepares a freshly read "data" object for callers: reals inside nested objects
// are kept in single precision, as every reader of those values expects.
void ConvertResponseData(ValueMap& data);

}  // namespace Kestrix
