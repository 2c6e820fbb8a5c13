/*
 * Turns one service call into a platform HTTP request and its outcome into either body text or a
 * failure. SendRequest builds the URL and picks GetData or PostData by verb; both go through Send
 * and judge the outcome with the same helpers, so the two paths agree on what a failure is. Writes
 * have one extra step: an empty success answer is replaced by a made-up one when the request named
 * an id.
 */
#include "backend/SimpleHttpClient.h"

#include "backend/BuildSettings.h"
#include "base/ValueJson.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

// The status is judged here: the platform client reports any answer as an answer.
// Only 2xx is one; a redirect is never followed, and an error status is a failure.
bool IsFailure(const HttpResult& result) {
    // The transport flag is tested first, because the status means something only when an answer
    // arrived. Both 199 and 300 are failures; 200 and 299 are not.
    return result.failed || result.status < 200 || result.status >= 300;
}

bool IsRedirect(const HttpResult& result) {
    return !result.failed && result.status >= 300 && result.status < 400;
}

// The transport's own error wins, then the status line, then the bare number. A 302 without a
// status line reads "HTTP status 302 (redirects are not followed)".
std::string FailureText(const HttpResult& result) {
    if (result.failed) return result.error;
    std::string text = !result.statusLine.empty() ? result.statusLine
                                                  : "HTTP status " + std::to_string(result.status);
    if (IsRedirect(result)) text += " (redirects are not followed)";
    return text;
}

// Repairs a body that is not valid UTF-8, since Result promises UTF-8 text to its readers.
std::string BodyText(const std::string& body) {
    return IsValidUtf8(body) ? body : ToValidUtf8(body);
}

SimpleHttpClient::Result Failure(const HttpResult& result) {
    SimpleHttpClient::Result out{true, "", FailureText(result), ""};
    // Only an error status keeps its body; that of a redirect is dropped.
    if (!result.failed && result.status >= 400) out.errorBody = BodyText(result.body);
    return out;
}

size_t CharacterCount(std::string_view text) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 of "é"
    // count as one character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Sends `request` on the platform client, or fails at once when there is none.
void Send(HttpRequest request, HttpClient::Completion done) {
    HttpClient* client = HttpClient::TryInstance();
    if (!client) {
        HttpResult result;
        result.failed = true;
        result.error = "No HTTP client available";
        // The completion runs inside this call, so the caller's callback can fire before
        // SendRequest returns.
        done(std::move(result));
        return;
    }
    client->Send(std::move(request), std::move(done));
}

}  // namespace

void SimpleHttpClient::SendRequest(const std::string& endpoint, const std::string& verb,
                                   const Headers& headers, const std::string& data,
                                   ResponseCallback responseCallback) {
    // The data goes into the URL for every verb, which is why the URL is built before the verb is
    // looked at.
    const std::string url = RequestUrl(endpoint, data);
    if (verb == "GET") {
        GetData(url, headers, std::move(responseCallback));
    } else if (verb == "POST" || verb == "PUT") {
        PostData(url, verb, headers, data, std::move(responseCallback));
    } else {
        // The comparison is case-sensitive, and DELETE ends up here too: nothing is sent and the
        // callback gets its failure at once.
        Log::Tagged(LogLevel::Error, LOG_TAG, "ERROR: Unsupported verb " + verb + ", please fix!");
        if (responseCallback) responseCallback({true, "", "Unsupported verb " + verb, ""});
    }
}

std::string SimpleHttpClient::RequestUrl(const std::string& endpoint, const std::string& data) {
    if (data.empty()) return endpoint;
    // For example, {"id":1} becomes ?data=%7B%22id%22%3A1%7D.
    return endpoint + "?data=" + EscapeQueryValue(data);
}

std::string SimpleHttpClient::EscapeQueryValue(std::string_view text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    // In the worst case each byte grows to three characters, so the string never has to
    // reallocate.
    out.reserve(text.size() * 3);
    // The byte must be unsigned: a plain char may be negative above 0x7F, and the shift below
    // would then index outside HEX. Byte 0xC3 gives %C3.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

void SimpleHttpClient::GetData(const std::string& url, const Headers& headers,
                               ResponseCallback callback) {
    HttpRequest request{"GET", url, headers, "", _getTimeoutSeconds, BuildSettings::MaxAnswerBytes};
    // The completion captures the URL and the callback but not this client, so an answer does not
    // depend on the client still existing.
    Send(std::move(request), [url, callback = std::move(callback)](HttpResult result) {
        if (IsFailure(result)) {
            Result failure = Failure(result);
            Log::Tagged(LogLevel::Error, LOG_TAG,
                        "GetData " + url + " failed, error : " + failure.error);
            if (callback) callback(std::move(failure));
            return;
        }
        if (callback) callback({false, BodyText(result.body), "", ""});
    });
}

void SimpleHttpClient::PostData(const std::string& url, const std::string& verb,
                                const Headers& headers, const std::string& data,
                                ResponseCallback callback) {
    HttpRequest request{
        verb, url, headers, "", _writeTimeoutSeconds, BuildSettings::MaxAnswerBytes};
    // A POST sends its data in the URL alone, with an empty body; only a PUT repeats it as a JSON
    // body.
    if (verb == "PUT") {
        request.body = data;
        request.headers.emplace_back("Content-Type", "application/json");
    }
    // The data is copied into the completion because both the failure log and the rewrite of an
    // empty answer need it after this method has returned.
    Send(std::move(request), [data, callback = std::move(callback)](HttpResult result) {
        if (IsFailure(result)) {
            Result failure = Failure(result);
            // Logs the length of the data in characters, not its content.
            Log::Tagged(LogLevel::Verbose, LOG_TAG,
                        "PostData failed, error : " + failure.error + " (" +
                            std::to_string(CharacterCount(data)) + ")");
            if (callback) callback(std::move(failure));
            return;
        }
        std::string text = BodyText(result.body);
        // A success with no body would leave the caller nothing to parse. If the request names no
        // id, the text stays empty and is passed on like that.
        if (text.empty()) {
            text = EmptyResponseRewrite(data);
            if (!text.empty()) {
                Log::Tagged(LogLevel::Warning, LOG_TAG,
                            "Empty response received, rewriting it as " + text);
            }
        }
        if (callback) callback({false, std::move(text), "", ""});
    });
}

// The answer a write service would have given: success with the id it was sent.
// Empty text when the request names no id.
std::string SimpleHttpClient::EmptyResponseRewrite(const std::string& data) {
    // Text that does not parse, is not an object or has no "id" ends in the empty result. With
    // {"id": "a1"} the answer is {"data": {"id": "a1"}, "time": the current UTC seconds, "error":
    // 0}.
    auto request = ParseJson(data);
    const ValueMap* members = request ? request->TryMap() : nullptr;
    const Value* id = members ? members->Find("id") : nullptr;
    if (!id) return "";
    std::string text = "{\"data\": {\"id\": ";
    AppendJsonString(text, ConvertValue<std::string>(*id).value_or(""));
    text +=
        "}, \"time\": " + std::to_string(DateUtil::GetUTCTimeStampInSeconds()) + ", \"error\": 0}";
    return text;
}

}  // namespace Kestrix
