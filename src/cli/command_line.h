// The command line of kavor and kavor-sim: the commands and their options (CLI11), --help
// with examples and --version.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/request.h"
#include "formats/lanes.h"
#include "system/result.h"

namespace kavor::cli {

// How a command line was taken: a request to run, or the exit status of an answer already
// given (--help and --version: 0; bad usage: 2, told on `err`).
struct Parsed {
  std::optional<Request> request;
  int exit_code = kExitOk;
};

// `program` is the name the program is called by; `more_options` (one line per option) is
// shown in --help after the program's own, for the bench options of kavor-sim; `readme` is
// the README that --help names.
Parsed ParseCommandLine(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& more_options, const std::string& version,
                        std::ostream& out, std::ostream& err,
                        const std::string& readme = "README.md");

// A hex number of at most eight digits, with an optional leading '-' when `signed_value`.
std::optional<int32_t> ParseHexNumber(const std::string& text, bool signed_value);
// --offset's hex number: at most eight digits, -FFFFFFFF to FFFFFFFF, so that a file's
// address anywhere in 32 bits can land at 0.
std::optional<int64_t> ParseOffset(const std::string& text);
// "A-B": two hex EPROM addresses, the first not above the second.
std::optional<AddressRange> ParseAddressRange(const std::string& text);

// --split's "N:K" or "N:K:W", in decimal: N lanes (2 to kMostLanes), lane K (0 to N - 1), W bytes
// each (1 to kWidestLane, 1 when not given). A failure says what is wrong in words that follow
// the option's name.
Result<LaneSplit> ParseSplit(const std::string& text);
// A split as --split takes it: "2:1", or "4:1:2" for lanes wider than a byte.
std::string SplitText(const LaneSplit& split);

}  // namespace kavor::cli
