/*
 * Gives up the process's rights in a fixed order: group and user ids first, then capabilities,
 * then the chance to gain new ones. DropPrivileges makes its changes through the IdentityCalls it
 * is given and returns the first failure, with earlier steps left in force. SystemCalls passes
 * them to the kernel, and CurrentPrivileges reads the state back, which also serves as the check
 * after clearing.
 */
#include "system/privileges.h"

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
std::optional<unsigned> IdFrom(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view view(text);
  unsigned id = 0;
  const auto [end, status] = std::from_chars(view.data(), view.data() + view.size(), id);
  // The whole text must be one decimal number that fits: "1000" passes, while "1000x" stops early
  // and "-1" does not parse.
  if (status != std::errc() || end != view.data() + view.size() || view.empty()) {
    return std::nullopt;
  }
  return id;
}

// Takes errno through FromErrno's default argument, so it has to come straight after the failed
// call.
Failure Fail(const std::string& what) {
  return Failure::FromErrno("cannot drop privileges: " + what);
}

// Group before user: once the user id is no longer root's, the process may lack the right to
// change its group.
Status SwitchIds(IdentityCalls& calls, unsigned uid, unsigned gid) {
  if (calls.SetGids(gid) != 0) return Fail("setresgid(" + std::to_string(gid) + ")");
  if (calls.SetUids(uid) != 0) return Fail("setresuid(" + std::to_string(uid) + ")");
  return Success();
}

bool CapabilitySets(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool write) {
  // Pid 0 means the calling thread; version 3 spreads the capability bits over two 32-bit
  // elements.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(write ? SYS_capset : SYS_capget, &header, data) == 0;
}

class SystemCalls : public IdentityCalls {
 public:
  unsigned RealUid() override { return getuid(); }
  unsigned EffectiveUid() override { return geteuid(); }
  unsigned RealGid() override { return getgid(); }
  unsigned EffectiveGid() override { return getegid(); }
  const char* Environment(const char* name) override { return std::getenv(name); }
  int DropSupplementaryGroups() override { return setgroups(0, nullptr); }
  int SetGids(unsigned gid) override { return setresgid(gid, gid, gid); }
  int SetUids(unsigned uid) override { return setresuid(uid, uid, uid); }
  int ClearCapabilities() override {
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return CapabilitySets(none, true) ? 0 : -1;
  }
  bool AnyCapability() override { return CurrentPrivileges().any_capability; }
  int ForbidNewPrivileges() override { return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0); }
};

}  // namespace

IdentityCalls& SystemIdentityCalls() {
  static SystemCalls calls;
  return calls;
}

Status DropPrivileges(IdentityCalls& calls) {
  const bool started_by_root = calls.RealUid() == 0 && calls.EffectiveUid() == 0;
  if (started_by_root && calls.Environment("SUDO_UID") != nullptr) {
    const std::optional<unsigned> uid = IdFrom(calls.Environment("SUDO_UID"));
    const std::optional<unsigned> gid = IdFrom(calls.Environment("SUDO_GID"));
    // A missing or malformed id ends the drop here, before anything has changed.
    if (!uid || !gid) {
      return Failure{"cannot drop privileges: SUDO_UID and SUDO_GID do not both hold a numeric id"};
    }
    // The invoking user's groups are not root's: give up root's.
    if (calls.DropSupplementaryGroups() != 0) return Fail("setgroups");
    if (Status switched = SwitchIds(calls, *uid, *gid); !switched) return switched;
  } else if (calls.RealUid() != calls.EffectiveUid() || calls.RealGid() != calls.EffectiveGid()) {
    // The supplementary groups are the invoking user's own: they stay.
    if (Status switched = SwitchIds(calls, calls.RealUid(), calls.RealGid()); !switched) {
      return switched;
    }
  }
  if (calls.ClearCapabilities() != 0) return Fail("capset");
  if (calls.AnyCapability()) {
    return Failure{"cannot drop privileges: capabilities remain after clearing them"};
  }
  if (calls.ForbidNewPrivileges() != 0) return Fail("PR_SET_NO_NEW_PRIVS");
  return Success();
}

Privileges CurrentPrivileges() {
  // any_capability starts true, so a failed capget counts as capabilities still held and
  // DropPrivileges returns a failure.
  Privileges now{getuid(),  geteuid(), getgid(),
                 getegid(), true,      prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1,
                 false};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (CapabilitySets(sets, false)) {
    // The quotient picks the element and the remainder the bit: capability 17 is bit 17 of element
    // 0.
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
