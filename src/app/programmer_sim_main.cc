// The operator's program on the simulated card: the options describe the bench (socket
// image files, no card, virtual time); then the programmer runs on the terminal, and the
// programmed chips are written back to their images at the end.
#include <memory>
#include <optional>
#include <string>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "platform/clock.h"
#include "platform/real_clock.h"
#include "platform/virtual_clock.h"
#include "shell/programmer.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"

namespace {

constexpr char kProgram[] = "programmer-sim";

kavor::app::ProgramInfo Info() {
  return {
      kProgram,
      "Usage: programmer-sim [OPTION]...\n"
      "The operator's program for the KAVOR EPROM programmer on a simulated card, full screen\n"
      "in a terminal of at least 80 x 25. Quit with Q, then Y. The options describe the\n"
      "simulated bench; a value may also follow its option after '=' (--sockets=DIR).\n",
      kavor::sim::BenchOptionsUsage(),
  };
}

}  // namespace

int main(int argc, char** argv) {
  using kavor::app::Refuse;
  if (const std::optional<int> answered = kavor::app::AnswerHelpOrVersion(argc, argv, Info())) {
    return *answered;
  }
  const kavor::Result<kavor::sim::BenchOptions> options = kavor::sim::ParseBenchOptions(argc, argv);
  if (!options) return Refuse(kProgram, options.message(), 2);

  std::unique_ptr<kavor::Clock> clock;
  if (options->virtual_clock) {
    clock = std::make_unique<kavor::VirtualClock>();
  } else {
    clock = std::make_unique<kavor::RealClock>();
  }
  kavor::sim::SimCard card(*clock);
  kavor::sim::SetUpBench(card, *options);

  int exit_code = kavor::app::RunOnTerminal(kProgram, card, *clock, kavor::RunProgrammer);
  // The terminal is given back by now, so the image faults can be told.
  if (!card.Flush() || !card.image_errors().empty()) {
    for (const std::string& image_error : card.image_errors()) Refuse(kProgram, image_error, 1);
    if (exit_code == 0) exit_code = 1;
  }
  return exit_code;
}
