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
  if (status != std::errc() || end != view.data() + view.size() || view.empty()) {
    return std::nullopt;
  }
  return id;
}

bool Fail(std::string* error, const std::string& what) {
  *error = "cannot drop privileges: " + what + ": " + std::strerror(errno);
  return false;
}

bool SwitchIds(std::string* error, uid_t uid, gid_t gid) {
  if (setresgid(gid, gid, gid) != 0) return Fail(error, "setresgid(" + std::to_string(gid) + ")");
  if (setresuid(uid, uid, uid) != 0) return Fail(error, "setresuid(" + std::to_string(uid) + ")");
  return true;
}

bool CapabilitySets(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool write) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(write ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

bool DropPrivileges(std::string* error) {
  if (geteuid() == 0 && std::getenv("SUDO_UID") != nullptr) {
    const std::optional<unsigned> uid = IdFromEnvironment("SUDO_UID");
    const std::optional<unsigned> gid = IdFromEnvironment("SUDO_GID");
    if (!uid || !gid) {
      *error = "cannot drop privileges: SUDO_UID and SUDO_GID do not both hold a numeric id";
      return false;
    }
    // The invoking user's groups are not root's: give up root's.
    if (setgroups(0, nullptr) != 0) return Fail(error, "setgroups");
    if (!SwitchIds(error, *uid, *gid)) return false;
  } else if (getuid() != geteuid() || getgid() != getegid()) {
    if (!SwitchIds(error, getuid(), getgid())) return false;
  }
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (!CapabilitySets(none, true)) return Fail(error, "capset");
  if (CurrentPrivileges().any_capability) {
    *error = "cannot drop privileges: capabilities remain after clearing them";
    return false;
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Fail(error, "PR_SET_NO_NEW_PRIVS");
  return true;
}

Privileges CurrentPrivileges() {
  Privileges now{getuid(),  geteuid(), getgid(),
                 getegid(), true,      prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (CapabilitySets(sets, false)) {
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
