// The bench's clock on real time: the card's time is the asked waits, and the wall clock is
// paced on it, the host's work between waits taken out of the next one up to the most lag,
// by sleeps rather than spins.
#include "sim/bench_clock.h"
#include "support/card_ports.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

// A wall clock that moves on by `step` ns at every reading, and by hand for the host's work;
// a sleep wakes `wake_late` ns past its deadline. It counts its readings and sleeps.
class SteppingWall : public WallClock {
 public:
  static constexpr int64_t kStep = 20;
  int64_t NowNs() override {
    ++readings_;
    return now_ += kStep;
  }
  void SleepUntilNs(int64_t deadline_ns) override {
    ++sleeps_;
    if (now_ < deadline_ns) now_ = deadline_ns + wake_late_;
  }
  void Advance(int64_t ns) { now_ += ns; }
  void set_wake_late(int64_t ns) { wake_late_ = ns; }
  int64_t now() const { return now_; }
  int64_t readings() const { return readings_; }
  int64_t sleeps() const { return sleeps_; }

 private:
  int64_t now_ = 0;
  int64_t wake_late_ = 0;
  int64_t readings_ = 0;
  int64_t sleeps_ = 0;
};

using namespace card_ports;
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
  EXPECT_GE(wall.now() - paced_from, asked - BenchClock::kMaxLeadNs)
      << "the wall clock never fell further behind the card than the most lead";
  EXPECT_LE(wall.now() - paced_from, asked + 2 * SteppingWall::kStep)
      << "the run took the card's time, not the card's time and the host's";
  EXPECT_EQ(clock.pace_starts(), 1);
}

TEST(BenchClockTest, WaitsSleepInsteadOfSpinningAndALateWakeIsTakenOutOfTheNextWaits) {
  SteppingWall wall;
  wall.set_wake_late(80'000);
  BenchClock clock(wall);
  for (int i = 0; i < 100; ++i) clock.DelayMs(1);
  const int64_t asked = 100 * kMs;
  EXPECT_EQ(wall.sleeps(), 100) << "one sleep for each millisecond wait";
  EXPECT_LE(wall.readings(), 2 * 100) << "no wait spun on the wall clock";
  EXPECT_GE(wall.now(), asked);
  EXPECT_LE(wall.now(), asked + 80'000 + 2 * SteppingWall::kStep)
      << "each late wake came out of the next wait: only the last one is left over";
  EXPECT_EQ(clock.pace_starts(), 1);

  SteppingWall short_waits;
  BenchClock reading(short_waits);
  for (int i = 0; i < 10'000; ++i) reading.Count(39);
  const int64_t card_ns = 10'000 * kSettleNs;
  EXPECT_LE(short_waits.sleeps(), card_ns / BenchClock::kMaxLeadNs + 1)
      << "a read's short waits are paced many at a time";
  EXPECT_GE(short_waits.sleeps(), card_ns / (2 * BenchClock::kMaxLeadNs));
  EXPECT_EQ(short_waits.readings(), 10'000);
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
      {BenchClock::kMaxLagNs - BenchClock::kMaxLeadNs - 1000, BenchClock::kMaxLeadNs + 1000, 1},
      {BenchClock::kMaxLagNs - 1000, 0, 1},    // within the lead: no wait at all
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
    EXPECT_LE(wall.now() - before, c.lasts_ns + SteppingWall::kStep);
    EXPECT_EQ(clock.pace_starts(), c.pace_starts);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
