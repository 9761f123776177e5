// SRecord's readers, one row per format a file can be read in: the name --format takes, the
// other names it goes by, what it is called in messages, and the reader's create function.
// Internal to the formats: the rest of the house sees only the names (file_formats.h).
#pragma once

#include <srecord/input/file.h>
#include <srecord/output.h>

#include <span>
#include <string>
#include <string_view>

// The Motorola S-record reader and writer are in Debian's libsrecord, but its package ships no
// header for them: their create functions are declared here as SRecord declares them.
namespace srecord {
class input_file_motorola {
 public:
  static input_file::pointer create(const std::string& file_name);
};
class output_file_motorola {
 public:
  static output::pointer create(const std::string& file_name);
};
}  // namespace srecord

namespace kavor {

using SRecordReaderCreate = srecord::input_file::pointer (*)(const std::string& file_name);

struct SRecordReader {
  std::string_view name;
  std::string_view aliases;  // blank-separated
  std::string_view title;    // as messages name the format
  SRecordReaderCreate create;
};

// Intel HEX and S-records first, as the formats most files are in, then the rest, the readers
// that take almost any text last; raw is not among them (the guess's last resort, read
// without SRecord).
std::span<const SRecordReader> SRecordReaders();

}  // namespace kavor
