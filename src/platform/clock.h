// Time as the programs use it: millisecond waits and bare counting waits.
#pragma once

#include <cstdint>

namespace kavor {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits at least `ms` milliseconds (0 waits not at all).
  virtual void DelayMs(int ms) = 0;
  // A bare counting loop of `steps` steps, with no time base of its own.
  virtual void Count(int steps) = 0;
  // Nanoseconds since an arbitrary start; what simulated latch edges are stamped with.
  virtual int64_t NowNs() = 0;
};

}  // namespace kavor
