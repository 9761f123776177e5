// What the -sim binaries share: --help and --version first; the options describe the bench (socket
// image files, no card, virtual time, card faults, logs); the program runs on the terminal against
// the simulated card (app/bench_card.h), and the programmed chips are written back to their images
// at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/bench_card.h"
#include "app/final_latches.h"
#include "app/program_info.h"
#include "app/terminal_run.h"
#include "hardware/clock.h"
#include "hardware/real_clock.h"
#include "hardware/virtual_clock.h"
#include "sim/bench_clock.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"

namespace kavor::app {

namespace bench_detail {
// What the signal path needs to write the final latches: set before the run, read only.
inline const sim::SimCard* card = nullptr;
inline const char* final_latches = nullptr;

inline void WriteFinalLatchesAtSignal() {
  WriteFinalLatches(final_latches, card->latch_a(), card->latch_b(), card->latch_c());
}
}  // namespace bench_detail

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

  RealClock wall;
  std::unique_ptr<Clock> clock;
  if (options->virtual_clock) {
    clock = std::make_unique<VirtualClock>();
  } else {
    clock = std::make_unique<sim::BenchClock>(wall);
  }
  Result<std::unique_ptr<BenchCard>> bench = BenchCard::Open(*options, *clock);
  if (!bench) return Refuse(program, bench.message(), 2);
  sim::SimCard& card = (*bench)->card();

  const std::string final_latches =
      options->final_latches ? options->final_latches->string() : std::string();
  bench_detail::card = &card;
  bench_detail::final_latches = final_latches.c_str();
  const int exit_code =
      RunOnTerminal(program, (*bench)->ports(), *clock, run, nullptr,
                    options->final_latches ? bench_detail::WriteFinalLatchesAtSignal : nullptr);
  // The terminal is given back by now, so the faults can be told.
  return (*bench)->Finish(program, exit_code);
}

}  // namespace kavor::app
