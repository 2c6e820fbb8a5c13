#include "server/http/HttpFront.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "server/ops/ServerLog.h"

namespace Kestrix::Server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view LOG_TAG = "HttpFront";

std::optional<std::string_view> Header(const http::request<http::string_body>& request,
                                       std::string_view name) {
    auto found = request.find(beast::string_view(name.data(), name.size()));
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
}

// The size of the request line and headers as sent.
size_t HeaderBytes(const http::request<http::string_body>& request) {
    size_t size = request.method_string().size() + request.target().size() + 12;
    for (const auto& field : request) size += field.name_string().size() + field.value().size() + 4;
    return size + 2;
}

http::response<http::string_body> ToResponse(const HttpAnswer& answer, unsigned version,
                                             bool keepAlive) {
    http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
    response.set(http::field::content_type, answer.contentType);
    response.keep_alive(keepAlive);
    response.body() = answer.body;
    response.prepare_payload();
    return response;
}

}  // namespace

struct HttpFront::Impl {
    struct Connection {
        int fd = -1;                     // guarded by Impl::mutex; -1 once closed
        bool done = false;               // guarded by Impl::mutex
        std::atomic<bool> idle = false;  // waiting for the first byte of its next request
        std::thread thread;
    };

    // How long Stop() lets a request that has begun to arrive finish before it cuts it off.
    static constexpr std::chrono::seconds STOP_GRACE{10};
    static constexpr size_t READ_CHUNK = 16384;

    FrontOptions options;
    HttpHandler handler;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::unique_ptr<asio::ssl::context> tls;
    std::thread acceptThread;
    std::mutex mutex;
    std::condition_variable finished;  // a connection thread is done
    std::atomic<bool> stopping = false;
    bool started = false;
    std::list<Connection> connections;

    void AcceptLoop() {
        for (;;) {
            tcp::socket socket(io);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            std::lock_guard lock(mutex);
            if (stopping) return;
            if (ec) continue;
            ReapFinished();
            socket.set_option(tcp::no_delay(true), ec);
            auto& connection = connections.emplace_back();
            connection.fd = socket.native_handle();
            connection.thread = std::thread(
                [this, &connection, s = std::move(socket)]() mutable { Run(connection, s); });
        }
    }

    // Called with `mutex` held.
    void ReapFinished() {
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->done) {
                it->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Run(Connection& connection, tcp::socket& socket) {
        try {
            if (tls) {
                asio::ssl::stream<tcp::socket&> stream(socket, *tls);
                beast::error_code ec;
                stream.handshake(asio::ssl::stream_base::server, ec);
                if (!ec) Serve(stream, socket, connection);
            } else {
                Serve(socket, socket, connection);
            }
        } catch (const std::exception& error) {
            ServerLog::Error(LOG_TAG, error.what());
        }
        {
            std::lock_guard lock(mutex);
            beast::error_code ec;
            socket.close(ec);
            connection.fd = -1;
            connection.done = true;
        }
        finished.notify_all();
    }

    // Marks the connection idle (or busy); false when it is to close instead of waiting.
    // Stop() sets `stopping` before it looks at `idle`, so an idle connection either sees
    // the stop here or is woken by Stop().
    bool SetIdle(Connection& connection, bool idle) {
        connection.idle.store(idle);
        return !(idle && stopping.load());
    }

    static bool HasPendingBytes(tcp::socket&) { return false; }
    static bool HasPendingBytes(asio::ssl::stream<tcp::socket&>& stream) {
        return SSL_pending(stream.native_handle()) > 0;
    }

    // Reads the first bytes of the next request into `buffer` (the parser reads the rest);
    // false when the connection is to close.
    template <class Stream>
    bool AwaitRequest(Stream& stream, beast::flat_buffer& buffer, Connection& connection) {
        if (buffer.size() > 0 || HasPendingBytes(stream)) return true;
        if (!SetIdle(connection, true)) return false;
        beast::error_code ec;
        size_t got = stream.read_some(buffer.prepare(READ_CHUNK), ec);
        SetIdle(connection, false);
        if (ec) return false;
        buffer.commit(got);
        return true;
    }

    bool Stopping() const { return stopping.load(); }

    template <class Stream>
    void Serve(Stream& stream, tcp::socket& socket, Connection& connection) {
        beast::flat_buffer buffer;
        for (;;) {
            if (!AwaitRequest(stream, buffer, connection)) break;
            http::request_parser<http::string_body> parser;
            parser.header_limit(static_cast<uint32_t>(options.maxRequestBytes));
            parser.body_limit(options.maxRequestBytes);
            beast::error_code ec;
            http::read_header(stream, buffer, parser, ec);
            if (ec == http::error::end_of_stream || ec == asio::error::eof ||
                ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
                return;
            }
            if (!ec) {
                size_t header = HeaderBytes(parser.get());
                if (header > options.maxRequestBytes) {
                    ec = http::error::header_limit;
                } else {
                    parser.body_limit(options.maxRequestBytes - header);
                    http::read(stream, buffer, parser, ec);
                }
            }
            if (ec) {
                Refuse(stream, socket, ec);
                return;
            }
            auto& request = parser.get();
            HttpRequestView view;
            view.method =
                std::string_view(request.method_string().data(), request.method_string().size());
            view.target = std::string_view(request.target().data(), request.target().size());
            view.appId = Header(request, "X_ZUL_APP_ID");
            view.token = Header(request, "X_ZUL_TOKEN");
            view.body = request.body();
            HttpAnswer answer = handler(view);
            bool keepAlive = request.keep_alive() && !Stopping();
            http::write(stream, ToResponse(answer, request.version(), keepAlive), ec);
            if (ec || !keepAlive) break;
        }
        beast::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
    }

    // Answers a request that could not be read, then lets the peer see the answer before
    // the connection closes (it may still be sending the rest of an oversized request).
    template <class Stream>
    void Refuse(Stream& stream, tcp::socket& socket, beast::error_code cause) {
        if (cause.category() != beast::error_code(http::error::bad_target).category() ||
            cause == http::error::partial_message) {
            return;  // the connection broke: nobody to answer
        }
        HttpRequestView view;
        bool tooLarge = cause == http::error::header_limit || cause == http::error::body_limit ||
                        cause == http::error::buffer_overflow;
        view.failure =
            tooLarge ? HttpRequestView::Failure::TooLarge : HttpRequestView::Failure::Malformed;
        HttpAnswer answer = handler(view);
        beast::error_code ec;
        http::write(stream, ToResponse(answer, 11, false), ec);
        socket.shutdown(tcp::socket::shutdown_send, ec);
        Drain(socket);
    }

    static void Drain(tcp::socket& socket) {
        constexpr size_t MAX_DRAIN = 16u << 20;
        std::array<char, 16384> scratch{};
        size_t drained = 0;
        beast::error_code ec;
        while (drained < MAX_DRAIN) {
            size_t got = socket.read_some(asio::buffer(scratch), ec);
            if (ec) break;
            drained += got;
        }
    }
};

HttpFront::HttpFront(FrontOptions options, HttpHandler handler) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->handler = std::move(handler);
}

HttpFront::~HttpFront() {
    Stop();
}

void HttpFront::Start() {
    Impl& impl = *_impl;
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
    impl.started = true;
    impl.acceptThread = std::thread([&impl] { impl.AcceptLoop(); });
}

uint16_t HttpFront::Port() const {
    return _impl->acceptor.local_endpoint().port();
}

void HttpFront::Stop() {
    Impl& impl = *_impl;
    {
        std::lock_guard lock(impl.mutex);
        if (!impl.started || impl.stopping) return;
        impl.stopping = true;
    }
    // Wakes the blocked accept; no new connection is taken from here on.
    ::shutdown(impl.acceptor.native_handle(), SHUT_RDWR);
    impl.acceptThread.join();
    {
        // Idle connections close at once. A request that has begun to arrive is read,
        // handled and answered, and its connection closes after the answer; one that has
        // not finished arriving within the grace time is cut off.
        std::unique_lock lock(impl.mutex);
        for (auto& connection : impl.connections) {
            if (connection.fd >= 0 && connection.idle) ::shutdown(connection.fd, SHUT_RD);
        }
        auto allDone = [&] {
            return std::all_of(impl.connections.begin(), impl.connections.end(),
                               [](const Impl::Connection& c) { return c.done; });
        };
        if (!impl.finished.wait_for(lock, Impl::STOP_GRACE, allDone)) {
            for (auto& connection : impl.connections) {
                if (connection.fd >= 0) ::shutdown(connection.fd, SHUT_RDWR);
            }
        }
    }
    for (auto& connection : impl.connections) connection.thread.join();
    impl.connections.clear();
    beast::error_code ec;
    impl.acceptor.close(ec);
}

}  // namespace Kestrix::Server
