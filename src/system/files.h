// Whole files, as the bench keeps its chip images and as saves replace a file: a file read
// whole, and a file replaced whole so that a failure never leaves it cut short or lost.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/result.h"

namespace kavor {

// Every byte of the file, read through the disk (disk.h). A missing file fails with ENOENT,
// a directory with EISDIR; anything but a plain file is refused. A failure's message begins
// with `path`.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// Makes `path` hold exactly `bytes` through the one file replacement (file_replacement.h):
// they go to a new file beside the target, which is flushed, closed and then renamed over
// it, so a failure leaves the old file whole; where a new file could not be the same file
// (links, owner, folder), the target is written in place, its space reserved first. A
// symbolic link is followed and its target replaced; the replaced file's permissions, owner
// and group, access ACL and user attributes are kept (a new file gets 0666 less the umask); a
// read-only file (read_only.h) or one the process may not write is refused, not replaced. A
// failure's message begins with `path`.
Status ReplaceWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace kavor
