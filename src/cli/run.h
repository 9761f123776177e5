// One run of the command line on the card: the command of a request, its report on the
// output (text or JSON), its progress on a terminal, and its exit status.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/identification.h"
#include "cli/request.h"
#include "formats/file_formats.h"
#include "formats/image.h"
#include "romlists/list_sources.h"
#include "state/context.h"

namespace kavor::cli {

// Where a run speaks and listens: reports on `out` (on `err` when read's file goes to
// standard output), complaints, progress and the tray's prompt on `err`, the tray's answers
// from `answers`. Complaints begin with `program`, the name the program was called by.
struct Streams {
  std::ostream& out;
  std::ostream& err;
  std::istream& answers;
  bool progress_shown;  // err is a terminal and the run is not quiet
  const char* program = "kavor";
  // Whether the card's pulses had real-time scheduling; none on the bench, whose pulses are
  // timed on the card's own clock.
  std::optional<bool> real_time = std::nullopt;
};

// The name of read's output that stands for standard output (-o -).
inline constexpr char kStandardOutputName[] = "-";

// Whether the user has asked the run to stop (Ctrl-C): it then ends after the current byte.
using StopSource = bool (*)();

// The exit status of a run that a stop request ended: the program then ends by SIGINT.
inline constexpr int kExitStopped = 130;

// Lists the fifteen types; needs no card. 3 when the output cannot take the list.
int ListTypes(const Request& request, Streams& io);

// What a chip command works out of a request before the card, checked: the type's key, the
// range, the format of read's output file (which can be written), and the file's bytes of
// the range (verify, write).
struct ChipJob {
  char key = 0;
  AddressRange range;
  OutputFormat output_format = OutputFormat::kRaw;
  std::vector<uint8_t> image;
  // Of the image's bytes, how many the file gives (verify, write): a HEX or S-record file's
  // gaps are the blank chip's FFh.
  std::optional<uint64_t> file_bytes;
  // read --identify, identify -t: the lists of known ROMs, loaded.
  std::shared_ptr<const LoadedLists> lists;
};

// The job of a chip command's request, or the exit status of its refusal (told on `err`):
// nothing is created and the card is not touched.
struct PreparedJob {
  std::optional<ChipJob> job;
  int exit_code = kExitOk;
};
// `environment` tells where the lists of known ROMs are, for an identification.
PreparedJob PrepareChipJob(const Request& request, Streams& io,
                           const romlists::ListEnvironment& environment = {});

// Runs a chip command on the card of `c` (brought up here) and gives its exit status.
int RunChipCommand(Context& c, const Request& request, Streams& io, StopSource stop);
// The same with its job prepared already.
int RunChipJob(Context& c, const Request& request, const ChipJob& job, Streams& io,
               StopSource stop);

// `image` in `format` onto `io.out` (read's and join's "-o -"): a failure's message, or
// nothing.
std::optional<std::string> WriteToStandardOutput(const Image& image, OutputFormat format,
                                                 Streams& io);

// Whether `out` took everything written to it, flushed; where not, says so on `err` (once
// per stream state) and gives false.
bool OutputWent(std::ostream& out, Streams& io, const std::string& what);

// The chip command of `request` on a card already brought up and answering, with its job
// already worked out: what a session of several runs repeats.
int RunOnBroughtUpCard(Context& c, const Request& request, const ChipJob& job, Streams& io,
                       StopSource stop);

}  // namespace kavor::cli
