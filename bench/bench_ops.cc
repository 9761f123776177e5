// Host time of the device operations on the simulated card with a virtual clock: a full
// 27101 read and a four-socket 27512 verify, in nanoseconds per byte per socket pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "operation_bench.h"
#include "ops/read.h"
#include "ops/verify.h"

namespace kavor {
namespace {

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
  if (!bench.ReadsItsChips()) return state.SkipWithError("the read is not the chip's");
  RunOperation(state, bench, ReadEprom, 0x20000, 1);
}
BENCHMARK(BM_Read27101)->Unit(benchmark::kMillisecond);

void BM_Verify27512FourSockets(benchmark::State& state) {
  Bench bench('C', 12, 4);
  // The buffer holds the chips' content: every byte compares equal.
  if (!bench.ReadsItsChips()) return state.SkipWithError("the read is not the chips'");
  RunOperation(state, bench, VerifyEprom, 0x10000, 4);
}
BENCHMARK(BM_Verify27512FourSockets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
