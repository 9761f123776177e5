// The chips of a wide board: a 16-bit board keeps its firmware in two 8-bit chips, one with the
// even bytes and one with the odd, a 32-bit board in four. An image is cut into N interleaved
// lanes of W bytes each, or lanes are joined into an image, as SRecord's -split and -unsplit
// filters do (srec_cat FILE -split N*W K*W W, and FILE -unsplit N*W K*W W): the image is a run of
// stripes of N * W bytes, the first at address K * W; lane K holds W bytes of each stripe, the
// W from K * W on, packed together from its address 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/image.h"
#include "system/result.h"

namespace kavor {

// The most lanes a board has (a 64-bit one's eight chips), and the widest lane.
inline constexpr uint32_t kMostLanes = 8;
inline constexpr uint32_t kWidestLane = 8;

struct LaneSplit {
  uint32_t lanes = 2;  // N, 2 to kMostLanes
  uint32_t lane = 0;   // K, 0 to N - 1: lane 0 holds the lowest address of each stripe
  uint32_t width = 1;  // W, 1 to kWidestLane

  uint32_t stripe() const { return lanes * width; }
  bool operator==(const LaneSplit&) const = default;
};

// "lane 1 of 2", or "lane 1 of 4, 2 bytes wide".
std::string LaneName(const LaneSplit& split);

// The lane address of the image address `address`; nothing where the byte is another lane's.
// The bytes below the lane's first, K * W, are no lane's.
std::optional<uint32_t> LaneAddress(uint32_t address, const LaneSplit& split);
// The image address of a lane address, which LaneAddress undoes; it may lie past 32 bits.
uint64_t JoinedAddress(uint32_t lane_address, const LaneSplit& split);

// The lane's bytes of the image, each at its lane address.
Image SplitLane(const Image& image, const LaneSplit& split);

// How many bytes the lane has of a raw file of `length` bytes (from address 0).
uint64_t LaneLengthOfRaw(uint64_t length, const LaneSplit& split);
// How many of a raw file's first bytes give the lane's first `lane_bytes` and no more of it:
// where the lane's byte number `lane_bytes` lies in the file.
uint64_t RawLengthForLane(uint64_t lane_bytes, const LaneSplit& split);

// The lanes woven into one image: lanes[k] is lane k of lanes.size(), `width` bytes wide.
// Where a lane's byte would lie past FFFFFFFFh, the failure names the lane ("lane 1: ...").
Result<Image> JoinLanes(std::span<const Image> lanes, uint32_t width);

}  // namespace kavor
