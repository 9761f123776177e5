#include "files/load_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buffer/buffer_range.h"
#include "buffer/check_sum.h"
#include "buffer/walk.h"
#include "files/dialogue.h"
#include "files/file_exists.h"
#include "files/file_name.h"
#include "ui/frame.h"
#include "ui/hex.h"
#include "ui/place.h"

namespace kavor {

namespace {

// The dialogue's places on the screen.
constexpr int kNotFoundRow = 22;
constexpr int kLoadStartRow = 21, kStartColumn = 56;
constexpr int kLoadSizeRow = 22;       // the size line; a failure to open or size the file
constexpr int kLoadAfterSizeRow = 23;  // "file size too long"; a failure to read or close
constexpr int kLoadCompletedRow = 24;
constexpr int kLoadWaitRow = 25;

// A file opened for reading, closed on every way out.
class OpenFile {
 public:
  OpenFile(Disk& disk, Disk::File file) : disk_(disk), file_(file) {}
  ~OpenFile() {
    // A file that failed or was refused is closed all the same; what its close says adds
    // nothing to the message already shown.
    if (open_) (void)disk_.Close(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  Disk::File file() const { return file_; }
  Status Close() {
    open_ = false;
    return disk_.Close(file_);
  }

 private:
  Disk& disk_;
  Disk::File file_;
  bool open_ = true;
};

// Every byte of the file, `size` of them, read in blocks of up to 8000h bytes through the
// transfer area into a staging copy.
Result<std::vector<uint8_t>> ReadBlocks(Context& c, Disk::File file, int32_t size) {
  auto& transfer = c.memory.transfer_area();
  std::vector<uint8_t> staged;
  staged.reserve(static_cast<size_t>(size));
  while (staged.size() < static_cast<size_t>(size)) {
    const size_t wanted = std::min(transfer.size(), static_cast<size_t>(size) - staged.size());
    const Result<size_t> got = c.disk.Read(file, std::span(transfer).first(wanted));
    if (!got) return got.failure();
    // The file got shorter since its size was taken: what it holds now is not that file.
    if (*got < wanted) return Failure{"cannot read: the file ended before its size", 0};
    staged.insert(staged.end(), transfer.begin(),
                  transfer.begin() + static_cast<ptrdiff_t>(wanted));
  }
  return staged;
}

// The staged bytes into the buffer from BufferStart on, each added to the check sum.
void TransferToBuffer(Context& c, const std::vector<uint8_t>& bytes) {
  GlobalState& s = c.state;
  s.CheckSum = 0;
  SeekBuffer(c, s.BufferStart);
  for (const uint8_t byte : bytes) {
    SetWalkByte(c, byte);
    s.CheckSum = AddToCheckSum(s.CheckSum, byte);
    StepBuffer(c);
  }
}

}  // namespace

void LoadFile(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  if (!AskFileName(c, "Rusult:  Input disk filename=")) return;
  const std::optional<std::string> name = SystemFileName(c, s.FileName.str());
  if (!FileExists(c, name)) {
    return ShowMessageAndWait(c, kNotFoundRow, "file not found");
  }

  screen.GotoXY(kLineStart, kLoadStartRow);
  screen.Write("         Buffer starting address 0..1FFFF <default=0> =");
  s.BufferStart = AskStartAddress(c, kStartColumn, kLoadStartRow);

  const Result<Disk::File> opened = c.disk.OpenForReading(*name);
  if (!opened) return ShowMessageAndWait(c, kLoadSizeRow, opened.message());
  OpenFile file(c.disk, *opened);
  const Result<int64_t> size = c.disk.Size(file.file());
  if (!size) return ShowMessageAndWait(c, kLoadSizeRow, size.message());
  // FormatHex shows a size up to the buffer's; past it, the size line would show another
  // size (it wraps at 20000h), and only the refusal is shown.
  if (*size <= kBufferSize) {
    screen.GotoXY(kLineStart, kLoadSizeRow);
    screen.WriteLine("         file size = " + FormatHex(static_cast<int32_t>(*size)) +
                     " bytes....");
  }
  if (*size > kBufferSize - s.BufferStart) {
    return ShowMessageAndWait(c, kLoadAfterSizeRow, "file size too long");
  }

  screen.GotoXY(kLineStart, kLoadWaitRow);
  screen.Write("please wait..");
  const Result<std::vector<uint8_t>> staged =
      ReadBlocks(c, file.file(), static_cast<int32_t>(*size));
  if (!staged) return ShowMessageAndWait(c, kLoadAfterSizeRow, staged.message());
  if (const Status closed = file.Close(); !closed) {
    return ShowMessageAndWait(c, kLoadAfterSizeRow, closed.message());
  }
  TransferToBuffer(c, *staged);

  screen.GotoXY(kLineStart, kLoadCompletedRow);
  screen.Write("Read disk completed.   ");
  screen.GotoXY(kBannerValueColumn, kBannerCheckSumRow);
  screen.Write(FormatHex(s.CheckSum));
  WaitForKey(c);
}

}  // namespace kavor
