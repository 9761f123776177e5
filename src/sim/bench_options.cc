#include "sim/bench_options.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

#include "sim/bench_socket.h"
#include "system/byte_file.h"
#include "system/file_identity.h"
#include "system/path_text.h"
#include "system/whole_number.h"

namespace kavor::sim {

namespace {

namespace fs = std::filesystem;

// One line saying why the directory cannot back the sockets, or nothing when it can. Read-only
// images and a directory nothing can be written in are fine: they hold masters that read
// and verify; a failed write is reported when it happens.
std::optional<std::string> DirectoryFault(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return Quoted(dir) + ": " + ec.message();
  if (!fs::exists(status)) {
    if (fs::is_symlink(fs::symlink_status(dir, ec))) {
      return Quoted(dir) + " is a link to " + Quoted(fs::read_symlink(dir, ec).string()) +
             ", which does not exist";
    }
    return Quoted(dir) + " does not exist";
  }
  if (!fs::is_directory(status)) return Quoted(dir) + " is not a directory";
  // Its images are looked up and read at every operation: a folder that cannot be searched
  // would make every chip blank, and every write fail.
  if (Status searchable = CheckSearchableFolder(dir.string()); !searchable) {
    return searchable.message();
  }
  for (int socket = 1; socket <= kBenchSockets; ++socket) {
    const fs::path image = SocketImagePath(dir, socket);
    const fs::file_status image_status = fs::status(image, ec);
    if (fs::exists(image_status) && !fs::is_regular_file(image_status)) {
      return Quoted(image) + " is not a regular file";
    }
    const fs::path type_file = TypeFileOf(image);
    if (fs::exists(fs::status(type_file, ec))) {
      if (Result<SocketPart> part = ReadTypeFile(type_file); !part) return part.message();
    }
  }
  return std::nullopt;
}

// Creates the directory when nothing of that name exists, but not a missing parent (a
// mistyped path is not built up): whether it was created.
Result<bool> CreateMissingDirectory(const fs::path& dir) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing: nothing is
  // created in its place, and DirectoryFault then reports it.
  if (fs::exists(fs::symlink_status(dir, ec))) return false;
  // A bare name such as "bench" has an empty parent path; its folder is the current directory.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  if (!fs::is_directory(fs::status(parent, ec))) {
    return Failure{Quoted(dir) + " does not exist, nor does its folder " + Quoted(parent)};
  }
  // False without an error means that the directory appeared after the check above, which is no
  // failure.
  if (!fs::create_directory(dir, ec) && ec) {
    return Failure{"cannot create " + Quoted(dir) + ": " + ec.message(), ec.value()};
  }
  return true;
}

}  // namespace

namespace {

// One option of the bench: its name, whether it takes a value, and what it sets. A value
// comes as the next argument or after '=' (--sockets=DIR).
struct OptionRow {
  std::string_view name;
  std::string_view value_name;  // empty: a flag without a value
  std::string_view meaning;
  // Each row sets either this or `file`, and Apply relies on that: with this null it writes
  // through `file` unchecked.
  Status (*apply)(BenchOptions& options, std::string_view value);  // null for a file option
  // A file option's field: it takes a file the bench writes, which must be named.
  std::optional<fs::path> BenchOptions::*file = nullptr;
};

const OptionRow kOptions[] = {
    {"--sockets", "DIR", "socket n holds the chip image DIR/socketN.bin",
     [](BenchOptions& o, std::string_view dir) -> Status {
       if (dir.empty()) return Failure{"--sockets needs a directory"};
       o.sockets = fs::path(dir);
       return Success();
     }},
    {"--no-card", "", "the card does not answer",
     [](BenchOptions& o, std::string_view) -> Status {
       o.no_card = true;
       return Success();
     }},
    {"--virtual-clock", "", "every wait takes no real time",
     [](BenchOptions& o, std::string_view) -> Status {
       o.virtual_clock = true;
       return Success();
     }},
    {"--stuck-data-bit", "N=0|1", "data line N (0 to 7) is stuck low (0) or high (1)",
     [](BenchOptions& o, std::string_view v) -> Status {
       if (v.size() != 3 || v[0] < '0' || v[0] > '7' || v[1] != '=' ||
           (v[2] != '0' && v[2] != '1')) {
         return Failure{"--stuck-data-bit needs N=0 or N=1 with N from 0 to 7, not '" +
                        std::string(v) + "'"};
       }
       o.stuck_data_bit = StuckDataBit{v[0] - '0', v[2] == '1'};
       return Success();
     }},
    {"--final-latches", "FILE", "the card's last latch values are written to FILE at exit", nullptr,
     &BenchOptions::final_latches},
    {"--log", "FILE", "append every card fault to FILE as it happens", nullptr, &BenchOptions::log},
    {"--trace", "FILE.vcd", "the card's lines are written to FILE.vcd as a Value Change Dump",
     nullptr, &BenchOptions::trace},
    {"--fading-bits", "N", "each chip has N bits that read at random",
     [](BenchOptions& o, std::string_view text) -> Status {
       const std::optional<int> count = WholeNumberUpTo(text, kMostFadingBits);
       if (!count) {
         return Failure{"--fading-bits needs a whole number from 0 to " +
                        std::to_string(kMostFadingBits) + ", not '" + std::string(text) + "'"};
       }
       o.fading_bits = *count;
       return Success();
     }},
    {"--weak-bytes", "PERCENT", "that share of each chip's bytes needs 2 or 3 trial pulses",
     [](BenchOptions& o, std::string_view text) -> Status {
       const std::optional<int> percent = WholeNumberUpTo(text, 100);
       if (!percent) {
         return Failure{"--weak-bytes needs a whole percentage from 0 to 100, not '" +
                        std::string(text) + "'"};
       }
       o.weak_percent = *percent;
       return Success();
     }},
    {"--port-log", "FILE", "write every port access to FILE, one line each, in order", nullptr,
     &BenchOptions::port_log},
};

// Names match exactly, without abbreviations, so the caller must cut off any "=value" first. Null
// when no row matches.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

Status Apply(const OptionRow& row, BenchOptions& options, std::string_view value) {
  if (row.apply != nullptr) return row.apply(options, value);
  // Reached by `--log=` or an empty argument; file options share this check instead of each having
  // a function.
  if (value.empty()) return Failure{std::string(row.name) + " needs a file"};
  options.*row.file = fs::path(value);
  return Success();
}

std::string OptionList() {
  std::string list;
  for (const OptionRow& row : kOptions) {
    if (!list.empty()) list += ", ";
    list += std::string(row.name);
    if (!row.value_name.empty()) list.append(" ").append(row.value_name);
  }
  return list;
}

// The card's eight sockets, though the bench fills four: no output may take an image's name.
constexpr int kCardSockets = 8;

// A file the bench reads or writes, which no output file may be under any name.
struct TakenFile {
  std::string what;  // "socket 1's chip image", "the --log file"
  fs::path path;
  FileIdentity identity;
};

// One line saying why the file of an output option cannot be written, or nothing: a file
// that would block, could not be written, or a link to nothing in a folder that is not there.
std::optional<std::string> OutputFault(const fs::path& file) {
  Result<std::string> made_at = NewFileAt(file.string());
  if (!made_at) return made_at.message();
  if (Status usable = CheckOutputFile(*made_at); !usable) {
    if (*made_at == file.string()) return usable.message();
    return Quoted(file.string()) + " is a link to " + usable.message();
  }
  return std::nullopt;
}

// Checks the output files of `options` against the chip images and `.type` files of the
// socket folder (there or not) and one another, by what they are, not by how they are named;
// then that each can be written. Nothing is opened.
Status CheckOutputFiles(const BenchOptions& options) {
  std::vector<TakenFile> taken;
  const auto take = [&taken](std::string what, const fs::path& path) {
    // A file whose identity cannot be told is refused as an output below, for its reason.
    if (Result<FileIdentity> identity = IdentityOf(path.string())) {
      taken.push_back({std::move(what), path, *identity});
    }
  };
  if (options.sockets) {
    for (int socket = 1; socket <= kCardSockets; ++socket) {
      const fs::path image = SocketImagePath(*options.sockets, socket);
      const std::string of = "socket " + std::to_string(socket) + "'s ";
      take(of + "chip image", image);
      take(of + "part file", TypeFileOf(image));
    }
  }
  for (const OptionRow& row : kOptions) {
    if (row.file == nullptr || !(options.*row.file)) continue;
    const fs::path& file = *(options.*row.file);
    const std::string option(row.name);
    if (Result<FileIdentity> identity = IdentityOf(file.string())) {
      for (const TakenFile& other : taken) {
        if (other.identity != *identity) continue;
        std::string fault = option + ": " + Quoted(file.string()) + " is " + other.what;
        if (other.path != file) fault += " " + Quoted(other.path.string());
        return Failure{fault};
      }
    }
    if (std::optional<std::string> fault = OutputFault(file)) {
      return Failure{option + ": " + *fault};
    }
    take("the " + option + " file", file);
  }
  return Success();
}

}  // namespace

std::string BenchOptionsUsage() {
  std::string usage;
  for (const OptionRow& row : kOptions) {
    std::string left("  ");
    left.append(row.name);
    if (!row.value_name.empty()) left.append(" ").append(row.value_name);
    // Meanings line up at column 26, and a longer left part would still get two spaces. The
    // longest now, "  --stuck-data-bit N=0|1", has 24 characters and just fits.
    left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
    usage += left + std::string(row.meaning) + "\n";
  }
  return usage;
}

Result<BenchOptions> ParseBenchOptions(int argc, const char* const* argv) {
  BenchOptions options;
  std::vector<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> value;
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const OptionRow* row = FindOption(arg);
    if (row == nullptr) {
      return Failure{"unknown option '" + std::string(argv[i]) + "' (the options are " +
                     OptionList() + ")"};
    }
    if (std::find(given.begin(), given.end(), row->name) != given.end()) {
      return Failure{std::string(row->name) + " is given twice"};
    }
    given.push_back(row->name);
    if (row->value_name.empty()) {
      if (value) return Failure{std::string(row->name) + " takes no value"};
      value = std::string_view();
    } else if (!value) {
      if (i + 1 >= argc) {
        return Failure{std::string(row->name) + " needs " + std::string(row->value_name)};
      }
      value = argv[++i];
    }
    if (Status applied = Apply(*row, options, *value); !applied) return applied.failure();
  }
  if (options.sockets) {
    Result<bool> created = CreateMissingDirectory(*options.sockets);
    if (!created) return Failure{"--sockets: " + created.message()};
    options.sockets_created = *created;
  }
  // The files the bench writes are checked now, not when the run is over, and never one
  // that could block (a FIFO, a device) or overwrite a chip. A refused run leaves no
  // socket folder of its own behind.
  Status usable = Success();
  if (options.sockets) {
    if (std::optional<std::string> fault = DirectoryFault(*options.sockets)) {
      usable = Failure{"--sockets: " + *fault};
    }
  }
  if (usable) usable = CheckOutputFiles(options);
  if (!usable) {
    std::error_code ec;
    if (options.sockets_created) fs::remove(*options.sockets, ec);
    return usable.failure();
  }
  return options;
}

BenchArgument ClassifyBenchArgument(std::string_view argument) {
  const size_t equals = argument.find('=');
  // Without an '=', `equals` is npos and substr returns the whole argument.
  const OptionRow* row = FindOption(argument.substr(0, equals));
  if (row == nullptr) return BenchArgument::kNotBench;
  // `--log=x` is whole, while `--log` has its value in the next argument. `--no-card=1` is whole
  // too; refusing its value is left to ParseBenchOptions.
  return row->value_name.empty() || equals != std::string_view::npos ? BenchArgument::kWhole
                                                                     : BenchArgument::kValueFollows;
}

fs::path SocketImagePath(const fs::path& dir, int socket) {
  return dir / ("socket" + std::to_string(socket) + ".bin");
}

void SetUpBench(SimCard& card, const BenchOptions& options) {
  card.SetPresent(!options.no_card);
  if (const auto& stuck = options.stuck_data_bit) card.StickDataLine(stuck->bit, stuck->high);
  for (int socket = 1; socket <= kBenchSockets; ++socket) {
    // Stays empty without --sockets, and the chip then lives in memory. Weak bytes and fading bits
    // are passed on in both cases.
    std::optional<fs::path> image;
    if (options.sockets) image = SocketImagePath(*options.sockets, socket);
    card.InsertBenchChip(socket, image, options.weak_percent, options.fading_bits);
  }
}

}  // namespace kavor::sim
