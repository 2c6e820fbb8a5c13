#pragma once
// A small keep-alive HTTP client for the server's tests: sends protocol requests the way the
// game does (the request as the percent-encoded query parameter "data", the application id
// and token headers) and reads the envelope.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/Json.h"

namespace Kestrix::Server::Testing {

struct Reply {
    int status = 0;
    std::string raw;
    Json body;  // the parsed envelope (discarded when the body is not JSON)

    int Error() const { return body.is_object() ? body.value("error", -1) : -1; }
    std::string Message() const { return body.is_object() ? body.value("message", "") : ""; }
    const Json& Data() const { return body.at("data"); }
};

class TestClient {
  public:
    explicit TestClient(uint16_t port);
    ~TestClient();
    TestClient(TestClient&&) noexcept;

    void SetAppId(std::optional<std::string> appId) { _appId = std::move(appId); }
    void SetToken(std::optional<std::string> token) { _token = std::move(token); }

    // A protocol request with the verb the service table gives.
    Reply Call(const std::string& service, const Json& params = Json::object());
    Reply Call(const std::string& method, const std::string& service, const Json& params);
    // Any request: `target` is sent as it is.
    Reply Send(const std::string& method, const std::string& target,
               const std::vector<std::pair<std::string, std::string>>& headers,
               const std::string& body = "");

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::optional<std::string> _appId;
    std::optional<std::string> _token;
};

std::string PercentEncode(const std::string& text);

}  // namespace Kestrix::Server::Testing
