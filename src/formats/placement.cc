/*
 * Turns a sparse image into the contiguous bytes of one EPROM range, or refuses it with a message
 * naming the file addresses that miss. LoadIntoRange reads the file before placing it, so a file
 * that cannot be read is reported as such. PlaceImage tests each segment against address 0, the
 * chip and the range before copying it, and the first misfit ends the call.
 */
#include "formats/placement.h"

#include <algorithm>
#include <optional>

#include "formats/address_text.h"
#include "formats/read_file.h"

namespace kavor {
namespace {

// AddressText takes unsigned values, so the sign is written apart: -100h becomes "-0100h".
std::string OffsetText(int64_t offset) {
  return offset < 0 ? "-" + AddressText(static_cast<uint64_t>(-offset))
                    : AddressText(static_cast<uint64_t>(offset));
}

// File addresses [first, last] that land on EPROM addresses outside [low, high], the first
// stretch of them; nothing when all land inside.
std::optional<std::pair<int64_t, int64_t>> Outside(int64_t first, int64_t last, int64_t offset,
                                                   int64_t low, int64_t high) {
  // File bytes 0-FFh at offset 100h with low 180h give 0-7Fh here; with high 17Fh instead, the
  // next test gives 80h-FFh.
  if (first + offset < low) return std::pair{first, std::min(last, low - offset - 1)};
  if (last + offset > high) return std::pair{std::max(first, high - offset + 1), last};
  return std::nullopt;
}

std::string Refusal(std::pair<int64_t, int64_t> file, int64_t offset, const std::string& where) {
  std::string text = "file data at " + SpanText(file.first, file.second);
  if (offset != 0) {
    text += " goes to EPROM address " + SpanText(file.first + offset, file.second + offset) +
            " (offset " + OffsetText(offset) + ")";
  }
  return text + ", " + where;
}

}  // namespace

Result<std::vector<uint8_t>> PlaceImage(const Image& image, int64_t offset, EpromRange range,
                                        uint32_t chip_size) {
  // This comes before range.size() is used: a reversed range, or one of all 32-bit addresses,
  // would make that size wrap.
  if (range.first > range.last || range.last >= chip_size) {
    return Failure{"the range " + SpanText(range.first, range.last) + " is not within the chip (" +
                   SpanText(0, int64_t{chip_size} - 1) + ")"};
  }
  std::vector<uint8_t> bytes(range.size(), 0xFF);
  for (const Segment& s : image.segments()) {
    const int64_t first = s.address;
    const int64_t last = s.last();
    // Handled apart because a negative EPROM address has no text of its own. With offset -10h, a
    // segment at 0-FFh is reported as 0000h-000Fh.
    if (first + offset < 0) {
      return Failure{"file data at " + SpanText(first, std::min(last, -offset - 1)) +
                     " goes below EPROM address 0 (offset " + OffsetText(offset) + ")"};
    }
    // The chip is tested before the range, so data past the chip's end is named as that, though it
    // misses the range too.
    if (auto out = Outside(first, last, offset, 0, int64_t{chip_size} - 1)) {
      return Failure{
          Refusal(*out, offset, "outside the chip (" + SpanText(0, int64_t{chip_size} - 1) + ")")};
    }
    if (auto out = Outside(first, last, offset, range.first, range.last)) {
      return Failure{
          Refusal(*out, offset, "outside the range " + SpanText(range.first, range.last))};
    }
    std::copy(s.bytes.begin(), s.bytes.end(), bytes.begin() + (first + offset - range.first));
  }
  return bytes;
}

PlacedLoad LoadIntoRange(const std::string& path, std::string_view format, int64_t offset,
                         EpromRange range, uint32_t chip_size) {
  Result<ImageFile> file = ReadImageFile(path, format);
  if (!file.ok()) return LoadFailure{LoadFault::kFile, file.message()};
  Result<std::vector<uint8_t>> bytes = PlaceImage(file->image, offset, range, chip_size);
  // PlaceImage knows no file name, so the path is put before its message here.
  if (!bytes.ok()) return LoadFailure{LoadFault::kOutside, path + ": " + bytes.message()};
  return PlacedFile{std::move(*bytes), std::move(file->format), std::move(file->warnings)};
}

}  // namespace kavor
