// A file's contents as a sparse image: the stretches of bytes it gives, each at its address,
// with the gaps between them left out. Load files name addresses of their own; raw files
// start at 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "system/result.h"

namespace kavor {

// One stretch of consecutive addresses.
struct Segment {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;  // never empty in an image

  // The address of the segment's last byte.
  uint32_t last() const { return address + static_cast<uint32_t>(bytes.size()) - 1; }
  bool operator==(const Segment&) const = default;
};

// What a byte given again with another value does: refused, or the later value is kept (as
// srec_cat's -multiple takes it).
enum class Overlap { kRefused, kLaterWins };

class Image {
 public:
  // Puts `bytes` at `address` on. A byte given again with the value it has is fine; one given
  // again with another value is refused ("contradictory values at address ...") or, with
  // kLaterWins, takes the new value. Bytes past the last 32-bit address are refused; a
  // refused call changes nothing.
  Status Add(uint32_t address, std::span<const uint8_t> bytes, Overlap overlap = Overlap::kRefused);

  // In ascending order, disjoint, and never touching: neighbours are merged.
  const std::vector<Segment>& segments() const { return segments_; }
  bool empty() const { return segments_.empty(); }
  // How many addresses hold a byte.
  size_t byte_count() const;
  // The first and the last address that hold a byte; only when not empty.
  uint32_t lowest() const { return segments_.front().address; }
  uint32_t highest() const { return segments_.back().last(); }

  bool operator==(const Image&) const = default;

 private:
  std::vector<Segment> segments_;
};

// The image as a raw file holds it: its bytes from the lowest address to the highest, FFh in
// the gaps; nothing for an empty image.
std::vector<uint8_t> RawBytes(const Image& image);

}  // namespace kavor
