/*
 * Turns a response's error number into text, accepting numbers the enum does not list.
 */
#include "backend/ErrorCodes.h"

namespace Kestrix {

std::string ErrorCodeName(int32_t code) {
    // The cast is valid for any number because the enum's underlying type is fixed as int32_t.
    switch (static_cast<ErrorCodes>(code)) {
        case ErrorCodes::NoError:
            return "NoError";
        case ErrorCodes::Generic:
            return "Generic";
        case ErrorCodes::AccessDenied:
            return "AccessDenied";
        case ErrorCodes::InvalidToken:
            return "InvalidToken";
        case ErrorCodes::InvalidAuth:
            return "InvalidAuth";
        case ErrorCodes::DataNotFound:
            return "DataNotFound";
        case ErrorCodes::InvalidClass:
            return "InvalidClass";
        case ErrorCodes::InvalidData:
            return "InvalidData";
        case ErrorCodes::NetworkNotAvailable:
            return "NetworkNotAvailable";
        case ErrorCodes::HostNotAvailable:
            return "HostNotAvailable";
    }
    // An unlisted code keeps its number, so 42 gives the text 42.
    return std::to_string(code);
}

}  // namespace Kestrix
