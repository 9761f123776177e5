// Host time per byte of a full 27101 read pass through the simulated card, as the read
// operation walks it: two latch A writes to clock the counter, the 39-step settling wait
// and two reads of the data port per byte; trace off, virtual clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "card/card.h"
#include "card/type_config.h"
#include "platform/pc_memory.h"
#include "platform/posix_disk.h"
#include "platform/virtual_clock.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"
#include "state/context.h"
#include "testing/scripted_console.h"

namespace kavor {
namespace {

constexpr int16_t k27101 = 15;
constexpr int32_t kBytes = 0x20000;

// The bench as programmer-sim sets it up (four sockets in memory), configured for the 27101.
struct Bench {
  Bench() {
    sim::SetUpBench(card, {});
    InitCard(context);
    context.state.TypeIndex = k27101;
    ConfigureForType(context);
  }

  ScriptedConsole console;
  VirtualClock clock;
  sim::SimCard card{clock};
  PcMemory memory;
  PosixDisk disk;
  Context context{console, card, clock, memory, disk};
};

void BM_Read27101ThroughTheCard(benchmark::State& state) {
  Bench bench;
  Context& c = bench.context;
  std::vector<uint8_t> bytes(kBytes);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    uint32_t sum = 0;
    BeginRead(c);
    c.state.Socket = 0;
    SelectSocket(c);
    for (int32_t address = 0; address < kBytes; ++address) {
      bytes[static_cast<size_t>(address)] = ReadData(c);
      sum = (sum + ReadData(c)) & 0xFFFF;
      NextAddress(c);
    }
    ReleaseCard(c);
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
