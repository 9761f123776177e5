// The values of a list's entries as its text gives them: sizes, CRC-32s and SHA-1s, read
// strictly (a value that is not one is no value, never a guess), and the texts of names and
// descriptions made safe to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "romlists/rom_index.h"

namespace kavor::romlists {

// A size in bytes: decimal digits, or hexadecimal after 0x (MAME writes both), with blanks
// around it allowed. Anything else, or more than 64 bits, is no size.
std::optional<uint64_t> ParseSize(std::string_view text);

// A CRC-32: exactly 8 hexadecimal digits, in either case, blanks around them allowed.
std::optional<uint32_t> ParseCrc32(std::string_view text);

// A SHA-1: exactly 40 hexadecimal digits, in either case, blanks around them allowed.
std::optional<Sha1> ParseSha1(std::string_view text);

// The text as a name or a description to keep: valid UTF-8 kept as it is, each byte that
// is not UTF-8 replaced by U+FFFD, control characters (C0, DEL, C1) that could steer a
// terminal replaced by a space (tabs and line ends) or U+FFFD (the others), and blanks at
// both ends dropped.
std::string CleanText(std::string_view text);

// The text without blanks (spaces, tabs, line ends) at either end.
std::string_view Trimmed(std::string_view text);

}  // namespace kavor::romlists
