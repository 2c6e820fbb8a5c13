#pragma once
// Routes HTTP requests: /1.2/<service> to the dispatcher, /healthz, /readyz, /metrics; records
// every answer in the metrics and writes one access-log line for it (service, HTTP status,
// error code, duration — never a token or request data).
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "server/http/HttpFront.h"
#include "server/ops/HealthProbe.h"
#include "server/ops/Metrics.h"
#include "server/service/Dispatcher.h"

namespace Kestrix::Server {

using AccessLogSink = std::function<void(std::string_view line)>;

// What the operations endpoints answer from. /healthz: 200 "ok" while the database answers
// the probe, else 503 with the reason (it blocks up to the probe's time-out: route it to the
// workers). /readyz: 200 while the instance takes traffic, 503 once it drains.
struct RouterHealth {
    HealthProbe* database = nullptr;              // none: /healthz answers "ok"
    const std::atomic<bool>* draining = nullptr;  // none: never draining
};

class Router {
  public:
    Router(const Dispatcher& dispatcher, Metrics& metrics, AccessLogSink accessLog,
           size_t maxRequestBytes, RouterHealth health = {});

    HttpAnswer Answer(const HttpRequestView& request) const;

  private:
    struct Routed {
        HttpAnswer answer;
        std::string_view label;  // the service (a protocol name, "healthz", "readyz",
                                 // "metrics", "other")
        int error = -1;          // the envelope's error code; -1 without an envelope
    };
    Routed Route(const HttpRequestView& request) const;
    Routed Health() const;
    Routed Readiness() const;
    Routed Service(const HttpRequestView& request, std::string_view path,
                   std::string_view query) const;

    const Dispatcher& _dispatcher;
    Metrics& _metrics;
    AccessLogSink _accessLog;
    size_t _maxRequestBytes;
    RouterHealth _health;
};

// The value of query parameter `name` ('%XX' decoded), nullopt when absent. Throws
// std::invalid_argument for a broken percent-encoding.
std::optional<std::string> QueryParameter(std::string_view query, std::string_view name);

}  // namespace Kestrix::Server
