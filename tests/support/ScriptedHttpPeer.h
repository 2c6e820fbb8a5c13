#pragma once
// ScriptedHttpPeer: a real HTTP server on 127.0.0.1 with an ephemeral port, for tests
// of the network path. It records every request as received (method, target,
// headers, body) and answers each with what the script returns. Request lines and
// headers of several megabytes are accepted: requests here carry whole objects in
// the query.
//
// The peer runs on its own thread; the script is called there. Records() and the
// counters may be read from the test thread at any time.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Kestrix::Testing {

class ScriptedHttpPeer {
  public:
    struct Request {
        std::string method;
        std::string target;  // path and query exactly as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The value of header `name` (any letter case); nullptr when absent.
        const std::string* Header(std::string_view name) const;
        std::string Path() const { return target.substr(0, target.find('?')); }
        std::string Query() const;  // after "?", or empty
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};  // wait before answering
        bool hangUp = false;                 // close the connection without answering
        std::vector<std::pair<std::string, std::string>> headers{};  // added to the answer
        // When not empty: written verbatim instead of an answer (status, headers and
        // body are ignored); the connection then stays open with nothing more sent,
        // so an answer begun here never ends.
        std::string raw{};
    };
    using Script = std::function<Reply(const Request&)>;

    ScriptedHttpPeer();
    ~ScriptedHttpPeer();
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    // Replaces the script (by default every request gets 404 with an empty body).
    void SetScript(Script script);
    // Answers every request with `body` and status 200.
    void AnswerAlways(std::string body);

    unsigned short Port() const { return _port; }
    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const;

    std::vector<Request> Records() const;
    size_t RequestCount() const;
    size_t ConnectionCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    unsigned short _port = 0;
};

}  // namespace Kestrix::Testing
