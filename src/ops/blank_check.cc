#include "ops/blank_check.h"

#include "card/card.h"
#include "ops/device_common.h"
#include "types/catalogue.h"
#include "ui/frame.h"

namespace kavor {

namespace {

void BlankCheckPass(Context& c) {
  BlankCheckGang(c);
  ClearPleaseWait(c, 19);
}

}  // namespace

// The pass reads the card only, so a range that passes the buffer's end is no concern here.
void BlankCheck(Context& c) {
  RunDeviceOperation(c, {"Blank check: ", 9, false, BlankCheckPass});
}

bool BlankCheckGang(Context& c) {
  GlobalState& s = c.state;
  ShowPleaseWait(c);
  c.screen().GotoXY(kStatusPlace.column, kStatusPlace.row);
  c.screen().Write("Blank checking...");
  bool all_blank = true;
  for (s.SocketNumber = 0; s.SocketNumber < s.GangSize; ++s.SocketNumber) {
    BlankCheckSocket(c);
    all_blank = all_blank && s.Valid;
    WriteResultRow(c);
  }
  return all_blank;
}

void BlankCheckSocket(Context& c) {
  GlobalState& s = c.state;
  s.Valid = true;
  s.ErrorCount = 0;
  StartSocketRead(c, s.SocketNumber);
  for (; s.Address <= s.EpromEnd; ++s.Address) {
    if (ReadData(c) != kErased) {
      s.Valid = false;
      ++s.ErrorCount;
    }
    NextAddress(c);
  }
  ReleaseCard(c);
}

}  // namespace kavor
