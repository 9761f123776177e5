// The clock of the bench on real time. The card's time is the sum of the waits the program
// asked for: the simulated card times its chips on the least time a real card would see
// (the asked waits and its own bus cycles, with none of the host's time on top), so a run
// on real time times every access as a run on the virtual clock does and repeats exactly,
// and reading the time costs nothing.
//
// The wall clock is paced on the card's time: each wait ends when the wall clock reaches
// the card's time since the pace was set, so that the bench runs at the card's pace and the
// host's own work between two waits is taken out of the next one instead of adding up.
// Once the wall clock lags by more than kMaxLagNs (the operator at a prompt, the host busy
// elsewhere), the pace starts again from the wait at hand, which then lasts its length.
// A wait sleeps rather than spins: it returns at once while the wall clock is less than
// kMaxLeadNs behind the card's time, and otherwise sleeps until it has caught up, so that
// the short waits of a read are paced a few hundred at a time and the CPU is left idle.
// Only the bench may wait so: a real card is timed by the wall clock itself, and there each
// wait must last its whole length after the latch write before it.
#pragma once

#include <cstdint>

#include "hardware/clock.h"
#include "hardware/wall_clock.h"

namespace kavor::sim {

class BenchClock : public Clock {
 public:
  static constexpr int64_t kMaxLagNs = 1'000'000;
  static constexpr int64_t kMaxLeadNs = 200'000;

  // Paces on `wall`, which must outlive the clock.
  explicit BenchClock(WallClock& wall) : wall_(wall) {}

  void DelayMs(int ms) override {
    if (ms > 0) Wait(static_cast<int64_t>(ms) * 1'000'000);
  }
  void Count(int steps) override {
    if (steps > 0) Wait(steps * kCountStepNs);
  }
  // The asked waits so far.
  int64_t NowNs() override { return card_ns_; }
  // How often the pace started again after the wall clock lagged (the first wait included).
  int64_t pace_starts() const { return pace_starts_; }

 private:
  void Wait(int64_t ns);

  WallClock& wall_;
  int64_t card_ns_ = 0;
  int64_t pace_start_ns_ = 0;  // the wall time at which the card's time was 0
  int64_t pace_starts_ = 0;
};

}  // namespace kavor::sim
