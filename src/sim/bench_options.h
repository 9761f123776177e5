// The options of the -sim binaries, which describe the simulated bench and not the program:
// `--sockets DIR` backs the sockets with chip image files, `--no-card` makes the card
// absent, `--virtual-clock` makes every wait take no real time, `--stuck-data-bit N=0|1`
// holds data line N of the card low or high, `--final-latches FILE` gets the latch values the
// card was left with, `--log FILE` appends every card fault to FILE as it happens,
// `--weak-bytes PERCENT` makes every chip marginal, `--fading-bits N` gives each chip bits
// that read at random, `--trace FILE.vcd` writes the card's lines for a logic analyser's view,
// `--port-log FILE` gets every port access.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sim/sim_card.h"
#include "system/result.h"

namespace kavor::sim {

// The sockets the programs use; on the bench each holds a chip image.
inline constexpr int kBenchSockets = 4;
// Every bit of the largest chip.
inline constexpr int kMostFadingBits = 0x20000 * 8;

// A data line of the card stuck at a level.
struct StuckDataBit {
  int bit;  // 0 to 7
  bool high;
};

struct BenchOptions {
  std::optional<std::filesystem::path> sockets;
  bool sockets_created = false;  // the socket directory was missing and has been created
  bool no_card = false;
  bool virtual_clock = false;
  std::optional<StuckDataBit> stuck_data_bit;
  // Where the latch values the card was left with are written when the program ends.
  std::optional<std::filesystem::path> final_latches;
  std::optional<std::filesystem::path> log;
  std::optional<std::filesystem::path> trace;  // the Value Change Dump of the card's lines
  int weak_percent = 0;  // share of each chip's bytes that need 2 or 3 trial pulses
  int fading_bits = 0;   // bits of each chip that read at random
  std::optional<std::filesystem::path> port_log;  // where every port access is recorded
};

// Parses argv[1] to argv[argc - 1], creates the socket directory when it is missing (the
// directory itself, not a missing parent) and checks that it can be used (it is a directory
// this process can search and read, its image files are regular files and its `.type` files
// name chips the bench knows; read-only images are masters, and fine) and that the files it is
// to write are plain files or new files in a folder that can be written (through a link to
// nothing, the folder it leads to), none of them a chip image or `.type` file of sockets 1 to
// 8 or another of them, under any name. Nothing is opened; a socket folder made here is
// removed again when the options are refused. A value may follow its option or be joined to
// it by '='; an option given twice is refused. A fault is told in one line.
Result<BenchOptions> ParseBenchOptions(int argc, const char* const* argv);

// What an argument is to the bench: none of its options, a whole option (a flag, or one with
// its value after '='), or an option whose value is the next argument. For programs that take
// the bench options among arguments of their own.
enum class BenchArgument { kNotBench, kWhole, kValueFollows };
BenchArgument ClassifyBenchArgument(std::string_view argument);

// One line per option, for --help.
std::string BenchOptionsUsage();

// The image file of a socket (1 to 8) in the socket directory: DIR/socketN.bin.
std::filesystem::path SocketImagePath(const std::filesystem::path& dir, int socket);

// Sets the card up as the options describe it: present or not, a data line stuck or not, and
// sockets 1 to 4 as bench sockets on their image files, or in memory for the run, with their
// weak bytes and fading bits.
void SetUpBench(SimCard& card, const BenchOptions& options);

}  // namespace kavor::sim
