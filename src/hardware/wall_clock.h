// The host's monotonic clock as the waits that may sleep see it: read it, and sleep until a
// moment on it.
#pragma once

#include <cstdint>

namespace kavor {

class WallClock {
 public:
  virtual ~WallClock() = default;
  // Nanoseconds since an arbitrary start.
  virtual int64_t NowNs() = 0;
  // Sleeps until NowNs() has reached `deadline_ns`, or past it by the system's wake-up
  // latency. A deadline already passed returns at once.
  virtual void SleepUntilNs(int64_t deadline_ns) = 0;
};

}  // namespace kavor
