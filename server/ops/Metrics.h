#pragma once
// Request counters by service and error code, and a latency histogram per service, kept in
// atomics so recording costs no lock. Rendered in the Prometheus text format.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Server {

class Metrics {
  public:
    Metrics();
    // `service` is a protocol service name, "healthz", "readyz", "metrics" or anything else
    // ("other"); `error` is the envelope's code (-1 for answers without an envelope).
    void Record(std::string_view service, int error, double seconds);
    std::string Render() const;

  private:
    static constexpr std::array<double, 13> BUCKETS{
        0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1.0, 5.0};
    static constexpr std::array<int, 10> ERRORS{-1, 0, 1, 2, 3, 4, 5, 6, 7, 99};

    struct Series {
        std::array<std::atomic<uint64_t>, ERRORS.size()> byError{};
        std::array<std::atomic<uint64_t>, BUCKETS.size() + 1> buckets{};
        std::atomic<uint64_t> sumMicros{0};
    };

    size_t SeriesIndex(std::string_view service) const;

    std::vector<std::string> _labels;
    std::unique_ptr<Series[]> _series;
};

}  // namespace Kestrix::Server
