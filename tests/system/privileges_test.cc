/*
 * Runs DropPrivileges without a fake and then asks CurrentPrivileges what the process really has.
 * Giving up rights cannot be undone, which is why the work sits inside EXPECT_EXIT. Each child
 * sets or clears the SUDO_ variables first, since they steer the drop, and ends through Report.
 * The two cases that rely on those variables need an effective uid of 0 and are skipped otherwise.
 */
#include "system/privileges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Each case drops the privileges of a child process, which reports through its exit code
// and standard error; the test process keeps its own.
[[noreturn]] void Report(bool ok, const std::string& what) {
  if (!ok) std::fprintf(stderr, "%s\n", what.c_str());
  // Ends the child here, so code after a failed Report never runs; status 0 is what the tests wait
  // for.
  std::exit(ok ? 0 : 1);
}

std::string Describe(const Privileges& p) {
  return "uid " + std::to_string(p.real_uid) + "/" + std::to_string(p.effective_uid) + ", gid " +
         std::to_string(p.real_gid) + "/" + std::to_string(p.effective_gid) +
         (p.any_capability ? ", capabilities left" : "") +
         (p.no_new_privileges ? "" : ", new privileges possible");
}

TEST(PrivilegesDeathTest, ClearsEveryCapabilityAndForbidsNewOnes) {
  // Without the unsetenv calls, a test run under sudo would switch to the invoking user, and the
  // comparison with start.real_uid would fail.
  EXPECT_EXIT(
      {
        unsetenv("SUDO_UID");
        unsetenv("SUDO_GID");
        const Privileges start = CurrentPrivileges();
        if (const Status dropped = DropPrivileges(); !dropped) Report(false, dropped.message());
        const Privileges now = CurrentPrivileges();
        Report(!now.any_capability && now.no_new_privileges && now.real_uid == start.real_uid &&
                   now.effective_uid == start.real_uid,
               Describe(now));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PrivilegesDeathTest, RootUnderSudoBecomesTheInvokingUser) {
  if (CurrentPrivileges().effective_uid != 0) GTEST_SKIP() << "needs root";
  EXPECT_EXIT(
      {
        setenv("SUDO_UID", "65534", 1);
        setenv("SUDO_GID", "65533", 1);
        if (const Status dropped = DropPrivileges(); !dropped) Report(false, dropped.message());
        const Privileges now = CurrentPrivileges();
        Report(now.real_uid == 65534 && now.effective_uid == 65534 && now.real_gid == 65533 &&
                   now.effective_gid == 65533 && !now.any_capability && now.no_new_privileges,
               Describe(now));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PrivilegesDeathTest, RefusesSudoIdsThatAreNoNumbers) {
  // Decided in the parent, before a child exists, because a skip inside the child would not reach
  // the test's result.
  if (CurrentPrivileges().effective_uid != 0) GTEST_SKIP() << "needs root";
  EXPECT_EXIT(
      {
        setenv("SUDO_UID", "12ab", 1);
        setenv("SUDO_GID", "100", 1);
        const Status dropped = DropPrivileges();
        const std::string error = dropped ? "" : dropped.message();
        Report(!dropped && error.find("SUDO_UID") != std::string::npos &&
                   error.find('\n') == std::string::npos,
               "dropped: " + std::to_string(dropped.ok()) + ", error: " + error);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
