// What a file of 500 MB costs kavor's input side before it is refused or placed: host time
// and peak memory (the growth of the process's high-water mark, counter peak_MiB) of reading
// it into a 27101's range, for sparse files of zeros, of zeros after a line of Intel HEX, of
// the same named .hex, and with -s (the range's first bytes taken). The bound is 64 MiB and
// 1 s per file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "formats/placement.h"
#include "peak_memory.h"
#include "testing/temp_dir.h"

namespace kavor {
namespace {

constexpr uint64_t kFileBytes = 500'000'000;
constexpr uint32_t k27101 = 0x20000;

// A sparse file of kFileBytes whose first bytes are `beginning`.
std::string SparseFile(const testing::TempDir& dir, const std::string& name,
                       const std::string& beginning) {
  const std::string path = (dir.path() / name).string();
  std::ofstream(path, std::ios::binary) << beginning;
  std::filesystem::resize_file(path, kFileBytes);
  return path;
}

void BM_HugeInput(benchmark::State& state, const char* name, const char* beginning,
                  bool size_mismatch_ok) {
  const testing::TempDir dir;
  const std::string path = SparseFile(dir, name, beginning);
  const LoadRules rules{.size_mismatch_ok = size_mismatch_ok};
  int64_t peak = 0;
  bool placed = false;
  for (auto _ : state) {
    bench::ClearPeak();
    const int64_t before = bench::PeakKiB();
    const PlacedLoad load = LoadIntoRange(path, rules, {0, k27101 - 1}, k27101);
    peak = std::max(peak, bench::PeakKiB() - before);
    placed = std::holds_alternative<PlacedFile>(load);
    benchmark::DoNotOptimize(load);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["placed"] = placed ? 1 : 0;
}

BENCHMARK_CAPTURE(BM_HugeInput, zeros_refused, "huge", "", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeInput, zeros_with_s, "huge", "", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeInput, hex_line_then_zeros, "huge", ":0400000001020304F2\n", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeInput, named_hex, "huge.hex", ":0400000001020304F2\n", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HugeInput, text_then_zeros_with_s, "huge", ":0400000001020304F2\n", true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
