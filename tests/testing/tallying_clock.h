// The real clock, adding up every wait it is asked for: what a benchmark sets the wall time
// of an operation against.
#pragma once

#include <cstdint>

#include "hardware/clock.h"
#include "hardware/real_clock.h"

namespace kavor::testing {

class TallyingClock : public Clock {
 public:
  void DelayMs(int ms) override {
    if (ms > 0) asked_ns_ += static_cast<int64_t>(ms) * 1'000'000;
    real_.DelayMs(ms);
  }
  void Count(int steps) override {
    if (steps > 0) asked_ns_ += steps * kCountStepNs;
    real_.Count(steps);
  }
  int64_t NowNs() override { return real_.NowNs(); }
  int64_t asked_ns() const { return asked_ns_; }
  void Reset() { asked_ns_ = 0; }

 private:
  RealClock real_;
  int64_t asked_ns_ = 0;
};

}  // namespace kavor::testing
