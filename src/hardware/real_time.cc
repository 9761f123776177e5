#include "hardware/real_time.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace kavor {

RealTimeGrant TakeRealTime(int priority) {
  RealTimeGrant grant;
  sched_param param{};
  param.sched_priority = priority;
  grant.scheduled = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
  // Locked only where every page the program will ever map may be: a lock limit that later
  // growth would pass would make that growth fail once the privileges are gone.
  rlimit lock{};
  if (getrlimit(RLIMIT_MEMLOCK, &lock) == 0 && lock.rlim_cur == RLIM_INFINITY) {
    grant.memory_locked = mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
  }
  return grant;
}

void LowerRealTimePriority(int priority) {
  if (sched_getscheduler(0) != SCHED_FIFO) return;
  sched_param param{};
  param.sched_priority = priority;
  sched_setparam(0, &param);
}

std::string BestEffortTimingNotice(const std::string& program) {
  return program +
         ": pulse timing was best-effort: no real-time scheduling was granted (run as root, or "
         "give the program cap_sys_nice as make install-caps and the package do)";
}

}  // namespace kavor
