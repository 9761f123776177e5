// Reading a file into an image through SRecord's library: in a format named, asked for by the
// file's name, or told by the content. Intel HEX and S-record files are read strictly: a line
// the library would skip or warn about is a fault of the file. The library reports a fault
// through a quit handler that throws, so a malformed record comes back as a failure; the
// library never ends the program. A file is read once, from its start, in bounded memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image.h"
#include "system/result.h"

namespace kavor {

// The file name that stands for standard input, and how messages name it.
inline constexpr std::string_view kStandardInputName = "-";
inline constexpr std::string_view kStandardInputTitle = "standard input";

// The most bytes a load file may have: twelve times the text of a 128 KiB chip in records of
// one byte each. A larger one is refused unread.
inline constexpr uint64_t kLoadFileLimit = uint64_t{16} << 20;

struct ReadRules {
  // A name of InputFormatNames() or an alias; empty: the format the file's name asks for
  // (LoadFormatForPath), else the one its content tells.
  std::string_view format = {};
  Overlap overlap = Overlap::kRefused;  // records that give a byte again with another value
  uint64_t raw_limit = kLoadFileLimit;  // the most bytes of a raw file that are read
};

struct ImageFile {
  Image image;
  std::string format;                 // the name (file_formats.h) it was read in
  std::vector<std::string> warnings;  // what the library noted on a file it could read
  // A raw file's length in bytes, of which the image holds the first raw_limit from address
  // 0; nothing where standard input went on past raw_limit.
  std::optional<uint64_t> raw_length;
  // A file taken as raw that began as an Intel HEX or S-record file: why it is none.
  std::string not_a_load_file;
};

// The file at `path` ("-": standard input). Without a format named or asked for by the name,
// the content tells: Intel HEX or S-records where the file begins as one (":" or "S" and hex
// digits, text only in its first 4 KiB) and reads as one to its end, raw otherwise; the other
// formats SRecord knows are read only when named. A failure names the file ("<path>: ..."):
// it cannot be read, with the system's error number; it is malformed ("<path>: malformed
// Intel HEX file: line 3: checksum mismatch (FF != 00)", with the format's name and SRecord's
// or our words), larger than kLoadFileLimit as a load file, or `format` names no format
// ("<format>: no such file format"), each without an error number.
Result<ImageFile> ReadImageFile(const std::string& path, const ReadRules& rules);
Result<ImageFile> ReadImageFile(const std::string& path, std::string_view format = {});

// How messages name the file at `path`.
std::string FileTitle(const std::string& path);

}  // namespace kavor
