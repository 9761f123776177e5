// The options of the -sim binaries, which describe the simulated bench and not the program:
// `--sockets DIR` backs the sockets with chip image files, `--no-card` makes the card
// absent, `--virtual-clock` makes every wait take no real time, `--stuck-data-bit N=0|1`
// holds data line N of the card low or high, `--final-latches FILE` gets the latch values the
// card was left with, `--log FILE` appends every card fault to FILE as it happens,
// `--weak-bytes PERCENT` makes every chip marginal, `--port-log FILE` gets every port access.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/sim_card.h"
#include "system/result.h"

namespace kavor::sim {

// The sockets the programs use; on the bench each holds a chip image.
inline constexpr int kBenchSockets = 4;

// A data line of the card stuck at a level.
struct StuckDataBit {
  int bit;  // 0 to 7
  bool high;
};

struct BenchOptions {
  std::optional<std::filesystem::path> sockets;
  bool no_card = false;
  bool virtual_clock = false;
  std::optional<StuckDataBit> stuck_data_bit;
  // Where the latch values the card was left with are written when the program ends.
  std::optional<std::filesystem::path> final_latches;
  std::optional<std::filesystem::path> log;
  int weak_percent = 0;  // share of each chip's bytes that need 2 or 3 trial pulses
  std::optional<std::filesystem::path> port_log;  // where every port access is recorded
};

// Parses argv[1] to argv[argc - 1] and checks that the socket directory can be used (it
// exists, is a directory, its image files are regular files and its `.type` files name
// chips the bench knows; read-only images are masters, and fine). A value may follow its option or
// be joined to it by '='; an option given twice is refused. A fault is told in one line.
Result<BenchOptions> ParseBenchOptions(int argc, const char* const* argv);

// One line per option, for --help.
std::string BenchOptionsUsage();

// The image file of a socket (1 to 8) in the socket directory: DIR/socketN.bin.
std::filesystem::path SocketImagePath(const std::filesystem::path& dir, int socket);

// Sets the card up as the options describe it: present or not, a data line stuck or not, and
// sockets 1 to 4 as bench sockets on their image files, or in memory for the run, with their
// weak bytes.
void SetUpBench(SimCard& card, const BenchOptions& options);

}  // namespace kavor::sim
