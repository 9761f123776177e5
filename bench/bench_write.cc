// Programming on the real clock and on the bench's clock: a Write of a 27256 on the simulated
// card, at Fast and at Normal speed. Reports the wall time over the sum of the waits the
// operation asked for (pulses, address settling, voltage settling), the CPU time of the
// writing thread over the wall time (the waits sleep where they can), and the error of the
// program pulses' lengths as the card saw them, from the card's trace: how much longer each
// pulse lasted than asked, the trial pulses and the closing pulses apart (at Fast the 27256's
// closing pulse asks for 0 ms, and its errors would hide the trial pulses' among them), and
// how many were shorter than asked (a real card would be under-programmed by them).
//
// Goals on the real clock, each repetition judged alone (goal_met, 1 or 0; run with
// --benchmark_repetitions=N, whose min aggregate of goal_met is 1 only when every repetition
// met them): idle, CPU over wall at most 0.25 at Normal and 0.5 at Fast, trial pulse error
// p99 at most 20 us, no pulse short; beside the load (--load, below), meant with the real-time
// policy, trial pulse error p99 at most 50 us, no pulse that asks for a wait over by more
// than a tenth of its length, wall over asked at most 1.02, no pulse short. On the bench's
// clock: CPU over wall at most 0.10 and wall over asked at most 1.02.
//
// With --realtime the process first takes the real-time policy and the memory lock as the
// programs on the card do (hardware/real_time.h: SCHED_FIFO at their priority, for root or
// with CAP_SYS_NICE), to see how much of the pulse error is the scheduler's; the counters
// realtime and memory_locked say what the write ran with. With --load each benchmark runs beside a
// busy thread spinning at the normal policy on every core but one (the counter load counts them),
// as on a machine busy with a build. scripts/bench-pulses runs the four settings.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "card/registers.h"
#include "hardware/real_clock.h"
#include "hardware/real_time.h"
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

bool load_asked = false;  // --load
RealTimeGrant real_time;  // what --realtime was granted

// How much longer than asked each pulse of a 27256 run lasted: from all chip enables low to
// their going high again, after the data drive went on. A cycle after a data write is a trial
// pulse (SpeedPulse), one without it the closing pulse (half of it).
struct PulseErrors {
  std::vector<int64_t> trial_ns;
  std::vector<int64_t> closing_ns;
};

void AddPulseErrors(const std::vector<sim::TraceEntry>& trace, int16_t speed_pulse,
                    PulseErrors& errors) {
  bool data_written = false, in_cycle = false, trial = false;
  int64_t start = -1;
  int64_t asked = 0;
  for (const sim::TraceEntry& e : trace) {
    if (!e.write) continue;
    if (e.port == kDataOut) data_written = true;
    if (e.port == kLatchB && (e.value & kDataDrive) == 0) {
      in_cycle = true;
      trial = data_written;
      asked = int64_t{1'000'000} * (trial ? speed_pulse : speed_pulse / 2);
      data_written = false;
    } else if (in_cycle && e.port == kLatchC && e.value == 0x00) {
      start = e.time_ns;
    } else if (in_cycle && start >= 0 && e.port == kLatchC && e.value == 0xFF) {
      (trial ? errors.trial_ns : errors.closing_ns).push_back(e.time_ns - start - asked);
      start = -1;
      in_cycle = false;
    }
  }
}

int64_t Percentile(std::vector<int64_t> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  return values[at];
}

int64_t Shorts(const std::vector<int64_t>& errors) {
  return std::count_if(errors.begin(), errors.end(), [](int64_t e) { return e < 0; });
}

// The CPU time of this thread alone: the load's threads are not the write's.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return static_cast<int>(std::thread::hardware_concurrency());
  }
  return CPU_COUNT(&set);
}

// Threads spinning at the normal policy (not at the real-time one this thread may have), for
// as long as it lives; it is made once all of them spin.
class BusyLoad {
 public:
  explicit BusyLoad(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Spin(); });
    while (spinning_.load() < threads) std::this_thread::yield();
  }
  ~BusyLoad() {
    stop_.store(true);
    for (std::thread& t : threads_) t.join();
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

 private:
  void Spin() {
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    spinning_.fetch_add(1);
    while (!stop_.load(std::memory_order_relaxed)) {
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> spinning_{0};
  std::vector<std::thread> threads_;
};

// The real-clock goals of the header for one repetition.
bool GoalsMet(int16_t speed, int16_t speed_pulse, bool loaded, double cpu_over_wall,
              double wall_over_asked, const PulseErrors& errors) {
  if (Shorts(errors.trial_ns) + Shorts(errors.closing_ns) > 0) return false;
  const int64_t trial_p99 = Percentile(errors.trial_ns, 0.99);
  if (!loaded) {
    const double cpu_goal = speed == kFastSpeed ? 0.5 : 0.25;
    return cpu_over_wall <= cpu_goal && trial_p99 <= 20'000;
  }
  const int64_t trial_ns = int64_t{1'000'000} * speed_pulse;
  const int64_t closing_ns = trial_ns / 2;
  const bool closing_in_tenth =
      closing_ns == 0 || Percentile(errors.closing_ns, 1.0) <= closing_ns / 10;
  return trial_p99 <= 50'000 && Percentile(errors.trial_ns, 1.0) <= trial_ns / 10 &&
         closing_in_tenth && wall_over_asked <= 1.02;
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

  const int load_threads = load_asked ? std::max(Cores() - 1, 1) : 0;
  std::optional<BusyLoad> load;
  if (load_threads > 0) load.emplace(load_threads);

  double wall_s = 0, cpu_s = 0, asked_s = 0;
  PulseErrors errors;
  for (auto _ : state) {
    state.PauseTiming();
    m.card.Insert(1, testing::ChipOfType(10));
    m.card.SetTrace(pulse_errors);
    m.card.ClearTrace();
    m.console.Type("y");
    m.console.TypeWhenWaiting("\x1b");
    const int64_t asked_before = asked_ns();
    state.ResumeTiming();
    const double cpu_start = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    WriteEprom(c);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    cpu_s += ThreadCpuSeconds() - cpu_start;
    state.PauseTiming();
    wall_s += wall.count();
    asked_s += static_cast<double>(asked_ns() - asked_before) / 1e9;
    if (pulse_errors) {
      const size_t before = errors.trial_ns.size() + errors.closing_ns.size();
      AddPulseErrors(m.card.trace(), s.SpeedPulse, errors);
      if (errors.trial_ns.size() + errors.closing_ns.size() - before !=
          2 * static_cast<size_t>(bytes)) {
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
  const bool realtime = sched_getscheduler(0) == SCHED_FIFO;
  load.reset();
  const double wall_over_asked = wall_s / asked_s;
  const double cpu_over_wall = cpu_s / wall_s;
  state.counters["wall_over_asked"] = wall_over_asked;
  state.counters["cpu_over_wall"] = cpu_over_wall;
  state.counters["asked_s"] = asked_s / static_cast<double>(state.iterations());
  state.counters["realtime"] = realtime ? 1 : 0;
  state.counters["memory_locked"] = real_time.memory_locked ? 1 : 0;
  state.counters["load"] = load_threads;
  if (pulse_errors) {
    auto us = [](int64_t ns) { return static_cast<double>(ns) / 1e3; };
    state.counters["trial_p99_us"] = us(Percentile(errors.trial_ns, 0.99));
    state.counters["trial_max_us"] = us(Percentile(errors.trial_ns, 1.0));
    state.counters["closing_p99_us"] = us(Percentile(errors.closing_ns, 0.99));
    state.counters["closing_max_us"] = us(Percentile(errors.closing_ns, 1.0));
    state.counters["short_pulses"] =
        static_cast<double>(Shorts(errors.trial_ns) + Shorts(errors.closing_ns));
    state.counters["goal_met"] =
        GoalsMet(speed, s.SpeedPulse, load_threads > 0, cpu_over_wall, wall_over_asked, errors) ? 1
                                                                                                : 0;
  }
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}
double Min(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// A real-clock benchmark: the worst repetition's figures as aggregates beside the mean.
void RealClockRuns(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kSecond)
      ->Iterations(3)
      ->UseRealTime()
      ->ComputeStatistics("max", Max)
      ->ComputeStatistics("min", Min);
}

void BM_Write27256FastRealClock(benchmark::State& state) {
  TallyingClock clock;
  TimeWrites(
      state, clock, [&clock] { return clock.asked_ns(); }, kFastSpeed, 0x1000, true);
}
BENCHMARK(BM_Write27256FastRealClock)->Apply(RealClockRuns);

void BM_Write27256NormalRealClock(benchmark::State& state) {
  TallyingClock clock;
  TimeWrites(
      state, clock, [&clock] { return clock.asked_ns(); }, kNormalSpeed, 0x400, true);
}
BENCHMARK(BM_Write27256NormalRealClock)->Apply(RealClockRuns);

// The -sim programs' clock: the card's time is the asked waits, the wall clock paced on it.
void BM_Write27256FastBenchClock(benchmark::State& state) {
  RealClock wall;
  sim::BenchClock clock(wall);
  TimeWrites(
      state, clock, [&clock] { return clock.NowNs(); }, kFastSpeed, 0x1000, false);
}
BENCHMARK(BM_Write27256FastBenchClock)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace kavor

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--realtime") == 0) {
      kavor::real_time = kavor::TakeRealTime(kavor::kProgramPriority);
      if (!kavor::real_time.scheduled) std::fprintf(stderr, "--realtime: SCHED_FIFO refused\n");
    } else if (std::strcmp(argv[i], "--load") == 0) {
      kavor::load_asked = true;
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
