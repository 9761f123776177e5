#include "ops/programming.h"

#include <string>

#include "buffer/walk.h"
#include "card/card.h"
#include "card/program_cycle.h"
#include "card/type_config.h"
#include "ops/blank_check.h"
#include "ops/device_common.h"
#include "ops/verify.h"
#include "types/catalogue.h"
#include "ui/frame.h"
#include "ui/hex.h"

namespace kavor {

namespace {

// Whether the operator asked to stop: a key waiting is read, and only Esc counts.
bool StopRequested(Context& c) {
  return c.console.KeyPressed() && c.console.ReadKey() == Console::kEscape;
}

// Trial pulses until socket 1 reads DataByte back, then the closing pulse: false when the
// byte never read back (the bell then sounds).
bool ProgramDataByte(Context& c) {
  GlobalState& s = c.state;
  for (int pulses = 0; pulses < kMaxTrialPulses; ++pulses) {
    WriteData(c, s.DataByte);
    s.PulsePass = kTrialPulse;
    ProgramByte(c);
    if ((s.ReadBack & 0xFF) == s.DataByte) {
      s.PulsePass = kClosingPulse;
      ProgramByte(c);
      return true;
    }
  }
  c.screen().Put(Screen::kBell);
  return false;
}

}  // namespace

bool AutoBlankCheck(Context& c) {
  if (!BlankCheckGang(c)) return false;
  ClearMessageRows(c);
  return true;
}

void ProgramPass(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  SeekBuffer(c, s.BufferStart);
  s.BufferAddress = s.BufferStart;
  ResetAddress(c);
  EnterProgramMode(c);
  bool stop = false;  // the operator's Esc, or a byte that would not program
  StepToEpromStart(c);
  screen.GotoXY(kStatusPlace.column, kStatusPlace.row);
  screen.Write("programming...");
  screen.GotoXY(kPleaseWaitPlace.column, kPleaseWaitPlace.row);
  screen.Write("<Esc>= Break");
  for (; !stop && s.Address <= s.EpromEnd; ++s.Address) {
    if ((s.Address & 0xF) == 0) {
      screen.GotoXY(kProgressPlace.column, kProgressPlace.row);
      screen.Write(FormatHex(s.Address));
    }
    if (StopRequested(c)) stop = true;
    s.DataByte = WalkByte(c);
    if (s.DataByte != kErased && !ProgramDataByte(c)) stop = true;
    StepBuffer(c);
    NextAddress(c);
  }
  s.Valid = stop;
  VppOff(c);
  screen.GotoXY(kProgressPlace.column, kProgressPlace.row);
  screen.Write(std::string(5, ' '));
}

void VerifyProgrammed(Context& c) {
  GlobalState& s = c.state;
  ShowPleaseWait(c);
  c.screen().GotoXY(kVerifyingPlace.column, kVerifyingPlace.row);
  c.screen().Write("Verifying.....");
  for (s.SocketNumber = 0; s.SocketNumber < s.GangSize; ++s.SocketNumber) {
    VerifySocket(c, s.BufferAddress);
    WriteResultRow(c);
  }
}

void ProgramAndVerify(Context& c) {
  ProgramPass(c);
  VerifyProgrammed(c);
  ClearPleaseWait(c, 20);
}

}  // namespace kavor
