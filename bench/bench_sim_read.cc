// Host time per byte of a full 27101 read pass through the simulated card, as the read
// operation walks it: two latch A writes to clock the counter, the 39-step settling wait
// and two reads of the data port per byte; trace off, virtual clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "card/card.h"
#include "testing/patterned_chip.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {

constexpr int16_t k27101 = 15;
constexpr int32_t kBytes = 0x20000;

// A patterned 27101 in socket 1, the card configured for it and driven directly.
struct Bench {
  Bench() {
    machine.card.Insert(1, testing::PatternedChip(k27101));
    InitCard(context);
    context.state.TypeIndex = k27101;
    ConfigureForType(context);
  }

  testing::TestMachine machine;
  Context context = machine.DirectContext();
};

// One pass over the whole chip as the read operation walks it; the check sum of the bytes.
int32_t ReadPass(Context& c, std::vector<uint8_t>& bytes) {
  int32_t sum = 0;
  BeginRead(c);
  c.state.Socket = 0;
  SelectSocket(c);
  for (int32_t address = 0; address < kBytes; ++address) {
    bytes[static_cast<size_t>(address)] = ReadData(c);
    sum = (sum + ReadData(c)) & 0xFFFF;
    NextAddress(c);
  }
  ReleaseCard(c);
  return sum;
}

void BM_Read27101ThroughTheCard(benchmark::State& state) {
  Bench bench;
  Context& c = bench.context;
  std::vector<uint8_t> bytes(kBytes);
  // Real work first: the pass reads the chip's known check sum, with no card fault.
  if (ReadPass(c, bytes) != testing::PatternCheckSum(kBytes) ||
      !bench.machine.card.faults().empty()) {
    return state.SkipWithError("the pass does not read the chip");
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const int32_t sum = ReadPass(c, bytes);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes.data());
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  // The figure, goal at most 50 ns per byte.
  state.counters["ns_per_byte"] =
      elapsed.count() / (static_cast<double>(state.iterations()) * kBytes);
  state.SetItemsProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Read27101ThroughTheCard)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
