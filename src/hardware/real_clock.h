// Clock on the host's monotonic clock. Waits are busy waits, so that a program pulse lasts
// its length and not much more; a counting step lasts kCountStepNs.
#pragma once

#include "hardware/clock.h"

namespace kavor {

class RealClock : public Clock {
 public:
  void DelayMs(int ms) override;
  void Count(int steps) override;
  int64_t NowNs() override;

 private:
  void SpinFor(int64_t ns);
};

}  // namespace kavor
