#include "cli/figures.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <bit>
#include <cstdio>

#include "buffer/check_sum.h"

namespace kavor::cli {

SocketFigures FiguresOf(const SocketOutcome& socket) {
  SocketFigures f;
  f.differing = static_cast<int64_t>(socket.differences.size());
  std::vector<AddressRange> ranges;
  for (const Difference& d : socket.differences) {
    if (!ranges.empty() && ranges.back().last + 1 == d.address) {
      ranges.back().last = d.address;
    } else {
      ranges.push_back({d.address, d.address});
    }
    f.bits_unprogrammed += std::popcount(static_cast<uint8_t>(d.read & ~d.expected));
    f.bits_not_erased += std::popcount(static_cast<uint8_t>(~d.read & d.expected));
  }
  if (ranges.size() > kListedRanges) {
    f.more_ranges = static_cast<int64_t>(ranges.size() - kListedRanges);
    ranges.resize(kListedRanges);
  }
  f.ranges = ranges;
  return f;
}

ReadSums SumsOf(const std::vector<uint8_t>& bytes) {
  int32_t sum = 0;
  for (const uint8_t byte : bytes) sum = AddToCheckSum(sum, byte);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, bytes.size(), bytes.data());
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&ctx, SHA1_DIGEST_SIZE, digest);
  ReadSums sums;
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(sum));
  sums.checksum = text;
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
  sums.crc32 = text;
  for (const uint8_t byte : digest) {
    std::snprintf(text, sizeof text, "%02x", byte);
    sums.sha1 += text;
  }
  return sums;
}

void Majority(const std::vector<std::vector<uint8_t>>& readings, int32_t first, ReadOutcome& read) {
  read.bytes.clear();
  read.changed.clear();
  if (readings.empty()) return;
  size_t length = readings.front().size();
  for (const std::vector<uint8_t>& r : readings) length = std::min(length, r.size());
  for (size_t i = 0; i < length; ++i) {
    uint8_t majority = 0, changed = 0;
    for (int bit = 0; bit < 8; ++bit) {
      size_t ones = 0;
      for (const std::vector<uint8_t>& r : readings) ones += (r[i] >> bit) & 1;
      if (ones * 2 > readings.size()) majority |= static_cast<uint8_t>(1 << bit);
      if (ones != 0 && ones != readings.size()) changed |= static_cast<uint8_t>(1 << bit);
    }
    read.bytes.push_back(majority);
    if (changed != 0) read.changed.push_back({first + static_cast<int32_t>(i), changed});
  }
}

}  // namespace kavor::cli
