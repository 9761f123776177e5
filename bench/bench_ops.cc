// Host time of the device operations on the simulated card with a virtual clock: a full
// 27101 read and a four-socket 27512 verify, in nanoseconds per byte per socket pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "buffer/walk.h"
#include "card/card.h"
#include "ops/read.h"
#include "ops/verify.h"
#include "platform/pc_memory.h"
#include "platform/posix_disk.h"
#include "platform/virtual_clock.h"
#include "sim/sim_card.h"
#include "state/context.h"
#include "testing/chip_of_type.h"
#include "testing/scripted_console.h"
#include "typeselect/select.h"

namespace kavor {
namespace {

// The programmer after start-up with the type of `type_key` applied, its chips in sockets
// 1 to `sockets`.
struct Bench {
  Bench(uint8_t type_key, int type_index, int sockets) {
    InitCard(context);
    context.state.BufferSegment = kLowerBankSegment;
    context.state.Key = type_key;
    ApplyEpromType(context);
    context.state.GangSize = static_cast<uint16_t>(sockets);
    for (int socket = 1; socket <= sockets; ++socket) {
      sim::Chip chip = testing::ChipOfType(type_index);
      for (int32_t a = 0; a < chip.size(); ++a) chip.SetCell(a, static_cast<uint8_t>(a * 31));
      card.Insert(socket, chip);
    }
  }

  ScriptedConsole console;
  VirtualClock clock;
  sim::SimCard card{clock};
  PcMemory memory;
  PosixDisk disk;
  Context context{console, card, clock, memory, disk};
};

// One operation per iteration, as the operator runs it: Y at the prompt, then Esc.
void RunOperation(benchmark::State& state, Bench& bench, void (*operation)(Context&),
                  int64_t bytes_per_pass, int passes) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bench.console.Type("y\x1b");
    operation(bench.context);
    benchmark::DoNotOptimize(bench.context.state.CheckSum);
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  const double bytes =
      static_cast<double>(bytes_per_pass * passes) * static_cast<double>(state.iterations());
  state.counters["ns_per_byte_pass"] = elapsed.count() / bytes;
}

void BM_Read27101(benchmark::State& state) {
  Bench bench('F', 15, 1);
  RunOperation(state, bench, ReadEprom, 0x20000, 1);
}
BENCHMARK(BM_Read27101)->Unit(benchmark::kMillisecond);

void BM_Verify27512FourSockets(benchmark::State& state) {
  Bench bench('C', 12, 4);
  bench.console.Type("y\x1b");
  ReadEprom(bench.context);  // the buffer holds the chips' content: every byte compares equal
  RunOperation(state, bench, VerifyEprom, 0x10000, 4);
}
BENCHMARK(BM_Verify27512FourSockets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
