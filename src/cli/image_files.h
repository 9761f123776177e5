// The files of the command line, through the file formats: the image a file gives a range
// of the chip, and a range written to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/request.h"
#include "formats/file_formats.h"

namespace kavor::cli {

// Why a file could not give its image: it cannot be read (exit status 3), or its content
// cannot be done (exit status 2: malformed or empty, the wrong size, data outside the chip or
// the range), told in one line.
struct ImageRefusal {
  std::string message;
  int exit_code;
};

// The bytes of `range` as the request's file places them (file address + offset = EPROM
// address; a raw file from the offset or the range's first address on), FFh where the file
// has no data, read by the request's --format, -s and --later-wins; with --split the file's
// lane takes the file's place. `chip_top` is the chip's last address.
struct RangeImage {
  std::vector<uint8_t> bytes;
  uint64_t file_bytes = 0;  // how many of them the file gives
  std::optional<ImageRefusal> refusal;
};
RangeImage LoadRangeImage(const Request& request, AddressRange range, int32_t chip_top);

// Writes `bytes`, the EPROM addresses from `first` on, to `file` in `format` (a raw file
// starts at `first`): a failure's message, or nothing.
std::optional<std::string> SaveRangeImage(const std::string& file, OutputFormat format,
                                          int32_t first, const std::vector<uint8_t>& bytes);

}  // namespace kavor::cli
