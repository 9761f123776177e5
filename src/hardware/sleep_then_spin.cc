#include "hardware/sleep_then_spin.h"

#include <algorithm>

namespace kavor {

void SleepThenSpin::WaitUntil(WallClock& wall, int64_t end_ns) {
  const int64_t wake_at = end_ns - margin_ns_;
  if (wall.NowNs() < wake_at) {
    wall.SleepUntilNs(wake_at);
    const int64_t needed_ns = std::max(wall.NowNs() - wake_at + kSpareNs, least_ns_);
    if (needed_ns > margin_ns_) {
      margin_ns_ = std::min(needed_ns, kMaxMarginNs);
    } else {
      margin_ns_ -= (margin_ns_ - needed_ns) / kNarrowAfterSleep;
    }
  } else {
    margin_ns_ -= (margin_ns_ - least_ns_) / kNarrowAfterSpin;
  }
  while (wall.NowNs() < end_ns) {
  }
}

int64_t MeasureWakeUpMarginNs(WallClock& wall) {
  constexpr int kTries = 16;
  constexpr int64_t kSleepNs = 100'000;
  int64_t latest_ns = 0;
  for (int i = 0; i < kTries; ++i) {
    const int64_t deadline = wall.NowNs() + kSleepNs;
    wall.SleepUntilNs(deadline);
    latest_ns = std::max(latest_ns, wall.NowNs() - deadline);
  }
  return std::min(latest_ns + SleepThenSpin::kSpareNs, SleepThenSpin::kMaxMarginNs);
}

}  // namespace kavor
