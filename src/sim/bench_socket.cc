#include "sim/bench_socket.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "system/files.h"

namespace kavor::sim {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::filesystem::path TypeFileOf(const std::filesystem::path& image) {
  std::filesystem::path file = image;
  return file.replace_extension(".type");
}

Result<const ChipType*> PartOfTypeFile(const std::filesystem::path& file) {
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(file.string());
  if (!bytes) return bytes.failure();
  const std::string text(bytes->begin(), bytes->end());
  const std::string_view name = Trimmed(text);
  const ChipType* part = FindChip(name);
  if (part == nullptr) {
    return Failure{"'" + file.string() + "' names no chip the bench knows: '" + std::string(name) +
                   "' (the chips are " + ChipNames() + ")"};
  }
  return part;
}

BenchSocket::BenchSocket(int socket, std::optional<std::filesystem::path> file, int weak_percent)
    : socket_(socket), file_(std::move(file)), weak_percent_(weak_percent) {}

void BenchSocket::Retake() {
  if (!unsaved_) taken_ = false;
}

Status BenchSocket::Take(const ChipType* wanted) {
  if (taken_) {
    const ChipType* part = fixed_ != nullptr ? fixed_ : wanted;
    // Taken and empty: the take failed, and the socket stays empty until the next Retake.
    if (!chip_ || unsaved_ || part == nullptr || &chip_->type() == part) return Success();
  }
  if (Status stored = Store(); !stored) return stored;
  taken_ = true;
  fixed_ = nullptr;
  if (file_) {
    Result<const ChipType*> fixed = PartOfTypeFile(TypeFileOf(*file_));
    if (fixed) {
      fixed_ = *fixed;
    } else if (fixed.failure().error_number != ENOENT) {
      chip_.reset();
      return fixed.failure();
    }
  }
  const ChipType* part = fixed_ != nullptr ? fixed_ : wanted;
  if (part == nullptr) {
    taken_ = false;  // set up for no part: nothing to take yet
    return Success();
  }
  Result<std::vector<uint8_t>> bytes = LoadImage();
  if (!bytes) {
    chip_.reset();
    return bytes.failure();
  }
  // The same image and part: the same chip, still in the socket.
  if (chip_ && &chip_->type() == part && *bytes == image_) return Success();
  image_ = std::move(*bytes);
  chip_.emplace(*part, SeedOf(socket_, file_ ? file_->string() : std::string()));
  chip_->SetWeakShare(weak_percent_);
  chip_->Load(image_);
  programmed_ = false;
  return Success();
}

Status BenchSocket::Store() {
  if (!programmed_ || !chip_) return Success();
  programmed_ = false;
  std::vector<uint8_t> bytes = image_;
  const std::vector<uint8_t>& cells = chip_->cells();
  if (bytes.size() < cells.size()) bytes.resize(cells.size());
  std::copy(cells.begin(), cells.end(), bytes.begin());
  if (file_) {
    if (Status replaced = ReplaceWholeFile(file_->string(), bytes); !replaced) {
      unsaved_ = true;
      return Failure{"programmed chip not saved: " + replaced.message(),
                     replaced.failure().error_number};
    }
  }
  image_ = std::move(bytes);
  unsaved_ = false;
  return Success();
}

Result<std::vector<uint8_t>> BenchSocket::LoadImage() {
  if (!file_) return image_;
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(file_->string());
  // A missing image is a blank chip, written there once it is programmed.
  if (!bytes && bytes.failure().error_number == ENOENT) return std::vector<uint8_t>{};
  return bytes;
}

}  // namespace kavor::sim
