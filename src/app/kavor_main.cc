// The command line for the real card: programs, reads, blank-checks and verifies EPROMs
// without a screen, for scripts and trays of chips.
#include "app/card_run.h"
#include "app/command_run.h"

int main(int argc, char** argv) {
  using namespace kavor;
  const cli::Parsed parsed = cli::ParseCommandLine("kavor", app::ArgumentsOf(argc, argv), "",
                                                   app::kVersion, std::cout, std::cerr);
  if (!parsed.request) return parsed.exit_code;
  const cli::Request& request = *parsed.request;
  if (request.command == cli::Command::kTypes) return app::ListTypes(request);
  return app::EndCommand(app::WithCardPorts(
      "kavor",
      [&](ShadowingPorts& ports, Clock& clock, const SystemMemory*) {
        return app::RunChipCommandOn("kavor", request, ports, clock);
      },
      app::MachineMemory::kNotUsed, cli::kExitFailure));
}
