// The HTTP front: exact framing (the whole-request limit, header fields, transfer
// encodings), connection limits and deadlines, and a handler that blocks or throws.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <future>

#include "server/http/HttpFront.h"
#include "server/ops/ServerLog.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A connection that sends raw bytes and reads what comes back. Every read gives up after
// a generous limit, so a server that never answers fails the test instead of hanging it.
class RawConnection {
  public:
    explicit RawConnection(uint16_t port) : _socket(_io) {
        _socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        LimitReads();
    }
    // Takes over a connected socket.
    explicit RawConnection(int fd) : _socket(_io) {
        // From here the socket owns `fd` and closes it on destruction, so the caller must not
        // close it as well. The descriptor has to be an IPv4 stream socket, as `tcp::v4()` tells
        // asio without checking.
        _socket.assign(tcp::v4(), fd);
        LimitReads();
    }

    void Send(const std::string& bytes) {
        // A failed write is dropped on purpose: a server may answer and close before it has taken
        // the whole request. Tests judge the outcome by what `Read` or `ClosedSilently` finds
        // afterwards.
        beast::error_code ec;
        asio::write(_socket, asio::buffer(bytes), ec);
    }

    // The next answer; nullopt when the connection closed (or broke) first.
    std::optional<http::response<http::string_body>> Read() {
        http::response_parser<http::string_body> parser;
        // Bodies up to 16 MiB (16 << 20 = 16,777,216 bytes) are taken; a larger one ends the read
        // with an error and so comes back as nullopt.
        parser.body_limit(16u << 20);
        beast::error_code ec;
        // Bytes read past the end of this answer stay in `_buffer`, and the next call starts with
        // them. That is why the buffer is a member: with a local one, the second of two pipelined
        // answers could be lost.
        http::read(_socket, _buffer, parser, ec);
        if (ec) return std::nullopt;
        return parser.release();
    }

    // True when the server closed the connection without sending anything more.
    bool ClosedSilently() {
        std::array<char, 4096> scratch{};
        beast::error_code ec;
        // Bytes left over from an earlier `Read` count as something sent, so the result is then
        // false without touching the socket.
        size_t got = _buffer.size();
        while (!ec && got == 0) got += _socket.read_some(asio::buffer(scratch), ec);
        // A reset counts as a close too: TCP sends one instead of an orderly end when a socket is
        // closed with received bytes still unread, as can happen to a request nobody read.
        return got == 0 && (ec == asio::error::eof || ec == asio::error::connection_reset);
    }

  private:
    void LimitReads() {
        timeval limit{30, 0};
        setsockopt(_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }

    asio::io_context _io;
    tcp::socket _socket;
    beast::flat_buffer _buffer;
};

// Ends in its own CRLF, so it can be put between any two header lines of a request.
const std::string APP = "X_ZUL_APP_ID: " + std::string(DEFAULT_APP_ID) + "\r\n";

// Chunk sizes are written in bare hexadecimal: 600000 becomes "927c0". A 64-bit value needs at
// most 16 digits, well within the array.
std::string ToHex(size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

// A body that is not JSON gives a discarded value here, not a parse exception.
Json Envelope(const http::response<http::string_body>& answer) {
    return Json::parse(answer.body(), nullptr, false);
}

class FrontTest : public ::testing::Test {
  protected:
    // Not a `SetUp`, because each test chooses its options before the server starts.
    void StartServer(BackendOptions options = {}) {
        _storage = TestStorage::Create(StorageKind::Sqlite);
        _server = std::make_unique<LocalBackend>(*_storage, std::move(options));
    }
    uint16_t Port() const { return _server->Port(); }

    // The server runs on this storage, so the storage is declared first: members are destroyed in
    // reverse order, and the server goes before what it uses.
    std::unique_ptr<TestStorage> _storage;
    std::unique_ptr<LocalBackend> _server;
};

TEST_F(FrontTest, TheSizeLimitCountsTheWholeRequest) {
    StartServer();
    // Each part is under the limit of 1 MiB; the request as a whole is not.
    const std::string part(600 * 1000, 'x');
    // Twelve fields of 50,000 bytes make 600,000 in all. The bulk is spread out because one
    // oversized field is a different refusal, 431, while this case is about the sum.
    std::string fields;
    for (int i = 0; i < 12; ++i)
        fields += "X-Pad-" + std::to_string(i) + ": " + part.substr(0, 50'000) + "\r\n";
    // Closes the header section with its blank line, so it must come last among the headers,
    // directly before the body.
    const std::string length = "Content-Length: " + std::to_string(part.size()) + "\r\n\r\n";
    const std::string chunked =
        "Transfer-Encoding: chunked\r\n\r\n" + ToHex(part.size()) + "\r\n" + part + "\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        std::string request;
    };
    // Each case joins two parts of 600,000 bytes, about 1,200,000 against a limit of 1,048,576. A
    // check of the target, the headers or the body on its own would let all three pass.
    const std::vector<Case> cases{
        {"a long query and a body",
         "PUT /1.2/object.set?data=" + part + " HTTP/1.1\r\n" + APP + length + part},
        {"many header fields and a body",
         "PUT /1.2/object.set HTTP/1.1\r\n" + APP + fields + length + part},
        {"a long query and a chunked body",
         "PUT /1.2/object.set?data=" + part + " HTTP/1.1\r\n" + APP + chunked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(Port());
        connection.Send(c.request);
        auto answer = connection.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result_int(), 413);
        EXPECT_EQ(Envelope(*answer)["error"], 7);
        // The connection must not be reused: unread bytes of the refused request could otherwise
        // be taken for the start of the next one.
        EXPECT_FALSE(answer->keep_alive());
    }
}

TEST_F(FrontTest, AHeaderFieldOverItsLimitIsAnswered431) {
    StartServer();
    RawConnection connection(Port());
    // Ten bytes over the limit for one field, while the rest of the request is tiny, so only the
    // per-field rule can refuse it.
    connection.Send("GET /healthz HTTP/1.1\r\nHost: a\r\nX-Big: " +
                    std::string(MAX_HEADER_FIELD_BYTES + 10, 'a') + "\r\n\r\n");
    auto answer = connection.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result_int(), 431);
    EXPECT_EQ(Envelope(*answer)["error"], 7);
    EXPECT_NE(Envelope(*answer)["message"].get<std::string>().find("header field"),
              std::string::npos);
}

TEST_F(FrontTest, OnlyASingleChunkedTransferEncodingIsTaken) {
    StartServer();
    // A complete request placed where the body would begin. If the front misjudged where the first
    // request ends, these bytes would be served as a second one.
    const std::string smuggled = "GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n";
    struct Case {
        const char* name;
        std::string headers;
    };
    const std::vector<Case> cases{
        {"not chunked", "Transfer-Encoding: xchunked\r\n"},
        {"chunked, then more", "Transfer-Encoding: chunked, identity\r\n"},
        {"identity", "Transfer-Encoding: identity\r\n"},
        {"two fields", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"},
        {"with a length", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(Port());
        connection.Send("POST /1.2/config.get HTTP/1.1\r\nHost: a\r\n" + APP + c.headers + "\r\n" +
                        smuggled);
        auto answer = connection.Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result_int(), 400);
        EXPECT_EQ(Envelope(*answer)["error"], 7);
        // After the 400 the connection has to end without another answer; an answer here would be
        // the one to `smuggled`.
        EXPECT_FALSE(connection.Read()) << "a second request got through";
    }
}

TEST_F(FrontTest, AChunkedBodyIsStillServed) {
    StartServer();
    std::string json = R"({"user":{"anon":"chunky","game":"Chunky"}})";
    RawConnection connection(Port());
    // One write carries a chunked POST with the five-byte body "hello" and then a GET. The GET is
    // answered properly only if the front finds the exact end of the chunked body.
    connection.Send("POST /1.2/user.register HTTP/1.1\r\nHost: a\r\n" + APP +
                    "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" +
                    "GET /1.2/user.register?data=" + PercentEncode(json) +
                    " HTTP/1.1\r\nHost: a\r\n" + APP + "\r\n");
    for (int i = 0; i < 2; ++i) {
        auto answer = connection.Read();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->result_int(), 200);
        // Only the presence of the field is checked, not its value: what matters is that both
        // requests reached the service layer and got an envelope.
        EXPECT_TRUE(Envelope(*answer).contains("error"));
    }
}

TEST_F(FrontTest, ServiceRequestsTheProtocolRefusesGetItsErrorEnvelope) {
    StartServer();
    struct Case {
        const char* name;
        std::string target;
        int error;
        const char* message;
    };
    // The first target decodes to `{}`, a NUL and `{"x"`, so a parser that stops at the NUL would
    // accept it as an empty object. In the last two, 0xff never occurs in UTF-8, and 0xc3 needs a
    // continuation byte where "(" follows.
    const std::vector<Case> cases{
        {"bytes after a NUL in data", "/1.2/config.get?data=%7B%7D%00%7B%22x%22", 7, "NUL"},
        {"a NUL alone", "/1.2/config.get?data=%00", 7, "NUL"},
        {"a service name not UTF-8", "/1.2/object.get\xff\xfe", 1, "unknown service"},
        {"a service name with a broken sequence", "/1.2/\xc3(", 1, "unknown service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(Port());
        connection.Send("GET " + c.target + " HTTP/1.1\r\nHost: a\r\n" + APP + "\r\n");
        auto answer = connection.Read();
        ASSERT_TRUE(answer);
        // Unlike framing errors, which get a 4xx status, these refusals are HTTP 200 with the
        // error inside the envelope.
        EXPECT_EQ(answer->result_int(), 200);
        Json envelope = Envelope(*answer);
        EXPECT_EQ(envelope["error"], c.error) << answer->body();
        EXPECT_NE(envelope.value("message", "").find(c.message), std::string::npos);
        EXPECT_FALSE(envelope.contains("data"));
    }
}

TEST_F(FrontTest, ConnectionsBeyondTheCapAreClosedAtOnce) {
    BackendOptions options;
    options.maxConnections = 2;
    StartServer(options);
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<RawConnection>(Port()));
        held.back()->Send(request);
        // Waiting for the answer proves that the server has accepted this connection and counted
        // it. Without that, the extra one below could be accepted within the cap.
        ASSERT_TRUE(held.back()->Read());
    }
    RawConnection extra(Port());
    extra.Send(request);
    // Connecting can succeed even over the cap, since the kernel completes the handshake; the
    // refusal shows only as a close without an answer.
    EXPECT_TRUE(extra.ClosedSilently());
    // A place that frees up is taken again.
    held.pop_back();
    bool served = false;
    // The server learns of the closed connection in its own time, so early attempts may still be
    // turned away; they are repeated until one is served or 30 seconds pass.
    for (auto giveUp = std::chrono::steady_clock::now() + 30s;
         !served && std::chrono::steady_clock::now() < giveUp;) {
        RawConnection again(Port());
        again.Send(request);
        served = again.Read().has_value();
        if (!served) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(served);
    held.front()->Send(request);
    EXPECT_TRUE(held.front()->Read()) << "a held connection stays served";
}

TEST_F(FrontTest, DeadlinesCloseSlowAndIdleConnections) {
    BackendOptions options;
    options.headerTimeout = 200ms;
    options.bodyTimeout = 200ms;
    options.idleTimeout = 200ms;
    StartServer(options);
    {
        SCOPED_TRACE("headers that never end");
        RawConnection connection(Port());
        // The blank line that ends the headers is missing, so the request never becomes complete.
        connection.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n");
        EXPECT_TRUE(connection.ClosedSilently());
    }
    {
        SCOPED_TRACE("a body that never ends");
        RawConnection connection(Port());
        // 100 bytes are announced and 5 are sent, so the headers are complete and only the body is
        // awaited.
        connection.Send("PUT /1.2/object.set HTTP/1.1\r\nHost: a\r\n" + APP +
                        "Content-Length: 100\r\n\r\n{\"a\":");
        EXPECT_TRUE(connection.ClosedSilently());
    }
    {
        SCOPED_TRACE("idle after an answer");
        RawConnection connection(Port());
        connection.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n");
        auto answer = connection.Read();
        ASSERT_TRUE(answer);
        // The answer promises to keep the connection open, which shows that the close that follows
        // comes from the idle limit and not from the answer itself.
        EXPECT_TRUE(answer->keep_alive());
        EXPECT_TRUE(connection.ClosedSilently());
    }
    {
        SCOPED_TRACE("connected, never sending");
        RawConnection connection(Port());
        EXPECT_TRUE(connection.ClosedSilently());
    }
}

// The front alone, with a handler the test controls.
class BareFront {
  public:
    BareFront(FrontOptions options, HttpHandler handler)
        : _front(std::move(options), std::move(handler)) {
        // Started in the constructor, so `Port` can be used as soon as the object exists.
        _front.Start();
    }
    uint16_t Port() const { return _front.Port(); }
    HttpFront& Front() { return _front; }

  private:
    HttpFront _front;
};

std::string Get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n";
}

TEST(FrontHandlerTest, AHandlerThatBlocksDoesNotHoldUpOtherConnections) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FrontOptions options;
    // With a single I/O thread, a handler run on that thread would stall every connection. Two
    // workers leave one free while "/slow" holds the other.
    options.threads = 1;
    options.workers = 2;
    BareFront front(options, [released](const HttpRequestView& request) {
        if (request.target == "/slow") released.wait();
        return HttpAnswer{200, "text/plain", std::string(request.target)};
    });
    RawConnection slow(front.Port());
    slow.Send(Get("/slow"));
    RawConnection fast(front.Port());
    fast.Send(Get("/fast"));
    auto answer = fast.Read();
    // Released before the first ASSERT, because a failed one returns from the test: `front` would
    // then be destroyed, ahead of `release`, with its handler still waiting.
    release.set_value();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body(), "/fast");
    auto late = slow.Read();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body(), "/slow");
}

// A worker that has answered may stay for the connection's next request; whatever part of
// a request reaches it, every request is answered once, in order.
TEST(FrontHandlerTest, AKeptAliveConnectionIsAnsweredHoweverItsRequestsArrive) {
    FrontOptions options;
    options.threads = 1;
    // Echoes the target followed by the body, so "PUT /p" with "body" yields "/pbody" and a lost
    // or misplaced body shows in the answer.
    BareFront front(options, [](const HttpRequestView& request) {
        return HttpAnswer{200, "text/plain",
                          std::string(request.target) + std::string(request.body)};
    });
    const std::string put = "PUT /p HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\n\r\nbody";
    struct Case {
        const char* name;
        std::vector<std::string> sends;
        std::vector<std::string> answers;
    };
    const std::vector<Case> cases{
        {"whole", {Get("/a")}, {"/a"}},
        {"headers in two pieces", {"GET /b HTTP/1.1\r\nHo", "st: a\r\n\r\n"}, {"/b"}},
        {"the body after the headers", {put.substr(0, put.size() - 4), "body"}, {"/pbody"}},
        {"two at once", {Get("/c") + Get("/d")}, {"/c", "/d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(front.Port());
        for (int i = 0; i < 3; ++i) {  // a peer that sends at once
            connection.Send(Get("/warm"));
            ASSERT_TRUE(connection.Read());
        }
        for (const std::string& part : c.sends) {
            connection.Send(part);
            // Only a hint to let the front run between the pieces. They may still arrive together,
            // and the expected answers are the same either way.
            std::this_thread::yield();
        }
        for (const std::string& expected : c.answers) {
            auto answer = connection.Read();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->body(), expected);
        }
    }
}

TEST(FrontHandlerTest, AHandlerThatThrowsIsAnswered500AndTheFrontGoesOn) {
    FrontOptions options;
    options.threads = 1;
    BareFront front(options, [](const HttpRequestView& request) -> HttpAnswer {
        if (request.target == "/throw") throw std::runtime_error("boom");
        return HttpAnswer{200, "text/plain", "ok"};
    });
    RawConnection connection(front.Port());
    // Both requests go out in one write, so the second is already waiting when the first one
    // throws. Its answer shows that the same connection survives the 500.
    connection.Send(Get("/throw") + Get("/ok"));
    auto failed = connection.Read();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->result_int(), 500);
    auto next = connection.Read();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body(), "ok");
}

// The server's log lines while it lives.
class CapturedLog {
  public:
    CapturedLog() {
        // The sink holds `this` and may be called from the front's threads, hence the lock. It is
        // a process-wide setting, so two of these objects must not be alive together.
        ServerLog::SetSink([this](std::string_view line) {
            std::lock_guard lock(_mutex);
            _lines.emplace_back(line);
        });
    }
    // Replaces the sink before the mutex and the lines are destroyed, so that no later log line
    // reaches a dead object.
    ~CapturedLog() { ServerLog::SetSink(nullptr); }
    size_t Count(std::string_view fragment) {
        std::lock_guard lock(_mutex);
        return std::count_if(_lines.begin(), _lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    }

  private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// Out of descriptors, the front pauses accepting (and says so once); the waiting connection
// is served once descriptors are free again. The limit is the process's own and is
// restored before the test ends.
TEST(FrontHandlerTest, AcceptingPausesWithoutDescriptorsAndResumesOnceTheyAreFree) {
    // Declared before `front`, and so destroyed after it: lines logged while the front shuts down
    // still find the sink.
    CapturedLog log;
    FrontOptions options;
    options.threads = 1;
    BareFront front(options, [](const HttpRequestView&) {
        return HttpAnswer{200, "text/plain", "ok"};
    });
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The client's socket has to exist before the limit drops, since none can be opened
    // afterwards.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // No descriptor can be opened from here: every number below the limit is taken.
    int lowestFree = dup(fd);
    close(lowestFree);
    rlimit tight = saved;
    // `dup` returns the lowest free number, and the limit is one above the highest number allowed.
    // If 0 to 11 are taken, `dup` gives 12, and a limit of 12 leaves nothing to open.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(front.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This succeeds although the front cannot accept: the kernel completes the handshake and keeps
    // the connection in the listen queue.
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    int refused = socket(AF_INET, SOCK_STREAM, 0);  // the limit holds
    bool paused = false;
    // Nothing asserts between lowering the limit and restoring it, as an early return would leave
    // the whole process without descriptors.
    for (auto giveUp = std::chrono::steady_clock::now() + 30s;
         connected && !paused && std::chrono::steady_clock::now() < giveUp;) {
        std::this_thread::sleep_for(1ms);
        paused = log.Count("accept paused") > 0;
    }
    // Room for further attempts while paused; they must not log again.
    if (paused) std::this_thread::sleep_for(300ms);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(paused);
    EXPECT_LT(refused, 0);
    ASSERT_TRUE(connected);
    // Built only now because asio opens descriptors of its own for it, which would have failed
    // under the tight limit.
    RawConnection waiting(fd);
    waiting.Send(Get("/"));
    auto answer = waiting.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body(), "ok");
    // One line for the pause, not one per failed attempt.
    EXPECT_EQ(log.Count("accept paused: Too many open files"), 1u);
}

// The threads of this process now.
size_t ThreadCount() {
    size_t count = 0;
    // Linux lists one directory here for each thread of the process.
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The backend a game runs inside itself serves one player, one request at a time: a
// thread more would only keep a stack and an allocator arena resident in the game.
TEST(LocalBackendTest, TheBackendAGameEmbedsRunsOnAHandfulOfThreads) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrix-local-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Threads already running, the test's own among them, are left out: 1 before and 9 after would
    // count as 8, within the limit of 10.
    const size_t before = ThreadCount();
    auto backend = Backend::StartLocal((folder / "kestrix.db").string(), KESTRIX_CONTENT_FILE);
    EXPECT_LE(ThreadCount() - before, 10u);
    RawConnection connection(backend->Port());
    connection.Send("GET /readyz HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto answer = connection.Read();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->result_int(), 200u) << "it serves";
    // The backend goes before its folder, so the database is not deleted under a running server.
    backend.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
