#pragma once
// The HTTP(S) front on Boost.Beast: one thread per connection, keep-alive, a request size
// limit that counts the request line and headers as well as the body (long request lines
// are normal here: whole objects travel in the query).
//
// Stop() closes the listening socket, lets every request already read finish and be
// answered, then closes the connections and joins their threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrix::Server {

struct HttpRequestView {
    enum class Failure { None, TooLarge, Malformed };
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

using HttpHandler = std::function<HttpAnswer(const HttpRequestView&)>;

struct FrontOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: an ephemeral port
    size_t maxRequestBytes = 1 << 20;
    std::string tlsCertFile;  // both set: HTTPS
    std::string tlsKeyFile;
};

class HttpFront {
  public:
    HttpFront(FrontOptions options, HttpHandler handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds and starts accepting. Throws std::runtime_error.
    void Start();
    uint16_t Port() const;
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Kestrix::Server
