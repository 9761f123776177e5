// Real-time scheduling for the programs that drive the card, so that a program pulse ends when
// its wait does however busy the machine is: SCHED_FIFO at a modest priority, where the system
// grants it (root, CAP_SYS_NICE, or an RLIMIT_RTPRIO that reaches the priority), taken before
// the privileges are dropped; and the memory locked where the lock limit is unlimited (a
// refused policy or lock is no failure: the program then runs as any other, its pulses on a
// best-effort basis). The kernel keeps 5 % of each second for the other programs however
// real-time ones spin. The card's keeper runs one priority above the program, so that no spin
// of the program starves its watchdog.
#pragma once

#include <string>

namespace kavor {

inline constexpr int kProgramPriority = 10;
inline constexpr int kKeeperPriority = kProgramPriority + 1;

struct RealTimeGrant {
  bool scheduled = false;      // SCHED_FIFO was granted
  bool memory_locked = false;  // the memory is locked, now and as it grows
};

// Takes SCHED_FIFO at `priority` for this process (and the children it forks from now on),
// and locks its memory where the limit allows it.
RealTimeGrant TakeRealTime(int priority);

// Lowers this process's SCHED_FIFO priority to `priority` (always allowed); nothing without
// the policy.
void LowerRealTimePriority(int priority);

// The line a program says when it ran without the policy: pulse timing was best-effort, and
// what would have granted it.
std::string BestEffortTimingNotice(const std::string& program);

}  // namespace kavor
