#pragma once
// The error numbers of the transaction protocol's envelope, and the exception through
// which a service refuses a request.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Kestrix::Server {

enum class ErrorCode : int32_t {
    NoError = 0,
    Generic = 1,
    AccessDenied = 2,
    InvalidToken = 3,
    InvalidAuth = 4,
    DataNotFound = 5,
    InvalidClass = 6,
    InvalidData = 7,
};

// Thrown by a service: the request is answered with `code` and the message, and nothing
// the service started writing is kept (its transaction rolls back).
class ServiceError : public std::runtime_error {
  public:
    ServiceError(ErrorCode code, const std::string& message)
        : std::runtime_error(message), _code(code) {}
    ErrorCode Code() const { return _code; }

  private:
    ErrorCode _code;
};

}  // namespace Kestrix::Server
