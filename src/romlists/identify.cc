#include "romlists/identify.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "reports/sums.h"
#include "romlists/crc_bit_flips.h"

namespace kavor::romlists {
namespace {
namespace identify_parts {

constexpr double kCrcValues = 4294967296.0;

uint64_t NotBlank(std::span<const uint8_t> bytes) {
  return static_cast<uint64_t>(
      std::count_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0xFF; }));
}

// The ROMs of `roms` (one size, by CRC-32) whose CRC-32 is `crc`.
std::span<const ListedRom> WithCrc(std::span<const ListedRom> roms, uint32_t crc) {
  const auto first = std::lower_bound(roms.begin(), roms.end(), crc,
                                      [](const ListedRom& r, uint32_t c) { return r.crc32 < c; });
  const auto last = std::upper_bound(first, roms.end(), crc,
                                     [](uint32_t c, const ListedRom& r) { return c < r.crc32; });
  return {first, last};
}

// A part of the read that the one-bit search looks at: the whole read or a lane.
struct BitSearchPart {
  Match where;  // kind, range and lane of its matches
  uint64_t size = 0;
  uint32_t crc = 0;
  uint64_t not_blank = 0;  // bytes other than FFh
  std::span<const ListedRom> roms;
  std::optional<std::vector<uint8_t>> bytes;  // made when a SHA-1 is to be checked
};

// The read's address of byte `at` of the lane `where` names.
uint64_t ReadAddress(const Match& where, uint64_t at) {
  const uint64_t group = at / where.lane_width;
  return where.first + (group * where.lanes + where.lane) * where.lane_width +
         at % where.lane_width;
}

// The bytes of the lane (or the whole read) `where` names.
void CopyLane(std::span<const uint8_t> read, const Match& where, std::vector<uint8_t>& lane) {
  const uint64_t step = uint64_t{where.lanes} * where.lane_width;
  lane.resize(where.length / where.lanes);
  uint8_t* out = lane.data();
  for (uint64_t at = where.first + uint64_t{where.lane} * where.lane_width;
       at < where.first + where.length; at += step) {
    std::memcpy(out, read.data() + at, where.lane_width);
    out += where.lane_width;
  }
}

class Finder {
 public:
  Finder(std::span<const uint8_t> read, const RomIndex& index) : read_(read), index_(index) {}

  std::vector<Match> Run() {
    if (read_.empty()) return {};
    FindParts();
    FindLanes();
    FindOneBitOff();
    return std::move(matches_);
  }

 private:
  double Chance(uint64_t size, uint64_t places) const {
    return static_cast<double>(index_.OfSize(size).size()) * static_cast<double>(places) /
           kCrcValues;
  }

  // A match of each ROM listed with the size and CRC-32 of `part` whose SHA-1, where the list
  // gives one, is the part's; whether there was one.
  bool AddListed(std::span<const uint8_t> part, uint32_t crc, const Match& where) {
    std::optional<Sha1> sha1;
    bool any = false;
    for (const ListedRom& rom : index_.Find(part.size(), crc)) {
      if (rom.has_sha1) {
        if (!sha1) sha1 = Sha1Of(part);
        if (*sha1 != rom.sha1) continue;
      }
      Match match = where;
      match.rom = &rom;
      match.evidence = rom.has_sha1 ? MatchEvidence::kSha1 : MatchEvidence::kCrc32Only;
      matches_.push_back(match);
      any = true;
    }
    return any;
  }

  // The whole read, and its aligned blocks of n / 2, n / 4, ... bytes, larger ones first.
  // The sums of the blocks of each size come from those of the smallest (the units), two by
  // two, so that the read is summed once.
  void FindParts() {
    const uint64_t n = read_.size();
    int depth = 0;  // the number of halvings down to the units
    for (uint64_t s = n; s % 2 == 0 && s / 2 >= kSmallestPart; s /= 2) ++depth;
    const uint64_t unit = n >> depth;
    const uint64_t units = uint64_t{1} << depth;

    // crcs[level][j] and blank[level][j]: block j of n >> level bytes.
    std::vector<std::vector<uint32_t>> crcs(depth + 1);
    std::vector<std::vector<bool>> blank(depth + 1);
    std::vector<uint64_t> not_blank_before(units + 1, 0);  // units other than blank, by unit
    crcs[depth].resize(units);
    blank[depth].resize(units);
    for (uint64_t j = 0; j < units; ++j) {
      const auto bytes = read_.subspan(j * unit, unit);
      crcs[depth][j] = Crc32Of(bytes);
      blank[depth][j] = NotBlank(bytes) == 0;
      not_blank_before[j + 1] = not_blank_before[j] + (blank[depth][j] ? 0 : 1);
    }
    for (int level = depth - 1; level >= 0; --level) {
      const uLong op = crc32_combine_gen(static_cast<z_off_t>(n >> (level + 1)));
      const uint64_t blocks = uint64_t{1} << level;
      crcs[level].resize(blocks);
      blank[level].resize(blocks);
      for (uint64_t j = 0; j < blocks; ++j) {
        crcs[level][j] = static_cast<uint32_t>(
            crc32_combine_op(crcs[level + 1][2 * j], crcs[level + 1][2 * j + 1], op));
        blank[level][j] = blank[level + 1][2 * j] && blank[level + 1][2 * j + 1];
      }
    }
    whole_crc_ = crcs[0][0];
    if (blank[0][0]) return;
    Match whole;
    whole.kind = MatchKind::kWhole;
    whole.length = n;
    whole.chance_hits = Chance(n, 1);
    if (AddListed(read_, crcs[0][0], whole)) return;

    std::vector<bool> covered(units, false);
    for (int level = 1; level <= depth; ++level) {
      const uint64_t size = n >> level;
      const uint64_t blocks = uint64_t{1} << level;
      const uint64_t units_per_block = units >> level;
      const auto& crc = crcs[level];
      // Covering is by aligned blocks of this size or larger: a block is inside or apart.
      if (std::all_of(crc.begin(), crc.end(), [&](uint32_t c) { return c == crc[0]; }) &&
          std::memcmp(read_.data() + size, read_.data(), n - size) == 0) {
        // Every block is the first: it is the one match of this size, or there is none.
        if (covered[0]) continue;
        Match repeated;
        repeated.kind = MatchKind::kRepeated;
        repeated.length = size;
        repeated.repeats = static_cast<uint32_t>(blocks);
        repeated.chance_hits = Chance(size, 1);
        if (AddListed(read_.first(size), crc[0], repeated)) covered.assign(units, true);
        continue;
      }
      for (uint64_t j = 0; j < blocks; ++j) {
        const uint64_t first_unit = j * units_per_block;
        if (covered[first_unit] || blank[level][j]) continue;
        const uint64_t not_blank_inside =
            not_blank_before[first_unit + units_per_block] - not_blank_before[first_unit];
        Match block;
        block.kind = not_blank_inside == not_blank_before[units] ? MatchKind::kBlockInBlank
                                                                 : MatchKind::kBlock;
        block.first = j * size;
        block.length = size;
        block.chance_hits = Chance(size, blocks);
        if (AddListed(read_.subspan(j * size, size), crc[j], block)) {
          std::fill_n(covered.begin() + static_cast<ptrdiff_t>(first_unit), units_per_block, true);
        }
      }
    }
  }

  // The read's lanes, each matched as a ROM of its own, and kept for the one-bit search.
  void FindLanes() {
    const uint64_t n = read_.size();
    Match whole;
    whole.kind = MatchKind::kOneBitOff;
    whole.length = n;
    AddBitSearchPart(whole, whole_crc_, NotBlank(read_));

    static constexpr struct { uint32_t lanes, width; } kLayouts[] = {{2, 1}, {4, 1}, {2, 2}};
    std::vector<uint8_t> lane;
    for (const auto& layout : kLayouts) {
      const uint64_t step = uint64_t{layout.lanes} * layout.width;
      if (n % step != 0 || n / layout.lanes < kSmallestPart) continue;
      for (uint32_t k = 0; k < layout.lanes; ++k) {
        Match where;
        where.kind = MatchKind::kLane;
        where.length = n;
        where.lanes = layout.lanes;
        where.lane = k;
        where.lane_width = layout.width;
        CopyLane(read_, where, lane);
        const uint64_t not_blank = NotBlank(lane);
        if (not_blank == 0) continue;
        const uint32_t crc = Crc32Of(lane);
        where.chance_hits = Chance(lane.size(), 1);
        AddListed(lane, crc, where);
        where.kind = MatchKind::kOneBitOff;
        AddBitSearchPart(where, crc, not_blank);
      }
    }
  }

  void AddBitSearchPart(const Match& where, uint32_t crc, uint64_t not_blank) {
    const uint64_t size = where.length / where.lanes;
    if (not_blank == 0 || size > kLargestBitSearch) return;
    BitSearchPart part;
    part.where = where;
    part.where.chance_hits = Chance(size, 8 * size);
    part.size = size;
    part.crc = crc;
    part.not_blank = not_blank;
    part.roms = index_.OfSize(size);
    if (!part.roms.empty()) parts_.push_back(std::move(part));
  }

  // The whole read and each lane against the listed ROMs of its size that differ from it in
  // one bit: such a ROM's CRC-32 is the part's xor one bit's difference. All the parts' listed
  // CRCs, xor the part's, go into one bit filter, and one walk of the differences from the
  // last bit back serves every part (a difference depends on the distance from the end
  // alone); each filter hit is looked up in the part's listed ROMs. With K listed ROMs of a
  // size, the 8 * size differences give K * 8 * size / 2^32 hits by chance (a match's
  // chance_hits): frequent for a size the lists hold many ROMs of, so a hit is confirmed by
  // the SHA-1 where the list has one, and one whose SHA-1 differs is dropped.
  void FindOneBitOff() {
    if (parts_.empty()) return;
    uint64_t listed = 0, longest = 0;
    for (const BitSearchPart& part : parts_) {
      listed += part.roms.size();
      longest = std::max(longest, part.size);
    }
    // 32 filter bits per listed CRC (a hit by chance in 1 of 32 steps), at most 2^28 bits.
    const uint64_t filter_bits =
        std::bit_ceil(std::clamp<uint64_t>(listed * 32, 4096, uint64_t{1} << 28));
    const uint32_t mask = static_cast<uint32_t>(filter_bits - 1);
    std::vector<uint64_t> filter(filter_bits / 64, 0);
    for (const BitSearchPart& part : parts_) {
      for (const ListedRom& rom : part.roms) {
        const uint32_t key = (part.crc ^ rom.crc32) & mask;
        filter[key >> 6] |= uint64_t{1} << (key & 63);
      }
    }

    std::vector<std::pair<size_t, Match>> found;  // the part's index, the match
    uint32_t difference = kCrc32LastBitFlip;
    for (uint64_t distance = 0; distance < longest * 8; ++distance) {
      const uint32_t key = difference & mask;
      if ((filter[key >> 6] >> (key & 63)) & 1) {
        for (size_t p = 0; p < parts_.size(); ++p) {
          if (distance < parts_[p].size * 8) OneBitOff(p, distance, difference, found);
        }
      }
      difference = Crc32FlipOfBitBefore(difference);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first, a.second.flipped_address, a.second.flipped_bit) <
             std::tie(b.first, b.second.flipped_address, b.second.flipped_bit);
    });
    for (auto& [p, match] : found) matches_.push_back(match);
  }

  void OneBitOff(size_t p, uint64_t distance, uint32_t difference,
                 std::vector<std::pair<size_t, Match>>& found) {
    BitSearchPart& part = parts_[p];
    const auto candidates = WithCrc(part.roms, part.crc ^ difference);
    if (candidates.empty()) return;
    const BitPlace place = BitAtDistance(part.size, distance);
    const uint64_t address = ReadAddress(part.where, place.address);
    const uint8_t flipped = static_cast<uint8_t>(read_[address] ^ (1u << place.bit));
    // The part with the bit flipped is blank: a blank ROM, never matched.
    if (part.not_blank == 1 && read_[address] != 0xFF && flipped == 0xFF) return;
    for (const ListedRom& rom : candidates) {
      if (rom.has_sha1) {
        if (!part.bytes) {
          part.bytes.emplace();
          CopyLane(read_, part.where, *part.bytes);
        }
        uint8_t& byte = (*part.bytes)[place.address];
        byte = flipped;
        const Sha1 sha1 = Sha1Of(*part.bytes);
        byte = read_[address];
        if (sha1 != rom.sha1) continue;
      }
      Match match = part.where;
      match.rom = &rom;
      match.evidence = rom.has_sha1 ? MatchEvidence::kSha1 : MatchEvidence::kCrc32Only;
      match.flipped_address = address;
      match.flipped_bit = place.bit;
      found.emplace_back(p, match);
    }
  }

  std::span<const uint8_t> read_;
  const RomIndex& index_;
  std::vector<Match> matches_;
  uint32_t whole_crc_ = 0;
  std::vector<BitSearchPart> parts_;
};

}  // namespace identify_parts
}  // namespace

std::vector<Match> Identify(std::span<const uint8_t> bytes, const RomIndex& index) {
  return identify_parts::Finder(bytes, index).Run();
}

}  // namespace kavor::romlists
