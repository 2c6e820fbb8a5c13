/*
 * Turns each request into exactly one answer and accounts for it. Answer times the call, hands it
 * to Route and turns an exception into a 500, then records label, error code and duration whatever
 * the outcome. Route deals with unreadable requests first, then sends API paths to Service and the
 * operations paths to their own answers. Service checks name, method and data in that order before
 * the dispatcher sees them. The router's own state is not changed by a request, and the dispatcher
 * and metrics are borrowed from the caller.
 */
#include "server/http/Router.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "server/ops/ServerLog.h"

namespace Kestrix::Server {
namespace {

// The closing slash is part of the prefix: "/1.2" alone falls through to the 404, and "/1.2/a/b"
// names the service "a/b".
constexpr std::string_view API_PREFIX = "/1.2/";

// Returns -1 for a character that is not a hex digit; PercentDecode builds its error check on
// that.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '+' stays a plus sign, since only '%XX' is decoded. The result may hold any byte, NUL
// included, so callers check the content themselves. "%7B" gives 7 * 16 + 11 = 123, which is '{'.
std::string PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text. In "a%4" the '%' is at 1 and 1 + 2 < 3 fails, so
        // high is -1, the second digit is not read and the text is refused.
        int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0) throw std::invalid_argument("broken percent-encoding");
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

HttpAnswer EnvelopeAnswer(int status, ErrorCode code, const std::string& message) {
    return HttpAnswer{status, "application/json", ErrorEnvelope(code, message)};
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    // Each turn takes one whole character: the lead byte gives its length, the bytes after it add
    // six bits each, and the finished code point is checked for range.
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot start a character: a continuation byte (10xxxxxx) or
        // one from 0xF8 up.
        size_t length = byte < 0x80           ? 1
                        : (byte >> 5) == 0x6  ? 2
                        : (byte >> 4) == 0xE  ? 3
                        : (byte >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
        uint32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to
        // 0, below 0x80, and is refused as overlong.
        static constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < SMALLEST[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

// The first parameter of that name wins. Names are compared as they arrive, undecoded, and only
// the matching value is decoded, so a broken '%' in another parameter goes unnoticed. A name
// without '=' counts as present with an empty value.
std::optional<std::string> QueryParameter(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            return equals == std::string_view::npos ? std::string()
                                                    : PercentDecode(pair.substr(equals + 1));
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// The dispatcher, the metrics and whatever the health pointers refer to are not owned and must
// outlive the router.
Router::Router(const Dispatcher& dispatcher, Metrics& metrics, AccessLogSink accessLog,
               size_t maxRequestBytes, RouterHealth health)
    : _dispatcher(dispatcher),
      _metrics(metrics),
      _accessLog(std::move(accessLog)),
      _maxRequestBytes(maxRequestBytes),
      _health(health) {}

HttpAnswer Router::Answer(const HttpRequestView& request) const {
    auto start = std::chrono::steady_clock::now();
    Routed routed;
    // The exception's text goes to the log, while the client gets a fixed message. Catching here,
    // not in the front, keeps failed requests in the metrics and the access log.
    try {
        routed = Route(request);
    } catch (const std::exception& error) {
        ServerLog::Error("Router", error.what());
        routed = {EnvelopeAnswer(500, ErrorCode::Generic, "internal error"), "other",
                  static_cast<int>(ErrorCode::Generic)};
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    _metrics.Record(routed.label, routed.error, seconds);
    if (_accessLog) {
        char line[160];
        // The label is a view without a terminator, hence the explicit length. A line looks like
        // "[Access] healthz 200 -1 0.412ms"; Serve in main.cpp cuts the first 9 characters, so the
        // prefix must keep that length. A longer line is cut to fit the buffer.
        std::snprintf(line, sizeof line, "[Access] %.*s %d %d %.3fms",
                      static_cast<int>(routed.label.size()), routed.label.data(),
                      routed.answer.status, routed.error, seconds * 1e3);
        _accessLog(line);
    }
    // A member of a local is not moved by itself on return; without the move the whole body would
    // be copied.
    return std::move(routed.answer);
}

Router::Routed Router::Route(const HttpRequestView& request) const {
    using Failure = HttpRequestView::Failure;
    // Failures come before any look at method or target, which cannot be relied on for a request
    // that was not read to its end.
    if (request.failure == Failure::TooLarge) {
        std::string limit = std::to_string(_maxRequestBytes);
        return {EnvelopeAnswer(413, ErrorCode::InvalidData,
                               "request larger than the limit of " + limit + " bytes"),
                "other", static_cast<int>(ErrorCode::InvalidData)};
    }
    if (request.failure == Failure::FieldTooLarge) {
        std::string limit = std::to_string(MAX_HEADER_FIELD_BYTES);
        return {EnvelopeAnswer(431, ErrorCode::InvalidData,
                               "header field larger than the limit of " + limit + " bytes"),
                "other", static_cast<int>(ErrorCode::InvalidData)};
    }
    if (request.failure == Failure::Malformed) {
        return {EnvelopeAnswer(400, ErrorCode::InvalidData, "malformed HTTP request"), "other",
                static_cast<int>(ErrorCode::InvalidData)};
    }
    std::string_view target = request.target;
    size_t mark = target.find('?');
    std::string_view path = target.substr(0, mark);
    std::string_view query = mark == std::string_view::npos ? "" : target.substr(mark + 1);
    if (path.rfind(API_PREFIX, 0) == 0) return Service(request, path, query);
    if (request.method == "GET" && path == "/healthz") return Health();
    if (request.method == "GET" && path == "/readyz") return Readiness();
    if (request.method == "GET" && path == "/metrics") {
        return {HttpAnswer{200, "text/plain; version=0.0.4", _metrics.Render()}, "metrics"};
    }
    return {EnvelopeAnswer(404, ErrorCode::Generic, "no such path"), "other",
            static_cast<int>(ErrorCode::Generic)};
}

// The probe's reason becomes the response body. The error code stays -1, as there is no envelope.
Router::Routed Router::Health() const {
    std::optional<std::string> problem;
    if (_health.database) problem = _health.database->Check();
    if (problem) return {HttpAnswer{503, "text/plain", *problem + "\n"}, "healthz"};
    return {HttpAnswer{200, "text/plain", "ok\n"}, "healthz"};
}

// Looks at the drain flag alone, so a failing database shows in /healthz but does not change this
// answer.
Router::Routed Router::Readiness() const {
    if (_health.draining && _health.draining->load()) {
        return {HttpAnswer{503, "text/plain", "draining\n"}, "readyz"};
    }
    return {HttpAnswer{200, "text/plain", "ready\n"}, "readyz"};
}

Router::Routed Router::Service(const HttpRequestView& request, std::string_view path,
                               std::string_view query) const {
    std::string_view service = path.substr(API_PREFIX.size());
    // Only known service names become labels; anything else shares "other", so clients cannot add
    // metric labels by inventing paths. The label is set before the checks, so refusals count for
    // their service too. It is a view, so the names must outlive the loop.
    std::string_view label = "other";
    for (auto name : Dispatcher::ServiceNames()) {
        if (name == service) label = name;
    }
    if (!IsUtf8(service)) {
        return {EnvelopeAnswer(200, ErrorCode::Generic, "unknown service (name not UTF-8)"), label,
                static_cast<int>(ErrorCode::Generic)};
    }
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT") {
        return {EnvelopeAnswer(405, ErrorCode::Generic, "method not allowed"), label,
                static_cast<int>(ErrorCode::Generic)};
    }
    std::optional<std::string> data;
    try {
        data = QueryParameter(query, "data");
    } catch (const std::invalid_argument&) {
        return {
            EnvelopeAnswer(200, ErrorCode::InvalidData, "malformed data: broken percent-encoding"),
            label, static_cast<int>(ErrorCode::InvalidData)};
    }
    // A PUT carries the request in its body as well; the query wins when both are there.
    std::string_view text = data ? std::string_view(*data) : std::string_view();
    // An empty "data" parameter still counts as given and keeps the body out. A POST body is not
    // used: without the parameter the dispatcher gets empty text.
    if (!data && request.method == "PUT") text = request.body;
    // JSON text never holds a raw NUL: one would hide whatever follows it.
    if (text.find('\0') != std::string_view::npos) {
        return {EnvelopeAnswer(200, ErrorCode::InvalidData, "malformed data: NUL byte"), label,
                static_cast<int>(ErrorCode::InvalidData)};
    }
    // The text may point into `data`, which therefore has to live until Handle returns. A service
    // error still travels as HTTP 200, with its code in the envelope and in the metrics.
    ServiceResponse response =
        _dispatcher.Handle(ServiceRequest{service, request.appId, request.token, text});
    return {HttpAnswer{200, "application/json", std::move(response.body)}, label,
            static_cast<int>(response.error)};
}

}  // namespace Kestrix::Server
