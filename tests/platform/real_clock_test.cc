// The real clock's waits last at least what they are asked, on either time base of its
// counting waits (the time-stamp counter where the host has a trustworthy one, else the
// monotonic clock): a shorter settling wait would misread a real card.
#include "platform/real_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace kavor {
namespace {

int64_t NsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start)
      .count();
}

class RealClockTest : public ::testing::TestWithParam<RealClock::CountBase> {};

TEST_P(RealClockTest, EveryWaitLastsAtLeastItsLength) {
  RealClock clock(GetParam());
  // Long enough for a rate a thousandth too fast to show against the readings' own cost.
  constexpr int kLongCount = 1'000'000;
  auto start = std::chrono::steady_clock::now();
  clock.Count(kLongCount);
  EXPECT_GE(NsSince(start), kLongCount * kCountStepNs);

  for (int steps : {1, 9, 39}) {
    for (int i = 0; i < 100; ++i) {
      start = std::chrono::steady_clock::now();
      clock.Count(steps);
      ASSERT_GE(NsSince(start), steps * kCountStepNs) << steps << " steps";
    }
  }
  start = std::chrono::steady_clock::now();
  clock.DelayMs(3);
  EXPECT_GE(NsSince(start), 3'000'000);

  start = std::chrono::steady_clock::now();
  clock.Count(0);
  clock.Count(-5);
  clock.DelayMs(0);
  EXPECT_LT(NsSince(start), 1'000'000) << "no wait asked, none made";
}

TEST(RealClockBaseTest, CountingWaitsOnTheMonotonicClockWhenAskedTo) {
  EXPECT_FALSE(RealClock(RealClock::CountBase::kMonotonic).CountsOnTsc());
}

INSTANTIATE_TEST_SUITE_P(BothTimeBases, RealClockTest,
                         ::testing::Values(RealClock::CountBase::kBest,
                                           RealClock::CountBase::kMonotonic));

}  // namespace
}  // namespace kavor
