/*
 * Assembles storage, dispatcher, health probe, router and HTTP front into one running service and
 * takes it down again. Start opens and, if needed, seeds the database, then builds each layer on
 * the ones before it and keeps the result in _impl only once the front has started. Requests go
 * from the front to the router, which holds the dispatcher and the health state. An empty _impl
 * means stopped, and the other lifecycle calls test for it.
 */
#include "server/Backend.h"

#include <atomic>
#include <stdexcept>
#include <string_view>

#include "server/content/ContentCheck.h"
#include "server/content/ContentStore.h"
#include "server/http/HttpFront.h"
#include "server/http/Router.h"
#include "server/ops/Metrics.h"
#include "server/ops/ServerLog.h"
#include "server/service/Dispatcher.h"
#include "server/service/Services.h"

namespace Kestrix::Server {

// Member order matters: members are destroyed from last to first, so the front goes before the
// router it calls, and the probe and dispatcher before the database they use. The struct stays at
// one heap address, which keeps the pointers to `draining` and `metrics` valid when _impl takes
// ownership.
struct Backend::Impl {
    std::unique_ptr<Database> database;
    std::unique_ptr<HealthProbe> health;  // probes `database`
    std::atomic<bool> draining{false};
    Metrics metrics;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<Router> router;
    std::unique_ptr<HttpFront> front;
};

std::pair<std::string, uint16_t> ParseListenAddress(const std::string& listen) {
    // The last colon separates the port, so "[::1]:8787" splits into "[::1]" and "8787"; the
    // brackets are then removed, leaving "::1". An empty host, as in ":8787", is passed on as it
    // is.
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon + 1 == listen.size()) {
        throw std::invalid_argument("listen address must be HOST:PORT");
    }
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    std::string port = listen.substr(colon + 1);
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(port, &used);
    } catch (const std::exception&) {
        // The port is not empty here, so zero used characters can't equal its size, and a failed
        // conversion ends in the same error as trailing text such as "80x".
        used = 0;
    }
    if (used != port.size() || value > 65535) {
        throw std::invalid_argument("listen port must be a number from 0 to 65535");
    }
    return {host, static_cast<uint16_t>(value)};
}

Backend::Backend(BackendOptions options) : _options(std::move(options)) {}

Backend::~Backend() {
    Stop();
}

namespace {

void SeedOnFirstStart(Database& database, const BackendOptions& options) {
    auto lease = database.Acquire();
    if (IsSeeded(*lease)) return;
    if (options.contentPath.empty()) {
        throw std::runtime_error("the database holds no content yet: give a content file");
    }
    Json content = ReadContentFile(options.contentPath);
    auto problems = CheckContent(content);
    if (!problems.empty()) {
        throw std::runtime_error("content file " + options.contentPath + " has " +
                                 std::to_string(problems.size()) +
                                 " problems (first: " + problems.front().ToString() + ")");
    }
    // False means the objects exist after all, for instance created by another process since the
    // check above, so only the call that created them logs it.
    if (SeedContent(*lease, content, options.appId, UnixNow())) {
        ServerLog::Info("Backend",
                        "seeded the configuration and static data from " + options.contentPath);
    }
}

// Tests the path without its query: "/1.2/object.get?a=1" and "/healthz?a=1" match, "/readyz" does
// not. A new path that uses the database must be added here, or its query would block a network
// thread.
bool ReachesStorage(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    return path.rfind("/1.2/", 0) == 0 || path == "/healthz";
}

}  // namespace

void Backend::Start() {
    if (_impl) return;
    auto [host, port] = ParseListenAddress(_options.listen);
    auto impl = std::make_unique<Impl>();
    try {
        impl->database = OpenDatabase(_options.database, _options.durability, _options.pool);
    } catch (const StorageError& error) {
        throw std::runtime_error(error.what());
    }
    SeedOnFirstStart(*impl->database, _options);
    impl->dispatcher = std::make_unique<Dispatcher>(
        *impl->database, _options.appId,
        SessionRules{_options.sessionLifetimeSeconds, _options.clock}, _options.receiptKey);
    // The probe reads one setting: one indexed row, through the pool like any request.
    impl->health = std::make_unique<HealthProbe>(
        [database = impl->database.get()] {
            // The value read is dropped; what counts is that the database answers.
            database->Acquire()->GetSetting(SettingKeys::CONFIG_OBJECT);
        },
        _options.healthTimeout);
    impl->router = std::make_unique<Router>(*impl->dispatcher, impl->metrics, _options.accessLog,
                                            _options.maxRequestBytes,
                                            RouterHealth{impl->health.get(), &impl->draining});
    FrontOptions front;
    front.host = host;
    front.port = port;
    front.maxRequestBytes = _options.maxRequestBytes;
    front.tlsCertFile = _options.tlsCertFile;
    front.tlsKeyFile = _options.tlsKeyFile;
    front.threads = _options.threads;
    front.workers = _options.workers;
    front.maxConnections = _options.maxConnections;
    front.headerTimeout = _options.headerTimeout;
    front.bodyTimeout = _options.bodyTimeout;
    front.idleTimeout = _options.idleTimeout;
    Router* router = impl->router.get();
    // Only the protocol's services and the health probe reach storage; readiness, metrics
    // and unknown paths are answered on the network thread.
    impl->front = std::make_unique<HttpFront>(
        front, [router](const HttpRequestView& request) { return router->Answer(request); },
        [](const HttpRequestView& request) { return !ReachesStorage(request.target); });
    impl->front->Start();
    // Set last: if a step above throws, _impl stays empty, the parts built so far are destroyed
    // and Start can be called again.
    _impl = std::move(impl);
}

void Backend::Drain() {
    if (_impl) _impl->draining = true;
}

void Backend::Stop() {
    if (!_impl) return;
    // The front stops first because its threads call the router through a plain pointer, which
    // reset() leaves dangling.
    _impl->front->Stop();
    _impl.reset();
}

uint16_t Backend::Port() const {
    // Asks the front, not the options, since a listen port of 0 is replaced by the one the system
    // picked.
    return _impl ? _impl->front->Port() : 0;
}

std::string Backend::BaseUrl() const {
    auto [host, port] = ParseListenAddress(_options.listen);
    // A colon left in the host marks an IPv6 address, whose brackets the parser removed and a URL
    // needs: "::1" becomes "[::1]". Before Start the port in the result is 0.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string scheme = _options.tlsCertFile.empty() ? "http" : "https";
    return scheme + "://" + host + ":" + std::to_string(Port()) + "/";
}

std::unique_ptr<Backend> Backend::StartLocal(const std::string& sqlitePath,
                                             const std::string& contentPath,
                                             Durability durability) {
    BackendOptions options;
    options.listen = "127.0.0.1:0";
    options.database = "sqlite:" + sqlitePath;
    options.contentPath = contentPath;
    options.durability = durability;
    options.pool.size = LOCAL_POOL_SIZE;
    options.threads = 1;
    options.workers = LOCAL_POOL_SIZE;
    auto backend = std::make_unique<Backend>(std::move(options));
    // If this throws, the local pointer destroys the backend and the caller gets the exception,
    // never an object that isn't running.
    backend->Start();
    return backend;
}

}  // namespace Kestrix::Server
