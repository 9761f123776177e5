// What the -sim binaries share: the options describe the bench (socket image files, no card,
// virtual time, card faults); the program runs on the terminal or the command line against the
// simulated card, and the programmed chips are written back to their images at the end. The
// full-screen programs answer --help and --version first.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "app/final_latches.h"
#include "app/program_info.h"
#include "app/terminal_run.h"
#include "hardware/clock.h"
#include "hardware/real_clock.h"
#include "hardware/virtual_clock.h"
#include "sim/bench_clock.h"
#include "sim/bench_options.h"
#include "sim/fault_report.h"
#include "sim/sim_card.h"

namespace kavor::app {

namespace bench_detail {
// What the signal path needs to write the final latches: set before the run, read only.
inline const sim::SimCard* card = nullptr;
inline const char* final_latches = nullptr;

inline void WriteFinalLatchesAtSignal() {
  WriteFinalLatches(final_latches, card->latch_a(), card->latch_b(), card->latch_c());
}

// The wall clock's time of day, for a log that several runs append to (the card's own time
// starts again at each run).
inline std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace bench_detail

// Sets up the bench `options` describe and runs `face(card, clock, at_signal)` on it, whose
// result is the exit code unless the bench's own output failed; `at_signal` (or null) is what
// an end signal must run once the card is idle. The programmed chips are written back and the
// card's faults told afterwards. Every program on the bench comes through here.
template <typename Face>
int WithBench(const char* program, const sim::BenchOptions& options, Face face) {
  std::unique_ptr<std::FILE, bench_detail::FileCloser> log;
  if (options.log) {
    log.reset(std::fopen(options.log->c_str(), "a"));
    if (!log) {
      return Refuse(
          program,
          Failure::FromErrno("--log: cannot append to '" + options.log->string() + "'").message, 2);
    }
  }

  RealClock wall;
  std::unique_ptr<Clock> clock;
  if (options.virtual_clock) {
    clock = std::make_unique<VirtualClock>();
  } else {
    clock = std::make_unique<sim::BenchClock>(wall);
  }
  sim::SimCard card(*clock);
  sim::SetUpBench(card, options);
  if (log) {
    // Each fault at once, so that `tail -f` in another terminal watches the card.
    card.SetFaultListener([file = log.get()](const sim::Fault& fault) {
      std::fprintf(file, "%s  %s\n", bench_detail::TimeOfDay().c_str(),
                   sim::FaultLogLine(fault).c_str());
      std::fflush(file);
    });
  }

  const std::string final_latches =
      options.final_latches ? options.final_latches->string() : std::string();
  bench_detail::card = &card;
  bench_detail::final_latches = final_latches.c_str();
  int exit_code = face(static_cast<Ports&>(card), *clock,
                       options.final_latches ? bench_detail::WriteFinalLatchesAtSignal : nullptr);
  if (options.final_latches &&
      !WriteFinalLatches(final_latches.c_str(), card.latch_a(), card.latch_b(), card.latch_c())) {
    Refuse(program, "cannot write the final latches to '" + final_latches + "'", 1);
    if (exit_code == 0) exit_code = 1;
  }
  // The terminal is given back by now, so the faults can be told, one line per kind.
  card.Flush();
  for (const std::string& line : sim::FaultSummary(card)) {
    std::fprintf(stderr, "%s: %s\n", program, line.c_str());
  }
  if (card.HasFault(sim::FaultKind::kImageNotSaved) && exit_code == 0) exit_code = 1;
  return exit_code;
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
  return WithBench(program, *options, [&](Ports& card, Clock& clock, void (*at_signal)()) {
    return RunOnTerminal(program, card, clock, run, nullptr, at_signal);
  });
}

}  // namespace kavor::app
