#pragma once
// What passes between the HTTP front and the service: a request as the service sees it, its
// answer, and the handler that turns one into the other.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrix::Server {

// The largest header field (name and value) a request may carry.
inline constexpr size_t MAX_HEADER_FIELD_BYTES = 64 * 1024;

struct HttpRequestView {
    enum class Failure { None, TooLarge, FieldTooLarge, Malformed };
    Failure failure = Failure::None;
    std::string_view method;
    std::string_view target;
    std::optional<std::string_view> appId;  // header X_ZUL_APP_ID
    std::optional<std::string_view> token;  // header X_ZUL_TOKEN
    std::string_view body;
};

struct HttpAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

// Called on the worker threads, any number at once; on a network thread for a request that
// could not be read (`failure` set) and for those InlineRequest names. An exception it
// throws is answered 500.
using HttpHandler = std::function<HttpAnswer(const HttpRequestView&)>;
// True for a request that does no blocking work: the handler answers it on the network
// thread, without the trip to a worker.
using InlineRequest = std::function<bool(const HttpRequestView&)>;

}  // namespace Kestrix::Server
