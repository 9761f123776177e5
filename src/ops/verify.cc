#include "ops/verify.h"

#include "buffer/walk.h"
#include "card/card.h"
#include "ops/device_common.h"
#include "ui/frame.h"

namespace kavor {

namespace {

void VerifyPass(Context& c) {
  GlobalState& s = c.state;
  ShowPleaseWait(c);
  c.screen().GotoXY(kStatusPlace.column, kStatusPlace.row);
  c.screen().Write("Verifying....");
  for (s.SocketNumber = 0; s.SocketNumber < s.GangSize; ++s.SocketNumber) {
    VerifySocket(c, s.BufferStart);
    ClearPleaseWait(c, 19);
    WriteResultRow(c);
  }
}

}  // namespace

void VerifyEprom(Context& c) {
  VerifyEprom(c, PromptOptions{});
}

void VerifyEprom(Context& c, PromptOptions options) {
  RunDeviceOperation(c, {"Verify :", 8, true, VerifyPass}, options);
}

void VerifySocket(Context& c, int32_t buffer_start) {
  GlobalState& s = c.state;
  SeekBuffer(c, buffer_start);
  s.Valid = true;
  s.ErrorCount = 0;
  StartSocketRead(c, s.SocketNumber);
  for (; s.Address <= s.EpromEnd; ++s.Address) {
    if (ReadData(c) != WalkByte(c)) {
      s.Valid = false;
      ++s.ErrorCount;
    }
    StepBuffer(c);
    NextAddress(c);
  }
  ReleaseCard(c);
}

}  // namespace kavor
