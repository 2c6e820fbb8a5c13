#include "support/TestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>

#include "server/Backend.h"

namespace Kestrix::Server::Testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The shorter Call sends a service missing here as GET, so a service with another verb needs an
// entry.
const std::map<std::string, std::string> VERBS{
    {"session.logout", "POST"},     {"object.get", "GET"},
    {"object.multi_get", "POST"},   {"object.set", "PUT"},
    {"object.query", "POST"},       {"message.get", "GET"},
    {"config.get", "GET"},          {"user.register", "POST"},
    {"store.save_receipt", "POST"}, {"store.sandbox_purchase", "POST"},
};

}  // namespace

std::string PercentEncode(const std::string& text) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string encoded;
    // Taking each byte as unsigned keeps c >> 4 between 0 and 15 for bytes above 127. A space,
    // 0x20, becomes %20, and a two-byte UTF-8 character becomes two escapes.
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(DIGITS[c >> 4]);
            encoded.push_back(DIGITS[c & 15]);
        }
    }
    return encoded;
}

struct TestClient::Impl {
    uint16_t port;
    asio::io_context io;
    beast::tcp_stream stream{io};
    // A read may take in bytes past the end of a response; they stay here for the next read, so
    // the buffer cannot be local to Send.
    beast::flat_buffer buffer;
    bool connected = false;

    // False when nobody listens (the server is gone).
    bool Connect() {
        beast::error_code ec;
        stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (ec) return false;
        stream.socket().set_option(tcp::no_delay(true), ec);
        connected = true;
        return true;
    }
};

TestClient::TestClient(uint16_t port) : _impl(std::make_unique<Impl>()), _appId(DEFAULT_APP_ID) {
    _impl->port = port;
}

TestClient::~TestClient() = default;
TestClient::TestClient(TestClient&&) noexcept = default;

Reply TestClient::Call(const std::string& service, const Json& params) {
    auto verb = VERBS.find(service);
    return Call(verb == VERBS.end() ? "GET" : verb->second, service, params);
}

Reply TestClient::Call(const std::string& method, const std::string& service, const Json& params) {
    // Empty parameters leave out the whole query instead of sending an empty object.
    std::string text = params.empty() ? "" : params.dump();
    std::string target = "/1.2/" + service;
    if (!text.empty()) target += "?data=" + PercentEncode(text);
    std::vector<std::pair<std::string, std::string>> headers;
    if (_appId) headers.emplace_back("X_ZUL_APP_ID", *_appId);
    if (_token) headers.emplace_back("X_ZUL_TOKEN", *_token);
    // PUT carries the same JSON twice: percent-encoded in the target and unencoded in the body.
    return Send(method, target, headers, method == "PUT" ? text : "");
}

Reply TestClient::Send(const std::string& method, const std::string& target,
                       const std::vector<std::pair<std::string, std::string>>& headers,
                       const std::string& body) {
    // A connection the server has closed shows up only as a failed write or read, hence the second
    // pass. When that fails too, the caller gets the empty Reply.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!_impl->connected && !_impl->Connect()) return Reply{};
        http::request<http::string_body> request{http::string_to_verb(method), target, 11};
        request.set(http::field::host, "127.0.0.1");
        for (const auto& [name, value] : headers) request.set(name, value);
        request.body() = body;
        // Sets Content-Length from the body, so it must come after the body is assigned.
        request.prepare_payload();
        beast::error_code ec;
        http::write(_impl->stream, request, ec);
        http::response<http::string_body> response;
        if (!ec) http::read(_impl->stream, _impl->buffer, response, ec);
        if (ec) {
            // The server closed a kept-alive connection: one fresh attempt.
            _impl->stream.close();
            _impl->connected = false;
            _impl->buffer.clear();
            continue;
        }
        if (!response.keep_alive()) {
            _impl->stream.close();
            _impl->connected = false;
        }
        Reply reply;
        reply.status = static_cast<int>(response.result_int());
        reply.raw = response.body();
        // With exceptions turned off, a body that is not JSON makes Error() give -1, while raw
        // still holds the text.
        reply.body = Json::parse(reply.raw, nullptr, false);
        return reply;
    }
    return Reply{};
}

}  // namespace Kestrix::Server::Testing
