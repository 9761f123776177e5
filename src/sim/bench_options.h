// The options of the -sim binaries, which describe the simulated bench and not the program:
// `--sockets DIR` backs the sockets with chip image files, `--no-card` makes the card
// absent, `--virtual-clock` makes every wait take no real time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"
#include "sim/sim_card.h"

namespace kavor::sim {

// The sockets the programs use; on the bench each holds a chip image.
inline constexpr int kBenchSockets = 4;

struct BenchOptions {
  std::optional<std::filesystem::path> sockets;
  bool no_card = false;
  bool virtual_clock = false;
  // Where the latch values the card was left with are written when the program ends.
  std::optional<std::filesystem::path> final_latches;
};

// Parses argv[1] to argv[argc - 1] and checks that the socket directory can be used (it
// exists, is a directory, files can be created in it, and the image files already there can
// be read and written). A value may follow its option or be joined to it by '='; an option
// given twice is refused. A fault is told in one line.
Result<BenchOptions> ParseBenchOptions(int argc, const char* const* argv);

// One line per option, for --help.
std::string BenchOptionsUsage();

// The image file of a socket (1 to 8) in the socket directory: DIR/socketN.bin.
std::filesystem::path SocketImagePath(const std::filesystem::path& dir, int socket);

// Sets the card up as the options describe it: present or not, and sockets 1 to 4 as bench
// sockets on their image files, or in memory for the run.
void SetUpBench(SimCard& card, const BenchOptions& options);

}  // namespace kavor::sim
