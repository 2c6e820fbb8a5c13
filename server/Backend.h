#pragma once
// The backend service, as a library: the game embeds it (its default backend, on an
// ephemeral loopback port with a SQLite file), tests start it the same way, and
// kestrix-server wraps it in a command line.
//
//   auto backend = Kestrix::Server::Backend::StartLocal(dataDir / "kestrix.db", contentFile);
//   std::string url = backend->BaseUrl();   // "http://127.0.0.1:PORT/"; requests go to
//                                           // url + "1.2/<service>"
//   backend->Stop();                        // also done by the destructor
//
// Thread safety: Start and Stop from one thread; the service answers on its own threads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/ops/HealthProbe.h"
#include "server/service/Dispatcher.h"
#include "server/storage/Storage.h"

namespace Kestrix::Server {

// The game's own application id; a deployment may set another.
inline constexpr const char* DEFAULT_APP_ID = "550000000000000055";

struct BackendOptions {
    std::string listen = "127.0.0.1:8787";  // host:port; port 0 takes an ephemeral port
    std::string database = "sqlite:kestrix.db";
    std::string contentPath;  // seeds the configuration and static data on first start
    std::string appId = DEFAULT_APP_ID;
    Durability durability = Durability::Normal;
    std::string tlsCertFile;  // PEM certificate chain; with tlsKeyFile the service is HTTPS
    std::string tlsKeyFile;
    size_t maxRequestBytes = 1 << 20;  // request line, headers and body together
    PoolOptions pool;                  // the database connections requests share
    unsigned threads = 0;              // network threads; 0: one per core
    unsigned workers = 0;              // request-handling threads; 0: 64
    size_t maxConnections = 10'000;    // beyond it a new connection is closed at once
    std::chrono::milliseconds headerTimeout{std::chrono::seconds(10)};  // a request's headers
    std::chrono::milliseconds bodyTimeout{std::chrono::seconds(30)};    // its body; the answer
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};    // keep-alive idle
    // A session ends this long after its last use.
    int64_t sessionLifetimeSeconds = SessionRules::DEFAULT_LIFETIME;
    // Signs the sandbox store's receipts (at least 32 characters); empty: a random key made
    // on first start and kept in the database.
    std::string receiptKey;
    std::function<int64_t()> clock;  // Unix seconds requests are served at; none: the system's
    std::function<void(std::string_view line)> accessLog;  // one line per request; none: off
    // The longest /healthz waits for the database to answer its probe.
    std::chrono::milliseconds healthTimeout{HealthProbe::DEFAULT_TIMEOUT};
};

class Backend {
  public:
    explicit Backend(BackendOptions options);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Opens the database, seeds the content on first start and starts listening.
    // Throws std::runtime_error with the reason.
    void Start();
    // Starts draining: /readyz answers 503 from now on, so a load balancer sends no new
    // players here, while every request is still served. Stop() ends it.
    void Drain();
    // Stops taking connections, finishes the requests in flight and closes everything.
    void Stop();

    uint16_t Port() const;
    // "http://HOST:PORT/" ("https://…" with TLS).
    std::string BaseUrl() const;
    const BackendOptions& Options() const { return _options; }

    // A started service on 127.0.0.1 and an ephemeral port, on the SQLite file `sqlitePath`,
    // with a pool of LOCAL_POOL_SIZE connections and as many request-handling threads, on
    // one network thread (one player's game issues one request at a time; each thread
    // more would keep a stack and an allocator arena resident in the game's process).
    static std::unique_ptr<Backend> StartLocal(const std::string& sqlitePath,
                                               const std::string& contentPath,
                                               Durability durability = Durability::Normal);

    static constexpr size_t LOCAL_POOL_SIZE = 4;

  private:
    struct Impl;
    BackendOptions _options;
    std::unique_ptr<Impl> _impl;
};

// Splits "host:port" or "[v6 host]:port". Throws std::invalid_argument.
std::pair<std::string, uint16_t> ParseListenAddress(const std::string& listen);

}  // namespace Kestrix::Server
