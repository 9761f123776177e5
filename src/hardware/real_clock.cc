#include "hardware/real_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace kavor {

int64_t RealClock::NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void RealClock::SleepUntilNs(int64_t deadline_ns) {
  const timespec deadline{static_cast<time_t>(deadline_ns / 1'000'000'000),
                          static_cast<long>(deadline_ns % 1'000'000'000)};
  // A signal whose handler returns (a resize) cuts the sleep short: sleep on.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void RealClock::SpinFor(int64_t ns) {
  const int64_t end = NowNs() + ns;
  while (NowNs() < end) {
  }
}

void RealClock::DelayMs(int ms) {
  if (ms <= 0) return;
  const int64_t end = NowNs() + static_cast<int64_t>(ms) * 1'000'000;
  if (!delay_) {
    // The kernel may otherwise round a sleep up by its default slack of 50 us.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    delay_.emplace(MeasureWakeUpMarginNs(*this));
  }
  delay_->WaitUntil(*this, end);
}

void RealClock::Count(int steps) {
  if (steps > 0) SpinFor(steps * kCountStepNs);
}

}  // namespace kavor
