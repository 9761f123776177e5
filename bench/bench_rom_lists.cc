// What MAME's software lists (Debian's mame-data, /usr/share/games/mame/hash) cost kavor's
// ROM lists: the host time and the peak memory (the growth of the process's high-water mark,
// counter peak_MiB) of reading all of them into one index, and the time of loading that
// index from its cache. The bounds are 256 MiB for the reading and well under 1 s for the
// cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "romlists/identify.h"
#include "romlists/index_cache.h"
#include "romlists/list_sources.h"
#include "testing/temp_dir.h"

namespace kavor {
namespace {

// MAME's lists; none where mame-data is not installed.
std::vector<std::string> MameLists() {
  const Result<std::vector<std::string>> files =
      romlists::FindListFiles({}, {}, romlists::kDebianMameLists);
  return files ? *files : std::vector<std::string>();
}

// MAME's lists with their index cached in a folder of its own, for as long as it lives.
struct CachedMameLists {
  CachedMameLists() : files(MameLists()), cache((dir.path() / "kavor").string()) {
    romlists::IndexLoad made;
    cached =
        !files.empty() && romlists::LoadRomIndex(files, cache, made).ok() && made.cache_written;
  }
  // Whether the lists are there and cached; where not, the benchmark is skipped with why.
  bool ready(benchmark::State& state) const {
    if (files.empty())
      state.SkipWithError("no MAME software lists (mame-data)");
    else if (!cached)
      state.SkipWithError("the cache could not be made");
    return !files.empty() && cached;
  }

  const testing::TempDir dir;
  const std::vector<std::string> files;
  const std::string cache;
  bool cached = false;
};

void BM_ReadMameLists(benchmark::State& state) {
  const std::vector<std::string> files = MameLists();
  if (files.empty()) {
    state.SkipWithError("no MAME software lists (mame-data)");
    return;
  }
  int64_t peak = 0;
  size_t roms = 0;
  for (auto _ : state) {
    bench::ClearPeak();
    const int64_t before = bench::PeakKiB();
    romlists::IndexLoad load;
    const Result<romlists::RomIndex> index = romlists::LoadRomIndex(files, "", load);
    peak = std::max(peak, bench::PeakKiB() - before);
    roms = index ? index->roms().size() : 0;
    benchmark::DoNotOptimize(index);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["roms"] = static_cast<double>(roms);
}

void BM_LoadMameListsFromCache(benchmark::State& state) {
  const CachedMameLists lists;
  if (!lists.ready(state)) return;
  const std::vector<std::string>& files = lists.files;
  const std::string& cache = lists.cache;
  bool cached = false;
  for (auto _ : state) {
    romlists::IndexLoad load;
    const Result<romlists::RomIndex> index = romlists::LoadRomIndex(files, cache, load);
    cached = load.from_cache;
    benchmark::DoNotOptimize(index);
  }
  state.counters["from_cache"] = cached ? 1 : 0;
}

// One chip identified against every MAME list after the first run: the index loaded from its
// cache and a 128 KiB read (a 27C010's, of no listed ROM, so that every search runs to its
// end) matched, with the peak memory of the two together. The goal: under 1 s, 256 MiB.
void BM_IdentifyAgainstMameLists(benchmark::State& state) {
  const CachedMameLists lists;
  if (!lists.ready(state)) return;
  const std::vector<std::string>& files = lists.files;
  const std::string& cache = lists.cache;
  std::vector<uint8_t> read(128 * 1024);
  uint32_t seed = 12345;
  for (uint8_t& byte : read) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  int64_t peak = 0;
  size_t matches = 0;
  bool cached = true;
  for (auto _ : state) {
    bench::ClearPeak();
    const int64_t before = bench::PeakKiB();
    romlists::IndexLoad load;
    const Result<romlists::RomIndex> index = romlists::LoadRomIndex(files, cache, load);
    if (!index) {
      state.SkipWithError("the lists could not be loaded");
      return;
    }
    cached = cached && load.from_cache;
    matches = romlists::Identify(read, *index).size();
    peak = std::max(peak, bench::PeakKiB() - before);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["from_cache"] = cached ? 1 : 0;
  state.counters["matches"] = static_cast<double>(matches);
}

BENCHMARK(BM_ReadMameLists)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMameListsFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyAgainstMameLists)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
