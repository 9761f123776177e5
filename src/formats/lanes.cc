#include "formats/lanes.h"

#include <algorithm>
#include <vector>

#include "formats/address_text.h"

namespace kavor {
namespace {

constexpr uint64_t kLastImageAddress = 0xFFFFFFFF;

// A lane's run of bytes within one stripe: the piece of the joined image it gives.
struct LanePiece {
  uint64_t joined = 0;  // its address in the joined image
  uint32_t lane = 0;
  uint32_t segment = 0;  // of the lane's image
  uint32_t from = 0;     // within the segment
  uint32_t length = 0;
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
  std::vector<LanePiece> pieces;
  for (uint32_t k = 0; k < count; ++k) {
    const LaneSplit split{count, k, width};
    const std::vector<Segment>& segments = lanes[k].segments();
    for (uint32_t i = 0; i < segments.size(); ++i) {
      const Segment& s = segments[i];
      for (uint64_t from = 0; from < s.bytes.size();) {
        const uint32_t address = s.address + static_cast<uint32_t>(from);
        const uint64_t length = std::min<uint64_t>(s.bytes.size() - from, width - address % width);
        const uint64_t joined = JoinedAddress(address, split);
        if (joined + length - 1 > kLastImageAddress) {
          return Failure{"lane " + std::to_string(k) + ": data at " + AddressText(address) +
                         " goes to " + AddressText(joined) + " joined, past " +
                         AddressText(kLastImageAddress)};
        }
        pieces.push_back(
            {joined, k, i, static_cast<uint32_t>(from), static_cast<uint32_t>(length)});
        from += length;
      }
    }
  }
  // In ascending order each piece grows the image's last segment or starts the next one.
  std::sort(pieces.begin(), pieces.end(),
            [](const LanePiece& a, const LanePiece& b) { return a.joined < b.joined; });
  Image joined;
  for (const LanePiece& p : pieces) {
    const Segment& s = lanes[p.lane].segments()[p.segment];
    const Status added = joined.Add(static_cast<uint32_t>(p.joined),
                                    std::span<const uint8_t>(s.bytes).subspan(p.from, p.length));
    if (!added) return added.failure();
  }
  return joined;
}

}  // namespace kavor
