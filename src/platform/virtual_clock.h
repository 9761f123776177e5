// Clock for tests and the fast bench: time advances only when waited on, and no wait takes
// real time. A counting step counts as one microsecond, as on the real clock.
#pragma once

#include "platform/clock.h"

namespace kavor {

class VirtualClock : public Clock {
 public:
  static constexpr int64_t kStepNs = 1000;

  void DelayMs(int ms) override {
    if (ms > 0) now_ += static_cast<int64_t>(ms) * 1'000'000;
  }
  void Count(int steps) override {
    if (steps > 0) now_ += steps * kStepNs;
  }
  int64_t NowNs() override { return now_; }
  // Lets a test move time on by hand.
  void Advance(int64_t ns) { now_ += ns; }

 private:
  int64_t now_ = 0;
};

}  // namespace kavor
