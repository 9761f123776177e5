// What a read holds, by the sums of its parts: the lists give each ROM's size, CRC-32 and
// often SHA-1, never its bytes, so a read is matched by the sums of the ways a ROM shows in a
// chip: the whole read; a smaller ROM in a larger chip (repeated, in one part with the rest
// blank, or several banked side by side); the byte or word lanes of a 16-bit or 32-bit board,
// whose chips the lists give one by one; and the whole read or a lane one bit off a listed ROM
// (a weak bit of the chip, or a bad dump in the list).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "romlists/rom_index.h"

namespace kavor::romlists {

// The smallest part of a read that is matched as a ROM of its own (a block of a larger chip,
// a lane): below it the lists' many small PROMs would match by chance.
inline constexpr uint64_t kSmallestPart = 256;
// The largest read, or lane, searched for a ROM one bit off it: the walk of the bit
// differences takes 8 steps per byte (a 16 MiB read about 0.3 s), and keeps no table.
inline constexpr uint64_t kLargestBitSearch = 16 * 1024 * 1024;

enum class MatchKind : uint8_t {
  kWhole,         // the read is the ROM
  kRepeated,      // the read is the ROM `repeats` times over (a 2764's image in a 27128)
  kBlockInBlank,  // an aligned block of the read is the ROM, the rest of the read blank (FFh)
  kBlock,         // an aligned block is the ROM, the rest holds other things (banked ROMs)
  kLane,          // one lane of the read is the ROM (a chip of a 16-bit or 32-bit board)
  kOneBitOff,     // the read, or one lane of it, is the ROM but for one bit
};

enum class MatchEvidence : uint8_t {
  kSha1,       // the CRC-32 and the SHA-1 the list gives are the bytes'
  kCrc32Only,  // the list gives no SHA-1: the match rests on the CRC-32 alone
};

struct Match {
  const ListedRom* rom = nullptr;  // in the index's roms(), valid while the index is unchanged
  MatchKind kind = MatchKind::kWhole;
  MatchEvidence evidence = MatchEvidence::kSha1;
  // The ROM's bytes are the read's from `first` to `first + length - 1`, taken `lane_width`
  // bytes at a time, every `lanes`-th group from group `lane` (a read without lanes: 1, 0, 1).
  // A lane's range is the whole read, and the ROM is its length / lanes bytes. Of a repeated
  // ROM the range is its first copy, which the read holds `repeats` times from address 0.
  uint64_t first = 0;
  uint64_t length = 0;
  uint32_t repeats = 1;
  uint32_t lanes = 1;       // 1, or the read's 2 or 4 interleaved lanes
  uint32_t lane = 0;        // 0 to lanes - 1: the bytes where (address / lane_width) % lanes is it
  uint32_t lane_width = 1;  // 1 for byte lanes, 2 for the 16-bit words of a 32-bit board
  // Of kOneBitOff: the read's address of the byte that differs from the ROM, and its bit.
  uint64_t flipped_address = 0;
  uint8_t flipped_bit = 0;
  // How many ROMs of the lists chance alone would match as well by CRC-32 in this search: the
  // ROMs of the ROM's size times the places tried, over 2^32. Small for a whole read (K / 2^32
  // for K ROMs of its size) and for the blocks of one size (K * blocks / 2^32); large for the
  // one-bit search, which tries 8 bits of each byte (K * 8 * size / 2^32: 10,000 ROMs of
  // 128 KiB give 2.4 chance hits). A match whose SHA-1 was checked does not rest on it.
  double chance_hits = 0;
};

// Every way `bytes` holds the ROMs of `index` (Finish()ed), in this order: the whole read; the
// repeated and block matches, larger parts first, each size by address; the lanes, 2 byte
// lanes, 4 byte lanes and 2 word lanes, each by lane; the one-bit matches, the whole read's and
// then each lane's, by address. A listed ROM whose SHA-1 differs from the bytes' is no match.
// A part (the read, a block, a lane) that is all FFh is never matched, and nothing is matched
// inside a block, or a repeated copy, already matched at a larger size. Part sizes are
// n / 2, n / 4, ... down to kSmallestPart, while n divides by them; lanes need n to divide by
// their lanes * width and be kSmallestPart bytes or more each. The one-bit search covers the
// read and every lane up to kLargestBitSearch bytes.
std::vector<Match> Identify(std::span<const uint8_t> bytes, const RomIndex& index);

}  // namespace kavor::romlists
