// The real programs on the simulated card: port-trap [bench options] -- PROGRAM [ARGS...]
// starts PROGRAM (the real programmer or cardtest, unchanged) and serves every port access of
// it, and of every process it forks, from one simulated card set up by the bench options of
// the -sim programs. The card's time is the wall clock at each access, as a real card's is.
// When the last process has ended, the final latches and the card's faults are told as the
// -sim programs tell them, and the trap ends as the program it started ended: with its exit
// code, or by its signal.
#include <sys/wait.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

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
      kavor::sim::BenchOptionsUsage(),
      /*installed=*/false};
  if (const std::optional<int> answered = kavor::app::AnswerHelpOrVersion(separator, argv, info)) {
    return *answered;
  }
  if (separator + 1 >= argc) {
    return kavor::app::Refuse(kProgram, "needs -- and the program to run (see port-trap --help)",
                              2);
  }
  const kavor::Result<kavor::sim::BenchOptions> options =
      kavor::sim::ParseBenchOptions(separator, argv);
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
      kavor::trap::RunTrapped(argv + separator + 1, (*bench)->ports());
  if (!status) {
    (*bench)->Finish(1);
    return kavor::app::Refuse(kProgram, status.message(), 1);
  }
  const int exit_code = WIFEXITED(*status) ? WEXITSTATUS(*status) : 0;
  const int reported = (*bench)->Finish(exit_code);
  if (reported != exit_code) return reported;
  return EndAs(*status);
}
