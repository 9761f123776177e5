// Wall time of a full 27101 read on the bench with the real clock (the -sim programs' clock,
// waits on real time), against the sum of the waits the read asked the clock for: the
// host's overhead over the card's own timing.
// Goal: at most 0.4 s per read and a ratio of wall time to asked waits of at most 1.05.
// The ratio is given over all reads and as the median read's, since a shared host stops a
// busy wait now and then; the same waits spun bare, with no card and no program around
// them, give the host's own floor of that ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "buffer/walk.h"
#include "card/card.h"
#include "card/registers.h"
#include "ops/read.h"
#include "sim/bench_clock.h"
#include "testing/patterned_chip.h"
#include "testing/test_machine.h"
#include "typeselect/select.h"

namespace kavor {
namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ElapsedNs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_Read27101RealClock(benchmark::State& state) {
  sim::BenchClock clock;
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

  double wall_ns = 0, asked_ns = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    console.Type("y\x1b");
    const int64_t asked_start = clock.NowNs();
    const auto start = std::chrono::steady_clock::now();
    ReadEprom(context);
    const double read_wall_ns = ElapsedNs(start);
    const auto read_asked_ns = static_cast<double>(clock.NowNs() - asked_start);
    wall_ns += read_wall_ns;
    asked_ns += read_asked_ns;
    ratios.push_back(read_wall_ns / read_asked_ns);
    benchmark::DoNotOptimize(context.state.CheckSum);
  }
  if (context.state.CheckSum != expected_sum || !card.faults().empty()) {
    state.SkipWithError("a timed read did not give the chip's check sum without a fault");
    return;
  }

  // The host's floor: as many 39-step waits, back to back, with nothing between them.
  const int64_t waits = asked_ns / static_cast<double>(state.iterations()) /
                        static_cast<double>(kAddressSettleSteps * kCountStepNs);
  std::vector<double> floors;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < waits; ++i) clock.Count(kAddressSettleSteps);
    floors.push_back(ElapsedNs(start) /
                     static_cast<double>(waits * kAddressSettleSteps * kCountStepNs));
  }

  const double reads = static_cast<double>(state.iterations());
  state.counters["wall_s_per_read"] = wall_ns / reads / 1e9;
  state.counters["asked_s_per_read"] = asked_ns / reads / 1e9;
  state.counters["wall_over_asked"] = wall_ns / asked_ns;
  state.counters["wall_over_asked_median"] = Median(ratios);
  state.counters["bare_waits_over_asked"] = Median(floors);
}
BENCHMARK(BM_Read27101RealClock)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
