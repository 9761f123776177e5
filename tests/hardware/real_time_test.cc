#include "hardware/real_time.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// What the grant says is what the process holds: SCHED_FIFO at the priority asked, which the
// program lowers after the keeper has inherited the higher one; or, refused, the policy it had.
// Run in a child, so that this test program keeps its own policy.
TEST(RealTimeTest, TheGrantSaysWhatTheProcessHolds) {
  const pid_t child = fork();
  if (child == 0) {
    const int before = sched_getscheduler(0);
    const RealTimeGrant grant = TakeRealTime(kKeeperPriority);
    sched_param param{};
    sched_getparam(0, &param);
    if (grant.scheduled) {
      if (sched_getscheduler(0) != SCHED_FIFO || param.sched_priority != kKeeperPriority) _exit(1);
      LowerRealTimePriority(kProgramPriority);
      sched_getparam(0, &param);
      if (param.sched_priority != kProgramPriority) _exit(2);
    } else if (sched_getscheduler(0) != before) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not FIFO at the priority; 2: not lowered; 3: changed";
}

TEST(RealTimeTest, TheNoticeSaysBestEffortAndWhatGrantsTheRealTimePolicy) {
  EXPECT_EQ(BestEffortTimingNotice("programmer"),
            "programmer: pulse timing was best-effort: no real-time scheduling was granted (run "
            "as root, or give the program cap_sys_nice as make install-caps and the package do)");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
