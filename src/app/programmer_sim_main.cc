// The operator's program on the simulated card: the options describe the bench (socket
// image files, no card, virtual time); then the programmer runs on the terminal, and the
// programmed chips are written back to their images at the end.
#include <memory>
#include <optional>
#include <string>

#include "app/final_latches.h"
#include "app/terminal_run.h"
#include "platform/clock.h"
#include "platform/real_clock.h"
#include "platform/virtual_clock.h"
#include "shell/programmer.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"

namespace {
constexpr char kProgram[] = "programmer-sim";

// What the signal path needs to write the final latches: set before the run, read only.
const kavor::sim::SimCard* g_card = nullptr;
const char* g_final_latches = nullptr;

void WriteFinalLatches() {
  kavor::app::WriteFinalLatches(g_final_latches, g_card->latch_a(), g_card->latch_b(),
                                g_card->latch_c());
}
}  // namespace

int main(int argc, char** argv) {
  using kavor::app::Refuse;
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

  const std::string final_latches =
      options->final_latches ? options->final_latches->string() : std::string();
  g_card = &card;
  g_final_latches = final_latches.c_str();
  int exit_code = kavor::app::RunOnTerminal(kProgram, card, *clock, kavor::RunProgrammer,
                                            options->final_latches ? WriteFinalLatches : nullptr);
  if (options->final_latches && !kavor::app::WriteFinalLatches(g_final_latches, card.latch_a(),
                                                               card.latch_b(), card.latch_c())) {
    Refuse(kProgram, "cannot write the final latches to '" + final_latches + "'", 1);
    if (exit_code == 0) exit_code = 1;
  }
  // The terminal is given back by now, so the image faults can be told.
  if (!card.Flush() || !card.image_errors().empty()) {
    for (const std::string& image_error : card.image_errors()) Refuse(kProgram, image_error, 1);
    if (exit_code == 0) exit_code = 1;
  }
  return exit_code;
}
