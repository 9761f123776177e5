// The command line for the real card: programs, reads, blank-checks and verifies EPROMs
// without a screen, for scripts and trays of chips.
#include "app/card_run.h"
#include "app/command_run.h"

int main(int argc, char** argv) {
  using namespace kavor;
  app::HoldClosedStandardStreams();
  constexpr char kProgram[] = "kavor";
  const cli::Parsed parsed =
      cli::ParseCommandLine(kProgram, app::ArgumentsOf(argc, argv), "", app::kVersion, std::cout,
                            std::cerr, app::ReadmePath());
  if (!parsed.request) return app::EndCommand(kProgram, parsed.exit_code);
  const cli::Request& request = *parsed.request;
  if (request.command == cli::Command::kTypes) {
    return app::EndCommand(kProgram, app::ListTypes(kProgram, request));
  }
  const bool files_only = request.command == cli::Command::kJoin ||
                          (request.command == cli::Command::kIdentify && !request.ReadsChip());
  if (files_only) {
    // Files only (the lists' and their cache's too), opened once every privilege is given up.
    if (const Status dropped = DropPrivileges(); !dropped) {
      return app::Refuse(kProgram, dropped.message(), cli::kExitFailure);
    }
    return app::EndCommand(kProgram, request.command == cli::Command::kJoin
                                         ? app::JoinFiles(kProgram, request)
                                         : app::IdentifyFile(kProgram, request));
  }
  return app::EndCommand(kProgram,
                         app::WithCardPorts(
                             kProgram,
                             [&](ShadowingPorts& ports, Clock& clock, const SystemMemory*,
                                 const RealTimeGrant& real_time) {
                               // The request's files are opened only once every privilege is given
                               // up.
                               const cli::PreparedJob prepared = app::PrepareJob(kProgram, request);
                               if (!prepared.job) return prepared.exit_code;
                               return app::RunChipCommandOn(kProgram, request, *prepared.job, ports,
                                                            clock, nullptr, real_time.scheduled);
                             },
                             app::MachineMemory::kNotUsed, cli::kExitFailure));
}
