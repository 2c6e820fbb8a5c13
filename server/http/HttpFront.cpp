#include "server/http/HttpFront.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cerrno>
#include <condition_variable>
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

// What a stopping front asks of its connections.
class SessionControl {
  public:
    virtual ~SessionControl() = default;
    // Closes the connection if it waits for a request; otherwise it closes after its answer.
    virtual void StopWhenIdle() = 0;
    // Closes the connection now.
    virtual void CloseNow() = 0;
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
    template <class Stream>
    class Session;

    FrontOptions options;
    HttpHandler handler;

    // Declared before the io_context: a session still queued there when it goes reaches
    // the registry from its destructor.
    std::mutex mutex;
    std::condition_variable drained;                                // the registry emptied
    std::unordered_map<void*, std::weak_ptr<SessionControl>> live;  // guarded by mutex
    std::atomic<bool> stopping = false;
    bool started = false;
    uint16_t port = 0;

    std::unique_ptr<asio::ssl::context> tls;
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    asio::strand<asio::io_context::executor_type> acceptStrand = asio::make_strand(io);
    tcp::acceptor acceptor{acceptStrand};
    asio::steady_timer backoff{acceptStrand};
    bool backingOff = false;  // on acceptStrand
    std::unique_ptr<asio::thread_pool> workers;
    std::vector<std::thread> threads;

    void Run() {
        for (;;) {
            try {
                io.run();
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

    void Accept() {
        acceptor.async_accept(
            asio::make_strand(io),
            [this](beast::error_code ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
    }

    void OnAccept(beast::error_code ec, tcp::socket socket) {
        if (stopping || ec == asio::error::operation_aborted) return;
        if (ec) {
            if (!IsLackOfResources(ec)) return Accept();
            if (!backingOff) ServerLog::Error(LOG_TAG, "accept paused: " + ec.message());
            backingOff = true;
            backoff.expires_after(ACCEPT_BACKOFF);
            backoff.async_wait([this](beast::error_code waited) {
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
        StartSession(std::move(socket));
        Accept();
    }

    bool Admit() {
        std::lock_guard lock(mutex);
        return live.size() < options.maxConnections;
    }

    void StartSession(tcp::socket socket);

    void Register(void* key, std::weak_ptr<SessionControl> session) {
        std::lock_guard lock(mutex);
        live.emplace(key, std::move(session));
    }

    void Unregister(void* key) {
        std::lock_guard lock(mutex);
        live.erase(key);
        if (live.empty()) drained.notify_all();
    }

    std::vector<std::shared_ptr<SessionControl>> LiveSessions() {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<SessionControl>> sessions;
        for (auto& [key, session] : live) {
            if (auto locked = session.lock()) sessions.push_back(std::move(locked));
        }
        return sessions;
    }

    bool WaitDrained(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return drained.wait_for(lock, limit, [this] { return live.empty(); });
    }
};

// One connection. Every handler runs on the connection's strand (the executor of its
// stream); the request itself is handled on a worker thread meanwhile, with nothing else
// pending on the connection but that answer.
template <class Stream>
class HttpFront::Impl::Session : public SessionControl,
                                 public std::enable_shared_from_this<Session<Stream>> {
  public:
    template <class... Args>
    Session(Impl& front, Args&&... args)
        : _front(front),
          _stream(std::forward<Args>(args)...),
          _buffer(front.options.maxRequestBytes + 4 * READ_CHUNK) {}

    ~Session() override { _front.Unregister(this); }

    void Start() {
        _front.Register(this, this->shared_from_this());
        asio::dispatch(_stream.get_executor(), [self = this->shared_from_this()] {
            if constexpr (IS_TLS) {
                self->Lowest().expires_after(self->_front.options.headerTimeout);
                self->_stream.async_handshake(asio::ssl::stream_base::server,
                                              [self](beast::error_code ec) {
                                                  if (ec) return self->Close();
                                                  self->AwaitRequest();
                                              });
            } else {
                self->AwaitRequest();
            }
        });
    }

    void StopWhenIdle() override {
        asio::post(_stream.get_executor(), [self = this->shared_from_this()] {
            if (self->_state == State::Idle) self->Close();
        });
    }

    void CloseNow() override {
        asio::post(_stream.get_executor(), [self = this->shared_from_this()] { self->Close(); });
    }

  private:
    static constexpr bool IS_TLS = !std::is_same_v<Stream, beast::tcp_stream>;
    enum class State { Idle, Reading, Handling, Answering };

    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(_stream); }

    bool HasPendingBytes() {
        if constexpr (IS_TLS) {
            return SSL_pending(_stream.native_handle()) > 0;
        } else {
            return false;
        }
    }

    // Waits, within the idle deadline, for the first bytes of the next request.
    void AwaitRequest() {
        _state = State::Idle;
        if (_front.stopping) return Close();
        if (_buffer.size() > 0 || HasPendingBytes()) return ReadHeader();
        Lowest().expires_after(_front.options.idleTimeout);
        _stream.async_read_some(_buffer.prepare(READ_CHUNK), [self = this->shared_from_this()](
                                                                 beast::error_code ec, size_t got) {
            if (ec) return self->Close();
            self->_buffer.commit(got);
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        _state = State::Reading;
        _parser.emplace(_front.options.maxRequestBytes);
        Lowest().expires_after(_front.options.headerTimeout);
        http::async_read_header(_stream, _buffer, *_parser,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->Refuse(ec);
                                    if (self->_parser->is_done()) return self->Handle();
                                    self->ReadBody();
                                });
    }

    void ReadBody() {
        Lowest().expires_after(_front.options.bodyTimeout);
        http::async_read(_stream, _buffer, *_parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return self->Refuse(ec);
                             self->Handle();
                         });
    }

    void Handle() {
        _state = State::Handling;
        Lowest().expires_never();  // the time the service takes is not the peer's
        asio::post(*_front.workers, [self = this->shared_from_this()] {
            HttpAnswer answer = self->_front.Answer(self->_parser->View());
            asio::post(self->_stream.get_executor(), [self, answer = std::move(answer)]() mutable {
                bool keepAlive = self->_parser->keep_alive() && !self->_front.stopping;
                self->Answer(std::move(answer), keepAlive);
            });
        });
    }

    void Answer(HttpAnswer&& answer, bool keepAlive) {
        _state = State::Answering;
        _keepAlive = keepAlive;
        unsigned version = _parser ? _parser->version : 11;
        _response = ToResponse(std::move(answer), version == 10 ? 10 : 11, keepAlive);
        Lowest().expires_after(_front.options.bodyTimeout);
        http::async_write(_stream, _response,
                          [self = this->shared_from_this()](beast::error_code ec, size_t) {
                              self->_response = {};
                              if (ec) return self->Close();
                              if (self->_refused) return self->Drain();
                              if (!self->_keepAlive) return self->Finish();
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

    // Lets the peer see the answer before the connection closes: it may still be sending
    // the rest of a refused request.
    void Finish() {
        beast::error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        Close();
    }

    void Drain() {
        beast::error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        _buffer.clear();
        Lowest().expires_after(_front.options.bodyTimeout);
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
        _state = State::Answering;  // nothing more is read
        beast::error_code ignored;
        Lowest().socket().close(ignored);
    }

    Impl& _front;
    Stream _stream;
    beast::flat_buffer _buffer;
    std::optional<RequestParser> _parser;
    http::response<http::string_body> _response;
    State _state = State::Idle;
    bool _keepAlive = false;
    bool _refused = false;
    size_t _drained = 0;
};

void HttpFront::Impl::StartSession(tcp::socket socket) {
    if (tls) {
        using TlsSession = Session<beast::ssl_stream<beast::tcp_stream>>;
        std::make_shared<TlsSession>(*this, std::move(socket), *tls)->Start();
    } else {
        std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket))->Start();
    }
}

HttpFront::HttpFront(FrontOptions options, HttpHandler handler) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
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
    beast::error_code ec;
    auto address = asio::ip::make_address(impl.options.host, ec);
    if (ec)
        throw std::runtime_error("cannot listen on \"" + impl.options.host + "\": " + ec.message());
    tcp::endpoint endpoint(address, impl.options.port);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(asio::socket_base::reuse_address(true));
    impl.acceptor.bind(endpoint, ec);
    if (ec)
        throw std::runtime_error("cannot bind " + impl.options.host + ":" +
                                 std::to_string(impl.options.port) + ": " + ec.message());
    impl.acceptor.listen(asio::socket_base::max_listen_connections);
    impl.port = impl.acceptor.local_endpoint().port();

    unsigned threads = impl.options.threads > 0 ? impl.options.threads : AvailableCores();
    unsigned workers = impl.options.workers > 0 ? impl.options.workers : 2 * threads;
    impl.workers = std::make_unique<asio::thread_pool>(workers);
    impl.work.emplace(impl.io.get_executor());
    asio::dispatch(impl.acceptStrand, [&impl] { impl.Accept(); });
    for (unsigned i = 0; i < threads; ++i) impl.threads.emplace_back([&impl] { impl.Run(); });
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
    asio::post(impl.acceptStrand, [&impl] {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
        impl.backoff.cancel();
    });
    // Idle connections close at once. A request that has begun to arrive is read, handled
    // and answered, and its connection closes after the answer; one that has not finished
    // within the grace time is cut off.
    for (auto& session : impl.LiveSessions()) session->StopWhenIdle();
    if (!impl.WaitDrained(STOP_GRACE)) {
        for (auto& session : impl.LiveSessions()) session->CloseNow();
    }
    impl.workers->join();  // a request still with a worker comes back and is closed
    impl.WaitDrained(STOP_GRACE);
    impl.work.reset();
    impl.io.stop();
    for (auto& thread : impl.threads) thread.join();
    impl.threads.clear();
}

}  // namespace Kestrix::Server
