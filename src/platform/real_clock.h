// Clock on the host's monotonic clock. Waits are busy waits, so that a program pulse lasts
// its length and not much more. A counting step lasts kCountStepNs; a counting wait is
// short (microseconds) and comes once a byte, so it spins on the CPU's time-stamp counter
// where that is a trustworthy time base (the CPU keeps it at a constant rate and the
// kernel itself keeps time on it): a reading costs a fraction of a monotonic clock
// reading, and a wait so lasts its asked length with little on top. Elsewhere it spins
// on the monotonic clock.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kavor {

class RealClock : public Clock {
 public:
  enum class CountBase { kBest, kMonotonic };
  explicit RealClock(CountBase count_base = CountBase::kBest);

  void DelayMs(int ms) override;
  void Count(int steps) override;
  int64_t NowNs() override;

  // True when counting waits spin on the time-stamp counter.
  bool CountsOnTsc() const { return tsc_ticks_per_step_ > 0; }

 private:
  void SpinFor(int64_t ns);
  // Time-stamp counter ticks a counting step takes, rounded up; 0 when not used.
  double tsc_ticks_per_step_ = 0;
};

}  // namespace kavor
