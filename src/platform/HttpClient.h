#pragma once
// HttpClient: the platform's HTTP requests — one request with verb, headers, body and
// time-out, answered through a callback — and the network reachability query.
//
// This header is the interface only (no third-party code): the game reaches the
// network through it, CurlHttpClient (platform/net, libcurl) implements it for real,
// and tests install a scripted fake.
//
// Contract:
//   - Send returns at once; it never waits for the network.
//   - `done` runs exactly once per request, on the main thread, from a later frame
//     (never from inside Send), unless the client is destroyed first: then requests
//     still in flight are dropped without a call.
//   - A transport failure (no connection, time-out, TLS failure, an answer whose
//     body passes the request's `maxBodyBytes`) has `failed` set and `error`
//     describing it; an answer of any status has `failed` clear, its status, status
//     line and body. Interpreting the status is the caller's part.
//   - Redirects are never followed: a 3xx answer is delivered as it came.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Singleton.h"

namespace Kestrix {

struct HttpRequest {
    std::string verb;  // "GET", "POST", "PUT", ...
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
    std::string body;
    double timeoutSeconds = 0;  // whole request; 0 = no limit
    // Largest answer body accepted. A longer one is abandoned as soon as it shows
    // (by its Content-Length, or while it arrives) and fails the request.
    static constexpr size_t DEFAULT_MAX_BODY_BYTES = size_t{16} << 20;
    size_t maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
};

struct HttpResult {
    bool failed = false;
    std::string error;       // transport failure text when failed
    int status = 0;          // HTTP status when not failed
    std::string statusLine;  // e.g. "HTTP/1.1 500 Internal Server Error"
    std::string body;        // bytes as received
};

class HttpClient : public ProcessWide<HttpClient> {
  public:
    static constexpr const char* LOG_TAG = "HttpClient";
    using Completion = std::function<void(HttpResult)>;

    virtual ~HttpClient() = default;

    virtual void Send(HttpRequest request, Completion done) = 0;
    // Whether the device has a network path at all. A false answer lets callers fail
    // at once instead of waiting for a connection that cannot come.
    virtual bool IsNetworkReachable() const { return true; }
};

}  // namespace Kestrix
