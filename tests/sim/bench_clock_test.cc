// The bench's clock on real time: the card's time is the asked waits, and the wall clock is
// paced on it, the host's work between waits taken out of the next one up to the most lag.
#include "sim/bench_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kavor::sim {
namespace {

// A wall clock that moves on by `step` ns at every reading, and by hand for the host's work.
class SteppingWall : public Clock {
 public:
  static constexpr int64_t kStep = 20;
  void DelayMs(int) override {}
  void Count(int) override {}
  int64_t NowNs() override { return now_ += kStep; }
  void Advance(int64_t ns) { now_ += ns; }
  int64_t now() const { return now_; }

 private:
  int64_t now_ = 0;
};

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSettleNs = 39 * kCountStepNs;

TEST(BenchClockTest, TheCardsTimeIsTheAskedWaitsWhateverTheWallClockDid) {
  SteppingWall wall;
  BenchClock clock(wall);
  clock.DelayMs(2);
  wall.Advance(7 * kMs);
  clock.Count(39);
  clock.Count(0);
  clock.Count(-3);
  clock.DelayMs(0);
  EXPECT_EQ(clock.NowNs(), 2 * kMs + kSettleNs);
}

TEST(BenchClockTest, TheHostsWorkBetweenWaitsIsTakenOutOfTheNextWait) {
  SteppingWall wall;
  BenchClock clock(wall);
  clock.Count(39);  // sets the pace
  const int64_t paced_from = wall.now() - kSettleNs;
  for (int i = 0; i < 1000; ++i) {
    wall.Advance(i % 2 ? 300 : 4000);  // work shorter, and longer, than a wait
    clock.Count(39);
  }
  const int64_t asked = 1001 * kSettleNs;
  EXPECT_GE(wall.now() - paced_from, asked);
  EXPECT_LE(wall.now() - paced_from, asked + 2 * SteppingWall::kStep)
      << "the run took the card's time, not the card's time and the host's";
  EXPECT_EQ(clock.pace_starts(), 1);
}

TEST(BenchClockTest, AWaitLastsWhatIsLeftOfItAfterTheLagOrAllOfItOnceThePaceStartsAgain) {
  struct Case {
    int64_t lag_ns;       // the wall clock's lag when the wait is asked
    int64_t lasts_ns;     // how long the 1 ms wait then lasts
    int64_t pace_starts;  // counting the first
  };
  const Case cases[] = {
      {0, kMs, 1},
      {300'000, 700'000, 1},
      {BenchClock::kMaxLagNs - 1000, 1000, 1},
      {BenchClock::kMaxLagNs + 1000, kMs, 2},  // the operator paused: the pace starts again
      {5'000 * kMs, kMs, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "lag " << c.lag_ns);
    SteppingWall wall;
    BenchClock clock(wall);
    clock.DelayMs(1);
    wall.Advance(c.lag_ns);
    const int64_t before = wall.now();
    clock.DelayMs(1);
    EXPECT_GE(wall.now() - before, c.lasts_ns);
    EXPECT_LE(wall.now() - before, c.lasts_ns + 2 * SteppingWall::kStep);
    EXPECT_EQ(clock.pace_starts(), c.pace_starts);
  }
}

}  // namespace
}  // namespace kavor::sim
