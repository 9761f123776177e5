// Wall time of a full 27101 read on the bench with the real clock, against the sum of the
// waits the read asked the clock for: how well the bench keeps the card's pace.
// Goal: at most 0.4 s per read and a ratio of wall time to asked waits of at most 1.05.
//
// BM_Read27101RealClock runs on the -sim programs' clock, which paces the wall clock on the
// card's time (a ratio a hair under 1: the work before a read's first wait is taken out of
// that wait too). BM_Read27101EachWaitItsLength gives the same read with every wait lasting its
// length from its own start, as on a real card: its ratio is what the host's own work and the
// waits' overshoot add, the headroom the paced clock takes them out of.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "hardware/real_clock.h"
#include "operation_bench.h"
#include "ops/read.h"
#include "sim/bench_clock.h"
#include "testing/tallying_clock.h"

namespace kavor {
namespace {

double ElapsedNs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Full reads of a patterned 27101 on `clock`, whose `asked_ns` tells the waits asked so far.
void TimeReads(benchmark::State& state, Clock& clock, const std::function<int64_t()>& asked_ns) {
  Bench bench('F', 15, 1, &clock);
  if (!bench.ReadsItsChips()) {
    state.SkipWithError("the read did not give the chip's check sum without a fault");
    return;
  }

  double wall_ns = 0, asked = 0;
  for (auto _ : state) {
    bench.console.Type("y\x1b");
    const int64_t asked_before = asked_ns();
    const auto start = std::chrono::steady_clock::now();
    ReadEprom(bench.context);
    wall_ns += ElapsedNs(start);
    asked += static_cast<double>(asked_ns() - asked_before);
    benchmark::DoNotOptimize(bench.context.state.CheckSum);
  }
  if (!bench.LastReadWasTheChips()) {
    state.SkipWithError("a timed read did not give the chip's check sum without a fault");
    return;
  }
  const double reads = static_cast<double>(state.iterations());
  state.counters["wall_s_per_read"] = wall_ns / reads / 1e9;
  state.counters["asked_s_per_read"] = asked / reads / 1e9;
  state.counters["wall_over_asked"] = wall_ns / asked;
}

void BM_Read27101RealClock(benchmark::State& state) {
  RealClock wall;
  sim::BenchClock clock(wall);
  TimeReads(state, clock, [&clock] { return clock.NowNs(); });
  // The first wait sets the pace; every further start means the host lagged more than
  // the clock takes out of the waits.
  state.counters["pace_starts"] = static_cast<double>(clock.pace_starts());
}
BENCHMARK(BM_Read27101RealClock)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Read27101EachWaitItsLength(benchmark::State& state) {
  testing::TallyingClock clock;
  TimeReads(state, clock, [&clock] { return clock.asked_ns(); });
}
BENCHMARK(BM_Read27101EachWaitItsLength)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
