// Where a file's bytes go on the chip: file address plus the offset is the EPROM address. The
// range is filled whole; addresses the file gives no byte for are FFh, which is never pulsed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/image.h"
#include "system/result.h"

namespace kavor {

// EPROM addresses, both inclusive.
struct EpromRange {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t size() const { return last - first + 1; }
  bool operator==(const EpromRange&) const = default;
};

// The bytes of `range` (range.first first) with the image placed at file address + `offset`.
// `chip_size` is the chip's number of bytes; the range lies within it. A byte that lands below
// address 0, at or past `chip_size`, or outside the range is refused, the message naming the
// file addresses and where they would land: well-formed data the command may not write, a
// fault of the command line (exit 2), not of the file.
Result<std::vector<uint8_t>> PlaceImage(const Image& image, int64_t offset, EpromRange range,
                                        uint32_t chip_size);

// A file read and placed in one step, with the two kinds of failure kept apart.
enum class LoadFault {
  kFile,     // the file cannot be read or is malformed, or the format is unknown (exit 3)
  kOutside,  // well-formed data outside the chip or the range (exit 2)
};
struct LoadFailure {
  LoadFault fault = LoadFault::kFile;
  std::string message;
};
struct PlacedFile {
  std::vector<uint8_t> bytes;  // as PlaceImage gives them
  std::string format;          // the name it was read in
  std::vector<std::string> warnings;
};
using PlacedLoad = std::variant<PlacedFile, LoadFailure>;

// ReadImageFile (read_file.h) and then PlaceImage.
PlacedLoad LoadIntoRange(const std::string& path, std::string_view format, int64_t offset,
                         EpromRange range, uint32_t chip_size);

}  // namespace kavor
