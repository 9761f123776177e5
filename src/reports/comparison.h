// What a chip's bytes say against the bytes expected of it, one socket at a time: how many
// differ, where, and which way their bits are wrong. A bit read 1 where 0 is expected is
// under-programmed (another pulse can still clear it); a bit read 0 where 1 is expected is not
// erased (no pulse sets a bit back to 1). A blank check expects FFh everywhere. The first
// differences keep their values too, for a report to show what was read where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavor {

// EPROM addresses, both inclusive.
struct AddressRange {
  uint32_t first = 0;
  uint32_t last = 0;
  bool operator==(const AddressRange&) const = default;
};

// One differing byte: where, the byte expected there, the byte read.
struct ByteDifference {
  uint32_t address = 0;
  uint8_t expected = 0;
  uint8_t read = 0;
  bool operator==(const ByteDifference&) const = default;
};

// How many differences a comparison keeps with their values unless told otherwise.
inline constexpr size_t kKeptDifferences = 8;

struct SocketComparison {
  uint32_t differing = 0;               // bytes that differ
  std::vector<AddressRange> ranges;     // the differing addresses, neighbours merged, ascending
  uint32_t bits_unprogrammed = 0;       // bits read 1 where 0 is expected
  uint32_t bits_not_erased = 0;         // bits read 0 where 1 is expected
  std::vector<ByteDifference> first{};  // the first `keep` differences, ascending, with values
  size_t keep = kKeptDifferences;       // how many keep their values (SIZE_MAX: all of them)
  bool ok() const { return differing == 0; }
  bool operator==(const SocketComparison&) const = default;
};

// Adds a differing address to `result`, after those added before it (ascending): it is
// counted and merged into the ranges, its bits not diagnosed.
void CountDifferingAddress(SocketComparison& result, uint32_t address);
// The same for a byte read as `read` where `expected` was, its wrong bits diagnosed too, and
// its values kept while fewer than `keep` are.
void CountDifference(SocketComparison& result, uint32_t address, uint8_t expected, uint8_t read);

// How many ranges a text lists before it says how many more there are.
inline constexpr size_t kListedRanges = 8;

// The ranges as a line: "0100h-01FFh, 0300h", the first `listed` of them, then " and N more"
// when there are more. A range of one address is that address. Hex as the screens write
// addresses: upper case, at least four digits. Empty for no range.
std::string RangesText(std::span<const AddressRange> ranges, size_t listed = kListedRanges);

}  // namespace kavor
