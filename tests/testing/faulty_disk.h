// Disk for tests: the system's own files, with the failures a test machine cannot make on
// them (a short write, a failing flush, close or rename, a read that breaks off) made to
// order, and the block sizes read and written kept for checks.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "system/disk.h"
#include "system/posix_disk.h"

namespace kavor::testing {

class FaultyDisk : public Disk {
 public:
  // A call of the step, the next one or the one after `calls_before` more, fails with
  // `error_number` and does nothing, except a close, which closes the file all the same, as
  // the system's does.
  void FailNext(DiskStep step, int error_number, int calls_before = 0) {
    faults_[step] = {error_number, calls_before};
  }
  // The next write stores only its first `count` bytes and says so.
  void ShortWriteNext(size_t count) { short_write_ = count; }
  // The read after `reads_before` more gives at most `count` bytes, as from a file that got
  // shorter since its size was taken.
  void ShortReadNext(size_t count, int reads_before = 0) { short_read_ = {count, reads_before}; }

  // The sizes of the blocks asked for, in order.
  const std::vector<size_t>& reads() const { return reads_; }
  const std::vector<size_t>& writes() const { return writes_; }
  // Whether a file was opened for writing in place after its replacement was made.
  bool in_place_opened() const { return in_place_opened_; }

  bool Exists(const std::string& name) override { return system_.Exists(name); }
  Result<File> OpenForReading(const std::string& name) override;
  Result<int64_t> Size(File file) override;
  Result<size_t> Read(File file, std::span<uint8_t> block) override;
  Result<Replacement> CreateReplacement(const std::string& name) override;
  Result<Replacement> OpenInPlace(const std::string& target) override {
    in_place_opened_ = true;
    return system_.OpenInPlace(target);
  }
  Status Reserve(File file, int64_t size) override;
  Result<size_t> Write(File file, std::span<const uint8_t> block) override;
  Status Truncate(File file, int64_t length) override;
  Status Flush(File file) override;
  Status Close(File file) override;
  Status Rename(const Replacement& replacement) override;
  void Discard(const Replacement& replacement) override { system_.Discard(replacement); }

 private:
  // The failure planned for this call of the step, taken from the plan.
  std::optional<Failure> Planned(DiskStep step);

  PosixDisk system_;
  struct Fault {
    int error_number;
    int calls_before;
  };
  std::map<DiskStep, Fault> faults_;
  std::optional<size_t> short_write_;
  struct ShortRead {
    size_t count;
    int reads_before;
  };
  std::optional<ShortRead> short_read_;
  std::vector<size_t> reads_;
  std::vector<size_t> writes_;
  bool in_place_opened_ = false;
};

}  // namespace kavor::testing
