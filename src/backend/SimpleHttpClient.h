#pragma once
// SimpleHttpClient: sends exactly one HTTP request for the transaction layer and
// hands the response body back as text.
//
// It knows nothing of services, envelopes or retries: it gets a full endpoint URL, a
// verb, headers and the request's JSON text. The request travels in the query
// parameter "data" (percent-encoded) for every verb; a PUT also carries it as its
// body. GET has a 10 s time-out; POST and PUT 30 s, so that one hung request cannot
// stall the one-at-a-time transaction queue for good.
//
// Only a 2xx answer is passed on as a body. A connection failure, a time-out, an
// answer longer than BuildSettings::MaxAnswerBytes, a redirect (3xx: never followed)
// and an error status (400 and above) are reported as a failure with the client's
// error text; the body of an error status travels beside it (`errorBody`), for the
// caller to judge. The callback runs on the main thread, at most once per call: from
// a later frame, or at once for a verb this client does not send.
//
// One instance lives in the start-up scene (Instance). Holds no state between
// requests; the requests themselves run on the platform's HttpClient.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Singleton.h"

namespace Kestrix {

class SimpleHttpClient : public ProcessWide<SimpleHttpClient> {
  public:
    static constexpr const char* LOG_TAG = "SimpleHttpClient";
    static constexpr double GET_TIMEOUT_SECONDS = 10;
    static constexpr double WRITE_TIMEOUT_SECONDS = 30;

    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Result {
        bool failed = false;
        std::string text;   // the body as UTF-8 text (empty for a failure)
        std::string error;  // the client's error text for a failure
        // A failure with an error status (400 and above): the body it came with
        // (which may be the server's error envelope); empty otherwise.
        std::string errorBody;
    };
    using ResponseCallback = std::function<void(Result)>;

    void SendRequest(const std::string& endpoint, const std::string& verb, const Headers& headers,
                     const std::string& data, ResponseCallback responseCallback);

    // `endpoint`, followed by "?data=" and `data` percent-encoded when `data` is not
    // empty.
    static std::string RequestUrl(const std::string& endpoint, const std::string& data);
    // Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~.
    static std::string EscapeQueryValue(std::string_view text);

    // Replaces the time-outs above for this client (tests of a backend that never
    // answers); both in seconds, above 0.
    void SetTimeouts(double getSeconds, double writeSeconds) {
        _getTimeoutSeconds = getSeconds;
        _writeTimeoutSeconds = writeSeconds;
    }

  private:
    void GetData(const std::string& url, const Headers& headers, ResponseCallback callback);
    void PostData(const std::string& url, const std::string& verb, const Headers& headers,
                  const std::string& data, ResponseCallback callback);
    static std::string EmptyResponseRewrite(const std::string& data);

    double _getTimeoutSeconds = GET_TIMEOUT_SECONDS;
    double _writeTimeoutSeconds = WRITE_TIMEOUT_SECONDS;
};

}  // namespace Kestrix
