#include "hardware/real_clock.h"

#include <chrono>

namespace kavor {

int64_t RealClock::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void RealClock::SpinFor(int64_t ns) {
  const int64_t end = NowNs() + ns;
  while (NowNs() < end) {
  }
}

void RealClock::DelayMs(int ms) {
  if (ms > 0) SpinFor(static_cast<int64_t>(ms) * 1'000'000);
}

void RealClock::Count(int steps) {
  if (steps > 0) SpinFor(steps * kCountStepNs);
}

}  // namespace kavor
