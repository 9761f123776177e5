/*
 * Keeps ROMs, sets, lists and their texts in flat vectors that refer to each other by index. Texts
 * lie end to end in one pool, found through a table of offsets, with a hash map that serves only
 * to spot repeats while adding. Finish sorts the ROMs, and both lookups then search that order by
 * halves. They throw if a ROM was added or dropped since the last Finish, or if there was none.
 */
#include "romlists/rom_index.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <tuple>

namespace kavor::romlists {

namespace {

bool BySizeAndCrc(const ListedRom& a, const ListedRom& b) {
  return std::tie(a.size, a.crc32) < std::tie(b.size, b.crc32);
}

}  // namespace

RomIndex::RomIndex() {
  // Id 0 is the empty text, so a TextId left at its default reads as empty.
  pool_.push_back('\0');
  offsets_.push_back(0);
}

TextId RomIndex::AddText(std::string_view text) {
  if (text.empty()) return 0;
  if (ids_.empty()) {
    // The map is empty at first, after FromParts and after a shrink, so it is rebuilt here from
    // the texts in the pool.
    for (TextId id = 1; id < offsets_.size(); ++id) {
      ids_.emplace(std::hash<std::string_view>{}(this->text(id)), id);
    }
  }
  const size_t hash = std::hash<std::string_view>{}(text);
  const auto [first, last] = ids_.equal_range(hash);
  for (auto each = first; each != last; ++each) {
    // Different texts can share a hash, so the texts themselves are compared.
    if (this->text(each->second) == text) return each->second;
  }
  // A 0 byte inside a list's text would cut it short: the text stops there.
  text = text.substr(0, text.find('\0'));
  const auto id = static_cast<TextId>(offsets_.size());
  offsets_.push_back(static_cast<uint32_t>(pool_.size()));
  pool_.append(text);
  pool_.push_back('\0');
  ids_.emplace(hash, id);
  return id;
}

uint32_t RomIndex::AddList(const RomList& list) {
  lists_.push_back(list);
  return static_cast<uint32_t>(lists_.size() - 1);
}

uint32_t RomIndex::AddSet(const RomSet& set) {
  sets_.push_back(set);
  return static_cast<uint32_t>(sets_.size() - 1);
}

void RomIndex::AddRom(const ListedRom& rom) {
  roms_.push_back(rom);
  finished_ = false;
}

void RomIndex::Finish() {
  // Stable, so ROMs equal in size and CRC-32 stay in the order they were added.
  std::stable_sort(roms_.begin(), roms_.end(), BySizeAndCrc);
  finished_ = true;
}

void RomIndex::ShrinkTo(const Extent& extent) {
  if (extent.texts < offsets_.size() && extent.texts > 0) {
    // The first dropped text's offset is where the kept ones end, their last 0 byte included.
    pool_.resize(offsets_[extent.texts]);
    offsets_.resize(extent.texts);
    ids_.clear();  // made again from the pool on the next AddText
  }
  if (extent.lists < lists_.size()) lists_.resize(extent.lists);
  if (extent.sets < sets_.size()) sets_.resize(extent.sets);
  if (extent.roms < roms_.size()) {
    roms_.resize(extent.roms);
    finished_ = false;
  }
}

std::span<const ListedRom> RomIndex::Find(uint64_t size, uint32_t crc32) const {
  if (!finished_) throw std::logic_error("RomIndex::Find before Finish");
  ListedRom key;
  key.size = size;
  key.crc32 = crc32;
  const auto [first, last] = std::equal_range(roms_.begin(), roms_.end(), key, BySizeAndCrc);
  return {first, last};
}

std::span<const ListedRom> RomIndex::OfSize(uint64_t size) const {
  if (!finished_) throw std::logic_error("RomIndex::OfSize before Finish");
  const auto first =
      std::lower_bound(roms_.begin(), roms_.end(), size,
                       [](const ListedRom& rom, uint64_t s) { return rom.size < s; });
  const auto last = std::upper_bound(roms_.begin(), roms_.end(), size,
                                     [](uint64_t s, const ListedRom& rom) { return s < rom.size; });
  return {first, last};
}

// An id past the end gives an empty text. The view points into the pool, so adding a text can
// invalidate it.
std::string_view RomIndex::text(TextId id) const {
  if (id >= offsets_.size()) return {};
  return std::string_view(pool_.data() + offsets_[id]);
}

RomIndex RomIndex::FromParts(std::string pool, std::vector<RomList> lists, std::vector<RomSet> sets,
                             std::vector<ListedRom> roms) {
  RomIndex index;
  index.pool_ = std::move(pool);
  if (index.pool_.empty() || index.pool_.back() != '\0') index.pool_.push_back('\0');
  index.offsets_.clear();
  index.offsets_.push_back(0);
  // Each text starts one past a 0 byte: a pool of "", "a2600" and "abc" gives offsets 0, 1 and 7.
  // The search finds a 0 byte each time because the pool was made to end in one.
  for (size_t at = index.pool_.find('\0') + 1; at < index.pool_.size();
       at = index.pool_.find('\0', at) + 1) {
    index.offsets_.push_back(static_cast<uint32_t>(at));
  }
  index.lists_ = std::move(lists);
  index.sets_ = std::move(sets);
  index.roms_ = std::move(roms);
  index.Finish();
  return index;
}

}  // namespace kavor::romlists
