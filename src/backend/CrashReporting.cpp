/*
 * Counts non-fatal reports and hands each message to the subscribed sinks through one shared
 * event.
 */
#include "backend/CrashReporting.h"

#include "platform/ProcessState.h"

namespace Kestrix {

Event<std::string_view>& CrashReporting::Sinks() {
    // Built on first use, so a sink added during static initialisation finds it ready.
    static Event<std::string_view> sinks;
    return sinks;
}

void CrashReporting::ReportNonFatal(std::string_view message) {
    // Counted before raising, so a sink that reads ReportCount() sees this report included.
    ++_reportCount;
    Sinks().Raise(message);
}

Subscription CrashReporting::AddSink(Sink sink) {
    return Sinks().Subscribe(std::move(sink));
}

void CrashReporting::Reset() {
    Sinks().RemoveAllListeners();
    _userId.clear();
    _reportCount = 0;
}

namespace {
const ProcessState::Registration registration{"CrashReporting", ProcessState::RANK_BACKEND,
                                              &CrashReporting::Reset};
}  // namespace

}  // namespace Kestrix
