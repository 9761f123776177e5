#include "files/save_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "buffer/buffer_range.h"
#include "buffer/walk.h"
#include "files/dialogue.h"
#include "files/file_exists.h"
#include "files/file_name.h"
#include "system/file_replacement.h"
#include "ui/hex.h"
#include "ui/place.h"

namespace kavor {

namespace {

// The dialogue's places on the screen.
constexpr int kAddressColumn = 60;
constexpr int kSaveStartRow = 21, kEndRow = 22;
constexpr int kSaveSizeRow = 23;       // the size line; a failure to create the file
constexpr int kSaveAfterSizeRow = 24;  // a failure to write, flush, close or rename
constexpr int kSaveCompletedRow = 24;
constexpr int kSaveWaitRow = 25;

// The end address: 0 (typed or empty) is the buffer's last address; an end more than one below
// the start rings the bell and is asked again; one below it is an empty range.
int32_t AskEndAddress(Context& c) {
  Screen& screen = c.screen();
  for (;;) {
    int32_t end = AskBufferAddress(c, kAddressColumn, kEndRow);
    if (end == 0) {
      end = kLastBufferAddress;
      screen.GotoXY(kAddressColumn, kEndRow);
      screen.WriteLine(FormatHex(end));
    }
    if (end >= c.state.BufferStart - 1) return end;
    screen.Put(Screen::kBell);
  }
}

// The range from BufferStart on, `size` bytes, written in blocks of up to 8000h bytes taken
// through the transfer area.
Status WriteBlocks(Context& c, FileReplacement& file, int32_t size) {
  auto& transfer = c.memory.transfer_area();
  SeekBuffer(c, c.state.BufferStart);
  while (size > 0) {
    const size_t count = std::min(transfer.size(), static_cast<size_t>(size));
    for (size_t i = 0; i < count; ++i) {
      transfer[i] = WalkByte(c);
      StepBuffer(c);
    }
    if (Status written = file.Write(std::span(transfer).first(count)); !written) return written;
    size -= static_cast<int32_t>(count);
  }
  return Success();
}

}  // namespace

void SaveFile(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  if (!AskFileName(c, "Rusult:  Output disk filename=")) return;
  const std::optional<std::string> name = SystemFileName(c, s.FileName.str());
  if (!FileExists(c, name)) {
    screen.GotoXY(kLineStart, kSaveWaitRow);
    screen.Write("  *** create new file ***");
  }

  screen.GotoXY(kLineStart, kSaveStartRow);
  screen.Write("         Buffer starting address 0..1FFFF <default=00000> =");
  screen.GotoXY(kLineStart, kEndRow);
  screen.Write("         Buffer  ending  address 0..1FFFF <default=1ffff> =");
  s.BufferStart = AskStartAddress(c, kAddressColumn, kSaveStartRow);
  const int32_t size = AskEndAddress(c) + 1 - s.BufferStart;

  // A name the keys' character set cannot hold names no file, and none can be made of it.
  FileReplacement file(c.disk);
  const Status created = name ? file.Begin(*name, size) : DiskFailure(DiskStep::kCreate, EILSEQ);
  if (!created) return ShowMessageAndWait(c, kSaveSizeRow, created.message());
  screen.GotoXY(kLineStart, kSaveSizeRow);
  screen.WriteLine("         write file size = " + FormatHex(size) + " bytes....");
  screen.GotoXY(kLineStart, kSaveWaitRow);
  screen.ClearToEndOfLine();
  screen.Write("please wait..");
  if (const Status written = WriteBlocks(c, file, size); !written) {
    return ShowMessageAndWait(c, kSaveAfterSizeRow, written.message());
  }
  if (const Status replaced = file.Commit(); !replaced) {
    return ShowMessageAndWait(c, kSaveAfterSizeRow, replaced.message());
  }

  screen.GotoXY(kLineStart, kSaveCompletedRow);
  screen.Write("write disk completed.   ");
  WaitForKey(c);
}

}  // namespace kavor
