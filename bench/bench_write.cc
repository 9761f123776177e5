// Programming on the real clock: a Write of 1000h bytes of a 27256 at Fast speed on the
// simulated card. Reports the wall time over the sum of the waits the operation asked for
// (pulses, address settling, voltage settling), and the error of the program pulses' lengths
// as the card saw them, from the card's trace: how much longer each pulse lasted than asked.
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
#include <vector>

#include "card/registers.h"
#include "hardware/real_clock.h"
#include "ops/write.h"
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
constexpr int32_t kBytes = 0x1000;

// How much longer than asked each pulse of a 27256 run lasted: from all chip enables low to
// their going high again, after the data drive went on. A cycle after a data write is a trial
// pulse (1 ms at Fast speed), one without it the closing pulse (no wait).
std::vector<int64_t> PulseErrorsNs(const std::vector<sim::TraceEntry>& trace) {
  std::vector<int64_t> errors;
  bool data_written = false, in_cycle = false;
  int64_t start = -1;
  int64_t asked = 0;
  for (const sim::TraceEntry& e : trace) {
    if (!e.write) continue;
    if (e.port == kDataOut) data_written = true;
    if (e.port == kLatchB && (e.value & kDataDrive) == 0) {
      in_cycle = true;
      asked = data_written ? 1'000'000 : 0;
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

void BM_Write27256FastRealClock(benchmark::State& state) {
  TallyingClock clock;
  testing::TestMachine m(&clock);
  m.ports.SetRecording(false);
  Context& c = m.context;
  GlobalState& s = c.state;
  InitCard(c);
  s.BufferSegment = 0x4000;
  s.GangSize = 1;
  s.Key = 'A';  // the 27256
  ApplyEpromType(c);
  s.Speed = kFastSpeed;
  ShowBanner(c);  // SpeedPulse for Fast
  s.EpromStart = 0;
  s.EpromEnd = kBytes - 1;
  s.BufferStart = 0;
  for (int32_t a = 0; a < kBytes; ++a) m.memory.buffer().Set(a, static_cast<uint8_t>(a * 37 % 255));

  double wall_s = 0, asked_s = 0;
  std::vector<int64_t> errors;
  for (auto _ : state) {
    state.PauseTiming();
    m.card.Insert(1, testing::ChipOfType(10));
    m.card.SetTrace(true);
    m.card.ClearTrace();
    m.console.Type("y");
    m.console.TypeWhenWaiting("\x1b");
    clock.Reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    WriteEprom(c);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    wall_s += wall.count();
    asked_s += static_cast<double>(clock.asked_ns()) / 1e9;
    const std::vector<int64_t> run = PulseErrorsNs(m.card.trace());
    errors.insert(errors.end(), run.begin(), run.end());
    if (run.size() != 2 * kBytes) {
      state.SkipWithError("not every byte got its two pulses");
      break;
    }
    for (int32_t a = 0; a < kBytes; ++a) {
      if (m.card.ChipIn(1)->Cell(a) != m.memory.buffer().Get(a)) {
        state.SkipWithError("the chip does not hold the buffer");
        break;
      }
    }
    if (state.error_occurred()) break;
    state.ResumeTiming();
  }
  state.counters["wall_over_asked"] = wall_s / asked_s;
  state.counters["asked_s"] = asked_s / static_cast<double>(state.iterations());
  state.counters["pulse_err_p50_us"] = static_cast<double>(Percentile(errors, 0.50)) / 1e3;
  state.counters["pulse_err_p99_us"] = static_cast<double>(Percentile(errors, 0.99)) / 1e3;
  state.counters["pulse_err_max_us"] = static_cast<double>(Percentile(errors, 1.0)) / 1e3;
}
BENCHMARK(BM_Write27256FastRealClock)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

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
