#include "sim/bench_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string_view>
#include <system_error>

namespace kavor::sim {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSocketsOption = "--sockets";

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Whether new files can be made in the directory: a probe file of its own is made and removed.
bool CanCreateFilesIn(const fs::path& dir) {
  const fs::path probe = dir / (".programmer-sim-probe-" + std::to_string(getpid()));
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// One line saying why the directory cannot back the sockets, or nothing when it can.
std::optional<std::string> DirectoryFault(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::exists(status)) return Quoted(dir) + " does not exist";
  if (!fs::is_directory(status)) return Quoted(dir) + " is not a directory";
  for (int socket = 1; socket <= kBenchSockets; ++socket) {
    const fs::path image = SocketImagePath(dir, socket);
    const fs::file_status image_status = fs::status(image, ec);
    if (!fs::exists(image_status)) {
      // A missing image is a blank chip, written there once it is programmed.
      if (!CanCreateFilesIn(dir)) return "cannot create files in " + Quoted(dir);
      continue;
    }
    if (!fs::is_regular_file(image_status)) return Quoted(image) + " is not a regular file";
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) return "cannot read and write " + Quoted(image);
  }
  return std::nullopt;
}

}  // namespace

std::optional<BenchOptions> ParseBenchOptions(int argc, const char* const* argv,
                                              std::string& error) {
  BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-card") {
      options.no_card = true;
    } else if (arg == "--virtual-clock") {
      options.virtual_clock = true;
    } else if (arg == kSocketsOption) {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        error = "--sockets needs a directory";
        return std::nullopt;
      }
      options.sockets = fs::path(argv[++i]);
    } else {
      error = "unknown option '" + std::string(arg) +
              "' (the options are --sockets DIR, --no-card and --virtual-clock)";
      return std::nullopt;
    }
  }
  if (options.sockets) {
    if (std::optional<std::string> fault = DirectoryFault(*options.sockets)) {
      error = "--sockets: " + *fault;
      return std::nullopt;
    }
  }
  return options;
}

fs::path SocketImagePath(const fs::path& dir, int socket) {
  return dir / ("socket" + std::to_string(socket) + ".bin");
}

void SetUpBench(SimCard& card, const BenchOptions& options) {
  card.SetPresent(!options.no_card);
  for (int socket = 1; socket <= kBenchSockets; ++socket) {
    std::optional<fs::path> image;
    if (options.sockets) image = SocketImagePath(*options.sockets, socket);
    card.InsertBenchChip(socket, image);
  }
}

}  // namespace kavor::sim
