#include "server/http/HttpFront.h"

#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/ops/ServerLog.h"

namespace Kestrix::Server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view LOG_TAG = "HttpFront";
constexpr size_t READ_CHUNK = 16384;
// How long accepting pauses when the process is out of descriptors.
constexpr std::chrono::milliseconds ACCEPT_BACKOFF{100};
// How long Stop() lets a request that has begun to arrive finish before it cuts it off.
constexpr std::chrono::seconds STOP_GRACE{10};
// After a refused request, what is still read (and dropped) so the peer sees the answer.
constexpr size_t MAX_DRAIN_BYTES = 16u << 20;
// How long a worker that has answered waits for the connection's next request (rounded up
// to the kernel's clock tick) before it gives the connection back to its network thread.
constexpr std::chrono::microseconds STAY{2000};
// Handler threads when none are asked for: blocking storage work needs more threads than
// cores, a waiting one costs no CPU.
constexpr unsigned DEFAULT_WORKERS = 64;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Reads one request into plain strings, keeping only what the service uses, and counts
// what it has seen against the whole-request limit.
class RequestParser : public http::basic_parser<true> {
  public:
    explicit RequestParser(size_t maxRequestBytes) : _maxBytes(maxRequestBytes) {
        header_limit(static_cast<uint32_t>(
            std::min<size_t>(maxRequestBytes, std::numeric_limits<uint32_t>::max())));
        body_limit(maxRequestBytes);
    }

    bool fieldTooLarge = false;
    std::string method;
    std::string target;
    unsigned version = 11;
    std::optional<std::string> appId;
    std::optional<std::string> token;
    std::string body;

    HttpRequestView View() const {
        HttpRequestView view;
        view.method = method;
        view.target = target;
        if (appId) view.appId = *appId;
        if (token) view.token = *token;
        view.body = body;
        return view;
    }

  private:
    using error_code = beast::error_code;
    using string_view = beast::string_view;

    void on_request_impl(http::verb, string_view methodText, string_view targetText, int v,
                         error_code&) override {
        method.assign(methodText.data(), methodText.size());
        target.assign(targetText.data(), targetText.size());
        version = static_cast<unsigned>(v);
        _seen = methodText.size() + targetText.size() + 12;  // "M T HTTP/1.1\r\n"
    }

    void on_response_impl(int, string_view, int, error_code& ec) override {
        ec = http::error::bad_method;
    }

    void on_field_impl(http::field name, string_view nameText, string_view value,
                       error_code& ec) override {
        if (nameText.size() + value.size() > MAX_HEADER_FIELD_BYTES) {
            fieldTooLarge = true;
            ec = http::error::header_limit;
            return;
        }
        _seen += nameText.size() + value.size() + 4;  // "N: V\r\n"
        std::string_view text(value.data(), value.size());
        if (name == http::field::transfer_encoding) {
            ++_transferEncodings;
            _chunkedOnly = EqualsIgnoringCase(Trim(text), "chunked");
        } else if (name == http::field::content_length) {
            _contentLength = true;
        } else if (EqualsIgnoringCase({nameText.data(), nameText.size()}, "X_ZUL_APP_ID")) {
            appId.emplace(text);
        } else if (EqualsIgnoringCase({nameText.data(), nameText.size()}, "X_ZUL_TOKEN")) {
            token.emplace(text);
        }
    }

    void on_header_impl(error_code& ec) override {
        _seen += 2;
        if (_transferEncodings > 0 && (_transferEncodings > 1 || !_chunkedOnly || _contentLength)) {
            ec = http::error::bad_transfer_encoding;
            return;
        }
        if (_seen > _maxBytes) {
            ec = http::error::header_limit;
            return;
        }
        auto length = content_length();
        if (length && *length > _maxBytes - _seen) {
            ec = http::error::body_limit;
            return;
        }
        body_limit(_maxBytes - _seen);
    }

    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override {
        if (length) body.reserve(static_cast<size_t>(*length));
    }

    size_t on_body_impl(string_view part, error_code&) override {
        body.append(part.data(), part.size());
        return part.size();
    }

    void on_chunk_header_impl(std::uint64_t, string_view extensions, error_code& ec) override {
        // The chunk framing counts as well: its size line and extensions, and the CRLFs.
        _seen += extensions.size() + 24;
        if (_seen + body.size() > _maxBytes) ec = http::error::body_limit;
    }

    size_t on_chunk_body_impl(std::uint64_t, string_view part, error_code& ec) override {
        return on_body_impl(part, ec);
    }

    void on_finish_impl(error_code&) override {}

    size_t _maxBytes;
    size_t _seen = 0;
    int _transferEncodings = 0;
    bool _chunkedOnly = false;
    bool _contentLength = false;
};

http::response<http::string_body> ToResponse(HttpAnswer&& answer, unsigned version,
                                             bool keepAlive) {
    http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
    response.set(http::field::content_type, answer.contentType);
    response.keep_alive(keepAlive);
    response.body() = std::move(answer.body);
    response.prepare_payload();
    return response;
}

bool IsLackOfResources(const beast::error_code& ec) {
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
        ec == asio::error::no_memory) {
        return true;
    }
    return ec.category() == asio::error::get_system_category() && ec.value() == ENFILE;
}

// Runs jobs on a fixed number of threads.
class WorkerPool {
  public:
    using Job = std::function<void()>;

    explicit WorkerPool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) {
            _threads.emplace_back([this] {
                pthread_setname_np(pthread_self(), "kx-worker");
                Work();
            });
        }
    }
    ~WorkerPool() { Join(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(Job job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
            _queued.store(_jobs.size());
        }
        _wake.notify_one();
    }

    // True while a job posted now starts at once on a waiting thread: a thread may then
    // stay with its connection for a moment without holding anyone up.
    bool HasSpareThread() const { return _queued.load() == 0 && _waiting.load() > 0; }

    // Runs what was posted, then ends the threads.
    void Join() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (auto& thread : _threads) thread.join();
        _threads.clear();
    }

  private:
    void Work() {
        Job job;
        while (Take(job)) {
            try {
                job();
            } catch (const std::exception& error) {
                ServerLog::Error(LOG_TAG, std::string("worker: ") + error.what());
            } catch (...) {
                ServerLog::Error(LOG_TAG, "worker: unknown exception");
            }
            job = nullptr;
        }
    }

    bool Take(Job& job) {
        std::unique_lock lock(_mutex);
        ++_waiting;
        _wake.wait(lock, [this] { return !_jobs.empty() || _stopping; });
        --_waiting;
        if (_jobs.empty()) return false;
        job = std::move(_jobs.front());
        _jobs.pop_front();
        _queued.store(_jobs.size());
        return true;
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;   // guarded by _mutex
    bool _stopping = false;  // guarded by _mutex
    // Written under _mutex, read without it.
    std::atomic<size_t> _queued = 0;
    std::atomic<size_t> _waiting = 0;
    std::vector<std::thread> _threads;
};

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
    asio::io_context io{1};
    asio::steady_timer sweeper{io};

    std::vector<std::shared_ptr<SessionControl>> Sessions() {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<SessionControl>> live;
        live.reserve(sessions.size());
        for (auto& [key, session] : sessions) {
            if (auto locked = session.lock()) live.push_back(std::move(locked));
        }
        return live;
    }

    // On this loop's thread.
    void ForEachSession(const std::function<void(SessionControl&)>& action) {
        auto live = Sessions();
        for (auto& session : live) action(*session);
    }
};

}  // namespace

unsigned AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

struct HttpFront::Impl {
    template <class Socket>
    class Session;
    using Clock = std::chrono::steady_clock;

    FrontOptions options;
    HttpHandler handler;
    InlineRequest runsInline;

    std::mutex mutex;
    std::condition_variable drained;  // the last connection went
    size_t connections = 0;           // guarded by mutex
    std::atomic<bool> stopping = false;
    bool started = false;
    uint16_t port = 0;
    tcp protocol = tcp::v4();  // of the listening address
    Clock::duration sweepEvery{};

    std::unique_ptr<asio::ssl::context> tls;
    // Declared before the threads and the worker pool: both refer to the loops.
    std::vector<std::unique_ptr<Loop>> loops;
    std::optional<tcp::acceptor> acceptor;  // on the first loop
    std::optional<asio::steady_timer> backoff;
    bool backingOff = false;  // on the first loop
    size_t nextLoop = 0;      // on the first loop
    std::unique_ptr<WorkerPool> workers;
    std::vector<std::thread> threads;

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

    HttpAnswer Answer(const HttpRequestView& view) noexcept {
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

    bool RunsInline(const HttpRequestView& view) noexcept {
        try {
            return runsInline && runsInline(view);
        } catch (...) {
            return false;
        }
    }

    void Sweep(Loop& loop) {
        loop.sweeper.expires_after(sweepEvery);
        loop.sweeper.async_wait([this, &loop](beast::error_code ec) {
            if (ec) return;
            auto now = Clock::now();
            loop.ForEachSession([now](SessionControl& session) { session.Sweep(now); });
            if (!stopping) Sweep(loop);
        });
    }

    void Accept() {
        Loop& loop = *loops[nextLoop++ % loops.size()];
        acceptor->async_accept(loop.io, [this, &loop](beast::error_code ec, tcp::socket socket) {
            OnAccept(ec, std::move(socket), loop);
        });
    }

    void OnAccept(beast::error_code ec, tcp::socket socket, Loop& loop) {
        if (stopping || ec == asio::error::operation_aborted) return;
        if (ec) {
            if (!IsLackOfResources(ec)) return Accept();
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
        asio::post(loop.io, [this, &loop, s = std::make_shared<tcp::socket>(std::move(socket))] {
            StartSession(loop, std::move(*s));
        });
        Accept();
    }

    bool Admit() {
        std::lock_guard lock(mutex);
        if (connections >= options.maxConnections) return false;
        ++connections;
        return true;
    }

    void Release() {
        std::lock_guard lock(mutex);
        if (--connections == 0) drained.notify_all();
    }

    void StartSession(Loop& loop, tcp::socket socket);

    bool WaitDrained(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return drained.wait_for(lock, limit, [this] { return connections == 0; });
    }

    void OnEveryLoop(const std::function<void(SessionControl&)>& action) {
        for (auto& loop : loops) {
            asio::post(loop->io, [&loop = *loop, action] { loop.ForEachSession(action); });
        }
    }
};

// One connection. Its handlers run on its loop's thread; while a worker handles its
// request (and while it stays for the next one, holding the descriptor out of the loop),
// nothing else is pending on it and no deadline runs.
template <class Socket>
class HttpFront::Impl::Session : public SessionControl,
                                 public std::enable_shared_from_this<Session<Socket>> {
  public:
    template <class... Args>
    Session(Impl& front, Loop& loop, Args&&... args)
        : _front(front),
          _loop(loop),
          _socket(std::forward<Args>(args)...),
          _buffer(front.options.maxRequestBytes + 4 * READ_CHUNK) {}

    ~Session() override {
        if (_heldFd >= 0) ::close(_heldFd);  // a worker's hold ended by an exception
        {
            std::lock_guard lock(_loop.mutex);
            _loop.sessions.erase(this);
        }
        _front.Release();
    }

    void Start() {
        {
            std::lock_guard lock(_loop.mutex);
            _loop.sessions.emplace(this, this->shared_from_this());
        }
        if constexpr (IS_TLS) {
            Expire(_front.options.headerTimeout);
            _socket.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (ec) return self->Close();
                                        self->AwaitRequest();
                                    });
        } else {
            AwaitRequest();
        }
    }

    // The wait for a next request is cut short; its handler serves a request whose first
    // bytes have arrived by then and closes the connection otherwise.
    void StopWhenIdle() override {
        std::lock_guard lock(_control);
        beast::error_code ignored;
        if (_state == State::Idle) Lowest().cancel(ignored);
    }

    void CloseNow() override {
        std::lock_guard lock(_control);
        if (_state != State::Handling) Close();
    }

    void Sweep(Clock::time_point now) override {
        std::lock_guard lock(_control);
        if (_state != State::Handling && now >= _deadline) Close();
    }

  private:
    static constexpr bool IS_TLS = !std::is_same_v<Socket, tcp::socket>;
    enum class State { Idle, Reading, Handling, Answering, Closed };

    tcp::socket& Lowest() {
        if constexpr (IS_TLS) {
            return _socket.next_layer();
        } else {
            return _socket;
        }
    }

    void Expire(std::chrono::milliseconds after) { _deadline = Clock::now() + after; }

    bool HasPendingBytes() {
        if constexpr (IS_TLS) {
            return SSL_pending(_socket.native_handle()) > 0;
        } else {
            return false;
        }
    }

    // True once bytes of the next request are here: read already, or (while the front
    // stops) waiting in the socket. Such a request has begun to arrive.
    bool RequestHasBegun() {
        if (_buffer.size() > 0 || HasPendingBytes()) return true;
        beast::error_code ignored;
        return _front.stopping && Lowest().available(ignored) > 0;
    }

    // Waits for the first bytes of the next request: within the header deadline for the
    // first request, the idle deadline between requests.
    void AwaitRequest() {
        _state = State::Idle;
        if (RequestHasBegun()) return ReadHeader();
        if (_front.stopping) return Close();
        Expire(_answered ? _front.options.idleTimeout : _front.options.headerTimeout);
        AwaitFirstBytes();
    }

    // Where the connection is in State::Idle: on its network thread, or on the worker
    // that holds it.
    void AwaitFirstBytes() {
        _socket.async_read_some(_buffer.prepare(READ_CHUNK), [self = this->shared_from_this()](
                                                                 beast::error_code ec, size_t got) {
            self->_buffer.commit(got);
            self->_quickPeer = self->_answered && Clock::now() - self->_answeredAt <= STAY;
            bool stopped = ec == asio::error::operation_aborted && self->_front.stopping;
            if (ec && !(stopped && self->RequestHasBegun())) return self->Close();
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        _state = State::Reading;
        _parser.emplace(_front.options.maxRequestBytes);
        Expire(_front.options.headerTimeout);
        http::async_read_header(_socket, _buffer, *_parser,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->Refuse(ec);
                                    if (self->_parser->is_done()) return self->Handle();
                                    self->ReadBody();
                                });
    }

    void ReadBody() {
        Expire(_front.options.bodyTimeout);
        http::async_read(_socket, _buffer, *_parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return self->Refuse(ec);
                             self->Handle();
                         });
    }

    void Handle() {
        HttpRequestView view = _parser->View();
        if (_front.RunsInline(view)) return Answer(_front.Answer(view), KeepAlive());
        _state = State::Handling;  // the time the service takes is not the peer's
        _front.workers->Post([self = this->shared_from_this()] { self->Serve(); });
    }

    // On the worker: handles the request, and the next ones while the peer sends them at
    // once (a peer on this host or close by is then served by one thread, as it would be
    // by a thread of its own), then gives the connection back to its network thread.
    // Only a plain connection's answers are sent from here; the connection is the worker's
    // alone meanwhile (nothing pending on it, no deadline running).
    void Serve() {
        for (;;) {
            HttpAnswer answer = _front.Answer(_parser->View());
            if (IS_TLS || !KeepAlive()) {
                return BackToLoop([answer = std::move(answer)](Session& session) mutable {
                    session.Answer(std::move(answer), session.KeepAlive());
                });
            }
            std::string rest;
            if (!SendFromWorker(std::move(answer), rest)) {
                return BackToLoop([](Session& session) { session.Close(); });
            }
            _answered = true;
            _answeredAt = Clock::now();
            if (!rest.empty() || _buffer.size() > 0 || _front.stopping) {
                return BackToLoop([rest = std::move(rest)](Session& session) mutable {
                    session.WriteRest(std::move(rest));
                });
            }
            if (!StayForNextRequest()) break;
        }
        if (_buffer.size() > 0) {  // part of a request: the network thread reads the rest
            return BackToLoop([](Session& session) { session.WriteRest({}); });
        }
        // Waits for the next request from here, saving a trip to the network thread.
        if (!GiveDescriptorBack()) return PostToLoop([](Session& session) { session.Close(); });
        std::lock_guard lock(_control);
        _state = State::Idle;
        Expire(_front.options.idleTimeout);
        AwaitFirstBytes();
    }

    // Sends a kept-alive answer without blocking; what the socket did not take at once is
    // left in `rest`. False when the connection broke.
    bool SendFromWorker(HttpAnswer&& answer, std::string& rest) {
        _response = ToResponse(std::move(answer), _parser->version == 10 ? 10 : 11, true);
        http::response_serializer<http::string_body> serializer(_response);
        beast::error_code ec;
        ssize_t sent = -1;
        serializer.next(ec, [&](beast::error_code&, const auto& buffers) {
            std::vector<iovec> parts;
            for (auto buffer : beast::buffers_range_ref(buffers)) {
                parts.push_back({const_cast<void*>(buffer.data()), buffer.size()});
            }
            msghdr message{};
            message.msg_iov = parts.data();
            message.msg_iovlen = parts.size();
            do {
                sent = ::sendmsg(Descriptor(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            } while (sent < 0 && errno == EINTR);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) sent = 0;
            if (sent < 0) return;
            size_t skip = static_cast<size_t>(sent);
            for (auto buffer : beast::buffers_range_ref(buffers)) {
                size_t used = std::min(skip, buffer.size());
                skip -= used;
                rest.append(static_cast<const char*>(buffer.data()) + used, buffer.size() - used);
            }
            serializer.consume(beast::buffer_bytes(buffers));
        });
        bool whole = !ec && serializer.is_done();
        _response = {};
        return sent >= 0 && whole;
    }

    // Waits up to STAY on this worker for the peer's next request, when the peer sent its
    // last one that quickly and a job posted meanwhile would not wait for this thread. True
    // when a whole request has arrived and is in `_parser`; whatever else came is left in
    // `_buffer`.
    bool StayForNextRequest() {
        if constexpr (IS_TLS) return false;
        if (!_quickPeer || _front.stopping || !_front.workers->HasSpareThread()) return false;
        if (!HoldDescriptor()) return false;
        auto space = _buffer.prepare(READ_CHUNK);
        ssize_t got = -1;
        do {
            got = ::recv(_heldFd, space.data(), space.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            _quickPeer = got == 0;  // not after a timeout; the end of the stream is seen later
            return false;
        }
        _buffer.commit(static_cast<size_t>(got));
        return ParseBuffered();
    }

    // Reads a whole request from `_buffer` into a new `_parser`; false, with the buffer
    // untouched, when the request is not all there or is malformed.
    bool ParseBuffered() {
        _parser.emplace(_front.options.maxRequestBytes);
        _parser->eager(true);
        auto bytes = _buffer.data();
        beast::error_code ec;
        size_t used = 0;
        while (!ec && !_parser->is_done() && used < bytes.size()) {
            used += _parser->put(
                asio::buffer(static_cast<const char*>(bytes.data()) + used, bytes.size() - used),
                ec);
        }
        if (ec || !_parser->is_done()) return false;
        _buffer.consume(used);
        return true;
    }

    // While a worker stays with a connection, its descriptor is out of the event loop (whose
    // poll would otherwise wake the network thread for every request as well) and blocks,
    // with STAY as its receive limit.
    bool HoldDescriptor() {
        if (_heldFd >= 0) return true;
        beast::error_code ec;
        int fd = Lowest().release(ec);
        if (ec) return false;
        _heldFd = fd;
        int off = 0;
        ::ioctl(fd, FIONBIO, &off);
        timeval limit{0, static_cast<suseconds_t>(STAY.count())};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return true;
    }

    // Back into the event loop (which makes it non-blocking again); false when that failed
    // and the descriptor is closed.
    bool GiveDescriptorBack() {
        if (_heldFd < 0) return true;
        int fd = std::exchange(_heldFd, -1);
        beast::error_code ec;
        Lowest().assign(_front.protocol, fd, ec);
        if (!ec) return true;
        ::close(fd);
        return false;
    }

    int Descriptor() { return _heldFd >= 0 ? _heldFd : Lowest().native_handle(); }

    template <class Action>
    void BackToLoop(Action action) {
        if (!GiveDescriptorBack()) return PostToLoop([](Session& session) { session.Close(); });
        PostToLoop(std::move(action));
    }

    template <class Action>
    void PostToLoop(Action action) {
        asio::post(_loop.io, [self = this->shared_from_this(),
                              action = std::move(action)]() mutable { action(*self); });
    }

    // The part of a kept-alive answer the worker could not send at once.
    void WriteRest(std::string rest) {
        if (_state == State::Closed) return;
        _state = State::Answering;
        if (rest.empty()) return AwaitRequest();
        auto bytes = std::make_shared<std::string>(std::move(rest));
        Expire(_front.options.bodyTimeout);
        asio::async_write(_socket, asio::buffer(*bytes),
                          [self = this->shared_from_this(), bytes](beast::error_code ec, size_t) {
                              if (ec) return self->Close();
                              self->AwaitRequest();
                          });
    }

    bool KeepAlive() const { return _parser->keep_alive() && !_front.stopping; }

    void Answer(HttpAnswer&& answer, bool keepAlive) {
        if (_state == State::Closed) return;
        _state = State::Answering;
        _keepAlive = keepAlive;
        unsigned version = _parser ? _parser->version : 11;
        _response = ToResponse(std::move(answer), version == 10 ? 10 : 11, keepAlive);
        Expire(_front.options.bodyTimeout);
        http::async_write(_socket, _response,
                          [self = this->shared_from_this()](beast::error_code ec, size_t) {
                              self->_response = {};
                              if (ec) return self->Close();
                              if (self->_refused) return self->Drain();
                              if (!self->_keepAlive) return self->Finish();
                              self->_answered = true;
                              self->_answeredAt = Clock::now();
                              self->AwaitRequest();
                          });
    }

    // A request that could not be read: answered when the peer is still there to hear it.
    void Refuse(beast::error_code cause) {
        bool framing = cause.category() == beast::error_code(http::error::bad_target).category();
        if (!framing || cause == http::error::partial_message ||
            cause == http::error::end_of_stream) {
            return Close();  // the connection broke, timed out or ended: nobody to answer
        }
        using Failure = HttpRequestView::Failure;
        HttpRequestView view;
        if (_parser && _parser->fieldTooLarge) {
            view.failure = Failure::FieldTooLarge;
        } else if (cause == http::error::header_limit || cause == http::error::body_limit ||
                   cause == http::error::buffer_overflow) {
            view.failure = Failure::TooLarge;
        } else {
            view.failure = Failure::Malformed;
        }
        _refused = true;
        Answer(_front.Answer(view), false);
    }

    void Finish() {
        beast::error_code ignored;
        Lowest().shutdown(tcp::socket::shutdown_send, ignored);
        Close();
    }

    // Lets the peer see the answer before the connection closes: it may still be sending
    // the rest of a refused request.
    void Drain() {
        beast::error_code ignored;
        Lowest().shutdown(tcp::socket::shutdown_send, ignored);
        _buffer.clear();
        Expire(_front.options.bodyTimeout);
        DrainMore();
    }

    void DrainMore() {
        if (_drained >= MAX_DRAIN_BYTES) return Close();
        Lowest().async_read_some(
            _buffer.prepare(READ_CHUNK),
            [self = this->shared_from_this()](beast::error_code ec, size_t got) {
                if (ec) return self->Close();
                self->_drained += got;
                self->DrainMore();
            });
    }

    void Close() {
        _state = State::Closed;
        beast::error_code ignored;
        Lowest().close(ignored);
    }

    Impl& _front;
    Loop& _loop;
    std::mutex _control;  // the worker's hand-back against the network thread's checks
    Socket _socket;
    beast::flat_buffer _buffer;
    std::optional<RequestParser> _parser;
    http::response<http::string_body> _response;
    State _state = State::Idle;
    Clock::time_point _deadline = Clock::time_point::max();
    bool _keepAlive = false;
    bool _answered = false;  // at least one request answered
    bool _refused = false;
    size_t _drained = 0;
    Clock::time_point _answeredAt;  // when the last answer went out
    bool _quickPeer = false;        // the last request came within STAY of the answer before
    int _heldFd = -1;               // the descriptor while a worker holds it out of the loop
};

void HttpFront::Impl::StartSession(Loop& loop, tcp::socket socket) {
    if (tls) {
        using TlsSession = Session<asio::ssl::stream<tcp::socket>>;
        std::make_shared<TlsSession>(*this, loop, std::move(socket), *tls)->Start();
    } else {
        std::make_shared<Session<tcp::socket>>(*this, loop, std::move(socket))->Start();
    }
}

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
    impl.port = impl.acceptor->local_endpoint().port();

    auto shortest =
        std::min({impl.options.headerTimeout, impl.options.bodyTimeout, impl.options.idleTimeout});
    impl.sweepEvery = std::clamp<Impl::Clock::duration>(shortest / 4, std::chrono::milliseconds(5),
                                                        std::chrono::seconds(1));
    unsigned workers = impl.options.workers > 0 ? impl.options.workers : DEFAULT_WORKERS;
    impl.workers = std::make_unique<WorkerPool>(workers);
    asio::post(first.io, [&impl] { impl.Accept(); });
    for (auto& loop : impl.loops) {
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

void HttpFront::Stop() {
    Impl& impl = *_impl;
    {
        std::lock_guard lock(impl.mutex);
        if (!impl.started || impl.stopping) return;
        impl.stopping = true;
    }
    // No new connection is taken from here on.
    asio::post(impl.loops.front()->io, [&impl] {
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
    impl.workers->Join();  // a request still with a worker comes back and is closed
    if (!impl.WaitDrained(STOP_GRACE)) {
        impl.OnEveryLoop([](SessionControl& session) { session.CloseNow(); });
        impl.WaitDrained(STOP_GRACE);
    }
    for (auto& loop : impl.loops) {
        asio::post(loop->io, [&loop = *loop] { loop.sweeper.cancel(); });
        loop->io.stop();
    }
    for (auto& thread : impl.threads) thread.join();
    impl.threads.clear();
}

}  // namespace Kestrix::Server
