// Programming on the real clock and on the bench's clock: a Write of a 27256 on the simulated
// card, at Fast and at Normal speed. Reports the wall time over the sum of the waits the
// operation asked for (pulses, address settling, voltage settling), the CPU time over the
// wall time (the waits sleep where they can), and the error of the program pulses' lengths
// as the card saw them, from the card's trace: how much longer each pulse lasted than asked,
// and how many were shorter than asked (a real card would be under-programmed by them).
//
// Goals: on the real clock CPU over wall at most 0.25 at Normal and 0.5 at Fast, pulse
// error p99 at most 20 us, no pulse short; on the bench's clock CPU over wall at most 0.10
// and wall over asked at most 1.02.
//
// With --realtime the process first locks its memory and takes a real-time priority (needs
// root or CAP_SYS_NICE and CAP_IPC_LOCK), as the program on hardware could before dropping
// its privileges, to see how much of the pulse error is the scheduler's.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "card/registers.h"
#include "hardware/real_clock.h"
#include "ops/write.h"
#include "sim/bench_clock.h"
#include "testing/tallying_clock.h"
#include "testing/test_machine.h"
#include "typeselect/select.h"
#include "ui/frame.h"

namespace kavor {
namespace {

using testing::TallyingClock;

constexpr uint16_t kDataOut = kCardBase + kDataOutOffset;
constexpr uint16_t kLatchB = kCardBase + kControlBOffset;
constexpr uint16_t kLatchC = kCardBase + kControlCOffset;

// How much longer than asked each pulse of a 27256 run lasted: from all chip enables low to
// their going high again, after the data drive went on. A cycle after a data write is a trial
// pulse (SpeedPulse), one without it the closing pulse (half of it).
std::vector<int64_t> PulseErrorsNs(const std::vector<sim::TraceEntry>& trace, int16_t speed_pulse) {
  std::vector<int64_t> errors;
  bool data_written = false, in_cycle = false;
  int64_t start = -1;
  int64_t asked = 0;
  for (const sim::TraceEntry& e : trace) {
    if (!e.write) continue;
    if (e.port == kDataOut) data_written = true;
    if (e.port == kLatchB && (e.value & kDataDrive) == 0) {
      in_cycle = true;
      asked = int64_t{1'000'000} * (data_written ? speed_pulse : speed_pulse / 2);
      data_written = false;
    } else if (in_cycle && e.port == kLatchC && e.value == 0x00) {
      start = e.time_ns;
    } else if (in_cycle && start >= 0 && e.port == kLatchC && e.value == 0xFF) {
      errors.push_back(e.time_ns - start - asked);
      start = -1;
      in_cycle = false;
    }
  }
  return errors;
}

int64_t Percentile(std::vector<int64_t> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  return values[at];
}

double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Writes `bytes` bytes of a pattern into a 27256 at `speed` on `clock`, whose `asked_ns`
// tells the waits asked so far; with `pulse_errors`, the pulses' errors are reported too.
void TimeWrites(benchmark::State& state, Clock& clock, const std::function<int64_t()>& asked_ns,
                int16_t speed, int32_t bytes, bool pulse_errors) {
  testing::TestMachine m(&clock);
  m.ports.SetRecording(false);
  Context& c = m.context;
  GlobalState& s = c.state;
  InitCard(c);
  s.BufferSegment = 0x4000;
  s.GangSize = 1;
  s.Key = 'A';  // the 27256
  ApplyEpromType(c);
  s.Speed = speed;
  ShowBanner(c);  // SpeedPulse for the speed
  s.EpromStart = 0;
  s.EpromEnd = bytes - 1;
  s.BufferStart = 0;
  for (int32_t a = 0; a < bytes; ++a) m.memory.buffer().Set(a, static_cast<uint8_t>(a * 37 % 255));

  double wall_s = 0, cpu_s = 0, asked_s = 0;
  std::vector<int64_t> errors;
  for (auto _ : state) {
    state.PauseTiming();
    m.card.Insert(1, testing::ChipOfType(10));
    m.card.SetTrace(pulse_errors);
    m.card.ClearTrace();
    m.console.Type("y");
    m.console.TypeWhenWaiting("\x1b");
    const int64_t asked_before = asked_ns();
    state.ResumeTiming();
    const double cpu_start = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    WriteEprom(c);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    cpu_s += CpuSeconds() - cpu_start;
    state.PauseTiming();
    wall_s += wall.count();
    asked_s += static_cast<double>(asked_ns() - asked_before) / 1e9;
    if (pulse_errors) {
      const std::vector<int64_t> run = PulseErrorsNs(m.card.trace(), s.SpeedPulse);
      errors.insert(errors.end(), run.begin(), run.end());
      if (run.size() != 2 * static_cast<size_t>(bytes)) {
        state.SkipWithError("not every byte got its two pulses");
        break;
      }
    }
    for (int32_t a = 0; a < bytes; ++a) {
      if (m.card.ChipIn(1)->Cell(a) != m.memory.buffer().Get(a)) {
        state.SkipWithError("the chip does not hold the buffer");
        break;
      }
    }
    if (state.error_occurred()) break;
    state.ResumeTiming();
  }
  state.counters["wall_over_asked"] = wall_s / asked_s;
  state.counters["cpu_over_wall"] = cpu_s / wall_s;
  state.counters["asked_s"] = asked_s / static_cast<double>(state.iterations());
  if (pulse_errors) {
    state.counters["pulse_err_p50_us"] = static_cast<double>(Percentile(errors, 0.50)) / 1e3;
    state.counters["pulse_err_p99_us"] = static_cast<double>(Percentile(errors, 0.99)) / 1e3;
    state.counters["pulse_err_max_us"] = static_cast<double>(Percentile(errors, 1.0)) / 1e3;
    state.counters["pulses_short"] = static_cast<double>(
        std::count_if(errors.begin(), errors.end(), [](int64_t e) { return e < 0; }));
  }
}

void BM_Write27256FastRealClock(benchmark::State& state) {
  TallyingClock clock;
  TimeWrites(
      state, clock, [&clock] { return clock.asked_ns(); }, kFastSpeed, 0x1000, true);
}
BENCHMARK(BM_Write27256FastRealClock)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_Write27256NormalRealClock(benchmark::State& state) {
  TallyingClock clock;
  TimeWrites(
      state, clock, [&clock] { return clock.asked_ns(); }, kNormalSpeed, 0x400, true);
}
BENCHMARK(BM_Write27256NormalRealClock)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// The -sim programs' clock: the card's time is the asked waits, the wall clock paced on it.
void BM_Write27256FastBenchClock(benchmark::State& state) {
  RealClock wall;
  sim::BenchClock clock(wall);
  TimeWrites(
      state, clock, [&clock] { return clock.NowNs(); }, kFastSpeed, 0x1000, false);
}
BENCHMARK(BM_Write27256FastBenchClock)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Memory locked and a real-time priority, where the system grants them.
void TakeRealTime() {
  if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
    std::fprintf(stderr, "mlockall: %s\n", std::strerror(errno));
  }
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
  if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
    std::fprintf(stderr, "SCHED_FIFO: %s\n", std::strerror(errno));
  }
}

}  // namespace
}  // namespace kavor

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--realtime") == 0) {
      kavor::TakeRealTime();
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
