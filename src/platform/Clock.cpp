/*
 * Holds one process-wide clock pointer that is not owned, so an installed clock must outlive its
 * use; installing null brings back the system clock.
 */
#include "platform/Clock.h"

#include <chrono>

namespace Kestrix {
namespace {
const Clock* g_installed = nullptr;
}

int64_t SystemClock::NowUtcSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

const Clock& Clock::Current() {
    static const SystemClock system;
    return g_installed ? *g_installed : system;
}

void Clock::Install(const Clock* clock) {
    g_installed = clock;
}

}  // namespace Kestrix
