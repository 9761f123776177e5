// The command line on the simulated card: kavor's commands, with the bench options of the
// -sim programs anywhere among them.
#include "app/bench_run.h"
#include "app/command_run.h"

int main(int argc, char** argv) {
  using namespace kavor;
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
  const cli::Parsed parsed = cli::ParseCommandLine("kavor-sim", commands, sim::BenchOptionsUsage(),
                                                   app::kVersion, std::cout, std::cerr);
  if (!parsed.request) return parsed.exit_code;
  const cli::Request& request = *parsed.request;
  if (request.command == cli::Command::kTypes) return app::ListTypes(request);
  const Result<sim::BenchOptions> options =
      sim::ParseBenchOptions(static_cast<int>(bench.size()), bench.data());
  if (!options) return app::Refuse("kavor-sim", options.message(), cli::kExitUsage);
  return app::EndCommand(app::WithBench(
      "kavor-sim", *options, [&](ShadowingPorts& card, Clock& clock, void (*at_signal)()) {
        return app::RunChipCommandOn("kavor-sim", request, card, clock, at_signal);
      }));
}
