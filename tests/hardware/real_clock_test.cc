// The real clock's waits last at least what they are asked: a shorter settling wait or
// program pulse would misread or under-program a real card.
#include "hardware/real_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

int64_t NsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start)
      .count();
}

TEST(RealClockTest, EveryWaitLastsAtLeastItsLengthAndNoneIsMadeUnasked) {
  RealClock clock;
  for (int steps : {1, 9, 39, 100'000}) {
    for (int i = 0; i < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      clock.Count(steps);
      ASSERT_GE(NsSince(start), steps * kCountStepNs) << steps << " steps";
    }
  }
  auto start = std::chrono::steady_clock::now();
  clock.DelayMs(3);
  EXPECT_GE(NsSince(start), 3'000'000);

  start = std::chrono::steady_clock::now();
  clock.Count(0);
  clock.Count(-5);
  clock.DelayMs(0);
  clock.DelayMs(-1);
  EXPECT_LT(NsSince(start), 1'000'000) << "no wait asked, none made";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
