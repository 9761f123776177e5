// Clock for tests and the fast bench: time advances only when waited on, and no wait takes
// real time. A counting step counts as kCountStepNs, as on the real clock; a test of the
// card's timing may give it another length.
#pragma once

#include "hardware/clock.h"

namespace kavor {

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int64_t step_ns = kCountStepNs) : step_ns_(step_ns) {}

  void DelayMs(int ms) override {
    if (ms > 0) now_ += static_cast<int64_t>(ms) * 1'000'000;
  }
  void Count(int steps) override {
    if (steps > 0) now_ += steps * step_ns_;
  }
  int64_t NowNs() override { return now_; }
  // Lets a test move time on by hand.
  void Advance(int64_t ns) { now_ += ns; }

 private:
  int64_t step_ns_;
  int64_t now_ = 0;
};

}  // namespace kavor
