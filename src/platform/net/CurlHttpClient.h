#pragma once
// CurlHttpClient: HttpClient on libcurl's multi interface, driven from the frame loop.
//
// Send() only hands the transfer to libcurl. Poll() — run from the frame loop at the
// start of every frame (ORDER_NET), or by hand — lets libcurl move every transfer
// along without waiting (name resolution runs on libcurl's own resolver threads) and
// delivers the finished ones, on the calling thread. Nothing here blocks the main
// thread except WaitForActivity, which a loop with nothing else to do may call to
// sleep until the network has news.
//
// HTTPS verifies the peer against the system's certificate store (libcurl's
// defaults). Redirects are not followed. Connections are kept and reused. An answer
// body longer than the request's maxBodyBytes is abandoned as soon as its
// Content-Length or its received bytes pass the limit, and the request fails.
//
// A completion that throws is contained here (logged at error level): the transfer
// loop is an engine dispatch point.
#include <map>
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/HttpClient.h"

namespace Kestrix {

class CurlHttpClient final : public HttpClient {
  public:
    // Before Main (order 0): answers that arrived are handed over first thing.
    static constexpr int ORDER_NET = -10;

    // Subscribes Poll to the frame loop when one exists.
    CurlHttpClient();
    ~CurlHttpClient() override;

    void Send(HttpRequest request, Completion done) override;

    // Advances all transfers and delivers the finished ones. Never waits.
    void Poll();
    // Waits up to `timeoutMs` for activity on any transfer (returns at once when
    // there is none in flight).
    void WaitForActivity(int timeoutMs);
    size_t InFlight() const { return _transfers.size(); }

  private:
    struct Transfer;
    static constexpr size_t MAX_IDLE_HANDLES = 4;
    void* _multi;                                           // CURLM*
    std::map<void*, std::unique_ptr<Transfer>> _transfers;  // by CURL*
    std::vector<void*> _idle;  // finished easy handles, reset, for the next requests
    Subscription _tick;
};

}  // namespace Kestrix
