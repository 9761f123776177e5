// The millisecond wait of the real card sleeps for what the wake-up latency allows and spins
// the rest: it never ends before its end, whatever the sleep did, learns a latency that
// turned out larger than measured, and forgets a late wake the machine does not repeat.
#include "hardware/sleep_then_spin.h"
#include "support/card_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// A wall clock that moves on by kStep at every reading; each sleep wakes at its deadline
// plus the next of `wakes` (negative: woken early, as by a signal), then plus the last one.
class FakeWall : public WallClock {
 public:
  static constexpr int64_t kStep = 50;
  explicit FakeWall(std::vector<int64_t> wakes) : wakes_(std::move(wakes)) {}
  int64_t NowNs() override {
    ++readings_;
    return now_ += kStep;
  }
  void SleepUntilNs(int64_t deadline_ns) override {
    ++sleeps_;
    const int64_t late = wakes_.empty() ? 0 : wakes_[std::min(sleeps_ - 1, wakes_.size() - 1)];
    if (now_ < deadline_ns) now_ = deadline_ns + late;
  }
  int64_t now() const { return now_; }
  int64_t readings() const { return readings_; }
  size_t sleeps() const { return sleeps_; }

 private:
  std::vector<int64_t> wakes_;
  int64_t now_ = 0;
  int64_t readings_ = 0;
  size_t sleeps_ = 0;
};

using namespace card_ports;

TEST(SleepThenSpinTest, AWaitNeverEndsBeforeItsEndAndSpinsOnlyItsMargin) {
  struct Case {
    const char* what;
    int64_t margin_ns;
    int64_t wake_late_ns;  // of the one sleep
    int64_t wait_ns;
    size_t sleeps;
    int64_t margin_after_ns;
  };
  constexpr int64_t kSpare = SleepThenSpin::kSpareNs;
  const Case cases[] = {
      {"woken on time", 60'000, 0, kMs, 1, 60'000},
      {"woken within the margin", 60'000, 30'000, kMs, 1, 60'000},
      {"woken late: the margin widens", 60'000, 90'000, kMs, 1, 90'000 + FakeWall::kStep + kSpare},
      {"woken early, as by a signal", 60'000, -400'000, kMs, 1, 60'000},
      {"a wait inside the margin only spins", 60'000, 0, 40'000, 0, 60'000},
      {"the widest margin still sleeps a longer wait", SleepThenSpin::kMaxMarginNs, 0, 5 * kMs, 1,
       SleepThenSpin::kMaxMarginNs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWall wall({c.wake_late_ns});
    SleepThenSpin wait(c.margin_ns);
    const int64_t end = wall.now() + c.wait_ns;
    wait.WaitUntil(wall, end);
    EXPECT_GE(wall.now(), end);
    // At the first reading past its end, or where a late wake left it.
    const int64_t woke = end - c.margin_ns + c.wake_late_ns + FakeWall::kStep;
    EXPECT_LE(wall.now(), std::max(end, woke) + FakeWall::kStep);
    EXPECT_EQ(wall.sleeps(), c.sleeps);
    EXPECT_EQ(wait.margin_ns(), c.margin_after_ns);
  }
}

TEST(SleepThenSpinTest, OnceWidenedTheMarginKeepsTheNextSleepsOnTime) {
  FakeWall wall({150'000, 150'000, 150'000});
  SleepThenSpin wait(60'000);
  std::vector<int64_t> overshoots;
  for (int i = 0; i < 3; ++i) {
    const int64_t end = wall.now() + 2 * kMs;
    const int64_t readings_before = wall.readings();
    wait.WaitUntil(wall, end);
    overshoots.push_back(wall.now() - end);
    if (i > 0) {
      EXPECT_LE(wall.readings() - readings_before,
                (SleepThenSpin::kSpareNs + 150'000) / FakeWall::kStep)
          << "the spin lasts the margin, not the whole wait";
    }
  }
  EXPECT_GT(overshoots[0], 0) << "the first late wake overran the wait";
  EXPECT_LT(overshoots[1], FakeWall::kStep);
  EXPECT_LT(overshoots[2], FakeWall::kStep);
}

// One late wake of 1.5 ms (a busy moment) in a program doing 1 ms waits: the margin widens
// past the waits, which then spin whole; within 4 waits they sleep again, and within 16 the
// margin is the first one again, every wait on time. A stall longer than the widest margin (a
// kill -STOP/-CONT) teaches nothing: the next wait sleeps on the first margin.
TEST(SleepThenSpinTest, OneLateWakeCostsAFewWaitsNotTheRestOfTheRun) {
  constexpr int64_t kFirst = 60'000;
  struct Case {
    const char* what;
    int64_t late_ns;             // of the first wake; the others are on time
    size_t sleeping_again_from;  // the first wait that sleeps after it
  };
  const Case cases[] = {
      {"a late wake", 1'500'000, 3},
      {"a stall", 6 * kMs, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> wakes(64, 0);
    wakes[0] = c.late_ns;
    FakeWall wall(wakes);
    SleepThenSpin wait(kFirst);
    std::vector<size_t> slept;  // the sleeps done by the end of each wait
    std::vector<int64_t> margins;
    for (int i = 0; i < 40; ++i) {
      const int64_t end = wall.now() + kMs;
      wait.WaitUntil(wall, end);
      EXPECT_GE(wall.now(), end) << i;
      if (i > 0) {
        EXPECT_LE(wall.now(), end + FakeWall::kStep) << "wait " << i << " is on time";
      }
      slept.push_back(wall.sleeps());
      margins.push_back(wait.margin_ns());
    }
    for (size_t i = 1; i < slept.size(); ++i) {
      EXPECT_EQ(slept[i] - slept[i - 1], i >= c.sleeping_again_from ? 1u : 0u) << "wait " << i;
    }
    EXPECT_EQ(margins[15], kFirst) << "the first margin again";
    EXPECT_EQ(margins.back(), kFirst);
  }
}

// Wakes 100 us late at every 8th wait, on time in between (a tail the machine shows again and
// again): after the first three of them the margin keeps that latency, so that every later one
// still ends its wait on time, at a spin of that latency (to the 4 us steps it is kept in) and
// no more.
TEST(SleepThenSpinTest, ALatencyTheMachineShowsAgainAndAgainStaysWithinTheMargin) {
  constexpr int64_t kLate = 100'000;
  constexpr int64_t kFirst = 40'000;
  constexpr int kTail = 400;  // waits with the tail; on time after them
  std::vector<int64_t> wakes(kTail + SleepThenSpin::kWindow + 1, 0);
  for (int i = 0; i < kTail; i += 8) wakes[static_cast<size_t>(i)] = kLate;
  FakeWall wall(wakes);
  SleepThenSpin wait(kFirst);
  for (size_t i = 0; i < wakes.size(); ++i) {
    const int64_t end = wall.now() + kMs;
    wait.WaitUntil(wall, end);
    EXPECT_GE(wall.now(), end) << i;
    if (i > 16) {
      EXPECT_LE(wall.now(), end + FakeWall::kStep) << "wait " << i << " is on time";
      EXPECT_LE(wait.margin_ns(), kLate + 8'000 + SleepThenSpin::kSpareNs) << i;
    }
    if (i > 16 && i < kTail) {
      EXPECT_GT(wait.margin_ns(), kLate) << "wait " << i;
    }
  }
  EXPECT_EQ(wall.sleeps(), wakes.size()) << "every wait slept";
  EXPECT_EQ(wait.margin_ns(), kFirst) << "the tail gone from the recent wakes, its margin too";
}

TEST(SleepThenSpinTest, TheMeasuredMarginIsTheLatestWakePlusTheSpare) {
  FakeWall wall({10'000, 35'000, 20'000, 5'000});
  EXPECT_EQ(MeasureWakeUpMarginNs(wall), 35'000 + FakeWall::kStep + SleepThenSpin::kSpareNs);
  FakeWall slow({5 * kMs});
  EXPECT_EQ(MeasureWakeUpMarginNs(slow), SleepThenSpin::kMaxMarginNs);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
