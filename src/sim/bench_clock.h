// The clock of the bench on real time: each wait lasts its length on the host's clock, and
// the card's time is the sum of the waits the program asked for. The simulated card so
// times its chips on the least time a real card would see (the asked waits and its own
// bus cycles, with no host overhead on top), a run on real time times every access as a
// run on the virtual clock does and repeats exactly, and reading the time costs nothing, so
// that a read on the bench spends its wall time in the waits it asks for.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/real_clock.h"

namespace kavor::sim {

class BenchClock : public Clock {
 public:
  void DelayMs(int ms) override {
    if (ms <= 0) return;
    host_.DelayMs(ms);
    now_ += static_cast<int64_t>(ms) * 1'000'000;
  }
  void Count(int steps) override {
    if (steps <= 0) return;
    host_.Count(steps);
    now_ += steps * kCountStepNs;
  }
  // The asked waits so far.
  int64_t NowNs() override { return now_; }

 private:
  RealClock host_;
  int64_t now_ = 0;
};

}  // namespace kavor::sim
