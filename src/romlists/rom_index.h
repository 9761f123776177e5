// The ROMs that lists of known ROMs name, by size and CRC-32: what a read is matched against.
// Each ROM keeps its SHA-1 where the list gives one, its name, and the set (a MAME software,
// a DAT's game or machine) and the list it belongs to. Texts are kept once each in a pool,
// so that every list of a large collection fits in memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavor::romlists {

// A text of the pool.
using TextId = uint32_t;

struct RomList {
  TextId file = 0;         // the list's file name, without its folder
  TextId name = 0;         // "a2600", a DAT's header name; the file's stem without one
  TextId description = 0;  // "Atari 2600 cartridges"; empty without one

  bool operator==(const RomList&) const = default;
};

struct RomSet {
  uint32_t list = 0;  // index of its list
  TextId name = 0;
  TextId description = 0;

  bool operator==(const RomSet&) const = default;
};

using Sha1 = std::array<uint8_t, 20>;  // as reports/sums.h's Sha1Of gives it

struct ListedRom {
  uint64_t size = 0;
  uint32_t crc32 = 0;
  bool has_sha1 = false;
  bool bad_dump = false;  // the list marks it a known bad dump
  Sha1 sha1{};
  uint32_t set = 0;  // index of its set
  TextId name = 0;

  bool operator==(const ListedRom&) const = default;
};

class RomIndex {
 public:
  RomIndex();

  // The id of `text` in the pool, the same for the same text.
  TextId AddText(std::string_view text);
  uint32_t AddList(const RomList& list);
  uint32_t AddSet(const RomSet& set);
  // A ROM of a set already added. ROMs without a CRC-32 (a list's "nodump") are not added.
  void AddRom(const ListedRom& rom);
  // Sorts the ROMs by size and CRC-32; the finding below needs it, adding undoes it.
  void Finish();

  // How far the index has grown: a list read half when it failed is taken back to it.
  struct Extent {
    size_t texts = 0;
    size_t lists = 0;
    size_t sets = 0;
    size_t roms = 0;
  };
  Extent extent() const { return {offsets_.size(), lists_.size(), sets_.size(), roms_.size()}; }
  // Drops what was added since `extent` was taken (with no Finish() in between, which
  // reorders the ROMs).
  void ShrinkTo(const Extent& extent);

  // The ROMs of `size` bytes whose CRC-32 is `crc32`.
  std::span<const ListedRom> Find(uint64_t size, uint32_t crc32) const;
  // Every ROM of `size` bytes, in ascending CRC-32.
  std::span<const ListedRom> OfSize(uint64_t size) const;

  std::string_view text(TextId id) const;
  const RomList& list(uint32_t index) const { return lists_[index]; }
  const RomSet& set(uint32_t index) const { return sets_[index]; }
  const std::vector<RomList>& lists() const { return lists_; }
  const std::vector<RomSet>& sets() const { return sets_; }
  const std::vector<ListedRom>& roms() const { return roms_; }
  // The pool whole: each text followed by a 0 byte, text 0 the empty one.
  const std::string& pool() const { return pool_; }

  // An index of the parts above, as a cache file holds them; the pool must hold the texts
  // the ids name. Finish() is called.
  static RomIndex FromParts(std::string pool, std::vector<RomList> lists, std::vector<RomSet> sets,
                            std::vector<ListedRom> roms);

 private:
  std::string pool_;
  std::vector<uint32_t> offsets_;  // of each text in the pool
  // The ids of the texts by their hash, made on the first AddText (a cache's index has none).
  std::unordered_multimap<size_t, TextId> ids_;
  std::vector<RomList> lists_;
  std::vector<RomSet> sets_;
  std::vector<ListedRom> roms_;
  bool finished_ = false;
};

}  // namespace kavor::romlists
