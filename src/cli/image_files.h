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

// Why a file could not give its image: a failure of the file (exit status 3), or data that
// falls outside the chip or the range (bad usage, exit status 2), told in one line.
struct ImageRefusal {
  std::string message;
  int exit_code;
};

// The bytes of `range` as the file places them (file address + offset = EPROM address),
// FFh where the file has no data. `chip_top` is the chip's last address.
struct RangeImage {
  std::vector<uint8_t> bytes;
  std::optional<ImageRefusal> refusal;
};
RangeImage LoadRangeImage(const std::string& file, const std::optional<std::string>& format,
                          AddressRange range, int32_t offset, int32_t chip_top);

// Writes `bytes`, the EPROM addresses from `first` on, to `file` in `format` (a raw file
// starts at `first`): a failure's message, or nothing.
std::optional<std::string> SaveRangeImage(const std::string& file, OutputFormat format,
                                          int32_t first, const std::vector<uint8_t>& bytes);

}  // namespace kavor::cli
