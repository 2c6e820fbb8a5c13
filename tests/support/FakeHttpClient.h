#pragma once
// FakeHttpClient: an in-process HttpClient for tests of code that talks to the
// backend. Every request is recorded; it is answered on a later frame by the
// handler when one is set, or stays pending until the test answers it.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/HttpClient.h"

namespace Kestrix::Testing {

class FakeHttpClient final : public HttpClient {
  public:
    using Handler = std::function<HttpResult(const HttpRequest&)>;

    // Delivers from the frame loop when one exists (at the start of each frame).
    FakeHttpClient();

    void Send(HttpRequest request, Completion done) override;
    bool IsNetworkReachable() const override { return reachable; }

    // Answers every later request (and the pending ones) on the next frame.
    void SetHandler(Handler handler) { _handler = std::move(handler); }
    // Answers the oldest pending request now.
    void Answer(HttpResult result);
    void AnswerBody(std::string body, int status = 200);
    void Fail(std::string error = "Could not connect to server");
    // Runs the handler over the pending requests (what a frame does).
    void Deliver();

    size_t PendingCount() const { return _pending.size(); }
    const HttpRequest& LastRequest() const { return requests.back(); }

    std::vector<HttpRequest> requests;  // every request sent, in order
    bool reachable = true;

  private:
    struct Pending {
        HttpRequest request;
        Completion done;
    };
    std::deque<Pending> _pending;
    Handler _handler;
    Subscription _tick;
};

// A 200 answer with `body`.
HttpResult Ok(std::string body);

}  // namespace Kestrix::Testing
