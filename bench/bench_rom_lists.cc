// What MAME's software lists (Debian's mame-data, /usr/share/games/mame/hash) cost kavor's
// ROM lists: the host time and the peak memory (the growth of the process's high-water mark,
// counter peak_MiB) of reading all of them into one index, and the time of loading that
// index from its cache. The bounds are 256 MiB for the reading and well under 1 s for the
// cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "romlists/index_cache.h"
#include "romlists/list_sources.h"
#include "testing/temp_dir.h"

namespace kavor {
namespace {

// The process's peak resident memory in KiB (VmHWM), after clearing it to what is resident
// now where the system allows that.
int64_t ListsPeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return 0;
}
void ClearListsPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// MAME's lists; none where mame-data is not installed.
std::vector<std::string> MameLists() {
  const Result<std::vector<std::string>> files =
      romlists::FindListFiles({}, {}, romlists::kDebianMameLists);
  return files ? *files : std::vector<std::string>();
}

void BM_ReadMameLists(benchmark::State& state) {
  const std::vector<std::string> files = MameLists();
  if (files.empty()) {
    state.SkipWithError("no MAME software lists (mame-data)");
    return;
  }
  int64_t peak = 0;
  size_t roms = 0;
  for (auto _ : state) {
    ClearListsPeak();
    const int64_t before = ListsPeakKiB();
    romlists::IndexLoad load;
    const Result<romlists::RomIndex> index = romlists::LoadRomIndex(files, "", load);
    peak = std::max(peak, ListsPeakKiB() - before);
    roms = index ? index->roms().size() : 0;
    benchmark::DoNotOptimize(index);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["roms"] = static_cast<double>(roms);
}

void BM_LoadMameListsFromCache(benchmark::State& state) {
  const std::vector<std::string> files = MameLists();
  if (files.empty()) {
    state.SkipWithError("no MAME software lists (mame-data)");
    return;
  }
  const testing::TempDir dir;
  const std::string cache = (dir.path() / "kavor").string();
  romlists::IndexLoad made;
  if (!romlists::LoadRomIndex(files, cache, made) || !made.cache_written) {
    state.SkipWithError("the cache could not be made");
    return;
  }
  bool cached = false;
  for (auto _ : state) {
    romlists::IndexLoad load;
    const Result<romlists::RomIndex> index = romlists::LoadRomIndex(files, cache, load);
    cached = load.from_cache;
    benchmark::DoNotOptimize(index);
  }
  state.counters["from_cache"] = cached ? 1 : 0;
}

BENCHMARK(BM_ReadMameLists)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMameListsFromCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
