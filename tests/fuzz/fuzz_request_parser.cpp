// Any bytes as what a connection sends, read by the server's request parser alone (no
// sockets): one request after another, as a kept-alive connection reads them. The first
// byte picks a piece size; the rest is read twice, all at once and in pieces of that size
// as they might come off a socket, and both read the same requests as far as both go (see
// Alike()). Every request read stays within the size limits, and the parser never crashes
// or reads out of bounds.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/RequestParser.h"

namespace {

using namespace Kestrix::Server;
namespace http = boost::beast::http;

// Small, so that inputs of the fuzzer's usual length reach the limits.
constexpr size_t MAX_REQUEST_BYTES = 2048;
// The requests read from one input at most.
constexpr size_t MAX_REQUESTS = 16;

struct Request {
    std::string method, target, body;
    unsigned version = 0;
    std::optional<std::string> appId, token;
    bool operator==(const Request&) const = default;
};

struct Reading {
    std::vector<Request> requests;
    boost::beast::error_code failure;  // none: the input ended within a request, or between two
    bool fieldTooLarge = false;
};

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

Request Taken(const RequestParser& parser) {
    HttpRequestView view = parser.View();
    Check(view.method == parser.method && view.target == parser.target && view.body == parser.body,
          "the view does not show the parser's request");
    Check(parser.method.size() + parser.target.size() + parser.body.size() <= MAX_REQUEST_BYTES,
          "a request over the size limit was read");
    Check(!parser.appId || parser.appId->size() <= MAX_HEADER_FIELD_BYTES,
          "a header field over its limit was kept");
    return {parser.method, parser.target, parser.body, parser.version, parser.appId, parser.token};
}

// Hands `input` to the parser `piece` bytes at a time, keeping what it has not taken yet,
// as a read into a buffer does.
Reading Read(std::string_view input, size_t piece) {
    Reading reading;
    std::string pending;
    size_t next = 0;
    std::optional<RequestParser> parser;
    while (reading.requests.size() < MAX_REQUESTS) {
        if (!parser) {
            parser.emplace(MAX_REQUEST_BYTES);
            parser->eager(true);
        }
        size_t take = std::min(piece, input.size() - next);
        pending.append(input.substr(next, take));
        next += take;
        boost::beast::error_code ec;
        size_t used = pending.empty() ? 0 : parser->put(boost::asio::buffer(pending), ec);
        pending.erase(0, used);
        if (parser->is_done()) {
            reading.requests.push_back(Taken(*parser));
            parser.reset();
            continue;
        }
        if (ec && ec != http::error::need_more) {
            reading.failure = ec;
            reading.fieldTooLarge = parser->fieldTooLarge;
            break;
        }
        if (next == input.size() && used == 0) break;  // wants more than there is
    }
    return reading;
}

// No request that the other reading read otherwise: the requests agree as far as both
// readings go. How a reading ends is not compared: Beast looks for the end of a header or a
// chunk's size line only in the bytes past its last look, so a reading in pieces may still
// wait for more, or fail on a limit or on framing, where a reading at once went on, and the
// reverse.
bool Alike(const Reading& whole, const Reading& pieces) {
    size_t both = std::min(whole.requests.size(), pieces.requests.size());
    return std::equal(pieces.requests.begin(), pieces.requests.begin() + both,
                      whole.requests.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = 1 + data[0] % 32;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    Reading whole = Read(input, input.size() + 1);
    Reading pieces = Read(input, piece);
    if (!Alike(whole, pieces)) {
        std::fprintf(stderr,
                     "at once: %zu requests, then \"%s\"; in pieces of %zu: %zu, then \"%s\"\n",
                     whole.requests.size(), whole.failure.message().c_str(), piece,
                     pieces.requests.size(), pieces.failure.message().c_str());
        Check(false, "reading in pieces ended otherwise than reading at once");
    }
    return 0;
}
