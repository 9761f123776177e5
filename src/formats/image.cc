/*
 * Builds a sparse image by merging each added piece with the segments it overlaps or touches, and
 * flattens an image into one run of bytes. Add finds the affected segments, then looks for
 * contradictions, and only then writes, so a refusal comes before any change. Its binary search
 * relies on the sorted, separated segments that earlier calls left, as do the bounds RawBytes
 * takes from the image.
 */
#include "formats/image.h"

#include <algorithm>
#include <iterator>

#include "formats/address_text.h"

namespace kavor {
namespace {

constexpr uint64_t kAddressSpace = uint64_t{1} << 32;

}  // namespace

Status Image::Add(uint32_t address, std::span<const uint8_t> bytes, Overlap overlap) {
  if (bytes.empty()) return Success();
  const uint64_t end = uint64_t{address} + bytes.size();  // one past the last byte
  if (end > kAddressSpace) {
    return Failure{"data past the last address (FFFFFFFFh) at " + AddressText(address)};
  }
  // The segments that overlap or touch [address, end): they become one.
  auto first =
      std::lower_bound(segments_.begin(), segments_.end(), address,
                       [](const Segment& s, uint32_t a) { return uint64_t{s.last()} + 1 < a; });
  // With segments 0000h-000Fh and 0020h-002Fh, 16 bytes at 0010h give end = 0020h: both segments
  // only touch the piece, yet both are taken, and 0000h-002Fh results.
  auto past = first;
  while (past != segments_.end() && past->address <= end) ++past;
  for (auto s = first; s != past && overlap == Overlap::kRefused; ++s) {
    const uint64_t from = std::max<uint64_t>(s->address, address);
    const uint64_t to = std::min<uint64_t>(uint64_t{s->last()} + 1, end);
    for (uint64_t a = from; a < to; ++a) {
      if (s->bytes[a - s->address] != bytes[a - address]) {
        return Failure{"contradictory values at address " + AddressText(a)};
      }
    }
  }
  // The common case, a file's records in ascending order: the piece lies in or after the one
  // segment it meets, which grows in place.
  if (first != past && std::next(first) == past && first->address <= address) {
    // The max keeps the length when the piece lies inside the segment; 16 bytes at 0108h lengthen
    // a segment 0100h-010Fh to 18h bytes.
    const uint64_t length = std::max<uint64_t>(first->bytes.size(), end - first->address);
    first->bytes.resize(length, 0xFF);
    std::copy(bytes.begin(), bytes.end(), first->bytes.begin() + (address - first->address));
    return Success();
  }
  Segment merged;
  merged.address = first == past ? address : std::min(first->address, address);
  const uint64_t merged_end =
      first == past ? end : std::max<uint64_t>(uint64_t{std::prev(past)->last()} + 1, end);
  merged.bytes.assign(merged_end - merged.address, 0xFF);
  for (auto s = first; s != past; ++s) {
    std::copy(s->bytes.begin(), s->bytes.end(),
              merged.bytes.begin() + (s->address - merged.address));
  }
  // Copied after the old segments, so the new value wins where they overlap.
  std::copy(bytes.begin(), bytes.end(), merged.bytes.begin() + (address - merged.address));
  const auto at = segments_.erase(first, past);
  segments_.insert(at, std::move(merged));
  return Success();
}

size_t Image::byte_count() const {
  size_t count = 0;
  for (const Segment& s : segments_) count += s.bytes.size();
  return count;
}

std::vector<uint8_t> RawBytes(const Image& image) {
  if (image.empty()) return {};
  // The sum is made in 64 bits, as the + 1 would wrap to 0 for an image reaching from the first
  // 32-bit address to the last.
  std::vector<uint8_t> bytes(uint64_t{image.highest()} - image.lowest() + 1, 0xFF);
  for (const Segment& s : image.segments()) {
    std::copy(s.bytes.begin(), s.bytes.end(), bytes.begin() + (s.address - image.lowest()));
  }
  return bytes;
}

}  // namespace kavor
