// The command line against the full-screen program on the same bench, on real time: a full
// 27101 read by kavor's read against the R command's read (goal: within 2 %), and a kavor
// write of 1000h bytes of a 27256 at Fast speed against the waits it asked for (goal: within
// 2 %; the blank check and the verify are in both). The card is brought up once, as for a
// session; each iteration is one run of the command.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <vector>

#include "cli/command_line.h"
#include "cli/run.h"
#include "cli/type_names.h"
#include "operation_bench.h"
#include "ops/read.h"
#include "sim/bench_clock.h"
#include "testing/tallying_clock.h"

namespace kavor {
namespace {

double ElapsedNs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

cli::Request Request(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::ostringstream out, err;
  return *cli::ParseCommandLine("kavor", words, "", "", out, err).request;
}

// The same reads of a patterned 27101 on the -sim programs' clock, through kavor or the R
// command; the wall time of each read.
void TimeReads(benchmark::State& state, bool through_kavor) {
  RealClock wall;
  sim::BenchClock clock(wall);
  Bench bench('F', 15, 1, &clock);
  if (!bench.ReadsItsChips()) return state.SkipWithError("the first read is not the chip's");
  const cli::Request request = Request("read -t 27101 -q");
  cli::ChipJob job;
  job.key = 'F';
  job.range = {0, cli::TypeTopOf('F')};
  std::ostringstream out, err;
  std::istringstream answers;
  cli::Streams io{out, err, answers, false};
  double wall_ns = 0;
  for (auto _ : state) {
    bench.console.Type("y\x1b");
    const auto start = std::chrono::steady_clock::now();
    const int status = through_kavor
                           ? cli::RunOnBroughtUpCard(bench.context, request, job, io, nullptr)
                           : (ReadEprom(bench.context), 0);
    wall_ns += ElapsedNs(start);
    if (status != 0) return state.SkipWithError("kavor's read failed");
  }
  if (!bench.LastReadWasTheChips()) return state.SkipWithError("a read is not the chip's");
  state.counters["wall_s_per_read"] = wall_ns / static_cast<double>(state.iterations()) / 1e9;
}

void BM_Read27101InteractiveRealClock(benchmark::State& state) {
  TimeReads(state, false);
}
BENCHMARK(BM_Read27101InteractiveRealClock)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Read27101KavorRealClock(benchmark::State& state) {
  TimeReads(state, true);
}
BENCHMARK(BM_Read27101KavorRealClock)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Write27256FastKavorRealClock(benchmark::State& state) {
  constexpr int32_t kBytes = 0x1000;
  testing::TallyingClock clock;
  Bench bench('A', 10, 1, &clock);
  // The file's bytes are given loaded, as a session loads them once.
  const cli::Request request = Request("write -t 27256 --fast --range 0-FFF -q image.bin");
  cli::ChipJob job;
  job.key = 'A';
  job.range = {0, kBytes - 1};
  for (int32_t a = 0; a < kBytes; ++a) job.image.push_back(static_cast<uint8_t>(a * 37 % 255));
  std::ostringstream out, err;
  std::istringstream answers;
  cli::Streams io{out, err, answers, false};
  double wall_ns = 0, asked_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.machine.card.Insert(1, testing::ChipOfType(10));
    clock.Reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int status = cli::RunOnBroughtUpCard(bench.context, request, job, io, nullptr);
    wall_ns += ElapsedNs(start);
    asked_ns += static_cast<double>(clock.asked_ns());
    if (status != 0) return state.SkipWithError("kavor's write failed");
  }
  state.counters["asked_s"] = asked_ns / static_cast<double>(state.iterations()) / 1e9;
  state.counters["wall_over_asked"] = wall_ns / asked_ns;
}
BENCHMARK(BM_Write27256FastKavorRealClock)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace kavor

BENCHMARK_MAIN();
