/*
 * Reads a file and lays its bytes out over a range of the chip, or explains in a message why they
 * do not fit. LoadIntoRange works out how much of a raw file the range can take, reads the file,
 * cuts out one lane if asked, and compares a raw file's length with the room. PlaceImage then
 * checks each segment against the chip and the range before copying it. Addresses are reckoned in
 * signed 64 bits, so a negative offset can be added and tested without wrapping.
 */
#include "formats/placement.h"

#include <algorithm>
#include <optional>

#include "formats/address_text.h"
#include "formats/read_file.h"

namespace kavor {
namespace {

std::string OffsetText(int64_t offset) {
  return offset < 0 ? "-" + AddressText(static_cast<uint64_t>(-offset))
                    : AddressText(static_cast<uint64_t>(offset));
}

// File addresses [first, last] that land on EPROM addresses outside [low, high], the first
// stretch of them; nothing when all land inside.
std::optional<std::pair<int64_t, int64_t>> Outside(int64_t first, int64_t last, int64_t offset,
                                                   int64_t low, int64_t high) {
  // The bounds are turned back into file addresses by taking the offset off. With offset 0080h and
  // low 0100h, a segment 0070h-008Fh lands on 00F0h-010Fh, and 0070h-007Fh is reported. Bytes
  // above `high` are reported only when none lie below `low`.
  if (first + offset < low) return std::pair{first, std::min(last, low - offset - 1)};
  if (last + offset > high) return std::pair{std::max(first, high - offset + 1), last};
  return std::nullopt;
}

std::string Refusal(std::string_view data, std::pair<int64_t, int64_t> file, int64_t offset,
                    const std::string& where) {
  std::string text = std::string(data) + " at " + SpanText(file.first, file.second);
  if (offset != 0) {
    text += " goes to EPROM address " + SpanText(file.first + offset, file.second + offset) +
            " (offset " + OffsetText(offset) + ")";
  }
  return text + ", " + where;
}

}  // namespace

Result<std::vector<uint8_t>> PlaceImage(const Image& image, int64_t offset, EpromRange range,
                                        uint32_t chip_size, std::string_view data) {
  if (range.first > range.last || range.last >= chip_size) {
    return Failure{"the range " + SpanText(range.first, range.last) + " is not within the chip (" +
                   SpanText(0, int64_t{chip_size} - 1) + ")"};
  }
  std::vector<uint8_t> bytes(range.size(), 0xFF);
  for (const Segment& s : image.segments()) {
    const int64_t first = s.address;
    const int64_t last = s.last();
    // Kept apart from the checks below because the landing address would be negative, which
    // SpanText would print as a huge unsigned number; this message gives file addresses and the
    // offset only.
    if (first + offset < 0) {
      return Failure{std::string(data) + " at " + SpanText(first, std::min(last, -offset - 1)) +
                     " goes below EPROM address 0 (offset " + OffsetText(offset) + ")"};
    }
    // The chip is checked before the range, so a byte outside both is reported as outside the
    // chip.
    if (auto out = Outside(first, last, offset, 0, int64_t{chip_size} - 1)) {
      return Failure{Refusal(data, *out, offset,
                             "outside the chip (" + SpanText(0, int64_t{chip_size} - 1) + ")")};
    }
    if (auto out = Outside(first, last, offset, range.first, range.last)) {
      return Failure{
          Refusal(data, *out, offset, "outside the range " + SpanText(range.first, range.last))};
    }
    std::copy(s.bytes.begin(), s.bytes.end(), bytes.begin() + (first + offset - range.first));
  }
  return bytes;
}

namespace {

LoadFailure Refused(const std::string& title, const std::string& why) {
  return LoadFailure{LoadFault::kContent, title + ": " + why};
}

// A lane's name as the head of a phrase that goes on: "lane 1 of 2", "lane 1 of 4, 2 bytes wide,".
std::string LanePhrase(const LaneSplit& split) {
  return LaneName(split) + (split.width > 1 ? "," : "");
}

}  // namespace

PlacedLoad LoadIntoRange(const std::string& path, const LoadRules& rules, EpromRange range,
                         uint32_t chip_size) {
  const std::string title = FileTitle(path);
  const std::optional<LaneSplit>& split = rules.split;
  // A raw file's first byte lands at `first`: the bytes of the range from there are its room.
  const int64_t first = rules.offset.value_or(range.first);
  const bool lands = first >= range.first && first <= range.last;
  // When the first byte lands outside the range there is no room to measure. One byte is still
  // asked for, the length check below is skipped, and PlaceImage words the refusal.
  const uint64_t room = lands ? uint64_t{range.last} - static_cast<uint64_t>(first) + 1 : 1;
  // The limit counts bytes of the whole file, not of the lane: lane 1 of 2, one byte wide, with
  // room for 8000h bytes needs the file's first 10001h.
  const uint64_t raw_limit = split ? RawLengthForLane(room, *split) : room;
  Result<ImageFile> file = ReadImageFile(
      path, ReadRules{.format = rules.format, .overlap = rules.overlap, .raw_limit = raw_limit});
  if (!file.ok()) {
    return LoadFailure{file.failure().error_number != 0 ? LoadFault::kInput : LoadFault::kContent,
                       file.message()};
  }
  const bool raw = file->format == kRawFormat;
  // A raw image starts at address 0, so its offset is the landing address itself; a load file
  // already carries addresses and moves only by an offset the rules give.
  const int64_t offset = raw ? first : rules.offset.value_or(0);
  if (raw && file->raw_length == 0) return Refused(title, "empty");
  if (!raw && file->image.empty()) return Refused(title, "no data in it");
  // The chip's bytes: the file's image, or its lane.
  Image lane;
  if (split) {
    lane = SplitLane(file->image, *split);
    if (lane.empty()) return Refused(title, "no data in its " + LaneName(*split));
  }
  const Image& image = split ? lane : file->image;
  // A raw file's length, or its lane's.
  std::optional<uint64_t> length = file->raw_length;
  // From here the length is compared in lane bytes: 10000h file bytes hold 8000h bytes of lane 1
  // of 2.
  if (split && length) length = LaneLengthOfRaw(*length, *split);
  // An absent length also differs from `room`, and the message then says "more than". When a
  // mismatch is allowed, a longer file still depends on the reading having stopped at raw_limit,
  // as PlaceImage refuses bytes past the range.
  if (raw && lands && length != room && !rules.size_mismatch_ok) {
    std::string why = "a raw file of ";
    if (split) {
      why = LanePhrase(*split) + " of a raw file" +
            (file->raw_length ? " of " + BytesText(*file->raw_length) : "") + ": ";
    }
    why += (length ? BytesText(*length) : "more than " + BytesText(room)) + " for the " +
           BytesText(room) + " of " + SpanText(first, range.last) +
           " (-s: " + (length && *length < room ? "the rest stays FFh" : "only its first bytes") +
           ")";
    if (!file->not_a_load_file.empty()) {
      why += "; as a load file: " + file->not_a_load_file;
    }
    return Refused(title, why);
  }
  const std::string data = split ? "data of " + LanePhrase(*split) : "file data";
  Result<std::vector<uint8_t>> bytes = PlaceImage(image, offset, range, chip_size, data);
  if (!bytes.ok()) return Refused(title, bytes.message());
  // `image` refers to `lane` or to the file's image, neither of which is moved from here, so its
  // bytes can still be counted.
  PlacedFile placed{std::move(*bytes), std::move(file->format), std::move(file->warnings),
                    image.byte_count()};
  return placed;
}

}  // namespace kavor
