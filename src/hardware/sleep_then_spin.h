// A wait that must never end early and should not end late, at little CPU cost: it sleeps
// for the part of the wait that the system's wake-up latency allows, then spins to the end.
// The latency is learnt both ways: a sleep that wakes later than the margin allowed widens
// the margin at once, so that the spin still ends the next wait on time; wakes on time again
// narrow it step by step back towards what they need, never below the margin it began with,
// and so does each wait too short to sleep in (which learns nothing of the wake-up), so that
// one late wake costs a few waits, not the rest of the program's life.
#pragma once

#include <cstdint>

#include "hardware/wall_clock.h"

namespace kavor {

class SleepThenSpin {
 public:
  // The widest margin: a wake later than this is a stall of the machine, not its latency.
  static constexpr int64_t kMaxMarginNs = 2'000'000;
  // Each wait on time takes this share of the margin's excess over what it needed away;
  // each wait too short to sleep in, this share of its excess over the first margin.
  static constexpr int kNarrowAfterSleep = 4;
  static constexpr int kNarrowAfterSpin = 8;
  // Added to the latency measured, for the scheduler's spread.
  static constexpr int64_t kSpareNs = 20'000;

  explicit SleepThenSpin(int64_t margin_ns) : margin_ns_(margin_ns), least_ns_(margin_ns) {}

  // Returns once `wall` has reached `end_ns`, and not before.
  void WaitUntil(WallClock& wall, int64_t end_ns);

  int64_t margin_ns() const { return margin_ns_; }

 private:
  int64_t margin_ns_;
  int64_t least_ns_;  // the margin measured at the start: it never narrows below it
};

// The wake-up margin of this system: how late a short sleep wakes, at most, over a few
// tries, plus kSpareNs.
int64_t MeasureWakeUpMarginNs(WallClock& wall);

}  // namespace kavor
