#pragma once
// ErrorCodes: the "error" number of a response envelope. The last two are made by
// the client itself and never come from the server.
#include <cstdint>
#include <string>

namespace Kestrix {

enum class ErrorCodes : int32_t {
    NoError = 0,
    Generic = 1,  // also: a response that cannot be decoded
    AccessDenied = 2,
    InvalidToken = 3,
    InvalidAuth = 4,
    DataNotFound = 5,  // also: an empty response
    InvalidClass = 6,
    InvalidData = 7,
    NetworkNotAvailable = 10001,  // the device has no network
    HostNotAvailable = 10002,     // the request failed at the HTTP level
};

constexpr int32_t ToCode(ErrorCodes code) {
    return static_cast<int32_t>(code);
}

// The code's name ("InvalidToken"), or its number in decimal when it has none.
std::string ErrorCodeName(int32_t code);

}  // namespace Kestrix
