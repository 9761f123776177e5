// Which file a path names, so that two names of one file (a link, a second hard link, a way
// through "..") are told from two files, whether the file is there yet or not; where a new
// file at a path is made when the path is a link to nothing; and whether a folder can be
// searched and read. For the bench, whose output files must never be a chip image or one
// another.
#pragma once

#include <cstdint>
#include <string>

#include "system/result.h"

namespace kavor {

// A file as the system knows it: the device and inode of what the path reaches, through
// links and "..". For a file not there yet, those of the nearest folder on its way that is
// there, and the names below it ("chips/socket1.bin"): a new file of that name is made there.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string below;  // empty: the file is there

  bool operator==(const FileIdentity&) const = default;
};

// The identity of `path`; a failure, its message beginning with the quoted path, when a
// folder on its way cannot be searched, is not a folder, or its links go round.
Result<FileIdentity> IdentityOf(const std::string& path);

// Where a new file at `path` is made: `path` itself, or, when it is a link to nothing (a
// dangling link, or a chain of them), the path the last link names. A failure when the links
// go round.
Result<std::string> NewFileAt(const std::string& path);

// Whether `dir` is a folder whose names can be listed and whose files can be reached by this
// process (it is actually opened and searched, so that root passes the permission bits and
// nobody passes a FIFO or a link to nothing). A failure says why, beginning with the quoted
// path.
Status CheckSearchableFolder(const std::string& dir);

}  // namespace kavor
