// The command line on the simulated card: kavor's commands, with the bench options of the
// -sim programs anywhere among them.
#include "app/bench_run.h"
#include "app/command_run.h"

int main(int argc, char** argv) {
  using namespace kavor;
  app::HoldClosedStandardStreams();
  constexpr char kProgram[] = "kavor-sim";
  // The bench's options go to the bench, the rest to the command line.
  std::vector<std::string> commands;
  std::vector<const char*> bench{argv[0]};
  for (int i = 1; i < argc; ++i) {
    switch (sim::ClassifyBenchArgument(argv[i])) {
      case sim::BenchArgument::kNotBench:
        commands.emplace_back(argv[i]);
        break;
      case sim::BenchArgument::kValueFollows:
        bench.push_back(argv[i]);
        if (i + 1 < argc) bench.push_back(argv[++i]);
        break;
      case sim::BenchArgument::kWhole:
        bench.push_back(argv[i]);
        break;
    }
  }
  const cli::Parsed parsed =
      cli::ParseCommandLine(kProgram, commands, sim::BenchOptionsUsage(), app::kVersion, std::cout,
                            std::cerr, app::ReadmePath());
  if (!parsed.request) return app::EndCommand(kProgram, parsed.exit_code);
  const cli::Request& request = *parsed.request;
  if (request.command == cli::Command::kTypes) {
    return app::EndCommand(kProgram, app::ListTypes(kProgram, request));
  }
  if (request.command == cli::Command::kJoin) {
    return app::EndCommand(kProgram, app::JoinFiles(kProgram, request));
  }
  if (request.command == cli::Command::kIdentify && !request.ReadsChip()) {
    return app::EndCommand(kProgram, app::IdentifyFile(kProgram, request));
  }
  // The request is checked before the bench makes anything (the socket folder of --sockets).
  const cli::PreparedJob prepared = app::PrepareJob(kProgram, request);
  if (!prepared.job) return prepared.exit_code;
  const Result<sim::BenchOptions> options =
      sim::ParseBenchOptions(static_cast<int>(bench.size()), bench.data());
  if (!options) return app::Refuse(kProgram, options.message(), cli::kExitUsage);
  return app::EndCommand(
      kProgram, app::WithBench(kProgram, *options,
                               [&](ShadowingPorts& card, Clock& clock, void (*at_signal)()) {
                                 return app::RunChipCommandOn(kProgram, request, *prepared.job,
                                                              card, clock, at_signal);
                               }));
}
