#include "ops/read.h"

#include "buffer/check_sum.h"
#include "buffer/walk.h"
#include "card/card.h"
#include "ops/device_common.h"
#include "ui/frame.h"
#include "ui/hex.h"

namespace kavor {

void ReadEprom(Context& c) {
  ReadEprom(c, PromptOptions{});
}

void ReadEprom(Context& c, PromptOptions options) {
  RunDeviceOperation(c, {"Read :", 9, true, ReadPass}, options);
}

void ReadPass(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  ShowPleaseWait(c);
  screen.GotoXY(kStatusPlace.column, kStatusPlace.row);
  screen.Write("Read...");
  SeekBuffer(c, s.BufferStart);
  int32_t sum = 0;
  StartSocketRead(c, 0);
  while (s.Address <= s.EpromEnd) {
    SetWalkByte(c, ReadData(c));
    sum = AddToCheckSum(sum, ReadData(c));
    ++s.Address;
    StepBuffer(c);
    NextAddress(c);
  }
  ReleaseCard(c);
  screen.GotoXY(kReadOkPlace.column, kReadOkPlace.row);
  screen.Write("OK!");
  ClearPleaseWait(c, 15);
  s.CheckSum = sum;
  screen.GotoXY(kCheckSumField.column, kCheckSumField.row);
  screen.Write(FormatHex(s.CheckSum));
}

}  // namespace kavor
