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
    std::string error;
    if (!WriteImageFile(*file_, chip_->cells(), error)) {
      Report(error);
      return false;
    }
  }
  programmed_ = false;
  return true;
}

std::vector<uint8_t> BenchSocket::LoadImage() {
  if (!file_) return memory_image_;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadImageFile(*file_, bytes, error)) Report(error);
  return bytes;
}

void BenchSocket::Report(const std::string& error) {
  if (errors_.empty() || errors_.back() != error) errors_.push_back(error);
}

}  // namespace kavor::sim
