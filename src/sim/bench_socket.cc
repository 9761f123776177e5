#include "sim/bench_socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "system/path_text.h"
#include "system/read_only.h"

namespace kavor::sim {

namespace {

// The longest line a `.type` file may hold, and what is read of it to tell that.
constexpr size_t kTypeLineMax = 64;
constexpr size_t kTypeReadMax = kTypeLineMax + 8;

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsText(char ch) {
  return ch == '\t' || (ch >= ' ' && ch <= '~');
}

}  // namespace

std::filesystem::path TypeFileOf(const std::filesystem::path& image) {
  std::filesystem::path file = image;
  return file.replace_extension(".type");
}

Result<SocketPart> ReadTypeFile(const std::filesystem::path& file) {
  Result<ByteFile> opened = ByteFile::OpenForReading(file.string());
  if (!opened) return opened.failure();
  std::array<uint8_t, kTypeReadMax> bytes{};
  const Result<size_t> read = opened->ReadAt(0, bytes);
  if (!read) return read.failure();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), *read);
  // One line: its end, and a CR before it, are all that may follow it.
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (opened->size() > static_cast<int64_t>(*read) || line.size() > kTypeLineMax ||
      (end != text.npos && end + 1 != text.size())) {
    return Failure{Quoted(file) + " is not one line of at most 64 characters"};
  }
  if (!std::all_of(line.begin(), line.end(), IsText)) {
    return Failure{Quoted(file) + " holds bytes that are no text"};
  }
  const std::string_view name = Trimmed(line);
  if (name == "empty") return SocketPart{nullptr};
  const ChipType* part = FindChip(name);
  if (part == nullptr) {
    return Failure{Quoted(file) + " names no chip the bench knows: '" + std::string(name) +
                   "' (the chips are " + ChipNames() + ", or empty)"};
  }
  return SocketPart{part};
}

BenchSocket::BenchSocket(int socket, std::optional<std::filesystem::path> file, int weak_percent,
                         int fading_bits)
    : socket_(socket),
      file_(std::move(file)),
      weak_percent_(weak_percent),
      fading_bits_(fading_bits) {}

void BenchSocket::Retake() {
  if (!unsaved_) taken_ = false;
  master_told_ = false;
}

Status BenchSocket::Take(const ChipType* wanted) {
  if (taken_) {
    const ChipType* part = PartFor(wanted);
    // Taken and empty: the take failed or the socket is empty, until the next Retake.
    if (!chip_ || unsaved_ || part == nullptr || &chip_->type() == part) return Success();
  }
  taken_ = true;
  fixed_ = nullptr;
  if (file_) {
    Result<SocketPart> fixed = ReadTypeFile(TypeFileOf(*file_));
    if (fixed && fixed->part == nullptr) {  // `empty`: nothing in the socket
      Empty();
      return Success();
    }
    if (fixed) {
      fixed_ = fixed->part;
    } else if (fixed.failure().error_number != ENOENT) {
      Empty();
      return fixed.failure();
    }
  }
  const ChipType* part = PartFor(wanted);
  if (part == nullptr) {
    taken_ = false;  // set up for no part: nothing to take yet
    return Success();
  }
  Result<std::vector<uint8_t>> cells = LoadCells(*part);
  if (!cells) {
    Empty();
    return cells.failure();
  }
  // The same image and part: the same chip, still in the socket.
  if (chip_ && &chip_->type() == part && chip_->cells() == *cells) return Success();
  chip_.emplace(*part, SeedOf(socket_, file_ ? file_->string() : std::string()));
  chip_->SetWeakShare(weak_percent_);
  chip_->SetFadingBits(fading_bits_);
  chip_->Load(*cells);
  return Success();
}

const ChipType* BenchSocket::PartFor(const ChipType* wanted) const {
  return fixed_ != nullptr ? fixed_ : wanted;
}

void BenchSocket::Empty() {
  chip_.reset();
  image_.Close();
}

Result<std::vector<uint8_t>> BenchSocket::LoadCells(const ChipType& part) {
  std::vector<uint8_t> cells(static_cast<size_t>(part.size), Chip::kErased);
  master_ = false;
  if (!file_) {
    std::copy_n(memory_.begin(), std::min(memory_.size(), cells.size()), cells.begin());
    // Room for every byte of the chip, so that a byte programmed at a signal has its place.
    if (memory_.size() < cells.size()) memory_.resize(cells.size(), Chip::kErased);
    return cells;
  }
  image_.Close();  // a file put in the image's place is another chip
  Result<ByteFile> opened = ByteFile::Open(file_->string());
  // A missing image is a blank chip, made a file once a byte of it is programmed.
  if (!opened && opened.failure().error_number == ENOENT) return cells;
  if (!opened) return opened.failure();
  if (IsReadOnly(opened->permissions())) {
    master_ = true;
  } else if (!opened->writable()) {
    return Failure{Quoted(*file_) + " has write permission but cannot be written by this user",
                   EACCES};
  }
  const Result<size_t> read = opened->ReadAt(0, cells);
  if (!read) return read.failure();
  std::fill(cells.begin() + static_cast<std::ptrdiff_t>(*read), cells.end(), Chip::kErased);
  image_ = std::move(*opened);
  return cells;
}

Status BenchSocket::CellTook(int32_t address) {
  if (!chip_ || master_) return Success();
  const int32_t at = address & (chip_->size() - 1);
  const uint8_t value = chip_->Cell(at);
  if (!file_) {
    if (memory_.size() <= static_cast<size_t>(at)) {
      memory_.resize(static_cast<size_t>(at) + 1, Chip::kErased);
    }
    memory_[static_cast<size_t>(at)] = value;
    return Success();
  }
  if (unsaved_) return Success();  // told once; the chip is kept for the run
  if (!image_.is_open()) {
    Result<ByteFile> created = ByteFile::OpenOrCreate(file_->string());
    if (!created) {
      unsaved_ = true;
      return created.failure();
    }
    image_ = std::move(*created);
  }
  // A shorter image grows only to this byte, the chip's bytes between erased, even where
  // another process cut it short after it was opened.
  if (Status written = image_.WriteFilledAt(at, {&value, 1}, Chip::kErased); !written) {
    unsaved_ = true;
    return written;
  }
  written_ = true;
  return Success();
}

int BenchSocket::CellTookFromSignal(int32_t address) noexcept {
  if (!chip_ || master_) return 0;
  const int32_t at = address & (chip_->size() - 1);
  const uint8_t value = chip_->Cell(at);
  if (!file_) {
    if (static_cast<size_t>(at) < memory_.size()) memory_[static_cast<size_t>(at)] = value;
    return 0;
  }
  if (unsaved_) return 0;
  const auto failed = [this](int error) {
    unsaved_ = true;
    return error;
  };
  if (!image_.is_open()) {
    if (const int error = image_.OpenOrCreateFromSignal(file_->c_str())) return failed(error);
  }
  // A shorter image grows only to this byte, as above.
  if (const int error = image_.WriteFilledAtFromSignal(at, {&value, 1}, Chip::kErased)) {
    return failed(error);
  }
  written_ = true;
  return 0;
}

}  // namespace kavor::sim
