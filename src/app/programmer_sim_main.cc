// The operator's program on the simulated card: the options describe the bench (socket
// image files, no card, virtual time, a fault log, marginal chips); then the programmer
// runs on the terminal. Once the terminal is given back, the programmed chips are written
// back to their images and every kind of card fault that happened is told on standard
// error, one line each.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/terminal_run.h"
#include "platform/clock.h"
#include "platform/real_clock.h"
#include "platform/virtual_clock.h"
#include "shell/programmer.h"
#include "sim/bench_options.h"
#include "sim/fault_report.h"
#include "sim/sim_card.h"

namespace {
constexpr char kProgram[] = "programmer-sim";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

int main(int argc, char** argv) {
  using kavor::app::Refuse;
  const kavor::Result<kavor::sim::BenchOptions> options = kavor::sim::ParseBenchOptions(argc, argv);
  if (!options) return Refuse(kProgram, options.message(), 2);

  std::unique_ptr<std::FILE, FileCloser> log;
  if (options->log) {
    log.reset(std::fopen(options->log->c_str(), "a"));
    if (!log) {
      return Refuse(
          kProgram,
          kavor::Failure::FromErrno("--log: cannot append to '" + options->log->string() + "'")
              .message,
          2);
    }
  }

  std::unique_ptr<kavor::Clock> clock;
  if (options->virtual_clock) {
    clock = std::make_unique<kavor::VirtualClock>();
  } else {
    clock = std::make_unique<kavor::RealClock>();
  }
  kavor::sim::SimCard card(*clock);
  kavor::sim::SetUpBench(card, *options);
  if (log) {
    // Each fault at once, so that `tail -f` in another terminal watches the card.
    card.SetFaultListener([file = log.get()](const kavor::sim::Fault& fault) {
      std::fprintf(file, "%s\n", kavor::sim::FaultLogLine(fault).c_str());
      std::fflush(file);
    });
  }

  int exit_code = kavor::app::RunOnTerminal(kProgram, card, *clock, kavor::RunProgrammer);
  // The terminal is given back by now, so the faults can be told.
  card.Flush();
  for (const std::string& line : kavor::sim::FaultSummary(card))
    std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
  if (card.HasFault(kavor::sim::FaultKind::kImageNotSaved) && exit_code == 0) exit_code = 1;
  return exit_code;
}
