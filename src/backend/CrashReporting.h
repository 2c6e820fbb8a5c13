#pragma once
// CrashReporting: the game's side of the crash-reporting service — non-fatal reports
// (a message each) and the user id they are filed under.
//
// Reports go to every registered sink; with no sink they are only counted. The
// platform service that sends them off the device registers itself as a sink at
// start-up; tests register a recording one.
//
// Class-level state, main thread only; Reset() drops sinks and counts.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Event.h"

namespace Kestrix {

class CrashReporting {
  public:
    using Sink = std::function<void(std::string_view message)>;

    static void ReportNonFatal(std::string_view message);
    [[nodiscard]] static Subscription AddSink(Sink sink);

    static void SetUserId(std::string userId) { _userId = std::move(userId); }
    static const std::string& UserId() { return _userId; }
    static size_t ReportCount() { return _reportCount; }

    static void Reset();

  private:
    static Event<std::string_view>& Sinks();
    static inline std::string _userId;
    static inline size_t _reportCount = 0;
};

}  // namespace Kestrix
