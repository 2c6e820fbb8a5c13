#pragma once
// One HTTP/1.x request read into plain strings, keeping only what the service uses. It is
// fed bytes (Beast's put(), or its reads on a stream) and knows nothing of sockets.
//
// The size limit counts the request line and headers as well as the body, chunk framing
// included (long request lines are normal here: whole objects travel in the query). A header
// field over MAX_HEADER_FIELD_BYTES fails the header (with `fieldTooLarge` set); a
// Transfer-Encoding other than a single "chunked", or one alongside Content-Length, fails it
// as malformed; a response is refused.
//
// Users of Beast's Asio headers under GCC 12 in C++20 mode include <utility> first.
#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "server/http/HttpExchange.h"

namespace Kestrix::Server {

class RequestParser : public boost::beast::http::basic_parser<true> {
  public:
    explicit RequestParser(size_t maxRequestBytes);

    bool fieldTooLarge = false;
    std::string method;
    std::string target;
    unsigned version = 11;
    std::optional<std::string> appId;
    std::optional<std::string> token;
    std::string body;

    // Views into this parser's strings.
    HttpRequestView View() const {
        HttpRequestView view;
        view.method = method;
        view.target = target;
        if (appId) view.appId = *appId;
        if (token) view.token = *token;
        view.body = body;
        return view;
    }

  private:
    using error_code = boost::beast::error_code;
    using string_view = boost::beast::string_view;
    using verb = boost::beast::http::verb;
    using field = boost::beast::http::field;

    void on_request_impl(verb, string_view methodText, string_view targetText, int v,
                         error_code&) override;
    void on_response_impl(int, string_view, int, error_code& ec) override;
    void on_field_impl(field name, string_view nameText, string_view value,
                       error_code& ec) override;
    void on_header_impl(error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override;
    size_t on_body_impl(string_view part, error_code&) override;
    void on_chunk_header_impl(std::uint64_t, string_view extensions, error_code& ec) override;
    size_t on_chunk_body_impl(std::uint64_t, string_view part, error_code& ec) override;
    void on_finish_impl(error_code&) override {}

    size_t _maxBytes;
    size_t _seen = 0;  // of the request so far, framing included, the body aside
    int _transferEncodings = 0;
    bool _chunkedOnly = false;
    bool _contentLength = false;
};

}  // namespace Kestrix::Server
