// A wait that must never end early and should not end late, at little CPU cost: it sleeps
// for the part of the wait that the system's wake-up latency allows, then spins to the end.
// The margin left for the spin follows the machine both ways, from two parts:
// - the recent wakes: the margin covers every latency of the last kWindow wakes but the
//   kUncovered latest, so that the tail the machine shows again and again (a virtual
//   machine's, a busy one's) stays within it, while a few late wakes alone do not widen it;
// - the last wakes: a sleep that woke later than the margin allowed widens it at once, so
//   that the spin still ends the next wait on time, and the widening decays by a quarter at
//   each wait, slept or spun, unless the wakes keep needing it, so that one late wake costs a
//   few waits, not the rest of the program's life.
// It never narrows below the margin measured at the start. A wake later than the widest
// margin is a stall of the machine (a stop, a swap), not its latency, and is not learnt: no
// spin could have kept that wait on time.
#pragma once

#include <array>
#include <cstdint>

#include "hardware/wall_clock.h"

namespace kavor {

class SleepThenSpin {
 public:
  // The widest margin.
  static constexpr int64_t kMaxMarginNs = 2'000'000;
  // Added to the latency measured, for the scheduler's spread.
  static constexpr int64_t kSpareNs = 20'000;
  // The recent wakes, and how many of the latest of them the margin leaves out.
  static constexpr int kWindow = 512;
  static constexpr int kUncovered = 2;

  explicit SleepThenSpin(int64_t margin_ns);

  // Returns once `wall` has reached `end_ns`, and not before.
  void WaitUntil(WallClock& wall, int64_t end_ns);

  int64_t margin_ns() const;

 private:
  // The latencies are kept in steps of kStepNs, up to the widest margin.
  static constexpr int64_t kStepNs = 4'000;
  static constexpr int kSteps = static_cast<int>(kMaxMarginNs / kStepNs) + 1;

  // What a wake `late_ns` after its time teaches.
  void Learn(int64_t late_ns);
  void CountWait();
  // The latency the recent wakes need covered.
  int64_t RecentNs() const;

  int64_t least_ns_;                        // the margin measured at the start
  int64_t widened_ns_ = 0;                  // by the last late wake, decaying
  std::array<uint16_t, kWindow> recent_{};  // the steps of the last wakes, a ring
  int recent_count_ = 0;
  int recent_next_ = 0;
  std::array<uint16_t, kSteps> wakes_at_step_{};  // how many of the recent wakes are at each step
  int64_t recent_ns_ = 0;                         // RecentNs(), kept
};

// The wake-up margin of this system: how late a short sleep wakes, at most, over a few
// tries, plus kSpareNs.
int64_t MeasureWakeUpMarginNs(WallClock& wall);

}  // namespace kavor
