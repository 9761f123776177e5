// Clock on the host's monotonic clock. A millisecond wait sleeps for the part of it the
// system's wake-up latency allows and spins to its end, so that a program pulse lasts its
// length and not much more without holding a CPU core for it; the latency is measured at the
// first such wait, with a timer slack of 1 ns. A counting step spins for kCountStepNs: it is
// far shorter than any sleep.
#pragma once

#include <optional>

#include "hardware/clock.h"
#include "hardware/sleep_then_spin.h"
#include "hardware/wall_clock.h"

namespace kavor {

class RealClock : public Clock, public WallClock {
 public:
  void DelayMs(int ms) override;
  void Count(int steps) override;
  int64_t NowNs() override;
  void SleepUntilNs(int64_t deadline_ns) override;

 private:
  void SpinFor(int64_t ns);

  std::optional<SleepThenSpin> delay_;  // set at the first millisecond wait
};

}  // namespace kavor
