// A wait that must never end early and should not end late, at little CPU cost: it sleeps
// for the part of the wait that the system's wake-up latency allows, then spins to the end.
// The latency is learnt: a sleep that wakes later than the margin allowed widens the margin
// for the next wait, so that the spin still ends the wait on time.
#pragma once

#include <cstdint>

#include "hardware/wall_clock.h"

namespace kavor {

class SleepThenSpin {
 public:
  // Above this margin a sleep saves nothing worth its risk: the whole wait spins.
  static constexpr int64_t kMaxMarginNs = 2'000'000;
  // Added to the latency measured, for the scheduler's spread.
  static constexpr int64_t kSpareNs = 20'000;

  explicit SleepThenSpin(int64_t margin_ns) : margin_ns_(margin_ns) {}

  // Returns once `wall` has reached `end_ns`, and not before.
  void WaitUntil(WallClock& wall, int64_t end_ns);

  int64_t margin_ns() const { return margin_ns_; }

 private:
  int64_t margin_ns_;
};

// The wake-up margin of this system: how late a short sleep wakes, at most, over a few
// tries, plus kSpareNs.
int64_t MeasureWakeUpMarginNs(WallClock& wall);

}  // namespace kavor
