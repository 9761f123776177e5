// The index's cache: the same index back from it, a cache of other or changed lists passed
// over and made again, a damaged cache (cut short, a bit changed, another version, ids and
// indexes outside its arrays) never trusted, and a cache that cannot be written no failure.
#include "romlists/index_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "romlists/index_file.h"
#include "romlists_fixture.h"
#include "testing/temp_dir.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;

// Of its four ROMs three reach the index, as the nodump is only counted. The size and CRC-32 of
// two.bin are also those of tape.bin in kDat, so that one search has two answers.
constexpr const char* kCarts = R"xml(<?xml version="1.0"?>
<softwarelist name="carts" description="Cartridges">
  <software name="one"><description>One</description>
    <part name="cart"><dataarea name="rom">
      <rom name="one.bin" size="8192" crc="1234abcd" sha1="70a5f2a6a21b970a60d531ca23ef20336a0058ff"/>
      <rom name="one-hi.bin" size="8192" crc="4321abcd" status="baddump"/>
      <rom name="gone.bin" size="8192" status="nodump"/>
    </dataarea></part>
  </software>
  <software name="two"><description>Two</description>
    <part name="cart"><dataarea name="rom"><rom name="two.bin" size="4096" crc="00000002"/></dataarea></part>
  </software>
</softwarelist>
)xml";

// The size 12x is malformed on purpose: that ROM is counted as such and left out, while the rest
// of the list is used.
constexpr const char* kDat = R"dat(clrmamepro ( name "Tapes" description "Tapes (2024)" )
game ( name "Tape" description "A tape" rom ( name "tape.bin" size 4096 crc 00000002 ) )
game ( name "Bad" rom ( name "bad.bin" size 12x crc 00000003 ) )
)dat";

// The third format read. Its one ROM brings the index to five: three from the cartridges, one tape
// and one disk.
constexpr const char* kLogiqx = R"xml(<datafile><header><name>Disks</name></header>
<game name="disk"><rom name="disk.img" size="1024" crc="cafebabe" sha1="cf0efc58ffc8ae2ac49d96177cc8b3e299e95160"/></game>
</datafile>
)xml";

// Three lists of different formats and a cache folder not yet made. The tests change files_ and
// cache_ in place, and Load() uses whatever they hold at that moment.
class IndexCacheTest : public ListFolderTest {
 protected:
  void SetUp() override {
    // The order is relied on: tests name the cartridges as files_[0] and the tapes as files_[1].
    files_ = {Write("lists/carts.xml", kCarts), Write("lists/tapes.dat", kDat),
              Write("lists/disks.xml", kLogiqx)};
    // Two levels deep with neither folder there, so the first load has to make both.
    cache_ = Path("cache/kavor");
  }

  Result<RomIndex> Load(IndexLoad& load) const { return LoadRomIndex(files_, cache_, load); }

  // The index of the lists read afresh, without a cache.
  RomIndex Fresh() const {
    IndexLoad load;
    // The empty cache path keeps this reading from using the cache under test or writing over it.
    Result<RomIndex> index = LoadRomIndex(files_, "", load);
    EXPECT_TRUE(index) << index.message();
    EXPECT_FALSE(load.from_cache);
    // ASSERT cannot be used in a function that returns a value, so a failed load is recorded above
    // and an empty index returned.
    return index ? std::move(*index) : RomIndex();
  }

  // Compares the raw arrays as well as the printed lines. Equal pools and arrays mean that the
  // text ids agree too, not only the texts they lead to.
  static void ExpectSame(const RomIndex& a, const RomIndex& b, const std::string& what) {
    EXPECT_EQ(a.pool(), b.pool()) << what;
    EXPECT_EQ(a.lists(), b.lists()) << what;
    EXPECT_EQ(a.sets(), b.sets()) << what;
    EXPECT_EQ(a.roms(), b.roms()) << what;
    EXPECT_EQ(RomLines(a), RomLines(b)) << what;
    EXPECT_EQ(ListLines(a), ListLines(b)) << what;
  }

  std::string CacheFile() const { return CacheFileIn(cache_); }

  // Moves the file's modification time by `seconds`.
  static void Touch(const std::string& file, int seconds) {
    // Moved by whole seconds, because a file rewritten at once could keep the same time on a file
    // system with coarse time stamps.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(seconds));
  }

  std::vector<std::string> files_;
  std::string cache_;
};

// The first load finds no cache, reads the lists and writes one; the second is served from it and
// writes nothing. The counts must come back as well, since a load from the cache parses no list
// that could give them.
TEST_F(IndexCacheTest, TheCacheGivesTheSameIndexBack) {
  IndexLoad first;
  Result<RomIndex> read = Load(first);
  ASSERT_TRUE(read) << read.message();
  EXPECT_FALSE(first.from_cache);
  EXPECT_EQ(first.cache_note, "no cache yet");
  EXPECT_TRUE(first.cache_written);
  EXPECT_TRUE(first.warnings.empty());
  EXPECT_EQ(first.counts.roms, 5u);
  EXPECT_EQ(first.counts.nodumps, 1u);
  EXPECT_EQ(first.counts.malformed, 1u);
  // The folders made for the cache are the user's alone.
  EXPECT_EQ(fs::status(cache_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(Path("cache")).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(CacheFile()).type(), fs::file_type::regular);

  IndexLoad second;
  Result<RomIndex> cached = Load(second);
  ASSERT_TRUE(cached) << cached.message();
  EXPECT_TRUE(second.from_cache);
  EXPECT_EQ(second.cache_note, "");
  EXPECT_FALSE(second.cache_written);
  EXPECT_EQ(second.counts.roms, first.counts.roms);
  EXPECT_EQ(second.counts.sets, first.counts.sets);
  EXPECT_EQ(second.counts.nodumps, first.counts.nodumps);
  EXPECT_EQ(second.counts.malformed, first.counts.malformed);
  ExpectSame(*cached, *read, "from the cache");
  EXPECT_EQ(cached->roms().size(), 5u);

  // The cached index is searched, and grows, as the one read.
  ASSERT_EQ(cached->Find(4096, 2).size(), 2u);
  // Equal matches come in the order of the lists, so the tape is second, after the cartridge's
  // two.bin.
  EXPECT_EQ(RomLine(*cached, cached->Find(4096, 2)[1]),
            "Tapes/Tape (A tape): tape.bin 4096 00000002");
  // A text the pool already has and then a new one must get the same ids from both indexes, so
  // adding goes on from the cache as it would from the lists.
  EXPECT_EQ(cached->AddText("one.bin"), read->AddText("one.bin"));
  EXPECT_EQ(cached->AddText("a new text"), read->AddText("a new text"));
}

// The order the files are given in does not matter: the key is their sorted paths.
TEST_F(IndexCacheTest, TheFilesInAnotherOrderUseTheCache) {
  IndexLoad load;
  ASSERT_TRUE(Load(load));
  std::vector<std::string> reversed(files_.rbegin(), files_.rend());
  IndexLoad again;
  ASSERT_TRUE(LoadRomIndex(reversed, cache_, again));
  EXPECT_TRUE(again.from_cache);
}

// The steps build on each other: each load that refuses the cache writes a new one, which the next
// step then makes out of date.
TEST_F(IndexCacheTest, AChangedOrAddedListMakesTheCacheAgain) {
  IndexLoad load;
  ASSERT_TRUE(Load(load));
  ASSERT_TRUE(load.cache_written);

  // A list changed: a new time (its size the same).
  Write("lists/tapes.dat",
        std::string(kDat).replace(std::string(kDat).find("00000002"), 8, "00000009"));
  // The replaced CRC-32 has the same length, so the size cannot give the change away; the moved
  // time must.
  Touch(files_[1], 10);
  IndexLoad changed;
  Result<RomIndex> index = Load(changed);
  ASSERT_TRUE(index);
  EXPECT_FALSE(changed.from_cache);
  EXPECT_EQ(changed.cache_note, "made from other lists, or older ones");
  EXPECT_EQ(index->Find(4096, 9).size(), 1u);
  EXPECT_EQ(index->Find(4096, 2).size(), 1u);  // carts' two.bin alone
  ExpectSame(*index, Fresh(), "changed");

  // Only its time changed.
  Touch(files_[0], 20);
  IndexLoad touched;
  ASSERT_TRUE(Load(touched));
  // The contents are the same as before, yet the lists are read again: the cache goes by the path,
  // size and time of a file, not by its text.
  EXPECT_FALSE(touched.from_cache);

  // A list added.
  files_.push_back(
      Write("lists/more.dat", "game ( name more rom ( name m.bin size 1 crc 0000000a ) )"));
  IndexLoad added;
  index = Load(added);
  ASSERT_TRUE(index);
  EXPECT_FALSE(added.from_cache);
  // The CRC-32 0000000a of the new list, in decimal.
  EXPECT_EQ(index->Find(1, 10).size(), 1u);

  // A list left out.
  files_.erase(files_.begin());
  IndexLoad fewer;
  index = Load(fewer);
  ASSERT_TRUE(index);
  EXPECT_FALSE(fewer.from_cache);
  EXPECT_EQ(index->lists().size(), 3u);

  // And the cache of the last is used again.
  IndexLoad same;
  // Nothing changed since the load before, so the cache that load wrote is used.
  index = Load(same);
  ASSERT_TRUE(index);
  EXPECT_TRUE(same.from_cache);
  ExpectSame(*index, Fresh(), "the last lists");
}

// A list that cannot be read is a warning naming it, the others are used, and the cache
// says so again each time it is used.
TEST_F(IndexCacheTest, AFailingListIsAWarningFromTheCacheToo) {
  // Its elements are left open, so the reading fails partway through the file.
  const std::string broken = Write("lists/broken.xml", "<softwarelist name='b'><software>");
  files_.push_back(broken);
  // The first turn reads the lists and writes the cache, warning included; the second must get the
  // same warning without reading the broken file.
  for (const bool from_cache : {false, true}) {
    IndexLoad load;
    Result<RomIndex> index = Load(load);
    ASSERT_TRUE(index) << index.message();
    EXPECT_EQ(load.from_cache, from_cache);
    ASSERT_EQ(load.warnings.size(), 1u);
    // Searching backwards from position 0 finds only a match at the very start, so the warning
    // must begin with the file's path.
    EXPECT_EQ(load.warnings[0].rfind(broken + ": not well-formed XML", 0), 0u) << load.warnings[0];
    // The broken file adds no list, not even an empty one.
    EXPECT_EQ(index->lists().size(), 3u);
  }
}

// No files given and none readable are different failures with different messages; the second
// carries the reason of the file that failed.
TEST_F(IndexCacheTest, NoListReadIsAFailure) {
  IndexLoad load;
  const Result<RomIndex> none = LoadRomIndex({}, cache_, load);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.message(), "no ROM lists to read");

  const std::string broken = Write("broken.dat", "game ( name x");
  const Result<RomIndex> failed = LoadRomIndex({broken}, cache_, load);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.message().find("no ROM list could be read: " + broken + ": line 1"),
            std::string::npos)
      << failed.message();
  // Neither failure left a cache behind, which a later load could have taken for an empty index.
  EXPECT_FALSE(fs::exists(CacheFile()));
}

TEST_F(IndexCacheTest, ACacheThatCannotBeWrittenIsNoFailure) {
  // The cache's folder would be inside a plain file: no one, root neither, can make it.
  Write("plain", "a file");
  cache_ = Path("plain/kavor");
  IndexLoad load;
  Result<RomIndex> index = Load(load);
  ASSERT_TRUE(index) << index.message();
  EXPECT_FALSE(load.cache_written);
  EXPECT_TRUE(load.warnings.empty()) << "every list was read";
  // The reason has a field of its own, apart from the warnings, which are about lists.
  EXPECT_NE(load.not_cached, "") << "why it was not cached";
  ExpectSame(*index, Fresh(), "not cached");

  // Without a cache folder, nothing is looked for nor written.
  IndexLoad none;
  // An empty folder turns the cache off: the note says so, and no file name is made up.
  ASSERT_TRUE(LoadRomIndex(files_, "", none));
  EXPECT_EQ(none.cache_file, "");
  EXPECT_EQ(none.cache_note, "no cache folder");
  EXPECT_FALSE(none.cache_written);
  EXPECT_TRUE(none.warnings.empty());
}

// A cache cut short anywhere, or with any one bit changed, is never trusted: the lists are
// read again, the index is theirs, and the cache is made again.
TEST_F(IndexCacheTest, ADamagedCacheIsNeverTrusted) {
  IndexLoad load;
  ASSERT_TRUE(Load(load));
  const std::vector<uint8_t> good = testing::ReadFile(CacheFile());
  // Makes sure that both sweeps below reach past the 64 bytes they try one by one.
  ASSERT_GT(good.size(), 100u);
  const RomIndex fresh = Fresh();

  std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
  // Every length below 64 is tried, which covers the 28-byte header and the start of the content,
  // then every 37th to keep the test short.
  for (size_t length = 0; length < good.size(); length += (length < 64 ? 1 : 37)) {
    damaged.emplace_back("cut to " + std::to_string(length),
                         std::vector<uint8_t>(good.begin(), good.begin() + length));
  }
  damaged.emplace_back("a byte more", good);
  damaged.back().second.push_back(0);
  // Every bit of the first 64 bytes, then every 61st. As 61 is 7 * 8 + 5, the place within the
  // byte moves by five each time and so goes through all eight.
  for (size_t bit = 0; bit < good.size() * 8; bit += (bit < 64 * 8 ? 1 : 61)) {
    std::vector<uint8_t> flipped = good;
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    damaged.emplace_back("bit " + std::to_string(bit) + " changed", std::move(flipped));
  }
  std::vector<uint8_t> last_bit = good;
  // Changed separately, since the steps of 61 need not end on the last byte.
  last_bit.back() ^= 0x80;
  damaged.emplace_back("the last bit changed", std::move(last_bit));

  for (const auto& [what, bytes] : damaged) {
    testing::WriteFile(CacheFile(), bytes);
    IndexLoad again;
    Result<RomIndex> index = Load(again);
    ASSERT_TRUE(index) << what << ": " << index.message();
    EXPECT_FALSE(again.from_cache) << what;
    EXPECT_FALSE(again.cache_note.empty()) << what;
    EXPECT_TRUE(again.cache_written) << what;
    ExpectSame(*index, fresh, what);
    // Compares byte for byte, so the same unchanged lists must give the same file: nothing in it
    // may depend on when it was written.
    EXPECT_EQ(testing::ReadFile(CacheFile()), good) << what << ": the cache made again";
  }
}

// The bytes are changed without sealing the file again, so the check is wrong in the later cases
// too. That the change at byte 36 is still put down to other lists shows that the lists are
// compared before the check is.
TEST_F(IndexCacheTest, TheCacheSaysWhyItIsNotUsed) {
  IndexLoad load;
  ASSERT_TRUE(Load(load));
  const std::vector<uint8_t> good = testing::ReadFile(CacheFile());
  const struct {
    const char* what;
    // The header has its magic at 0, the version at 8, the length at 12 and the check at 20; the
    // content starts at 28.
    size_t at;      // the byte changed
    uint8_t value;  // what it becomes
    const char* note;
  } cases[] = {
      {"another magic", 0, 'k', "not a cache file of kavor's"},
      {"another version", 8, 2, "a cache of another version (2, not 1)"},
      {"another length", 12, static_cast<uint8_t>(good[12] + 1), "the cache is damaged: "},
      {"another check", 20, static_cast<uint8_t>(good[20] ^ 1), "its check does not match"},
      {"a list's size", 28 + 4 + 4, static_cast<uint8_t>(good[36] ^ 1), "made from other lists"},
      {"the last ROM's name", good.size() - 1, static_cast<uint8_t>(good.back() ^ 1),
       "its check does not match"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.at] = c.value;
    testing::WriteFile(CacheFile(), bytes);
    IndexLoad again;
    ASSERT_TRUE(Load(again)) << c.what;
    EXPECT_FALSE(again.from_cache) << c.what;
    // Looks for a part of the note only, as some cases give just its beginning or its end.
    EXPECT_NE(again.cache_note.find(c.note), std::string::npos)
        << c.what << ": " << again.cache_note;
  }
}

// A cache whose check is right but whose ids or indexes point outside its arrays (as a
// cache of a faulty writer would be) is refused by the bounds, not by the check.
TEST(IndexFileTest, IdsAndIndexesOutsideTheArraysAreRefused) {
  // The length is given because the text contains 0 bytes, and without it the string would end at
  // the first. It is 1 + 6 + 4 + 8 = 19, and text 0 is the empty one.
  const std::string pool("\0carts\0one\0one.bin\0", 19);  // texts 0 to 3
  const std::vector<ListFileStamp> stamps = {{"/lists/carts.xml", 100, 5}};
  // Only the set and the name vary, the two fields of a ROM that point into other arrays.
  const auto rom = [](uint32_t set, uint32_t name) {
    ListedRom r;
    r.size = 16;
    r.crc32 = 1;
    r.set = set;
    r.name = name;
    return r;
  };
  const struct {
    const char* what;
    // A list is its file, name and description, and a set is its list, name and description. All
    // but the set's list are text ids, so 4 is the first one outside this pool, and list 1 the
    // first outside one list.
    std::vector<RomList> lists;
    std::vector<RomSet> sets;
    std::vector<ListedRom> roms;
    const char* failure;  // empty for a cache that is right
  } cases[] = {
      {"all within", {{1, 1, 0}}, {{0, 2, 0}}, {rom(0, 3)}, ""},
      {"a ROM's set", {{1, 1, 0}}, {{0, 2, 0}}, {rom(1, 3)}, "a ROM of a set that is not there"},
      {"a ROM's name", {{1, 1, 0}}, {{0, 2, 0}}, {rom(0, 4)}, "a ROM's name outside the pool"},
      {"a set's list", {{1, 1, 0}}, {{1, 2, 0}}, {rom(0, 3)}, "a set of a list that is not there"},
      {"a set's name", {{1, 1, 0}}, {{0, 99, 0}}, {rom(0, 3)}, "a set's text outside the pool"},
      {"a set's description",
       {{1, 1, 0}},
       {{0, 2, 4}},
       {rom(0, 3)},
       "a set's text outside the pool"},
      {"a list's file", {{4, 1, 0}}, {{0, 2, 0}}, {rom(0, 3)}, "a list's text outside the pool"},
      {"a list's description",
       {{1, 1, 0xFFFFFFFF}},
       {{0, 2, 0}},
       {rom(0, 3)},
       "a list's text outside the pool"},
      {"sets without lists", {}, {{0, 2, 0}}, {rom(0, 3)}, "a set of a list that is not there"},
  };
  for (const auto& c : cases) {
    const RomIndex index = RomIndex::FromParts(pool, c.lists, c.sets, c.roms);
    // The encoder takes the ids as they are and makes the check over them, so the check is right
    // and only the decoder's bounds can refuse the file.
    const std::vector<uint8_t> bytes = EncodeIndexFile(stamps, {}, {}, index);
    const Result<IndexFileContent> decoded = DecodeIndexFile(bytes, stamps);
    // An empty failure marks the case that must decode. It shows that the others fail by their one
    // changed id, not by something they all share.
    if (*c.failure == '\0') {
      ASSERT_TRUE(decoded) << c.what << ": " << decoded.message();
      EXPECT_EQ(decoded->index.roms(), index.roms()) << c.what;
      EXPECT_EQ(decoded->index.text(decoded->index.roms()[0].name), "one.bin") << c.what;
      continue;
    }
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.message(), std::string("the cache is damaged: ") + c.failure) << c.what;
  }
}

// Every count, length and field is checked beyond the check of the bytes: a file sealed with
// its check over wrong content (a faulty writer's) is refused all the same.
TEST(IndexFileTest, EveryBoundIsCheckedBeyondTheCheck) {
  const std::string path = "/l.dat";
  const std::string warning = "a warning";
  const std::string pool("\0a\0b.bin\0", 9);
  const std::vector<ListFileStamp> stamps = {{path, 1, 1}};
  ListedRom rom;
  rom.size = 1;
  rom.name = 2;
  const RomIndex index = RomIndex::FromParts(pool, {{1, 1, 0}}, {{0, 1, 0}}, {rom});
  const std::vector<uint8_t> good = EncodeIndexFile(stamps, {warning}, {}, index);
  // Where the fields are (index_file.h): the header, the lists, the warnings, the counts.
  const size_t warnings_at = 28 + 4 + 4 + path.size() + 16;
  // After the count of warnings come the one warning with its length and five counts of 8 bytes.
  // With a 6-byte path and a 9-byte warning, warnings_at is 58 and pool_at 58 + 4 + 4 + 9 + 40 =
  // 115.
  const size_t pool_at = warnings_at + 4 + 4 + warning.size() + 5 * 8;
  const size_t texts_at = pool_at + 8 + pool.size();
  // Passes the count of texts, then one list and one set, each an array with a 4-byte count and 12
  // bytes for its three ids.
  const size_t roms_at = texts_at + 4 + (4 + 12) + (4 + 12);
  // Within the first ROM, past the count of ROMs, its 8-byte size and its 4-byte CRC-32.
  const size_t flags_at = roms_at + 4 + 8 + 4;
  // The rest of the ROM is its flags, a SHA-1 of 20 bytes and two ids, 213 bytes in all. If the
  // layout moves, the test stops here and does not change the wrong fields below.
  ASSERT_EQ(good.size(), flags_at + 1 + 20 + 4 + 4);
  const Result<IndexFileContent> decoded = DecodeIndexFile(good, stamps);
  ASSERT_TRUE(decoded) << decoded.message();
  EXPECT_EQ(decoded->warnings, std::vector<std::string>{warning});
  EXPECT_EQ(RomLines(decoded->index), std::vector<std::string>{"a/a (): b.bin 1 00000000"});

  // Writes the lowest byte first, as the file stores its numbers: 0x01020304 becomes 04 03 02 01.
  const auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  const auto put64 = [](std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  const struct {
    const char* what;
    // Gets the whole vector, not only a place and a value, because one case makes the file longer.
    std::function<void(std::vector<uint8_t>&)> change;
    const char* failure;
  } cases[] = {
      {"a warning count past the end", [&](auto& b) { put32(b, warnings_at, 0xFFFFFFFF); },
       "cut short before its arrays"},
      {"a pool past the end", [&](auto& b) { put64(b, pool_at, good.size()); },
       "cut short before its arrays"},
      {"a pool of over 4 GiB", [&](auto& b) { put64(b, pool_at, uint64_t{1} << 32); },
       "a pool of over 4 GiB"},
      {"one text more than the pool holds", [&](auto& b) { put32(b, texts_at, 4); },
       "a pool that does not hold the texts it says"},
      {"a pool without its last 0 byte", [&](auto& b) { b[texts_at - 1] = 'x'; },
       "a pool of texts that does not begin and end with a 0 byte"},
      {"a pool without its first 0 byte", [&](auto& b) { b[pool_at + 8] = 'x'; },
       "a pool of texts that does not begin and end with a 0 byte"},
      {"a ROM count past the end", [&](auto& b) { put32(b, roms_at, 0xFFFFFFFF); },
       "cut short in its arrays"},
      {"a ROM count one more", [&](auto& b) { put32(b, roms_at, 2); }, "cut short in its arrays"},
      {"a ROM count one less", [&](auto& b) { put32(b, roms_at, 0); }, "bytes after its last ROM"},
      {"unknown flags", [&](auto& b) { b[flags_at] = 4; }, "a ROM with unknown flags"},
      {"a SHA-1 without its flag", [&](auto& b) { b[flags_at + 1] = 1; },
       "a SHA-1 of a ROM without one"},
      {"a byte after the end", [&](auto& b) { b.push_back(0); }, "bytes after its last ROM"},
  };
  for (const auto& c : cases) {
    // Starts from the good file each time, so that no change carries over into the next case.
    std::vector<uint8_t> bytes = good;
    c.change(bytes);
    // Without this the wrong check would refuse the file first, and the bound meant by the case
    // would not be reached.
    SealIndexFile(bytes);
    const Result<IndexFileContent> refused = DecodeIndexFile(bytes, stamps);
    ASSERT_FALSE(refused) << c.what;
    EXPECT_EQ(refused.message(), std::string("the cache is damaged: ") + c.failure) << c.what;
  }
  // The file itself is good; only the last number of the stamp asked for differs. The message
  // lacks the "damaged" opening, as such a cache is out of date and not broken.
  const Result<IndexFileContent> other = DecodeIndexFile(good, {{path, 1, 2}});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.message(), "made from other lists, or older ones");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
