/*
 * Sleeps to a margin short of the end, then polls the clock for the rest. WaitUntil feeds each
 * sleep's lateness to Learn, which updates a ring and a per-step count of wakes; RecentNs turns
 * those counts into the margin for later waits.
 */
#include "hardware/sleep_then_spin.h"

#include <algorithm>

namespace kavor {

SleepThenSpin::SleepThenSpin(int64_t margin_ns) : least_ns_(margin_ns) {}

int64_t SleepThenSpin::margin_ns() const {
  return std::min(std::max({least_ns_, recent_ns_, widened_ns_}), kMaxMarginNs);
}

int64_t SleepThenSpin::RecentNs() const {
  int left_out = 0;
  for (int step = kSteps - 1; step > 0; --step) {
    left_out += wakes_at_step_[static_cast<size_t>(step)];
    // The third latest wake decides: at step 5 (20,000 to 23,999 ns) it gives 6 * 4,000 + 20,000 =
    // 44,000 ns.
    if (left_out > kUncovered) return (step + 1) * kStepNs + kSpareNs;
  }
  return 0;
}

void SleepThenSpin::Learn(int64_t late_ns) {
  // Also keeps the index in range: 2,000,000 ns is step 500, the last one.
  if (late_ns > kMaxMarginNs) return;
  const auto step = static_cast<uint16_t>(late_ns / kStepNs);
  if (recent_count_ == kWindow) {
    // Uncounts the oldest wake before its slot is overwritten.
    --wakes_at_step_[recent_[static_cast<size_t>(recent_next_)]];
  } else {
    ++recent_count_;
  }
  recent_[static_cast<size_t>(recent_next_)] = step;
  ++wakes_at_step_[step];
  recent_next_ = (recent_next_ + 1) % kWindow;
  recent_ns_ = RecentNs();
  widened_ns_ = std::max(widened_ns_, late_ns + kSpareNs);
}

void SleepThenSpin::CountWait() {
  widened_ns_ -= widened_ns_ / 4;
}

void SleepThenSpin::WaitUntil(WallClock& wall, int64_t end_ns) {
  const int64_t margin = margin_ns();
  const int64_t wake_at = end_ns - margin;
  // Decays after the margin is taken, so a fresh widening serves one wait in full.
  CountWait();
  if (wall.NowNs() < wake_at) {
    wall.SleepUntilNs(wake_at);
    // A wake before its time (a signal) tells nothing of the latency.
    Learn(std::max<int64_t>(wall.NowNs() - wake_at, 0));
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
