/*
 * Queues each sent request with its completion and answers them oldest first, either from the
 * handler on a frame tick or by hand from the test. Answer is the one way out of the queue:
 * AnswerBody, Fail and Deliver each come up with a result and pass it there.
 */
#include "support/FakeHttpClient.h"

#include "platform/FrameLoop.h"

namespace Kestrix::Testing {

HttpResult Ok(std::string body) {
    HttpResult result;
    result.status = 200;
    result.statusLine = "HTTP/1.1 200 OK";
    result.body = std::move(body);
    return result;
}

FakeHttpClient::FakeHttpClient() {
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _tick = loop->OnTick(-10, [this](float) { Deliver(); });
    }
}

void FakeHttpClient::Send(HttpRequest request, Completion done) {
    requests.push_back(request);
    _pending.push_back({std::move(request), std::move(done)});
}

void FakeHttpClient::Answer(HttpResult result) {
    if (_pending.empty()) return;
    // The entry leaves the queue before its completion runs, so a completion that sends again or
    // answers the next request finds the queue in order.
    Pending next = std::move(_pending.front());
    _pending.pop_front();
    next.done(std::move(result));
}

void FakeHttpClient::AnswerBody(std::string body, int status) {
    HttpResult result = Ok(std::move(body));
    result.status = status;
    result.statusLine = "HTTP/1.1 " + std::to_string(status);
    Answer(std::move(result));
}

void FakeHttpClient::Fail(std::string error) {
    HttpResult result;
    result.failed = true;
    result.error = std::move(error);
    Answer(std::move(result));
}

void FakeHttpClient::Deliver() {
    if (!_handler) return;
    // Only the requests pending now: answers may send new ones, for the next frame.
    size_t n = _pending.size();
    while (n-- > 0 && !_pending.empty()) Answer(_handler(_pending.front().request));
}

}  // namespace Kestrix::Testing
