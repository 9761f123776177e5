// The real programs on the simulated card: port-trap [bench options] -- PROGRAM [ARGS...]
// starts PROGRAM (the real programmer or cardtest, unchanged) and serves every port access of
// it, and of every process it forks, from one simulated card set up by the bench options of
// the -sim programs. The card's time is the wall clock at each access, as a real card's is.
// When the last process has ended, the final latches and the card's faults are told as the
// -sim programs tell them, and the trap ends as the program it started ended: with its exit
// code, or by its signal. --stop-after N holds the process that makes the Nth port access in
// its tracer stop, for the tests of a program stopped where no other tracer can join.
#include <sys/wait.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bench_card.h"
#include "app/program_info.h"
#include "hardware/clock.h"
#include "hardware/real_clock.h"
#include "sim/bench_options.h"
#include "system/end_signals.h"
#include "trap/port_trap.h"

namespace {

constexpr char kProgram[] = "port-trap";

// The card's time: the wall clock since the card was set up, so that fault times count from
// the card's start as on the bench.
class WallClockSinceStart : public kavor::Clock {
 public:
  void DelayMs(int ms) override { wall_.DelayMs(ms); }
  void Count(int steps) override { wall_.Count(steps); }
  int64_t NowNs() override { return wall_.NowNs() - start_ns_; }

 private:
  kavor::RealClock wall_;
  int64_t start_ns_ = wall_.NowNs();
};

constexpr std::string_view kStopAfter = "--stop-after";

// The trap's own option among the bench's: --stop-after N (or =N), N a whole number from 1,
// taken out of `arguments`. 0 when it is not given.
kavor::Result<int64_t> TakeStopAfter(std::vector<const char*>& arguments) {
  int64_t stop_after = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::string_view value;
    size_t taken = 1;
    if (argument == kStopAfter) {
      if (i + 1 >= arguments.size()) return kavor::Failure{"--stop-after needs a number"};
      value = arguments[i + 1];
      taken = 2;
    } else if (argument.starts_with(std::string(kStopAfter) + "=")) {
      value = argument.substr(kStopAfter.size() + 1);
    } else {
      continue;
    }
    if (stop_after != 0) return kavor::Failure{"--stop-after is given twice"};
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), stop_after);
    if (error != std::errc() || end != value.data() + value.size() || stop_after < 1) {
      return kavor::Failure{"--stop-after takes a whole number from 1, not '" + std::string(value) +
                            "'"};
    }
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(i + taken));
    --i;
  }
  return stop_after;
}

// Ends this process as `status` (a wait status) says the program ended.
int EndAs(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The program's core, if any, is its own; the trap leaves none.
  kavor::EndBySignalWithoutCore(WTERMSIG(status));
}

}  // namespace

int main(int argc, char** argv) {
  int separator = 1;
  while (separator < argc && std::string_view(argv[separator]) != "--") ++separator;
  const kavor::app::ProgramInfo info{
      kProgram,
      "Usage: port-trap [OPTION]... -- PROGRAM [ARGUMENT]...\n"
      "Runs PROGRAM, the real programmer or cardtest, with its card ports served by a\n"
      "simulated card: its ioperm and iopl are granted and each IN and OUT instruction is\n"
      "trapped and answered by the card, in every process it forks. The options describe the\n"
      "simulated bench as for programmer-sim (without --virtual-clock: the card's time is the\n"
      "wall clock); the trap ends as PROGRAM ends.\n",
      "  --stop-after N          hold the process that makes the Nth port access stopped\n"
      "                          after it (a tracer stop) until it is killed\n" +
          kavor::sim::BenchOptionsUsage(),
      /*installed=*/false};
  if (const std::optional<int> answered = kavor::app::AnswerHelpOrVersion(separator, argv, info)) {
    return *answered;
  }
  if (separator + 1 >= argc) {
    return kavor::app::Refuse(kProgram, "needs -- and the program to run (see port-trap --help)",
                              2);
  }
  std::vector<const char*> arguments(argv, argv + separator);
  const kavor::Result<int64_t> stop_after = TakeStopAfter(arguments);
  if (!stop_after) return kavor::app::Refuse(kProgram, stop_after.message(), 2);
  const kavor::Result<kavor::sim::BenchOptions> options =
      kavor::sim::ParseBenchOptions(static_cast<int>(arguments.size()), arguments.data());
  if (!options) return kavor::app::Refuse(kProgram, options.message(), 2);
  if (options->virtual_clock) {
    return kavor::app::Refuse(kProgram,
                              "--virtual-clock does not apply: the program's waits are real", 2);
  }

  WallClockSinceStart wall;
  kavor::Result<std::unique_ptr<kavor::app::BenchCard>> bench =
      kavor::app::BenchCard::Open(kProgram, *options, wall);
  if (!bench) return kavor::app::Refuse(kProgram, bench.message(), 2);
  const kavor::Result<int> status =
      kavor::trap::RunTrapped(argv + separator + 1, (*bench)->ports(), *stop_after);
  if (!status) {
    (*bench)->Finish(1);
    return kavor::app::Refuse(kProgram, status.message(), 1);
  }
  const int exit_code = WIFEXITED(*status) ? WEXITSTATUS(*status) : 0;
  const int reported = (*bench)->Finish(exit_code);
  if (reported != exit_code) return reported;
  return EndAs(*status);
}
