#include "formats/lanes.h"

#include <algorithm>
#include <vector>

#include "formats/address_text.h"

namespace kavor {
namespace {

constexpr uint64_t kLastImageAddress = 0xFFFFFFFF;

// Where a join is in one lane: the segment and the byte within it that come next.
struct LaneCursor {
  size_t segment = 0;
  size_t from = 0;
};

}  // namespace

std::string LaneName(const LaneSplit& split) {
  std::string name = "lane " + std::to_string(split.lane) + " of " + std::to_string(split.lanes);
  if (split.width > 1) name += ", " + std::to_string(split.width) + " bytes wide";
  return name;
}

std::optional<uint32_t> LaneAddress(uint32_t address, const LaneSplit& split) {
  const uint64_t first = uint64_t{split.lane} * split.width;
  if (address < first) return std::nullopt;
  const uint64_t into = address - first;
  const uint64_t phase = into % split.stripe();
  if (phase >= split.width) return std::nullopt;
  return static_cast<uint32_t>(into / split.stripe() * split.width + phase);
}

uint64_t JoinedAddress(uint32_t lane_address, const LaneSplit& split) {
  return uint64_t{lane_address} / split.width * split.stripe() + lane_address % split.width +
         uint64_t{split.lane} * split.width;
}

Image SplitLane(const Image& image, const LaneSplit& split) {
  Image lane;
  for (const Segment& s : image.segments()) {
    // The lane's bytes of one segment are consecutive lane addresses.
    std::optional<uint32_t> first;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < s.bytes.size(); ++i) {
      const std::optional<uint32_t> at = LaneAddress(s.address + static_cast<uint32_t>(i), split);
      if (!at) continue;
      if (!first) first = at;
      bytes.push_back(s.bytes[i]);
    }
    // The segments' lane bytes follow one another up the lane and never meet: nothing is
    // given twice.
    if (first) static_cast<void>(lane.Add(*first, bytes));
  }
  return lane;
}

uint64_t LaneLengthOfRaw(uint64_t length, const LaneSplit& split) {
  const uint64_t first = uint64_t{split.lane} * split.width;
  if (length <= first) return 0;
  const uint64_t into = length - first;
  return into / split.stripe() * split.width +
         std::min<uint64_t>(into % split.stripe(), split.width);
}

uint64_t RawLengthForLane(uint64_t lane_bytes, const LaneSplit& split) {
  return lane_bytes / split.width * split.stripe() + lane_bytes % split.width +
         uint64_t{split.lane} * split.width;
}

Result<Image> JoinLanes(std::span<const Image> lanes, uint32_t width) {
  const uint32_t count = static_cast<uint32_t>(lanes.size());
  std::vector<LaneCursor> cursors(count);
  Image joined;
  // Each lane's stripes come in ascending order of their joined addresses: the lanes are merged,
  // the lowest next stripe first, so that each grows the image's last segment or starts the next.
  for (;;) {
    std::optional<uint32_t> next;
    uint64_t next_at = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const std::vector<Segment>& segments = lanes[k].segments();
      if (cursors[k].segment == segments.size()) continue;
      const Segment& s = segments[cursors[k].segment];
      const uint64_t at =
          JoinedAddress(s.address + static_cast<uint32_t>(cursors[k].from), {count, k, width});
      if (!next || at < next_at) {
        next = k;
        next_at = at;
      }
    }
    if (!next) return joined;
    LaneCursor& cursor = cursors[*next];
    const Segment& s = lanes[*next].segments()[cursor.segment];
    const uint32_t address = s.address + static_cast<uint32_t>(cursor.from);
    const size_t length = std::min<size_t>(s.bytes.size() - cursor.from, width - address % width);
    if (next_at + length - 1 > kLastImageAddress) {
      return Failure{"lane " + std::to_string(*next) + ": data at " + AddressText(address) +
                     " goes to " + AddressText(next_at) + " joined, past " +
                     AddressText(kLastImageAddress)};
    }
    const Status added = joined.Add(static_cast<uint32_t>(next_at),
                                    std::span<const uint8_t>(s.bytes).subspan(cursor.from, length));
    if (!added) return added.failure();
    cursor.from += length;
    if (cursor.from == s.bytes.size()) cursor = {cursor.segment + 1, 0};
  }
}

}  // namespace kavor
