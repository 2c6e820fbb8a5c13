// Any bytes as what one connection sends to the server (HTTP framing, routing, the
// services and the storage behind them): the connection always ends, every answer is a
// well-formed HTTP response, and none is a 500 (an exception that escaped its handler).
// The server runs in this process on a loopback port over a temporary SQLite file.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/Backend.h"

namespace {

using namespace Kestrix::Server;
namespace beast = boost::beast;
namespace http = beast::http;

// Far longer than any deadline the server is given below: a connection still open then
// is a hang.
constexpr int HANG_MILLISECONDS = 20'000;

Backend& Server() {
    static std::unique_ptr<Backend> backend = [] {
        std::string dir = std::filesystem::temp_directory_path() /
                          ("kestrix-fuzz-server-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        BackendOptions options;
        options.listen = "127.0.0.1:0";
        options.database = "sqlite:" + dir + "/fuzz.db";
        options.contentPath = KESTRIX_CONTENT_FILE;
        options.threads = 2;
        options.workers = 2;
        options.maxRequestBytes = 64 * 1024;
        options.headerTimeout = std::chrono::seconds(2);
        options.bodyTimeout = std::chrono::seconds(2);
        options.idleTimeout = std::chrono::seconds(2);
        auto started = std::make_unique<Backend>(options);
        started->Start();
        return started;
    }();
    return *backend;
}

int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Sends `input`, then ends the sending side, while taking in everything that comes back
// until the server closes.
std::string Exchange(int fd, std::string_view input) {
    std::string received;
    size_t sent = 0;
    bool sending = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_MILLISECONDS);
    for (;;) {
        if (sending && sent == input.size()) {
            shutdown(fd, SHUT_WR);
            sending = false;
        }
        pollfd watch{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the server kept the connection open\n");
            std::abort();
        }
        if (poll(&watch, 1, 100) <= 0) continue;
        if (sending && (watch.revents & POLLOUT)) {
            ssize_t n = send(fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN) {
                sending = false;  // the server closed while we were still sending
            }
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[16384];
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                received.append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EAGAIN) {
                return received;
            }
        }
    }
}

// Every answer is a complete HTTP response, and none is 500.
void CheckAnswers(const std::string& received) {
    beast::flat_buffer buffer;
    buffer.commit(
        boost::asio::buffer_copy(buffer.prepare(received.size()), boost::asio::buffer(received)));
    while (buffer.size() > 0) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(16u << 20);
        beast::error_code ec;
        while (!parser.is_done()) {
            size_t used = parser.put(buffer.data(), ec);
            buffer.consume(used);
            if (ec || used == 0) break;
        }
        if (!parser.is_done()) {
            std::fprintf(stderr, "not a complete HTTP response: %s\n", ec.message().c_str());
            std::abort();
        }
        if (parser.get().result_int() == 500) {
            std::fprintf(stderr, "answered 500: %s\n", parser.get().body().c_str());
            std::abort();
        }
    }
}

}  // namespace

// OpenSSL keeps a per-thread error state of the process's first thread until its own
// clean-up, after the leak check has run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint16_t port = Server().Port();
    int fd = Connect(port);
    std::string received =
        Exchange(fd, std::string_view(reinterpret_cast<const char*>(data), size));
    linger reset{1, 0};  // no TIME_WAIT left behind for every input
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    CheckAnswers(received);
    return 0;
}
