/*
 * Builds up one socket's comparison from differing addresses fed in ascending order, each counted
 * and merged into ranges before its wrong bits are diagnosed, and turns the ranges into a line of
 * text.
 */
#include "reports/comparison.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace kavor {
namespace {

std::string AddressHex(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(address));
  return text;
}

}  // namespace

void CountDifferingAddress(SocketComparison& result, uint32_t address) {
  ++result.differing;
  // Only the last range is looked at: after 0100h-0101h, 0102h extends it and 0104h starts a new
  // one.
  if (!result.ranges.empty() && result.ranges.back().last + 1 == address) {
    result.ranges.back().last = address;
  } else {
    result.ranges.push_back({address, address});
  }
}

void CountDifference(SocketComparison& result, uint32_t address, uint8_t expected, uint8_t read) {
  CountDifferingAddress(result, address);
  // Expected F0h and read 3Ch give 0Ch here, two bits unprogrammed, and C0h below, two bits not
  // erased.
  result.bits_unprogrammed += std::popcount(static_cast<uint8_t>(read & ~expected));
  result.bits_not_erased += std::popcount(static_cast<uint8_t>(expected & ~read));
  if (result.first.size() < result.keep) result.first.push_back({address, expected, read});
}

std::string RangesText(std::span<const AddressRange> ranges, size_t listed) {
  std::string text;
  const size_t shown = std::min(ranges.size(), listed);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += AddressHex(ranges[i].first);
    if (ranges[i].last != ranges[i].first) text += "-" + AddressHex(ranges[i].last);
  }
  if (ranges.size() > shown) text += " and " + std::to_string(ranges.size() - shown) + " more";
  return text;
}

}  // namespace kavor
