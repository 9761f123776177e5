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

#include "buffer/walk.h"
#include "card/card.h"
#include "ops/read.h"
#include "platform/real_clock.h"
#include "sim/bench_clock.h"
#include "testing/patterned_chip.h"
#include "testing/tallying_clock.h"
#include "testing/test_machine.h"
#include "typeselect/select.h"

namespace kavor {
namespace {

double ElapsedNs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Full reads of a patterned 27101 on `clock`, whose `asked_ns` tells the waits asked so far.
void TimeReads(benchmark::State& state, Clock& clock, const std::function<int64_t()>& asked_ns) {
  testing::TestMachine machine(&clock);
  ScriptedConsole& console = machine.console;
  sim::SimCard& card = machine.card;
  Context context = machine.DirectContext();
  card.Insert(1, testing::PatternedChip(15));
  const int32_t expected_sum = testing::PatternCheckSum(0x20000);
  InitCard(context);
  context.state.BufferSegment = kLowerBankSegment;
  context.state.Key = 'F';
  ApplyEpromType(context);
  context.state.GangSize = 1;

  // Real work first: the patterned chip reads back its known check sum, with no fault.
  console.Type("y\x1b");
  ReadEprom(context);
  if (context.state.CheckSum != expected_sum || !card.faults().empty()) {
    state.SkipWithError("the read did not give the chip's check sum without a fault");
    return;
  }

  double wall_ns = 0, asked = 0;
  for (auto _ : state) {
    console.Type("y\x1b");
    const int64_t asked_before = asked_ns();
    const auto start = std::chrono::steady_clock::now();
    ReadEprom(context);
    wall_ns += ElapsedNs(start);
    asked += static_cast<double>(asked_ns() - asked_before);
    benchmark::DoNotOptimize(context.state.CheckSum);
  }
  if (context.state.CheckSum != expected_sum || !card.faults().empty()) {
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
