#pragma once
// The HTTP(S) front on Boost.Beast's asynchronous model: a fixed pool of network threads,
// each with its own event loop, runs every connection (keep-alive, one request at a time
// per connection), and a separate bounded pool of worker threads runs the handler, so
// blocking storage work never holds up the network side. A worker sends a kept-alive
// answer itself when the socket takes it at once, and stays a moment for the next request
// of a peer that sent its last one that quickly (while other workers are free), so a busy
// nearby peer is served by one thread without hand-offs. Every connection has deadlines: for the
// headers of a request (and the first bytes of a new connection), for its body (and for
// the peer to take the answer), and for the idle wait between requests; each loop sweeps
// its connections for passed deadlines a few times per shortest deadline.
//
// Framing: the request size limit counts the request line and headers as well as the body
// (long request lines are normal here: whole objects travel in the query). A header field
// over MAX_HEADER_FIELD_BYTES is answered 431; a Transfer-Encoding other than a single
// "chunked" (or one alongside Content-Length) is refused as malformed.
//
// Beyond `maxConnections` open connections a new one is closed at once. When accepting
// fails for lack of descriptors, the front pauses accepting briefly instead of retrying
// at once.
//
// Stop() closes the listening socket and the idle connections, lets every request already
// begun (its first bytes have reached this host) finish and be answered, then closes the
// rest and joins its threads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "server/http/HttpExchange.h"

namespace Kestrix::Server {

struct FrontOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: an ephemeral port
    size_t maxRequestBytes = 1 << 20;
    std::string tlsCertFile;  // both set: HTTPS
    std::string tlsKeyFile;
    unsigned threads = 0;  // network threads; 0: one per core
    unsigned workers = 0;  // handler threads; 0: 64
    size_t maxConnections = 10'000;
    std::chrono::milliseconds headerTimeout{std::chrono::seconds(10)};  // first byte to headers
    std::chrono::milliseconds bodyTimeout{std::chrono::seconds(30)};    // the body; the answer
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};    // between requests
};

// The cores this process may run on (at least 1).
unsigned AvailableCores();

class HttpFront {
  public:
    HttpFront(FrontOptions options, HttpHandler handler, InlineRequest runsInline = nullptr);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds and starts accepting. Throws std::runtime_error.
    void Start();
    uint16_t Port() const;
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Kestrix::Server
