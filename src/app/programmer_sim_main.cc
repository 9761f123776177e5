// The operator's program on the simulated card: the options describe the bench (socket
// image files, no card, virtual time); then the programmer runs on the terminal, and the
// programmed chips are written back to their images at the end.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/clock.h"
#include "platform/pc_memory.h"
#include "platform/real_clock.h"
#include "platform/terminal_console.h"
#include "platform/virtual_clock.h"
#include "shell/context.h"
#include "shell/programmer.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"

namespace {

int Refuse(const std::string& message, int exit_code) {
  std::fprintf(stderr, "programmer-sim: %s\n", message.c_str());
  return exit_code;
}

int RunOnTerminal(kavor::Ports& ports, kavor::Clock& clock) {
  try {
    kavor::TerminalConsole console;
    const auto memory = std::make_unique<kavor::PcMemory>();
    const auto context = std::make_unique<kavor::Context>(console, ports, clock, *memory);
    return kavor::RunProgrammer(*context);
  } catch (const std::system_error& e) {
    // A failed console or file operation: its error number is the exit code.
    const int number = e.code().value();
    return Refuse(e.what(), number > 0 && number < 256 ? number : 1);
  } catch (const std::exception& e) {
    return Refuse(e.what(), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<kavor::sim::BenchOptions> options =
      kavor::sim::ParseBenchOptions(argc, argv, error);
  if (!options) return Refuse(error, 2);

  std::unique_ptr<kavor::Clock> clock;
  if (options->virtual_clock) {
    clock = std::make_unique<kavor::VirtualClock>();
  } else {
    clock = std::make_unique<kavor::RealClock>();
  }
  kavor::sim::SimCard card(*clock);
  kavor::sim::SetUpBench(card, *options);

  int exit_code = RunOnTerminal(card, *clock);
  // The terminal is given back by now, so the image faults can be told.
  if (!card.Flush() || !card.image_errors().empty()) {
    for (const std::string& image_error : card.image_errors()) Refuse(image_error, 1);
    if (exit_code == 0) exit_code = 1;
  }
  return exit_code;
}
