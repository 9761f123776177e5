// What the -sim binaries and kavor-sim share: the options describe the bench (socket image
// files, no card, virtual time, card faults, logs); the program runs on the terminal or the
// command line against the simulated card (app/bench_card.h), whose chips live in their image
// files. The full-screen programs answer --help and --version first.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/bench_card.h"
#include "app/program_info.h"
#include "app/terminal_run.h"
#include "card/end_idle.h"
#include "hardware/clock.h"
#include "hardware/real_clock.h"
#include "hardware/shadowing_ports.h"
#include "hardware/virtual_clock.h"
#include "sim/bench_clock.h"
#include "sim/bench_options.h"

namespace kavor::app {

// Sets up the bench `options` describe and runs `face(ports, clock, at_signal)` on it, whose
// result is the exit code unless the bench's own output or a chip image failed; `at_signal`
// is what an end signal must run once the card is idle. The card's faults and the images the
// run wrote are told afterwards. Every program on the bench comes through here.
template <typename Face>
int WithBench(const char* program, const sim::BenchOptions& options, Face face) {
  RealClock wall;
  std::unique_ptr<Clock> clock;
  if (options.virtual_clock) {
    clock = std::make_unique<VirtualClock>();
  } else {
    clock = std::make_unique<sim::BenchClock>(wall);
  }
  Result<std::unique_ptr<BenchCard>> bench = BenchCard::Open(program, options, *clock);
  if (!bench) return Refuse(program, bench.message(), 2);
  // The shadow tells the signal path the family the card is set up for.
  CardShadow shadow;
  ShadowingPorts ports((*bench)->ports(), EndIdling(), shadow);
  const int exit_code = face(ports, *clock, BenchCard::AtSignal);
  // The terminal is given back by now, so the faults can be told.
  return (*bench)->Finish(exit_code);
}

// Runs `run` full screen on the bench the arguments describe; its result is the exit code,
// unless an option or a chip image failed.
template <typename Run>
int RunOnBench(const ProgramInfo& info, int argc, const char* const* argv, Run run) {
  const char* program = info.name;
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, info)) {
    return *answered;
  }
  const Result<sim::BenchOptions> options = sim::ParseBenchOptions(argc, argv);
  if (!options) return Refuse(program, options.message(), 2);
  return WithBench(program, *options,
                   [&](ShadowingPorts& ports, Clock& clock, void (*at_signal)()) {
                     return RunOnTerminal(program, ports, clock, run, nullptr, at_signal);
                   });
}

}  // namespace kavor::app
