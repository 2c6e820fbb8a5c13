/*
 * Collects one request through the callbacks of Beast's parser and holds it to a single total
 * size. `_seen` starts with the request line and grows with each header field and chunk header;
 * once the headers are complete, what remains of the limit becomes the body's allowance. A
 * callback refuses the request by setting `ec`, which stops the parse.
 */
#include "server/http/RequestParser.h"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <cctype>
#include <limits>
#include <string_view>

namespace Kestrix::Server {
namespace http = boost::beast::http;

namespace {

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter: std::tolower is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

RequestParser::RequestParser(size_t maxRequestBytes) : _maxBytes(maxRequestBytes) {
    // header_limit() takes 32 bits: a 5 GiB limit is capped at 4294967295, where a bare cast would
    // wrap it to 1 GiB.
    header_limit(static_cast<uint32_t>(
        std::min<size_t>(maxRequestBytes, std::numeric_limits<uint32_t>::max())));
    body_limit(maxRequestBytes);
}

void RequestParser::on_request_impl(verb, string_view methodText, string_view targetText, int v,
                                    error_code&) {
    method.assign(methodText.data(), methodText.size());
    target.assign(targetText.data(), targetText.size());
    version = static_cast<unsigned>(v);
    // The 12 are two spaces, the 8 of the version and CRLF: "GET /healthz" counts 3 + 8 + 12 = 23.
    _seen = methodText.size() + targetText.size() + 12;  // "M T HTTP/1.1\r\n"
}

void RequestParser::on_response_impl(int, string_view, int, error_code& ec) {
    ec = http::error::bad_method;
}

void RequestParser::on_field_impl(field name, string_view nameText, string_view value,
                                  error_code& ec) {
    if (nameText.size() + value.size() > MAX_HEADER_FIELD_BYTES) {
        // Tells this case from a request too large as a whole, which ends in the same header_limit
        // error.
        fieldTooLarge = true;
        ec = http::error::header_limit;
        return;
    }
    _seen += nameText.size() + value.size() + 4;  // "N: V\r\n"
    std::string_view text(value.data(), value.size());
    if (name == field::transfer_encoding) {
        ++_transferEncodings;
        // Compares the whole value, so "gzip, chunked" does not pass; a second such field is
        // refused by the count.
        _chunkedOnly = EqualsIgnoringCase(Trim(text), "chunked");
    } else if (name == field::content_length) {
        _contentLength = true;
    } else if (EqualsIgnoringCase({nameText.data(), nameText.size()}, "X_ZUL_APP_ID")) {
        // A repeated field replaces the earlier value; an empty one is present but empty.
        appId.emplace(text);
    } else if (EqualsIgnoringCase({nameText.data(), nameText.size()}, "X_ZUL_TOKEN")) {
        token.emplace(text);
    }
}

void RequestParser::on_header_impl(error_code& ec) {
    _seen += 2;
    if (_transferEncodings > 0 && (_transferEncodings > 1 || !_chunkedOnly || _contentLength)) {
        ec = http::error::bad_transfer_encoding;
        return;
    }
    // Must precede the subtractions below, which would wrap if `_seen` were larger. With a limit
    // of 1000 and 300 seen, a Content-Length of 700 passes and 701 is refused before its body is
    // read.
    if (_seen > _maxBytes) {
        ec = http::error::header_limit;
        return;
    }
    auto length = content_length();
    if (length && *length > _maxBytes - _seen) {
        ec = http::error::body_limit;
        return;
    }
    body_limit(_maxBytes - _seen);
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) {
    // The length has passed the check in on_header_impl(), so a client cannot make this reserve
    // more than the limit. A chunked body has none.
    if (length) body.reserve(static_cast<size_t>(*length));
}

size_t RequestParser::on_body_impl(string_view part, error_code&) {
    body.append(part.data(), part.size());
    return part.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, string_view extensions, error_code& ec) {
    // The chunk framing counts as well: its size line and extensions, and the CRLFs.
    _seen += extensions.size() + 24;
    if (_seen + body.size() > _maxBytes) ec = http::error::body_limit;
}

size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view part, error_code& ec) {
    return on_body_impl(part, ec);
}

}  // namespace Kestrix::Server
