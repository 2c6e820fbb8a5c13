/*
 * Accepts connections on the first network loop, hands them to all loops in turn and shuts
 * everything down in a fixed order. Start() prepares the socket, the loops and the workers on the
 * caller's thread before it starts the network threads. From then on the acceptor, its pause timer
 * and the accept state are used on the first loop's thread alone and need no lock, while the
 * connection count, shared between threads, has a mutex. Stop() waits a limited time for that
 * count to reach zero, joins the workers, then ends the loops.
 */
#include "server/http/HttpFront.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/http/ConnectionSession.h"
#include "server/ops/ServerLog.h"

namespace Kestrix::Server {
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view LOG_TAG = "HttpFront";
// How long accepting pauses when the process is out of descriptors.
constexpr std::chrono::milliseconds ACCEPT_BACKOFF{100};
// How long Stop() lets a request that has begun to arrive finish before it cuts it off.
constexpr std::chrono::seconds STOP_GRACE{10};
// Handler threads when none are asked for: blocking storage work needs more threads than
// cores, a waiting one costs no CPU.
constexpr unsigned DEFAULT_WORKERS = 64;

// ENFILE (the system-wide file table is full) is compared by its raw value, as asio names only the
// per-process case, no_descriptors.
bool IsLackOfResources(const beast::error_code& ec) {
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
        ec == asio::error::no_memory) {
        return true;
    }
    return ec.category() == asio::error::get_system_category() && ec.value() == ENFILE;
}

}  // namespace

// The affinity mask comes first, so a process pinned to 2 of 16 cores gets 2.
// hardware_concurrency() may return 0 when it cannot tell, hence the floor of 1.
unsigned AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The exception's text goes to the log only; the client gets a fixed body.
HttpAnswer FrontCore::Answer(const HttpRequestView& view) noexcept {
    try {
        return handler(view);
    } catch (const std::exception& error) {
        ServerLog::Error(LOG_TAG, std::string("handler: ") + error.what());
    } catch (...) {
        ServerLog::Error(LOG_TAG, "handler: unknown exception");
    }
    try {
        return HttpAnswer{500, "text/plain", "internal error\n"};
    } catch (...) {
        return HttpAnswer{};
    }
}

// Without a predicate, or when it throws, the request counts as one that may block.
bool FrontCore::RunsInline(const HttpRequestView& view) noexcept {
    try {
        return runsInline && runsInline(view);
    } catch (...) {
        return false;
    }
}

// Each true needs exactly one Release() later: a missing one holds Stop() up for its full waits,
// an extra one wraps the unsigned count.
bool FrontCore::Admit() {
    std::lock_guard lock(mutex);
    if (connections >= options.maxConnections) return false;
    ++connections;
    return true;
}

void FrontCore::Release() {
    std::lock_guard lock(mutex);
    if (--connections == 0) drained.notify_all();
}

// True at once when no connection is open; the predicate also covers a last Release() that came
// before the wait.
bool FrontCore::WaitDrained(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return drained.wait_for(lock, limit, [this] { return connections == 0; });
}

// The front itself: the listening socket and the network threads, over the state its
// connections share (FrontCore, whose loops and workers go after everything here).
struct HttpFront::Impl : FrontCore {
    bool started = false;
    uint16_t port = 0;
    Clock::duration sweepEvery{};

    std::optional<tcp::acceptor> acceptor;  // on the first loop
    std::optional<asio::steady_timer> backoff;
    bool backingOff = false;  // on the first loop
    size_t nextLoop = 0;      // on the first loop
    std::vector<std::thread> threads;

    // An exception from a completion handler leaves run(), which may simply be entered again;
    // without the loop one failing handler would end the thread and strand its other connections.
    void Run(Loop& loop) {
        for (;;) {
            try {
                loop.io.run();
                return;
            } catch (const std::exception& error) {
                ServerLog::Error(LOG_TAG, std::string("network thread: ") + error.what());
            } catch (...) {
                ServerLog::Error(LOG_TAG, "network thread: unknown exception");
            }
        }
    }

    // Re-arms itself after each pass, so passes on one loop never overlap. A cancelled wait or
    // `stopping` ends the chain.
    void Sweep(Loop& loop) {
        loop.sweeper.expires_after(sweepEvery);
        loop.sweeper.async_wait([this, &loop](beast::error_code ec) {
            if (ec) return;
            auto now = Clock::now();
            loop.ForEachSession([now](SessionControl& session) { session.Sweep(now); });
            if (!stopping) Sweep(loop);
        });
    }

    // One accept is pending at a time. The socket is created on the chosen loop's io_context,
    // while the completion runs on the acceptor's, the first loop. With 3 loops, connections go to
    // 0, 1, 2, 0 and so on.
    void Accept() {
        Loop& loop = *loops[nextLoop++ % loops.size()];
        acceptor->async_accept(loop.io, [this, &loop](beast::error_code ec, tcp::socket socket) {
            OnAccept(ec, std::move(socket), loop);
        });
    }

    void OnAccept(beast::error_code ec, tcp::socket socket, Loop& loop) {
        if (stopping || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Other errors concern a single connection attempt, such as a peer that left before it
            // was accepted, so accepting goes on at once.
            if (!IsLackOfResources(ec)) return Accept();
            // Logged once per shortage: the flag stays set through repeated pauses until an accept
            // succeeds, so a shortage of one second gives one line, not about ten.
            if (!backingOff) ServerLog::Error(LOG_TAG, "accept paused: " + ec.message());
            backingOff = true;
            backoff->expires_after(ACCEPT_BACKOFF);
            backoff->async_wait([this](beast::error_code waited) {
                if (!waited && !stopping) Accept();
            });
            return;
        }
        backingOff = false;
        if (!Admit()) {
            beast::error_code ignored;
            socket.close(ignored);
            return Accept();
        }
        socket.set_option(tcp::no_delay(true), ec);
        // The connection is already counted here, so Stop() also waits for one still on its way to
        // its loop. The socket sits behind a pointer because the lambda's call operator is const
        // and could not move a captured socket out.
        asio::post(loop.io, [this, &loop, s = std::make_shared<tcp::socket>(std::move(socket))] {
            StartSession(*this, loop, std::move(*s));
        });
        Accept();
    }

    void OnEveryLoop(const std::function<void(SessionControl&)>& action) {
        for (auto& loop : loops) {
            asio::post(loop->io, [&loop = *loop, action] { loop.ForEachSession(action); });
        }
    }
};

HttpFront::HttpFront(FrontOptions options, HttpHandler handler, InlineRequest runsInline)
    : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
    _impl->runsInline = std::move(runsInline);
}

HttpFront::~HttpFront() {
    Stop();
}

void HttpFront::Start() {
    Impl& impl = *_impl;
    if (impl.started) return;
    // Either path alone turns TLS on, so a half-given pair fails to load here instead of serving
    // plain HTTP.
    if (!impl.options.tlsCertFile.empty() || !impl.options.tlsKeyFile.empty()) {
        impl.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        impl.tls->set_options(asio::ssl::context::default_workarounds |
                              asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                              asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        impl.tls->use_certificate_chain_file(impl.options.tlsCertFile);
        impl.tls->use_private_key_file(impl.options.tlsKeyFile, asio::ssl::context::pem);
    }
    unsigned threads = impl.options.threads > 0 ? impl.options.threads : AvailableCores();
    for (unsigned i = 0; i < threads; ++i) impl.loops.push_back(std::make_unique<Loop>());
    Loop& first = *impl.loops.front();
    impl.acceptor.emplace(first.io);
    impl.backoff.emplace(first.io);

    beast::error_code ec;
    // Parses numeric addresses only, without name resolution: "localhost" throws.
    auto address = asio::ip::make_address(impl.options.host, ec);
    if (ec)
        throw std::runtime_error("cannot listen on \"" + impl.options.host + "\": " + ec.message());
    tcp::endpoint endpoint(address, impl.options.port);
    impl.protocol = endpoint.protocol();
    impl.acceptor->open(endpoint.protocol());
    impl.acceptor->set_option(asio::socket_base::reuse_address(true));
    impl.acceptor->bind(endpoint, ec);
    if (ec)
        throw std::runtime_error("cannot bind " + impl.options.host + ":" +
                                 std::to_string(impl.options.port) + ": " + ec.message());
    impl.acceptor->listen(asio::socket_base::max_listen_connections);
    // Read back from the socket, since with port 0 the system picks the number at bind.
    impl.port = impl.acceptor->local_endpoint().port();

    auto shortest =
        std::min({impl.options.headerTimeout, impl.options.bodyTimeout, impl.options.idleTimeout});
    // A quarter of the shortest timeout, within 5 ms to 1 s: the defaults give 10 s / 4 = 2.5 s,
    // cut to 1 s; a 100 ms timeout gives 25 ms. A deadline is thus noticed up to about one
    // interval late.
    impl.sweepEvery = std::clamp<Impl::Clock::duration>(shortest / 4, std::chrono::milliseconds(5),
                                                        std::chrono::seconds(1));
    unsigned workers = impl.options.workers > 0 ? impl.options.workers : DEFAULT_WORKERS;
    impl.workers = std::make_unique<WorkerPool>(workers);
    asio::post(first.io, [&impl] { impl.Accept(); });
    for (auto& loop : impl.loops) {
        // Armed before the thread starts: run() returns as soon as it has no work, and a loop
        // without connections has only this timer to keep it going.
        impl.Sweep(*loop);
        impl.threads.emplace_back([&impl, &loop = *loop] {
            pthread_setname_np(pthread_self(), "kx-network");
            impl.Run(loop);
        });
    }
    impl.started = true;
}

uint16_t HttpFront::Port() const {
    return _impl->port;
}

// Must not be called from a network or worker thread, as it joins both. Does nothing before a
// completed Start(); a second call returns at once, even while the first is still stopping.
void HttpFront::Stop() {
    Impl& impl = *_impl;
    {
        std::lock_guard lock(impl.mutex);
        if (!impl.started || impl.stopping) return;
        impl.stopping = true;
    }
    // No new connection is taken from here on.
    asio::post(impl.loops.front()->io, [&impl] {
        // Closing completes the pending accept with operation_aborted, on which OnAccept() returns
        // without accepting again.
        beast::error_code ignored;
        impl.acceptor->close(ignored);
        impl.backoff->cancel();
    });
    // Idle connections close at once. A request that has begun to arrive is read, handled
    // and answered, and its connection closes after the answer; one that has not finished
    // within the grace time is cut off.
    impl.OnEveryLoop([](SessionControl& session) { session.StopWhenIdle(); });
    if (!impl.WaitDrained(STOP_GRACE)) {
        impl.OnEveryLoop([](SessionControl& session) { session.CloseNow(); });
    }
    // CloseNow() spares a connection whose request a worker holds, so the handlers must finish
    // first. This wait has no time limit, and the loops must still run to take the connections
    // back.
    impl.workers->Join();  // a request still with a worker comes back and is closed
    if (!impl.WaitDrained(STOP_GRACE)) {
        impl.OnEveryLoop([](SessionControl& session) { session.CloseNow(); });
        impl.WaitDrained(STOP_GRACE);
    }
    for (auto& loop : impl.loops) {
        asio::post(loop->io, [&loop = *loop] { loop.sweeper.cancel(); });
        // Makes run() return even with handlers still queued; the join below relies on it.
        loop->io.stop();
    }
    for (auto& thread : impl.threads) thread.join();
    impl.threads.clear();
}

}  // namespace Kestrix::Server
