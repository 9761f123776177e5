// MAME's software lists as Debian's mame-data installs them, read whole into one index: known
// entries found with their names, sizes, CRC-32s and SHA-1s, the count of ROMs, the memory
// the reading takes, and the index through its cache. Without mame-data the test is skipped.
// It reads every list once (some 5 s under the sanitizers, 1 s in the normal build), and the
// cache that reading wrote; only the bound on memory is the normal build's, the sanitizers'
// own memory being more than the program's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "romlists/index_cache.h"
#include "romlists/list_sources.h"
#include "romlists/romlists_fixture.h"
#include "support/sanitized.h"
#include "testing/temp_dir.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

#if defined(KAVOR_ADDRESS_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// MAME's lists, or the reason there are none.
Result<std::vector<std::string>> MameLists() {
  std::error_code error;
  if (!std::filesystem::is_directory(kDebianMameLists, error)) {
    return Failure{std::string(kDebianMameLists) + " is not there (mame-data is not installed)"};
  }
  return FindListFiles({kDebianMameLists}, {});
}

struct KnownRom {
  const char* list;
  const char* set;
  const char* description;
  const char* name;
  uint64_t size;
  uint32_t crc32;
  const char* sha1;
  bool bad_dump;
};

// Whether the index holds the ROM, in its set of its list.
bool Holds(const RomIndex& index, const KnownRom& known) {
  for (const ListedRom& rom : index.Find(known.size, known.crc32)) {
    const RomSet& set = index.set(rom.set);
    if (index.text(rom.name) == known.name && index.text(set.name) == known.set &&
        index.text(set.description) == known.description &&
        index.text(index.list(set.list).name) == known.list && rom.has_sha1 &&
        Sha1Text(rom.sha1) == known.sha1 && rom.bad_dump == known.bad_dump) {
      return true;
    }
  }
  return false;
}

TEST(MameListsTest, AllOfThemLoadIntoOneIndexThatComesBackFromItsCache) {
  const Result<std::vector<std::string>> files = MameLists();
  if (!files) GTEST_SKIP() << files.message();
  testing::TempDir dir;
  const std::string cache = (dir.path() / "kavor").string();
  IndexLoad load;
  const Result<RomIndex> index = LoadRomIndex(*files, cache, load);
  ASSERT_TRUE(index) << index.message();
  EXPECT_FALSE(load.from_cache);
  EXPECT_TRUE(load.warnings.empty()) << load.warnings.front();
  EXPECT_EQ(index->lists().size(), files->size());
  EXPECT_GT(files->size(), 600u);
  EXPECT_GT(index->roms().size(), 200000u);
  EXPECT_EQ(load.counts.roms, index->roms().size());
  // Every ROM entry of MAME's lists is well-formed; some are never dumped.
  EXPECT_EQ(load.counts.malformed, 0u);
  EXPECT_GT(load.counts.nodumps, 0u);

  const KnownRom known[] = {
      {"a2600", "ret2hh", "Return to Haunted House (Flashback 2)", "ret2hh.bin", 4096, 0x95d29756,
       "70a5f2a6a21b970a60d531ca23ef20336a0058ff", false},
      {"a2600", "astrowar", "Astrowar", "astrowar.bin", 4096, 0x7b4b7eaf,
       "b6f01797e3e8d80f4e33da73e64aa2935af96038", true},
      // Its size written 0x4000.
      {"k28m2", "m1", "Expansion Module 1", "cm62086.vsm", 0x4000, 0x0349798b,
       "afdad242f9c7dec0c5fd83670e3d8f1637140e76", false},
  };
  for (const KnownRom& rom : known) EXPECT_TRUE(Holds(*index, rom)) << rom.list << "/" << rom.name;
  const RomList& a2600 = index->list(index->set(index->Find(4096, 0x95d29756)[0].set).list);
  EXPECT_EQ(index->text(a2600.file), "a2600.xml");
  EXPECT_EQ(index->text(a2600.description), "Atari 2600 cartridges");

  // The memory all of it took, with the cache's writing: the process's peak.
  const long peak_mib = PeakKib() / 1024;
  std::printf("%zu lists, %zu ROMs; peak memory %ld MiB\n", index->lists().size(),
              index->roms().size(), peak_mib);
  if (!kSanitized) {
    EXPECT_LE(peak_mib, 256);
  }

  // The same index again from the cache that reading wrote.
  ASSERT_TRUE(load.cache_written) << load.cache_note;
  IndexLoad again;
  const Result<RomIndex> cached = LoadRomIndex(*files, cache, again);
  ASSERT_TRUE(cached) << cached.message();
  EXPECT_TRUE(again.from_cache) << again.cache_note;
  EXPECT_EQ(cached->pool(), index->pool());
  EXPECT_EQ(cached->lists(), index->lists());
  EXPECT_EQ(cached->sets(), index->sets());
  EXPECT_EQ(cached->roms(), index->roms());
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
