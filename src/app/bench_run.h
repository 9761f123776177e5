// What the -sim binaries share: --help and --version first; the options describe the bench (socket
// image files, no card, virtual time, card faults); the program runs on the terminal against the
// simulated card, and the programmed chips are written back to their images at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "platform/clock.h"
#include "platform/real_clock.h"
#include "platform/virtual_clock.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"

namespace kavor::app {

// Runs `run` on the bench the arguments describe; its result is the exit code, unless an
// option or a chip image failed.
template <typename Run>
int RunOnBench(const ProgramInfo& info, int argc, const char* const* argv, Run run) {
  const char* program = info.name;
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, info)) {
    return *answered;
  }
  const Result<sim::BenchOptions> options = sim::ParseBenchOptions(argc, argv);
  if (!options) return Refuse(program, options.message(), 2);

  std::unique_ptr<Clock> clock;
  if (options->virtual_clock) {
    clock = std::make_unique<VirtualClock>();
  } else {
    clock = std::make_unique<RealClock>();
  }
  sim::SimCard card(*clock);
  sim::SetUpBench(card, *options);

  int exit_code = RunOnTerminal(program, card, *clock, run);
  // The terminal is given back by now, so the image faults can be told.
  if (!card.Flush() || !card.image_errors().empty()) {
    for (const std::string& image_error : card.image_errors()) Refuse(program, image_error, 1);
    if (exit_code == 0) exit_code = 1;
  }
  return exit_code;
}

}  // namespace kavor::app
