// Boost 1.74's Asio needs <utility> before it in C++20 mode.
#include <utility>

#include "support/ScriptedHttpPeer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

namespace Kestrix::Testing {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Beast's default limits are far smaller, and the request line counts towards the header limit, so
// a query of several megabytes would end in a parse error without these.
constexpr size_t HEADER_LIMIT = 16 * 1024 * 1024;
constexpr size_t BODY_LIMIT = 64 * 1024 * 1024;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes no end for the second range. The casts
    // matter too: std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Returns the first match in the order received. The pointer leads into this request's headers, so
// keep the vector from Records() in a variable while using it.
const std::string* ScriptedHttpPeer::Request::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) return &value;
    }
    return nullptr;
}

std::string ScriptedHttpPeer::Request::Query() const {
    const size_t q = target.find('?');
    // "/a?x=1" gives "x=1"; "/a?" and "/a" both give an empty string.
    return q == std::string::npos ? "" : target.substr(q + 1);
}

// The server's state, shared by two threads. Network handlers all run on the one thread that runs
// io, so connections need no lock of their own; the mutex guards the script and the records, which
// the test thread also touches, and the connection counter is atomic. io is declared first so that
// it is destroyed last, after the acceptor and the held sockets that depend on it.
struct ScriptedHttpPeer::Impl {
    net::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;

    mutable std::mutex mutex;
    Script script;
    std::vector<Request> records;
    std::atomic<size_t> connections{0};
    // Connections left open after a raw answer (touched on the peer's thread only).
    std::vector<std::shared_ptr<void>> heldOpen;

    Reply Answer(const Request& request) {
        Script current;
        {
            // The request is recorded before the script runs, so one that is then hung up on still
            // shows in Records(). The script is copied under the lock but called outside it: it
            // may itself call SetScript or Records, which would deadlock on this mutex otherwise.
            std::lock_guard lock(mutex);
            records.push_back(request);
            current = script;
        }
        if (!current) return Reply{404, ""};
        return current(request);
    }

    void Accept() {
        // Each accept starts the next one, and an error ends the chain.
        acceptor.async_accept(net::make_strand(io),
                              [this](beast::error_code ec, tcp::socket socket) {
                                  if (ec) return;
                                  // Counts connections, not requests: three requests over one
                                  // kept-alive connection add 1.
                                  ++connections;
                                  socket.set_option(tcp::no_delay(true));
                                  // Nothing here keeps the connection. It lives through the shared
                                  // pointers captured by its pending handlers, and its socket
                                  // closes when the last of them goes.
                                  std::make_shared<Connection>(*this, std::move(socket))->Read();
                                  Accept();
                              });
    }

    // One keep-alive connection: read a request, answer it, read the next.
    struct Connection : std::enable_shared_from_this<Connection> {
        Connection(Impl& owner, tcp::socket socket)
            : owner(owner), stream(std::move(socket)), timer(stream.get_executor()) {}

        Impl& owner;
        beast::tcp_stream stream;
        net::steady_timer timer;
        // Kept from one read to the next, since it may already hold the first bytes of the
        // following request.
        beast::flat_buffer buffer;
        std::optional<http::request_parser<http::string_body>> parser;
        http::response<http::string_body> response;

        void Read() {
            // A Beast parser handles a single message, so each request gets a new one.
            parser.emplace();
            parser->header_limit(HEADER_LIMIT);
            parser->body_limit(BODY_LIMIT);
            http::async_read(stream, buffer, *parser,
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                                 if (ec) return self->Close();
                                 self->OnRequest();
                             });
        }

        void OnRequest() {
            auto& message = parser->get();
            Request request;
            request.method = std::string(message.method_string());
            request.target = std::string(message.target());
            for (const auto& field : message) {
                request.headers.emplace_back(std::string(field.name_string()),
                                             std::string(field.value()));
            }
            request.body = message.body();
            const bool keepAlive = message.keep_alive();
            Reply reply = owner.Answer(request);
            // hangUp wins over raw, and neither waits for the delay.
            if (reply.hangUp) return Close();
            if (!reply.raw.empty()) return WriteRaw(std::move(reply.raw));
            // Clears the headers of the previous answer on this connection.
            response = {};
            response.version(11);
            response.result(static_cast<http::status>(reply.status));
            response.set(http::field::content_type, "application/json");
            response.keep_alive(keepAlive);
            // Set after the defaults, so the script can replace Content-Type. Of two headers with
            // the same name, the last stays.
            for (const auto& [name, value] : reply.headers) response.set(name, value);
            response.body() = std::move(reply.body);
            // Works out Content-Length, so it has to follow the body.
            response.prepare_payload();
            if (reply.delay.count() > 0) {
                // A timer instead of a sleep: the one network thread goes on serving other
                // connections during the delay.
                timer.expires_after(reply.delay);
                timer.async_wait([self = shared_from_this()](beast::error_code ec) {
                    if (!ec) self->Write();
                });
            } else {
                Write();
            }
        }

        void Write() {
            http::async_write(stream, response,
                              [self = shared_from_this()](beast::error_code ec, size_t) {
                                  // Asks the response, not the request, so a "Connection: close"
                                  // header from the script also ends the connection.
                                  if (ec || !self->response.keep_alive()) return self->Close();
                                  self->Read();
                              });
        }

        void WriteRaw(std::string bytes) {
            // The write only refers to the bytes, so they move into a member that lives until it
            // completes.
            raw = std::move(bytes);
            net::async_write(stream.socket(), net::buffer(raw),
                             [self = shared_from_this()](beast::error_code, size_t) {
                                 // Without this reference the connection would die with the
                                 // handler and close the socket, which would end the answer.
                                 self->owner.heldOpen.push_back(self);
                             });
        }

        std::string raw;

        void Close() {
            beast::error_code ignored;
            // The client may have gone already, so an error here means nothing.
            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        }
    };
};

ScriptedHttpPeer::ScriptedHttpPeer() : _impl(std::make_unique<Impl>()) {
    // Port 0 lets the system pick a free port, which is known only after bind.
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(endpoint.protocol());
    _impl->acceptor.set_option(net::socket_base::reuse_address(true));
    _impl->acceptor.bind(endpoint);
    _impl->acceptor.listen();
    _port = _impl->acceptor.local_endpoint().port();
    // The first accept is queued before the thread starts; with no work pending, run() would
    // return at once.
    _impl->Accept();
    _impl->thread = std::thread([impl = _impl.get()] { impl->io.run(); });
}

ScriptedHttpPeer::~ScriptedHttpPeer() {
    // Stopping drops pending reads and delays rather than waiting for them. The join must come
    // before _impl is destroyed, as the thread uses it.
    _impl->io.stop();
    _impl->thread.join();
}

void ScriptedHttpPeer::SetScript(Script script) {
    std::lock_guard lock(_impl->mutex);
    // Takes effect with the next request; one being answered keeps the script it copied.
    _impl->script = std::move(script);
}

void ScriptedHttpPeer::AnswerAlways(std::string body) {
    SetScript([body = std::move(body)](const Request&) { return Reply{200, body}; });
}

std::string ScriptedHttpPeer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(_port) + "/";
}

std::vector<ScriptedHttpPeer::Request> ScriptedHttpPeer::Records() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->records;
}

size_t ScriptedHttpPeer::RequestCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->records.size();
}

size_t ScriptedHttpPeer::ConnectionCount() const {
    return _impl->connections.load();
}

}  // namespace Kestrix::Testing
