#include "server/http/ConnectionSession.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "server/http/RequestParser.h"

namespace Kestrix::Server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t READ_CHUNK = 16384;
// After a refused request, what is still read (and dropped) so the peer sees the answer.
constexpr size_t MAX_DRAIN_BYTES = 16u << 20;
// How long a worker that has answered waits for the connection's next request (rounded up
// to the kernel's clock tick) before it gives the connection back to its network thread.
constexpr std::chrono::microseconds STAY{2000};

http::response<http::string_body> ToResponse(HttpAnswer&& answer, unsigned version,
                                             bool keepAlive) {
    http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
    response.set(http::field::content_type, answer.contentType);
    response.keep_alive(keepAlive);
    response.body() = std::move(answer.body);
    response.prepare_payload();
    return response;
}

// One connection. Its handlers run on its loop's thread; while a worker handles its
// request (and while it stays for the next one, holding the descriptor out of the loop),
// nothing else is pending on it and no deadline runs.
template <class Socket>
class Session : public SessionControl, public std::enable_shared_from_this<Session<Socket>> {
  public:
    template <class... Args>
    Session(FrontCore& front, Loop& loop, Args&&... args)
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

    FrontCore& _front;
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

}  // namespace

std::vector<std::shared_ptr<SessionControl>> Loop::Sessions() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<SessionControl>> live;
    live.reserve(sessions.size());
    for (auto& [key, session] : sessions) {
        if (auto locked = session.lock()) live.push_back(std::move(locked));
    }
    return live;
}

void Loop::ForEachSession(const std::function<void(SessionControl&)>& action) {
    auto live = Sessions();
    for (auto& session : live) action(*session);
}

void StartSession(FrontCore& front, Loop& loop, tcp::socket socket) {
    if (front.tls) {
        using TlsSession = Session<asio::ssl::stream<tcp::socket>>;
        std::make_shared<TlsSession>(front, loop, std::move(socket), *front.tls)->Start();
    } else {
        std::make_shared<Session<tcp::socket>>(front, loop, std::move(socket))->Start();
    }
}

}  // namespace Kestrix::Server
