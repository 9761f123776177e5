// What one call of the command-line programs asks for: the command and its options, as the
// command line gave them (the type by its name, the range and offset as numbers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/lanes.h"

namespace kavor::cli {

enum class Command { kTypes, kRead, kBlank, kVerify, kWrite, kJoin, kIdentify };

// The commands' names, as the command line takes them and the reports give them.
inline constexpr std::pair<Command, const char*> kCommandNames[] = {
    {Command::kTypes, "types"},       {Command::kRead, "read"},   {Command::kBlank, "blank"},
    {Command::kVerify, "verify"},     {Command::kWrite, "write"}, {Command::kJoin, "join"},
    {Command::kIdentify, "identify"},
};

inline std::string CommandName(Command command) {
  for (const auto& [each, name] : kCommandNames) {
    if (each == command) return name;
  }
  return "";
}

// EPROM addresses, both included.
struct AddressRange {
  int32_t first = 0;
  int32_t last = 0;
};

struct Request {
  Command command = Command::kTypes;
  std::string type;  // a name the type screen shows, or the type's key
  int gang = 1;
  std::optional<AddressRange> range;  // the whole chip without one
  // file address + offset = EPROM address, -FFFFFFFFh to FFFFFFFFh; a raw file's first byte
  // goes to the offset, or to the range's first address without one
  std::optional<int64_t> offset;
  std::string file;                   // verify's, write's and identify's input
  std::optional<std::string> output;  // read's -o
  std::optional<std::string> format;  // --format: the file's format instead of a guess
  bool size_mismatch_ok = false;      // -s: a raw file shorter or longer than the range
  bool later_wins = false;            // records given again: the later bytes, no refusal
  int repeat = 1;                     // read: reads whose majority is kept
  bool fast = false;
  bool no_blank_check = false;
  bool all_differences = false;  // every differing byte with its values, not the first few
  bool tray = false;
  bool json = false;
  bool quiet = false;
  // The chips of a wide board: verify's and write's chip is this lane of the file (--split),
  // join's files are the lanes of its output, lane 0 first, each `width` bytes wide.
  std::optional<LaneSplit> split;
  std::vector<std::string> files;
  int width = 1;
  // read --identify, and identify: the bytes against the lists of known ROMs, those of
  // --lists (list files or folders of them) or else the environment's.
  bool identify = false;
  std::vector<std::string> lists;

  // Whether the command reads socket 1: read, and identify -t.
  bool ReadsChip() const {
    return command == Command::kRead || (command == Command::kIdentify && !type.empty());
  }
  // The sockets the command works on: a read takes socket 1 alone, the others the gang.
  int Sockets() const { return ReadsChip() ? 1 : gang; }
};

// The exit statuses of the command-line programs.
inline constexpr int kExitOk = 0;
inline constexpr int kExitChipFailed = 1;  // not blank, differing, or a byte that never took
// Bad usage, or a file whose content cannot be done: malformed or empty, the wrong size, data
// outside the chip or the range.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 3;  // the card, a file's input or output, or the system failed

}  // namespace kavor::cli
