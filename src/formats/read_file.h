// Reading a file into an image through SRecord's library: in a format named or guessed from
// the content. The library reports a fault of a file through a quit handler that throws, so a
// malformed record comes back as a failure; the library never ends the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/image.h"
#include "system/result.h"

namespace kavor {

struct ImageFile {
  Image image;
  std::string format;                 // the name (file_formats.h) it was read in
  std::vector<std::string> warnings;  // what the library noted on a file it could read
};

// Reads the file at `path` whole. With `format` empty the format is guessed: the first format
// whose reader reads the whole file without a fault and finds data in it (tried in
// InputFormatNames() order); a file that begins as an Intel HEX or S-record file and that no
// reader reads is held to be that format, malformed; anything else is raw. A failure is the
// file's: it cannot be read ("<path>: <reason>"), it is malformed ("<path>: malformed Intel HEX
// file: line 3: checksum mismatch (FF != 00)", with the format's name and SRecord's words), or
// `format` names no format ("<format>: no such file format"; a command line checks the name
// with InputFormatNamed first, as a fault of its own). A failure of the file is exit 3.
Result<ImageFile> ReadImageFile(const std::string& path, std::string_view format = {});

}  // namespace kavor
