#pragma once
// Wall-clock time, UTC. The game reads time stamps only through the installed clock,
// so tests can run on a manual one.
#include <cstdint>

namespace Kestrix {

class Clock {
  public:
    virtual ~Clock() = default;
    // Whole seconds since 1970-01-01 UTC.
    virtual int64_t NowUtcSeconds() const = 0;

    // The installed clock; the system clock when none is installed. Not owned.
    static const Clock& Current();
    static void Install(const Clock* clock);
};

class SystemClock final : public Clock {
  public:
    int64_t NowUtcSeconds() const override;
};

class ManualClock final : public Clock {
  public:
    explicit ManualClock(int64_t now = 1'800'000'000) : _now(now) {}
    int64_t NowUtcSeconds() const override { return _now; }
    void Set(int64_t now) { _now = now; }
    void Advance(int64_t seconds) { _now += seconds; }

  private:
    int64_t _now;
};

class DateUtil {
  public:
    static int64_t GetUTCTimeStampInSeconds() { return Clock::Current().NowUtcSeconds(); }
};

}  // namespace Kestrix
