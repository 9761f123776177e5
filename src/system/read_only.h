// The one read-only rule of the project: a file is read-only when none of its write
// permission bits is set, whoever runs the program (root included). The bench's masters and
// the save dialogue's refusal both follow it.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace kavor {

inline bool IsReadOnly(std::filesystem::perms permissions) {
  using std::filesystem::perms;
  constexpr perms kWriteBits = perms::owner_write | perms::group_write | perms::others_write;
  return (permissions & kWriteBits) == perms::none;
}

// The same of a file's st_mode, as stat() gives it.
inline bool IsReadOnlyMode(mode_t mode) {
  return IsReadOnly(static_cast<std::filesystem::perms>(mode & 07777));
}

}  // namespace kavor
