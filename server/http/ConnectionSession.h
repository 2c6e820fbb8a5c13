#pragma once
// What the HTTP front and its connections share: the network loops the connections run on,
// what the front asks of a connection (SessionControl), and what a connection uses of its
// front (FrontCore). StartSession() begins serving an accepted socket; the connection itself
// (ConnectionSession.cpp) is known only through these.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/http/HttpFront.h"
#include "server/http/WorkerPool.h"

namespace Kestrix::Server {

// What the front asks of its connections, on the connection's own network thread.
class SessionControl {
  public:
    virtual ~SessionControl() = default;
    // Closes the connection if it waits for a request; otherwise it closes after its answer.
    virtual void StopWhenIdle() = 0;
    // Closes the connection unless a worker holds its request (it comes back and closes).
    virtual void CloseNow() = 0;
    // Closes the connection when its current deadline has passed.
    virtual void Sweep(std::chrono::steady_clock::time_point now) = 0;
};

// One network thread: its io_context, its connections and the timer that enforces their
// deadlines (one sweep over the connections a few times per shortest deadline, instead
// of a timer per read and write).
struct Loop {
    // Declared before the io_context: a connection still queued there when it goes leaves
    // the registry from its destructor.
    std::mutex mutex;
    std::unordered_map<void*, std::weak_ptr<SessionControl>> sessions;  // guarded by mutex
    boost::asio::io_context io{1};
    boost::asio::steady_timer sweeper{io};

    std::vector<std::shared_ptr<SessionControl>> Sessions();

    // On this loop's thread.
    void ForEachSession(const std::function<void(SessionControl&)>& action);
};

// The front's state that its connections use. The members' order is their order of
// destruction in reverse: connections still queued on a loop go with it, and they refer
// to the TLS context; the workers refer to connections.
struct FrontCore {
    using Clock = std::chrono::steady_clock;

    FrontOptions options;
    HttpHandler handler;
    InlineRequest runsInline;

    std::mutex mutex;
    std::condition_variable drained;  // the last connection went
    size_t connections = 0;           // guarded by mutex
    std::atomic<bool> stopping = false;
    boost::asio::ip::tcp protocol = boost::asio::ip::tcp::v4();  // of the listening address

    std::unique_ptr<boost::asio::ssl::context> tls;
    std::vector<std::unique_ptr<Loop>> loops;
    std::unique_ptr<WorkerPool> workers;

    // The handler's answer; 500 for an exception it throws.
    HttpAnswer Answer(const HttpRequestView& view) noexcept;
    bool RunsInline(const HttpRequestView& view) noexcept;
    // Counts a connection in; false beyond `maxConnections`.
    bool Admit();
    // A connection went.
    void Release();
    bool WaitDrained(std::chrono::milliseconds limit);
};

// Serves an admitted connection on `loop` (on that loop's thread), over TLS when the front
// has a TLS context.
void StartSession(FrontCore& front, Loop& loop, boost::asio::ip::tcp::socket socket);

}  // namespace Kestrix::Server
