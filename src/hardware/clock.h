// Time as the programs use it: millisecond waits and bare counting waits.
#pragma once

#include <cstdint>

namespace kavor {

// The length of one step of a bare counting wait, on the real and the virtual clock alike.
// The 39-step wait after an address step is then 2457 ns: twice, rounded up to a whole
// step, the longest any EPROM of the catalogue needs after the card's counter moves to
// give valid data (a 450 ns part behind the counter's 765 ns ripple), as the simulated
// card's timing model checks.
inline constexpr int64_t kCountStepNs = 63;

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
