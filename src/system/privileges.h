// Giving up the rights the program was started with, once it holds the card's ports.
#pragma once

#include "system/result.h"

namespace kavor {

// The system calls that dropping privileges makes, so that a test can follow their sequence.
class IdentityCalls {
 public:
  virtual ~IdentityCalls() = default;
  virtual unsigned RealUid() = 0;
  virtual unsigned EffectiveUid() = 0;
  virtual unsigned RealGid() = 0;
  virtual unsigned EffectiveGid() = 0;
  // The environment variable, or null.
  virtual const char* Environment(const char* name) = 0;
  // Each returns 0 or -1 with errno set, as the system calls do.
  virtual int DropSupplementaryGroups() = 0;  // setgroups(0, NULL)
  virtual int SetGids(unsigned gid) = 0;      // setresgid(gid, gid, gid)
  virtual int SetUids(unsigned uid) = 0;      // setresuid(uid, uid, uid)
  virtual int ClearCapabilities() = 0;        // capset with every set empty
  virtual bool AnyCapability() = 0;           // capget: any bit in any set
  virtual int ForbidNewPrivileges() = 0;      // prctl(PR_SET_NO_NEW_PRIVS, 1)
};

// The process's own system calls.
IdentityCalls& SystemIdentityCalls();

// Drops every privilege: started by root through sudo, the process becomes the invoking
// user (SUDO_UID, SUDO_GID) with no supplementary groups; started set-user-ID or
// set-group-ID, it takes its real ids for good (SUDO_UID is then not believed: any user can
// set it). Then all capabilities are cleared and no later program it might start can gain
// any. Port rights from ioperm and open descriptors are kept.
Status DropPrivileges(IdentityCalls& calls);
inline Status DropPrivileges() {
  return DropPrivileges(SystemIdentityCalls());
}

// What the process holds now, for checking that nothing is left.
struct Privileges {
  unsigned real_uid;
  unsigned effective_uid;
  unsigned real_gid;
  unsigned effective_gid;
  bool any_capability;  // in the effective, permitted or inheritable set
  bool no_new_privileges;
  bool raw_io_capability;  // CAP_SYS_RAWIO in the effective set: the right to the I/O ports
};
Privileges CurrentPrivileges();

}  // namespace kavor
