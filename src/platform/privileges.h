// Giving up the rights the program was started with, once it holds the card's ports.
#pragma once

#include "platform/result.h"

namespace kavor {

// Drops every privilege: started through sudo as root, the process becomes the invoking
// user (SUDO_UID, SUDO_GID) with no supplementary groups; started set-user-ID or
// set-group-ID, it takes its real ids for good. Then all capabilities are cleared and
// no later program it might start can gain any. Port rights from ioperm and open
// descriptors are kept.
Status DropPrivileges();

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
