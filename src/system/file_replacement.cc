#include "system/file_replacement.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "system/partly_written.h"

namespace kavor {

Status FileReplacement::Begin(const std::string& name, int64_t size) {
  // A second Begin first throws away a replacement that was not committed.
  Abandon();
  Result<Disk::Replacement> created = disk_.CreateReplacement(name);
  if (!created) return created.failure();
  replacement_ = std::move(*created);
  open_ = true;
  changed_ = false;
  written_ = 0;
  if (replacement_->in_place()) {
    if (Status reserved = disk_.Reserve(replacement_->file, size); !reserved) {
      return Abandon(reserved.failure());
    }
  }
  return Success();
}

Status FileReplacement::Write(std::span<const uint8_t> block) {
  if (!open_) return DiskFailure(DiskStep::kWrite, EBADF);
  if (replacement_->in_place()) MarkChanged();
  const Result<size_t> stored = disk_.Write(replacement_->file, block);
  if (!stored) return Abandon(stored.failure());
  written_ += static_cast<int64_t>(*stored);
  if (*stored < block.size()) return Abandon(DiskFailure(DiskStep::kWrite, ENOSPC));
  return Success();
}

Status FileReplacement::Commit() {
  if (!open_) return DiskFailure(DiskStep::kWrite, EBADF);
  if (replacement_->in_place()) {
    MarkChanged();  // an old file longer than the new one loses its end
    if (Status cut = disk_.Truncate(replacement_->file, written_); !cut) {
      return Abandon(cut.failure());
    }
  }
  if (Status flushed = disk_.Flush(replacement_->file); !flushed) {
    return Abandon(flushed.failure());
  }
  open_ = false;
  if (Status closed = disk_.Close(replacement_->file); !closed) return Abandon(closed.failure());
  if (Status renamed = disk_.Rename(*replacement_); !renamed) {
    const int error_number = renamed.failure().error_number;
    if (error_number == EBUSY || error_number == EXDEV) return CopyInPlace();
    return Abandon(renamed.failure());
  }
  replacement_.reset();
  ForgetPartlyWritten();
  return Success();
}

Status FileReplacement::CopyInPlace() {
  const Result<Disk::File> source = disk_.OpenForReading(replacement_->temporary);
  if (!source) return Abandon(source.failure());
  const Result<Disk::Replacement> target = disk_.OpenInPlace(replacement_->target);
  if (!target) {
    (void)disk_.Close(*source);
    return Abandon(target.failure());
  }
  const Status copied = Copy(*source, target->file);
  // The new file is only read: what its close says does not matter.
  (void)disk_.Close(*source);
  const Status closed = disk_.Close(target->file);
  if (!copied) return Abandon(copied.failure());
  if (!closed) return Abandon(closed.failure());
  Abandon();  // the new file goes: its bytes are in the target now
  return Success();
}

Status FileReplacement::Copy(Disk::File source, Disk::File target) {
  if (Status reserved = disk_.Reserve(target, written_); !reserved) return reserved;
  std::vector<uint8_t> block(32 * 1024);
  for (int64_t copied = 0; copied < written_;) {
    const Result<size_t> got = disk_.Read(source, block);
    if (!got) return got.failure();
    if (*got == 0) return DiskFailure(DiskStep::kRead, EIO);  // the new file is cut short
    MarkChanged();
    const Result<size_t> stored = disk_.Write(target, std::span(block).first(*got));
    if (!stored) return stored.failure();
    if (*stored < *got) return DiskFailure(DiskStep::kWrite, ENOSPC);
    copied += static_cast<int64_t>(*stored);
  }
  MarkChanged();  // an old file longer than the new one loses its end
  if (Status cut = disk_.Truncate(target, written_); !cut) return cut;
  return disk_.Flush(target);
}

Status FileReplacement::Abandon(Failure failure) {
  if (changed_) failure.message = "partly written, " + failure.message;
  Abandon();
  return failure;
}

void FileReplacement::MarkChanged() {
  if (!changed_) KeepPartlyWritten(replacement_->target);
  changed_ = true;
}

void FileReplacement::Abandon() {
  ForgetPartlyWritten();
  if (!replacement_) return;
  // What the close of a file that is thrown away says does not matter.
  if (open_) (void)disk_.Close(replacement_->file);
  open_ = false;
  disk_.Discard(*replacement_);
  replacement_.reset();
}

}  // namespace kavor
