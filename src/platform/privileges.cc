/*
 * Gives up the process's elevated rights in a fixed order: group and user ids first, then the
 * capability sets, then the no-new-privileges flag. The first failing step returns a Failure and
 * leaves the earlier steps in effect. One reader of the kernel's current state serves both the
 * drop itself and callers who want to check afterwards.
 */
#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace kavor {

namespace {

// An id from the environment, as sudo leaves it.
std::optional<unsigned> IdFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  const std::string_view view(text);
  unsigned id = 0;
  const auto [end, status] = std::from_chars(view.data(), view.data() + view.size(), id);
  // The whole text must be one decimal number that fits: "1000" passes, while "1000x" stops before
  // its end, "-1" has no digit at its start, and a number too large for unsigned sets status.
  if (status != std::errc() || end != view.data() + view.size() || view.empty()) {
    return std::nullopt;
  }
  return id;
}

Failure Fail(const std::string& what) {
  return Failure::FromErrno("cannot drop privileges: " + what);
}

// The group goes first, because once the user id is no longer root's the process may not change
// its group ids freely. Setting real, effective and saved ids together leaves no saved id to
// switch back to.
Status SwitchIds(uid_t uid, gid_t gid) {
  if (setresgid(gid, gid, gid) != 0) return Fail("setresgid(" + std::to_string(gid) + ")");
  if (setresuid(uid, uid, uid) != 0) return Fail("setresuid(" + std::to_string(uid) + ")");
  return Success();
}

bool CapabilitySets(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool write) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(write ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

Status DropPrivileges() {
  if (geteuid() == 0 && std::getenv("SUDO_UID") != nullptr) {
    const std::optional<unsigned> uid = IdFromEnvironment("SUDO_UID");
    const std::optional<unsigned> gid = IdFromEnvironment("SUDO_GID");
    if (!uid || !gid) {
      return Failure{"cannot drop privileges: SUDO_UID and SUDO_GID do not both hold a numeric id"};
    }
    // The invoking user's groups are not root's: give up root's.
    if (setgroups(0, nullptr) != 0) return Fail("setgroups");
    if (Status switched = SwitchIds(*uid, *gid); !switched) return switched;
  } else if (getuid() != geteuid() || getgid() != getegid()) {
    if (Status switched = SwitchIds(getuid(), getgid()); !switched) return switched;
  }
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (!CapabilitySets(none, true)) return Fail("capset");
  if (CurrentPrivileges().any_capability) {
    return Failure{"cannot drop privileges: capabilities remain after clearing them"};
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Fail("PR_SET_NO_NEW_PRIVS");
  return Success();
}

Privileges CurrentPrivileges() {
  // any_capability starts as true and is cleared only after a successful capget, so a failed read
  // makes DropPrivileges report an error instead of success.
  Privileges now{getuid(),  geteuid(), getgid(),
                 getegid(), true,      prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1,
                 false};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (CapabilitySets(sets, false)) {
    now.raw_io_capability =
        (sets[CAP_SYS_RAWIO / 32].effective & (1u << (CAP_SYS_RAWIO % 32))) != 0;
    now.any_capability = false;
    for (const __user_cap_data_struct& set : sets) {
      if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0) {
        now.any_capability = true;
      }
    }
  }
  return now;
}

}  // namespace kavor
