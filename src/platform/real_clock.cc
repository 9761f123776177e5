#include "platform/real_clock.h"

#include <chrono>
#include <fstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define KAVOR_HAVE_TSC 1
#endif

namespace kavor {

namespace {

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#ifdef KAVOR_HAVE_TSC
// The CPU runs its time-stamp counter at a constant rate in every power state (CPUID
// 80000007h, EDX bit 8), and the kernel has not found it unstable: it keeps its own time
// on it.
bool TscIsTrustworthy() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) || (edx & (1u << 8)) == 0) return false;
  std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
  std::string name;
  return static_cast<bool>(source >> name) && name == "tsc";
}

// A monotonic clock reading and the counter at that moment: the reading whose counter
// values just before and just after lie closest together (no interrupt between them).
struct TimePair {
  int64_t ns;
  double ticks;
};
TimePair ReadTimePair() {
  TimePair best{0, 0};
  uint64_t best_span = ~0ull;
  for (int i = 0; i < 16; ++i) {
    const uint64_t before = __rdtsc();
    const int64_t ns = MonotonicNs();
    const uint64_t after = __rdtsc();
    if (after - before < best_span) {
      best_span = after - before;
      best = {ns, (static_cast<double>(before) + static_cast<double>(after)) / 2};
    }
  }
  return best;
}

// The counter's ticks per nanosecond, measured once against the monotonic clock over
// 20 ms; 0 when the counter is not to be trusted.
double TscTicksPerNs() {
  static const double rate = [] {
    if (!TscIsTrustworthy()) return 0.0;
    const TimePair start = ReadTimePair();
    while (MonotonicNs() - start.ns < 20'000'000) {
    }
    const TimePair end = ReadTimePair();
    const double measured = (end.ticks - start.ticks) / static_cast<double>(end.ns - start.ns);
    // Anything outside 100 MHz to 20 GHz is a mismeasurement.
    return measured >= 0.1 && measured <= 20.0 ? measured : 0.0;
  }();
  return rate;
}
#endif

}  // namespace

RealClock::RealClock(CountBase count_base) {
#ifdef KAVOR_HAVE_TSC
  if (count_base == CountBase::kBest) {
    // A ten-thousandth more than measured covers the error of the 20 ms measurement (a
    // clock reading in 20 ms is some millionths) many times over.
    tsc_ticks_per_step_ = TscTicksPerNs() * static_cast<double>(kCountStepNs) * 1.0001;
  }
#else
  (void)count_base;
#endif
}

int64_t RealClock::NowNs() {
  return MonotonicNs();
}

void RealClock::SpinFor(int64_t ns) {
  const int64_t end = NowNs() + ns;
  while (NowNs() < end) {
  }
}

void RealClock::DelayMs(int ms) {
  if (ms > 0) SpinFor(static_cast<int64_t>(ms) * 1'000'000);
}

void RealClock::Count(int steps) {
  if (steps <= 0) return;
#ifdef KAVOR_HAVE_TSC
  if (tsc_ticks_per_step_ > 0) {
    const uint64_t end = __rdtsc() + static_cast<uint64_t>(steps * tsc_ticks_per_step_) + 1;
    while (__rdtsc() < end) {
    }
    return;
  }
#endif
  SpinFor(steps * kCountStepNs);
}

}  // namespace kavor
