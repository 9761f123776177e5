/*
 * Passes disk operations on to `system_`, but can make a chosen step fail with a chosen error
 * number, or cut one read or write short. Each operation first asks Planned whether its fault is
 * due and, apart from Close, then leaves `system_` untouched. Read and Write also record the block
 * sizes they were asked for.
 */
#include "testing/faulty_disk.h"

#include <algorithm>

namespace kavor::testing {

std::optional<Failure> FaultyDisk::Planned(DiskStep step) {
  const auto fault = faults_.find(step);
  if (fault == faults_.end()) return std::nullopt;
  if (fault->second.calls_before > 0) {
    // With calls_before at 2, two calls of the step go through and the third fails.
    --fault->second.calls_before;
    return std::nullopt;
  }
  // Copied first, because erasing the fault invalidates the iterator. Once erased, it does not
  // fire again.
  const int error_number = fault->second.error_number;
  faults_.erase(fault);
  return DiskFailure(step, error_number);
}

Result<Disk::File> FaultyDisk::OpenForReading(const std::string& name) {
  if (auto failure = Planned(DiskStep::kOpen)) return *failure;
  return system_.OpenForReading(name);
}

Result<int64_t> FaultyDisk::Size(File file) {
  if (auto failure = Planned(DiskStep::kSize)) return *failure;
  return system_.Size(file);
}

Result<size_t> FaultyDisk::Read(File file, std::span<uint8_t> block) {
  // Recorded before any fault, so failed reads are listed too, with the size asked for rather than
  // the size read.
  reads_.push_back(block.size());
  if (auto failure = Planned(DiskStep::kRead)) return *failure;
  // With reads_before at 1, the first read is whole and the second is cut. A read that fails as
  // planned returns earlier and is not counted.
  if (short_read_ && short_read_->reads_before-- == 0) {
    const size_t count = std::min(short_read_->count, block.size());
    short_read_.reset();
    return system_.Read(file, block.first(count));
  }
  return system_.Read(file, block);
}

Result<Disk::Replacement> FaultyDisk::CreateReplacement(const std::string& name) {
  if (auto failure = Planned(DiskStep::kCreate)) return *failure;
  return system_.CreateReplacement(name);
}

Result<size_t> FaultyDisk::Write(File file, std::span<const uint8_t> block) {
  writes_.push_back(block.size());
  if (auto failure = Planned(DiskStep::kWrite)) return *failure;
  if (short_write_) {
    // The smaller of the two keeps first() within the block when the planned count is larger than
    // it.
    const size_t count = std::min(*short_write_, block.size());
    short_write_.reset();
    return system_.Write(file, block.first(count));
  }
  return system_.Write(file, block);
}

Status FaultyDisk::Reserve(File file, int64_t size) {
  if (auto failure = Planned(DiskStep::kReserve)) return *failure;
  return system_.Reserve(file, size);
}

Status FaultyDisk::Truncate(File file, int64_t length) {
  if (auto failure = Planned(DiskStep::kTruncate)) return *failure;
  return system_.Truncate(file, length);
}

Status FaultyDisk::Flush(File file) {
  if (auto failure = Planned(DiskStep::kFlush)) return *failure;
  return system_.Flush(file);
}

Status FaultyDisk::Close(File file) {
  // Closes the file even when a failure is planned, so the simulated error does not leave it open;
  // the planned failure then takes the place of the real result.
  const Status closed = system_.Close(file);
  if (auto failure = Planned(DiskStep::kClose)) return *failure;
  return closed;
}

Status FaultyDisk::Rename(const Replacement& replacement) {
  if (auto failure = Planned(DiskStep::kRename)) return *failure;
  return system_.Rename(replacement);
}

}  // namespace kavor::testing
