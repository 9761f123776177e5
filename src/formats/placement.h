// Where a file's bytes go on the chip: file address plus the offset is the EPROM address. The
// range is filled whole; addresses the file gives no byte for are FFh, which is never pulsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/image.h"
#include "formats/lanes.h"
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
// fault of the command line (exit 2), not of the file. `data` names the image's bytes in it.
Result<std::vector<uint8_t>> PlaceImage(const Image& image, int64_t offset, EpromRange range,
                                        uint32_t chip_size, std::string_view data = "file data");

// A file read and placed in one step, with the two kinds of failure kept apart.
enum class LoadFault {
  kInput,    // the file cannot be read (exit 3)
  kContent,  // malformed or empty, the wrong size, data outside the chip or the range, or an
             // unknown format: what the command cannot do with the file (exit 2)
};
struct LoadFailure {
  LoadFault fault = LoadFault::kInput;
  std::string message;
};
struct PlacedFile {
  std::vector<uint8_t> bytes;  // as PlaceImage gives them
  std::string format;          // the name it was read in
  std::vector<std::string> warnings;
  uint64_t file_bytes = 0;  // the bytes the file gives the range
};
using PlacedLoad = std::variant<PlacedFile, LoadFailure>;

struct LoadRules {
  std::string_view format = {};  // as ReadRules takes it
  Overlap overlap = Overlap::kRefused;
  // Where a load file's address 0 lands, and a raw file's first byte: a load file's own
  // addresses without one, a raw file's first byte at the range's first address.
  std::optional<int64_t> offset = {};
  // A raw file shorter than the range from where its first byte lands is refused, and so is
  // one longer; with this, the rest of the range is FFh or the file's rest left out.
  bool size_mismatch_ok = false;
  // The chip is this lane of the file's image (its own addresses, a raw file's from 0), which is
  // then placed as the file would be: the offset, the range and the size are the lane's.
  std::optional<LaneSplit> split = {};
};

// ReadImageFile (read_file.h) and then PlaceImage. A file without data is refused (an empty
// raw file, a load file without data records), and so is a raw file that does not fill the
// range from where it lands to the range's end, both sizes told, unless the rules allow it.
// With a split, a file whose lane holds no byte is refused too. A raw file is read no further
// than the range needs.
PlacedLoad LoadIntoRange(const std::string& path, const LoadRules& rules, EpromRange range,
                         uint32_t chip_size);

}  // namespace kavor
