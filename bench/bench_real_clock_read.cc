// Wall time of a full 27101 read on the bench with the real clock, against the sum of the
// waits the read asked the clock for: the host's overhead over the card's own timing.
// Goal: at most 0.4 s per read and a ratio of wall time to asked waits of at most 1.05.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "buffer/walk.h"
#include "card/card.h"
#include "ops/read.h"
#include "testing/patterned_chip.h"
#include "testing/tallying_clock.h"
#include "testing/test_machine.h"
#include "typeselect/select.h"

namespace kavor {
namespace {

using testing::TallyingClock;

void BM_Read27101RealClock(benchmark::State& state) {
  TallyingClock clock;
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
  for (auto _ : state) {
    console.Type("y\x1b");
    clock.Reset();
    const auto start = std::chrono::steady_clock::now();
    ReadEprom(context);
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    wall_ns += elapsed.count();
    asked_ns += static_cast<double>(clock.asked_ns());
    benchmark::DoNotOptimize(context.state.CheckSum);
  }
  const double reads = static_cast<double>(state.iterations());
  state.counters["wall_s_per_read"] = wall_ns / reads / 1e9;
  state.counters["asked_s_per_read"] = asked_ns / reads / 1e9;
  state.counters["wall_over_asked"] = wall_ns / asked_ns;
}
BENCHMARK(BM_Read27101RealClock)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
