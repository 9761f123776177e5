/*
 * Turns the words of a command line into a Request, or into an exit status when help, the version
 * or a usage error ends the run here. ParseCommandLine builds the subcommands with the Add
 * helpers, which bind their options to one shared Request and to a few local strings, and CLI11
 * fills these in. Only after that parse are the strings converted by the small text parsers and
 * the options tested against each other by the Take helpers. The text parsers report a fault as an
 * empty optional or a Failure; ParseCommandLine and the Take helpers turn it into a CLI11 error,
 * so it leaves by the same path as CLI11's own.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>

#include "reports/majority.h"

namespace kavor::cli {

namespace {

// The examples of --help: a command line and what it does.
constexpr std::pair<const char*, const char*> kExamples[] = {
    {"types", "the fifteen types"},
    {"read -t 27C256 -o chip.bin", "read a 27256A into a raw file"},
    {"read -t 2764 --repeat 5 -o rom.hex", "five reads, the majority of each bit"},
    {"blank -t 2716 -g 4", "blank-check four 2716 at once"},
    {"verify -t 27512 -g 2 rom.s19", "compare two chips with a file"},
    {"write -t 27C256 -g 4 --tray rom.hex", "program gang after gang of four"},
    {"write -t 2764A --range 1000-1FFF --offset=-F000 part.hex", ""},
    {"write -t 27C256 --split 2:1 bios.bin", "the odd chip of a 16-bit BIOS pair"},
    {"join -o bios.bin even.bin odd.bin", "the pair's two files as one image"},
    {"identify rom.bin", "what the lists of known ROMs say it is"},
    {"read -t 27C256 --identify -o chip.bin", "read socket 1, find it in the lists"},
};

// Builds the help footer: one line for each entry of kExamples with the program's name put in
// front, then the fixed notes on addresses, exit status and manual.
std::string Examples(const std::string& program, const std::string& readme) {
  std::string text = "Examples:\n";
  for (const auto& [command, meaning] : kExamples) {
    std::string line = "  " + program + " " + command;
    if (*meaning != '\0') {
      // Pads with spaces so that the meanings line up at column 50. A longer command still gets
      // two spaces: a line of 55 characters grows to 57, one of 13 to 50.
      line.resize(std::max<size_t>(line.size() + 2, 50), ' ');
      line += meaning;
    }
    text += line + "\n";
  }
  return text +
         "Addresses, ranges and offsets are hex. FILE - is standard input. Exit status: 0 every\n"
         "socket ok; 1 a socket not blank, differing, or a byte that never took; 2 bad usage, or\n"
         "a file malformed, empty, of the wrong size or with data outside the chip or the range;\n"
         "3 the card, a file's reading or writing, or the system failed. identify: 0 found in\n"
         "the lists, 1 not found.\n"
         "\nThe manual page: man " +
         program + "\nThe commands and the bench at length: " + readme +
         " (\"The command line\").\n";
}

// The options every chip command has.
void AddChipOptions(CLI::App& command, Request& r, std::string& range, bool gang) {
  // Kept as text here. PrepareChipJob looks the name up and answers an unknown type with the usage
  // status.
  command.add_option("-t,--type", r.type, "EPROM type: a name of the type list or its key")
      ->type_name("TYPE")
      ->required();
  // False for read, which works on socket 1 alone; blank, verify and write pass true.
  if (gang) {
    command.add_option("-g,--gang", r.gang, "sockets 1 to N at once, N from 1 to 4 (default 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 4));
    // Makes ChipRun::Check raise each socket's limit of kept differences to SIZE_MAX.
    command.add_flag("--all-differences", r.all_differences,
                     "list every differing byte with its values, not only the first 8");
  }
  // Bound to the caller's string, not to r.range: ParseCommandLine converts it after the parse,
  // and TakeIdentifyOptions also needs to know whether it was given at all.
  command.add_option("--range", range, "EPROM addresses A-B, hex, inclusive (default: the chip)")
      ->type_name("A-B");
  command.add_flag("--json", r.json, "the report as one JSON object per run on stdout");
  command.add_flag("-q,--quiet", r.quiet, "no report and no progress, only the exit status");
}

void AddFileOptions(CLI::App& command, Request& r, std::string& offset) {
  // The offset too is taken as text, since it is hex with an optional sign; ParseOffset converts
  // it after the parse.
  command
      .add_option("--offset", offset,
                  "hex, -FFFFFFFF to FFFFFFFF (--offset=-100): file address + OFF = EPROM "
                  "address; a raw file's first byte goes to OFF (default: the range's first)")
      ->type_name("OFF");
  command
      .add_option("--format", r.format,
                  "the file's format instead of its name's or its content's: raw, ihex, srec "
                  "or another SRecord knows")
      ->type_name("FORMAT");
  command.add_flag("-s,--size-mismatch-ok", r.size_mismatch_ok,
                   "a raw file shorter than the range (the rest FFh) or longer (its first bytes)");
  command.add_flag("--later-wins", r.later_wins,
                   "records that give an address again: the later value, not a refusal");
  command.add_option("FILE", r.file, "the image file, - for standard input")
      ->type_name("FILE")
      ->required();
}

// verify's and write's --split.
void AddSplitOption(CLI::App& command, std::optional<std::string>& split) {
  // The optional stays empty when --split is absent, which TakeLaneOptions takes as no split; an
  // empty value that was given still reaches ParseSplit and is refused there.
  command
      .add_option("--split", split,
                  "the chip is lane K of the file's N interleaved lanes of W bytes (W default 1): "
                  "2:0 the even bytes, 2:1 the odd")
      ->type_name("N:K[:W]");
}

// join: the files of a wide board's chips woven into one image.
void AddJoinCommand(CLI::App& app, Request& r) {
  CLI::App* join = app.add_subcommand(CommandName(Command::kJoin),
                                      "interleave the files of a wide board's chips into one file");
  join->add_option("-o,--output", r.output,
                   "the joined FILE (format by extension or --format), - for standard output")
      ->type_name("FILE")
      ->required();
  join->add_option("--format", r.format, "the output format: raw, ihex or srec")
      ->type_name("FORMAT");
  // The cast gives both ends of the range the type int, as CLI::Range takes two limits of one
  // type.
  join->add_option("--width", r.width, "each file gives W bytes in turn, W from 1 to 8 (default 1)")
      ->type_name("W")
      ->check(CLI::Range(1, static_cast<int>(kWidestLane)));
  join->add_flag("-s,--size-mismatch-ok", r.size_mismatch_ok,
                 "files of different sizes: the rest of a shorter lane is a gap");
  join->add_flag("--json", r.json, "the report as one JSON object on stdout");
  join->add_flag("-q,--quiet", r.quiet, "no report, only the exit status");
  // The order typed is the lane order, so it must be kept. The number of files is checked later,
  // in TakeLaneOptions.
  join->add_option("FILE", r.files,
                   "the lanes' files, lane 0 (the lowest address) first, 2 to 8; - for standard "
                   "input")
      ->type_name("FILE")
      ->required();
}

// read's and identify's --lists.
void AddListsOption(CLI::App& command, Request& r) {
  // Without allow_extra_args(false) a repeatable option would go on taking the words after its
  // value: in "--lists dir rom.bin" the image would be swallowed as a second list and FILE left
  // empty.
  command
      .add_option("--lists", r.lists,
                  "a list of known ROMs (MAME software list, Logiqx or clrmamepro DAT) or a "
                  "folder of them, repeatable (default: KAVOR_ROM_LISTS, else "
                  "~/.local/share/kavor/lists and /usr/share/games/mame/hash)")
      ->type_name("PATH")
      ->allow_extra_args(false);
}

// identify: a file's bytes, or socket 1's, against the lists of known ROMs.
void AddIdentifyCommand(CLI::App& app, Request& r, std::string& range) {
  CLI::App* identify = app.add_subcommand(
      CommandName(Command::kIdentify), "find a file's or socket 1's bytes in lists of known ROMs");
  // Not required, unlike the chip commands' --type, and neither is FILE below: exactly one of the
  // two must be given, which TakeIdentifyOptions checks after the parse.
  identify->add_option("-t,--type", r.type, "read socket 1 as this EPROM type instead of a FILE")
      ->type_name("TYPE");
  identify->add_option("--range", range, "with -t: EPROM addresses A-B, hex (default: the chip)")
      ->type_name("A-B");
  identify
      ->add_option("--format", r.format,
                   "FILE's format instead of its name's or its content's: raw, ihex, srec or "
                   "another SRecord knows")
      ->type_name("FORMAT");
  AddListsOption(*identify, r);
  identify->add_flag("--json", r.json, "the report as one JSON object on stdout");
  identify->add_flag("-q,--quiet", r.quiet, "no report, only the exit status");
  identify->add_option("FILE", r.file, "the image file, - for standard input")->type_name("FILE");
}

// identify's FILE or -t, one of them, with the options that go with each; read's --lists
// with --identify. A fault is thrown as the option's usage error.
void TakeIdentifyOptions(const std::string& chosen, const std::string& range, Request& r) {
  if (chosen == CommandName(Command::kIdentify)) {
    // The identify command sets the same flag as read's --identify, so PrepareChipJob loads the
    // lists for both.
    r.identify = true;
    // Equal means both are missing or both are given, and either is refused.
    if (r.file.empty() == r.type.empty()) {
      throw CLI::ValidationError("FILE",
                                 "identify takes a FILE or -t TYPE (socket 1), one of them");
    }
    if (!r.file.empty() && !range.empty()) {
      throw CLI::ValidationError("--range", "goes with -t: a FILE is identified whole");
    }
    if (!r.type.empty() && r.format) {
      throw CLI::ValidationError("--format", "goes with a FILE, not with -t");
    }
  } else if (!r.lists.empty() && !r.identify) {
    // Reached for the other commands; of these only read has --lists, so the message can name
    // --identify.
    throw CLI::ValidationError("--lists", "goes with --identify");
  }
}

// --split's value and join's files, checked; a fault is thrown as the option's usage error.
void TakeLaneOptions(const std::optional<std::string>& split, Request& r) {
  if (split) {
    Result<LaneSplit> lanes = ParseSplit(*split);
    if (!lanes) throw CLI::ValidationError("--split", lanes.message());
    r.split = *lanes;
  }
  // Only join fills r.files, and its FILE is required, so an empty list means another command and
  // there is nothing more to check.
  if (r.files.empty()) return;
  if (r.files.size() < 2 || r.files.size() > kMostLanes) {
    throw CLI::ValidationError("FILE", "join takes 2 to " + std::to_string(kMostLanes) +
                                           " files, one for each lane, not " +
                                           std::to_string(r.files.size()));
  }
  // Standard input can be read through only once, so a second lane would find nothing left in it.
  if (std::count(r.files.begin(), r.files.end(), "-") > 1) {
    throw CLI::ValidationError("FILE", "- (standard input) given for more than one lane");
  }
}

// The gang commands' --tray.
void AddTrayFlag(CLI::App& command, Request& r) {
  command.add_flag("--tray", r.tray, "gang after gang: a prompt after each, a summary at the end");
}

}  // namespace

// Reads a hex number with an optional sign and an optional 0x after the sign: "-F000" gives -61440
// and "0x100" gives 256. Anything else, the empty text included, gives nullopt.
std::optional<int64_t> ParseOffset(const std::string& text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Needs more than two characters, so a bare "0x" keeps its prefix; from_chars then stops at the
  // x and the text is refused below.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  }
  // Eight hex digits are the most a uint32_t holds, so the conversion cannot overflow. Sign and
  // prefix are already gone and do not count, but leading zeros do: "000000001" is refused.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // from_chars stops without an error at the first character that is no digit, so the end must be
  // compared as well; otherwise "12G" would pass as 12h. A second sign, as in "--5", fails here
  // too.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Widened before the sign is applied: negating the uint32_t itself would wrap, and -FFFFFFFF
  // does not fit 32 signed bits.
  return negative ? -int64_t{value} : int64_t{value};
}

// ParseOffset narrowed to 32 bits: "7FFFFFFF" passes and "80000000" is refused. With signed_value
// false a leading sign is refused, even "+".
std::optional<int32_t> ParseHexNumber(const std::string& text, bool signed_value) {
  if (!signed_value && !text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
  const std::optional<int64_t> value = ParseOffset(text);
  if (!value || *value > 0x7FFFFFFF || *value < -0x7FFFFFFF) return std::nullopt;
  return static_cast<int32_t>(*value);
}

// Splits the text at its colons into two or three decimal numbers, then checks their ranges. "2:1"
// gives 2 lanes, lane 1, width 1. A text of the wrong form gets the general message, a number out
// of range its own.
Result<LaneSplit> ParseSplit(const std::string& text) {
  const std::string form =
      "needs N:K or N:K:W in decimal: N lanes (2 to " + std::to_string(kMostLanes) +
      "), lane K (0 to N-1), W bytes each (1 to " + std::to_string(kWidestLane) + ", default 1)";
  std::vector<uint32_t> numbers;
  for (size_t from = 0;;) {
    // The last number has no colon after it; find then gives npos, which min turns into the end of
    // the text.
    const size_t colon = std::min(text.find(':', from), text.size());
    const char* begin = text.data() + from;
    const char* end = text.data() + colon;
    uint32_t number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // An empty field is refused, so "2:" and "2::1" fail, as do signs, trailing letters and
    // numbers too large for 32 bits.
    if (begin == end || error != std::errc() || stop != end) return Failure{form};
    numbers.push_back(number);
    if (colon == text.size()) break;
    from = colon + 1;
  }
  if (numbers.size() < 2 || numbers.size() > 3) return Failure{form};
  const LaneSplit split{numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 1};
  if (split.lanes < 2 || split.lanes > kMostLanes) {
    return Failure{"N is " + std::to_string(split.lanes) + "; the lanes are 2 to " +
                   std::to_string(kMostLanes)};
  }
  // Tested after the number of lanes, which is therefore at least 2 here, so the lanes - 1 in the
  // message cannot wrap.
  if (split.lane >= split.lanes) {
    return Failure{"K is " + std::to_string(split.lane) + "; the lanes of " +
                   std::to_string(split.lanes) + " are 0 (the lowest address) to " +
                   std::to_string(split.lanes - 1)};
  }
  if (split.width < 1 || split.width > kWidestLane) {
    return Failure{"W is " + std::to_string(split.width) + "; a lane is 1 to " +
                   std::to_string(kWidestLane) + " bytes wide"};
  }
  return split;
}

// Writes a split in the form ParseSplit reads. A width of 1 is left out, being the default there:
// "2:1:1" comes back as "2:1".
std::string SplitText(const LaneSplit& split) {
  std::string text = std::to_string(split.lanes) + ":" + std::to_string(split.lane);
  if (split.width > 1) text += ":" + std::to_string(split.width);
  return text;
}

// Splits at the first dash and reads both sides as unsigned hex: "1000-1FFF" gives 4096 to 8191.
// Both ends belong to the range, so A may equal B. A missing side or a second dash gives nullopt.
std::optional<AddressRange> ParseAddressRange(const std::string& text) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const std::optional<int32_t> first = ParseHexNumber(text.substr(0, dash), false);
  const std::optional<int32_t> last = ParseHexNumber(text.substr(dash + 1), false);
  if (!first || !last || *first > *last) return std::nullopt;
  return AddressRange{*first, *last};
}

Parsed ParseCommandLine(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& more_options, const std::string& version,
                        std::ostream& out, std::ostream& err, const std::string& readme) {
  // The options hold references to this Request and to the strings below, so all of them must
  // outlive the parse.
  Request r;
  std::string range, offset;
  std::optional<std::string> split;
  CLI::App app(
      "Programs, reads, blank-checks and verifies EPROMs on the KAVOR card, one to "
      "four at once,\nfrom and to raw, Intel HEX and S-record files.",
      program);
  // Exactly one command: this keeps the subcommands from filling the shared Request together, and
  // makes the get_subcommands().front() calls below valid.
  app.require_subcommand(1);
  app.set_version_flag("--version", program + " (KAVOR EPROM programmer) " + version);
  std::string footer = Examples(program, readme);
  if (!more_options.empty())
    footer = "Bench options (before or after the command):\n" + more_options + "\n" + footer;
  app.footer(footer);

  CLI::App* types =
      app.add_subcommand(CommandName(Command::kTypes), "list the fifteen EPROM types");
  types->add_flag("--json", r.json, "the list as JSON on stdout");
  CLI::App* read =
      app.add_subcommand(CommandName(Command::kRead), "read socket 1, report its sums, save it");
  AddChipOptions(*read, r, range, false);
  read->add_option("-o,--output", r.output,
                   "write what was read to FILE (format by extension or --format)")
      ->type_name("FILE");
  read->add_option("--format", r.format, "the output format: raw, ihex or srec")
      ->type_name("FORMAT");
  read->add_option("--repeat", r.repeat, "read N times (odd, 3 or more), keep each bit's majority")
      ->type_name("N")
      ->check(CLI::Range(3, 99));
  read->add_flag("--identify", r.identify, "find what was read in lists of known ROMs");
  AddListsOption(*read, r);
  CLI::App* blank = app.add_subcommand(CommandName(Command::kBlank),
                                       "check that every byte of sockets 1 to N is FFh");
  AddChipOptions(*blank, r, range, true);
  AddTrayFlag(*blank, r);
  CLI::App* verify =
      app.add_subcommand(CommandName(Command::kVerify), "compare sockets 1 to N with a file");
  AddChipOptions(*verify, r, range, true);
  AddFileOptions(*verify, r, offset);
  AddSplitOption(*verify, split);
  AddTrayFlag(*verify, r);
  CLI::App* write = app.add_subcommand(CommandName(Command::kWrite),
                                       "blank-check, program and verify sockets 1 to N");
  AddChipOptions(*write, r, range, true);
  AddFileOptions(*write, r, offset);
  write->add_flag("--fast", r.fast, "the Fast pulses (half the Normal length)");
  write->add_flag("--no-blank-check", r.no_blank_check, "program without the blank check");
  AddSplitOption(*write, split);
  AddTrayFlag(*write, r);
  AddJoinCommand(app, r);
  AddIdentifyCommand(app, r, range);

  // This overload of parse expects the words last first and uses the vector up, hence the reversed
  // copy.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
    // A typed 1 is already refused by the option's Range, so 1 here means --repeat was not given.
    // The Range lets even numbers through, which this test stops.
    if (r.repeat != 1 && !IsVotingReadCount(r.repeat)) {
      throw CLI::ValidationError("--repeat", "N must be odd, so that every bit has a majority");
    }
    // An empty text leaves r.range unset, and PrepareChipJob then takes the whole chip.
    if (!range.empty()) {
      r.range = ParseAddressRange(range);
      if (!r.range) throw CLI::ValidationError("--range", "needs A-B, hex, A not above B");
    }
    if (!offset.empty()) {
      r.offset = ParseOffset(offset);
      if (!r.offset) {
        throw CLI::ValidationError("--offset", "needs a hex number up to FFFFFFFF, '-' allowed");
      }
    }
    if (r.tray && r.file == "-") {
      throw CLI::ValidationError("FILE", "- (standard input) with --tray, whose answers it gives");
    }
    // These checks stay inside the try, so that what they throw is printed as a usage error below.
    TakeLaneOptions(split, r);
    TakeIdentifyOptions(app.get_subcommands().front()->get_name(), range, r);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp and CallForVersion derive from ParseError, so their handlers must stand before
    // its own; otherwise --help would end as a usage error.
    out << app.help();
    return {std::nullopt, kExitOk};
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return {std::nullopt, kExitOk};
  } catch (const CLI::ParseError& e) {
    err << program << ": " << e.what() << " (see " << program << " --help)\n";
    return {std::nullopt, kExitUsage};
  }
  const std::string chosen = app.get_subcommands().front()->get_name();
  // Turns the chosen subcommand's name back into its Command.
  for (const auto& [command, name] : kCommandNames) {
    if (chosen == name) r.command = command;
  }
  return {r, kExitOk};
}

}  // namespace kavor::cli
