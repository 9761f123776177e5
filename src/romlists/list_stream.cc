/*
 * Hands out a file's bytes in order: first those held from a look ahead, then those still on the
 * disk. Both paths go through one disk read, which fails until Open has succeeded. Front adds to
 * the held bytes and Read uses them up before it goes on from the file.
 */
#include "romlists/list_stream.h"

#include <algorithm>
#include <cstring>

namespace kavor::romlists {

ListStream::~ListStream() {
  if (open_) (void)disk_.Close(file_);
}

Status ListStream::Open(const std::string& path) {
  path_ = path;
  Result<Disk::File> file = disk_.OpenForReading(path);
  if (!file) return Failure{path + ": " + file.message(), file.failure().error_number};
  file_ = *file;
  open_ = true;
  return Success();
}

Result<std::string_view> ListStream::Front(size_t count) {
  if (front_.size() < count) {
    const size_t had = front_.size();
    front_.resize(count);
    // Only the missing tail is read. Growing may move the buffer, so a view from an earlier call
    // may no longer hold.
    const Result<size_t> got = ReadFromDisk(std::span(front_).subspan(had));
    if (!got) {
      front_.resize(had);
      return got.failure();
    }
    // Cuts off the zero bytes the read did not fill, or Read would hand them out as the file's.
    front_.resize(had + *got);
  }
  return std::string_view(reinterpret_cast<const char*>(front_.data()),
                          std::min(count, front_.size()));
}

Result<size_t> ListStream::Read(std::span<uint8_t> block) {
  size_t done = 0;
  if (front_used_ < front_.size()) {
    done = std::min(block.size(), front_.size() - front_used_);
    std::memcpy(block.data(), front_.data() + front_used_, done);
    front_used_ += done;
  }
  if (done == block.size()) return done;
  const Result<size_t> got = ReadFromDisk(block.subspan(done));
  if (!got) return got.failure();
  return done + *got;
}

Result<size_t> ListStream::ReadFromDisk(std::span<uint8_t> block) {
  if (!open_) return Failure{path_ + ": not open"};
  const Result<size_t> got = disk_.Read(file_, block);
  if (!got) return Failure{path_ + ": " + got.message(), got.failure().error_number};
  return *got;
}

}  // namespace kavor::romlists
