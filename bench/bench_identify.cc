// What matching a read against the ROM lists costs: Identify on a 27C010's 128 KiB read, one
// bit off a listed ROM, against an index of 300,000 ROMs with random sums (half with a SHA-1),
// spread evenly over the 15 sizes from 256 bytes to 4 MiB, or all of the read's size: the worst
// case of the one-bit search, which then meets 300,000 * 8 * 128 Ki / 2^32, about 73, CRC-32 hits
// by chance (the counter matches; the half with a SHA-1 is checked and dropped). The goal is well
// under 1 s, 100 ms aimed at.
#include <benchmark/benchmark.h>

#include <nettle/sha1.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "romlists/identify.h"
#include "romlists/rom_index.h"

namespace kavor {
namespace {

using romlists::ListedRom;
using romlists::RomIndex;

constexpr size_t kReadBytes = 128 * 1024;
constexpr int kRoms = 300'000;

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() >> 24);
  return bytes;
}

// The index, with the read's ROM (the read but for bit 3 of 1234h) among the random ones.
RomIndex IndexOf(const std::vector<uint8_t>& read, bool one_size) {
  RomIndex index;
  const uint32_t list = index.AddList({index.AddText("bench.xml"), index.AddText("bench"), 0});
  const uint32_t set = index.AddSet({list, index.AddText("set"), 0});
  const romlists::TextId name = index.AddText("rom");
  std::mt19937 generator(1);
  for (int i = 0; i < kRoms; ++i) {
    ListedRom rom;
    rom.size = one_size ? kReadBytes : uint64_t{256} << (i % 15);
    rom.crc32 = static_cast<uint32_t>(generator());
    rom.has_sha1 = i % 2 == 0;
    for (uint8_t& b : rom.sha1) b = static_cast<uint8_t>(generator());
    rom.set = set;
    rom.name = name;
    index.AddRom(rom);
  }
  std::vector<uint8_t> listed = read;
  listed[0x1234] ^= 0x08;
  ListedRom rom;
  rom.size = listed.size();
  rom.crc32 = static_cast<uint32_t>(crc32_z(0, listed.data(), listed.size()));
  rom.has_sha1 = true;
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, listed.size(), listed.data());
  sha1_digest(&context, rom.sha1.size(), rom.sha1.data());
  rom.set = set;
  rom.name = name;
  index.AddRom(rom);
  index.Finish();
  return index;
}

void BM_Identify(benchmark::State& state, bool one_size) {
  const std::vector<uint8_t> read = RandomBytes(kReadBytes, 2);
  const RomIndex index = IndexOf(read, one_size);
  size_t matches = 0;
  for (auto _ : state) {
    const std::vector<romlists::Match> found = romlists::Identify(read, index);
    matches = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadBytes));
}

BENCHMARK_CAPTURE(BM_Identify, sizes_spread, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Identify, all_of_the_reads_size, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
