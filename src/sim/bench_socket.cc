#include "sim/bench_socket.h"

#include <utility>

#include "sim/image_file.h"

namespace kavor::sim {

BenchSocket::BenchSocket(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

Chip& BenchSocket::Follow(int type_index) {
  if (chip_ && chip_->type().index == type_index) return *chip_;
  Store();
  chip_.emplace(type_index);
  chip_->Load(LoadImage());
  programmed_ = false;
  return *chip_;
}

bool BenchSocket::Store() {
  if (!programmed_ || !chip_) return true;
  if (!file_) {
    memory_image_ = chip_->cells();
  } else {
    if (const Status stored = WriteImageFile(*file_, chip_->cells()); !stored) {
      Report(stored.message());
      return false;
    }
  }
  programmed_ = false;
  return true;
}

std::vector<uint8_t> BenchSocket::LoadImage() {
  if (!file_) return memory_image_;
  Result<std::vector<uint8_t>> bytes = ReadImageFile(*file_);
  if (!bytes) {
    Report(bytes.message());
    return {};
  }
  return std::move(*bytes);
}

void BenchSocket::Report(const std::string& error) {
  if (errors_.empty() || errors_.back() != error) errors_.push_back(error);
}

}  // namespace kavor::sim
