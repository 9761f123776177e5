// Files as the programs use them: a file opened for reading whole, and a file replaced by a
// new one that takes its place only when written in full, or, where a new file could not be
// the same file (its links, its owner, its folder), written over in place. Every step that
// can fail says so with the system's error number and its reason (result.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "system/result.h"

namespace kavor {

// The steps of a disk's work that can fail.
enum class DiskStep {
  kOpen,
  kSize,
  kRead,
  kCreate,
  kReserve,
  kWrite,
  kTruncate,
  kFlush,
  kClose,
  kRename
};

// "cannot <what the step does>: <the system's reason for error_number>".
Failure DiskFailure(DiskStep step, int error_number);

// A file that is neither a plain file nor a directory (a device, a pipe, a socket), or a
// file of a pseudo file system (proc, sysfs, debugfs, cgroup, tracefs, configfs...), whose
// bytes are the kernel's and not kept: "cannot <what the step does>: not a plain file", with
// ENOTSUP.
Failure NotAPlainFileFailure(DiskStep step);

class Disk {
 public:
  // A file this disk has opened or created; the number means something to that disk only.
  struct File {
    int handle = -1;
  };
  // A new file beside the one it is to take the place of, or that file itself, open for
  // writing over in place.
  struct Replacement {
    File file;
    std::string temporary;  // the new file's name; empty when the target is written in place
    std::string target;     // the file it replaces, its symbolic links followed
    bool in_place() const { return temporary.empty(); }
  };

  virtual ~Disk() = default;

  // Whether a file of that name is there, whether or not it may be read or written.
  virtual bool Exists(const std::string& name) = 0;

  // Opens a file for reading only. Anything but a plain file (a directory, a device, a file
  // of a pseudo file system) fails.
  virtual Result<File> OpenForReading(const std::string& name) = 0;
  // The length in bytes of an open file.
  virtual Result<int64_t> Size(File file) = 0;
  // Fills `block` from the file's position on; fewer bytes only where the file ends.
  virtual Result<size_t> Read(File file, std::span<uint8_t> block) = 0;

  // A new, empty file beside `name` (its symbolic links followed) with the permissions, the
  // owner and the group, the access ACL and the user attributes (user.*) of the file it
  // replaces, or those of a new file. Where a new file cannot be the same file (the target
  // has several links, its owner, group, ACL or an attribute cannot be given to a new file,
  // its folder may not be written or is sticky and not the process's own), the target itself,
  // opened for writing over in place and unchanged so far. A read-only file (no write permission
  // bit, whoever runs the program), an existing file the process may not write, a directory, a
  // device or a pseudo file system's file is refused.
  virtual Result<Replacement> CreateReplacement(const std::string& name) = 0;
  // The existing plain file `target` (its symbolic links followed already), opened for
  // writing over in place and unchanged so far, as CreateReplacement gives it where a new
  // file could not be the same file; refused as CreateReplacement refuses it.
  virtual Result<Replacement> OpenInPlace(const std::string& target) = 0;
  // Reserves the disk space of a file `size` bytes long, its length unchanged, so that
  // writing that much cannot run out of space. Where the file system cannot reserve space,
  // nothing is reserved and this succeeds.
  virtual Status Reserve(File file, int64_t size) = 0;
  // Writes the block; the count is less than its size only when the disk took no more.
  virtual Result<size_t> Write(File file, std::span<const uint8_t> block) = 0;
  // Cuts the file to `length` bytes.
  virtual Status Truncate(File file, int64_t length) = 0;
  // Puts every byte written on the disk itself.
  virtual Status Flush(File file) = 0;
  // Closes the file; it is closed afterwards even when this fails.
  virtual Status Close(File file) = 0;
  // Puts the closed replacement in its target's place, in one step.
  virtual Status Rename(const Replacement& replacement) = 0;
  // Removes a replacement that will not be used; a file written in place stays.
  virtual void Discard(const Replacement& replacement) = 0;
};

}  // namespace kavor
