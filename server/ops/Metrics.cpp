/*
 * Counts answers and their durations in one Series per label and prints them as Prometheus text.
 * The constructor fixes the labels and allocates the series; from then on Record() only adds to
 * atomics and Render() only loads them. A label and its series share an index, so the two must
 * stay the same length and order.
 */
#include "server/ops/Metrics.h"

#include <cstdio>

#include "server/service/Dispatcher.h"

namespace Kestrix::Server {

Metrics::Metrics() {
    for (auto name : Dispatcher::ServiceNames()) _labels.emplace_back(name);
    _labels.emplace_back("healthz");
    _labels.emplace_back("readyz");
    _labels.emplace_back("metrics");
    // Has to stay last: SeriesIndex() returns the last index for a name it does not find.
    _labels.emplace_back("other");
    // Atomics can be neither copied nor moved, so the series are allocated once at their final
    // number rather than grown in a vector.
    _series = std::make_unique<Series[]>(_labels.size());
}

size_t Metrics::SeriesIndex(std::string_view service) const {
    for (size_t i = 0; i + 1 < _labels.size(); ++i) {
        if (_labels[i] == service) return i;
    }
    return _labels.size() - 1;
}

void Metrics::Record(std::string_view service, int error, double seconds) {
    Series& series = _series[SeriesIndex(service)];
    // Starts at the last entry, 99, so a code not in the list, such as 42, is counted there and
    // rendered as "other".
    size_t errorIndex = ERRORS.size() - 1;
    for (size_t i = 0; i < ERRORS.size(); ++i) {
        if (ERRORS[i] == error) errorIndex = i;
    }
    series.byError[errorIndex].fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound not below the duration: 0.003 s passes five bounds and lands in slot 5
    // (0.005). A duration equal to a bound stays in that bound's slot, as "le" is inclusive, and
    // one above 5.0 goes to the extra slot after the last bound.
    size_t bucket = 0;
    while (bucket < BUCKETS.size() && seconds > BUCKETS[bucket]) ++bucket;
    series.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    // Kept in whole microseconds so that a plain integer add suffices; Render() divides by 1e6
    // again.
    series.sumMicros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Render() const {
    std::string text;
    char line[256];
    text += "# HELP kestrix_requests_total Requests answered, by service and error code.\n";
    text += "# TYPE kestrix_requests_total counter\n";
    for (size_t s = 0; s < _labels.size(); ++s) {
        for (size_t e = 0; e < ERRORS.size(); ++e) {
            uint64_t count = _series[s].byError[e].load(std::memory_order_relaxed);
            if (count == 0) continue;
            std::string error = ERRORS[e] == -1   ? "none"
                                : ERRORS[e] == 99 ? "other"
                                                  : std::to_string(ERRORS[e]);
            std::snprintf(
                line, sizeof line, "kestrix_requests_total{service=\"%s\",error=\"%s\"} %llu\n",
                _labels[s].c_str(), error.c_str(), static_cast<unsigned long long>(count));
            text += line;
        }
    }
    text += "# HELP kestrix_request_duration_seconds Time to answer a request.\n";
    text += "# TYPE kestrix_request_duration_seconds histogram\n";
    for (size_t s = 0; s < _labels.size(); ++s) {
        uint64_t cumulative = 0;
        for (size_t b = 0; b <= BUCKETS.size(); ++b) {
            // Summed up front because the total decides whether the label is printed at all, and
            // later serves as its count.
            cumulative += _series[s].buckets[b].load(std::memory_order_relaxed);
        }
        if (cumulative == 0) continue;
        uint64_t running = 0;
        for (size_t b = 0; b <= BUCKETS.size(); ++b) {
            // Record() raises one slot per request, but the format wants cumulative buckets: slots
            // 2, 0, 3 print as 2, 2, 5.
            running += _series[s].buckets[b].load(std::memory_order_relaxed);
            char le[24] = "+Inf";
            // The slot past the last bound keeps "+Inf", the bucket that ends a Prometheus
            // histogram.
            if (b < BUCKETS.size()) std::snprintf(le, sizeof le, "%g", BUCKETS[b]);
            std::snprintf(line, sizeof line,
                          "kestrix_request_duration_seconds_bucket{service=\"%s\",le=\"%s\"} "
                          "%llu\n",
                          _labels[s].c_str(), le, static_cast<unsigned long long>(running));
            text += line;
        }
        std::snprintf(
            line, sizeof line,
            "kestrix_request_duration_seconds_sum{service=\"%s\"} %.6f\n"
            "kestrix_request_duration_seconds_count{service=\"%s\"} %llu\n",
            _labels[s].c_str(),
            static_cast<double>(_series[s].sumMicros.load(std::memory_order_relaxed)) / 1e6,
            _labels[s].c_str(), static_cast<unsigned long long>(cumulative));
        text += line;
    }
    return text;
}

}  // namespace Kestrix::Server
