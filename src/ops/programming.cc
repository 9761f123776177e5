#include "ops/programming.h"

#include <string>

#include "engine/passes.h"
#include "ops/blank_check.h"
#include "ops/device_common.h"
#include "ui/frame.h"
#include "ui/hex.h"

namespace kavor {

namespace {

// The program pass on the panel: its lines when the voltage is on, the address every 16
// bytes, Esc as the stop request (other keys swallowed), and the bell for a byte that never
// read back.
class ProgrammingScreen : public PassObserver {
 public:
  explicit ProgrammingScreen(Context& c) : c_(c) {}

  bool StopRequested() override {
    return c_.console.KeyPressed() && c_.console.ReadKey() == Console::kEscape;
  }
  void OnProgrammingStarted() override {
    Screen& screen = c_.screen();
    screen.GotoXY(kStatusPlace.column, kStatusPlace.row);
    screen.Write("programming...");
    screen.GotoXY(kPleaseWaitPlace.column, kPleaseWaitPlace.row);
    screen.Write("<Esc>= Break");
  }
  void OnByte(int32_t address) override {
    c_.state.Address = address;
    if ((address & 0xF) == 0) {
      c_.screen().GotoXY(kProgressPlace.column, kProgressPlace.row);
      c_.screen().Write(FormatHex(address));
    }
  }
  void OnByteProgrammed(int32_t, int, bool took) override {
    if (!took) c_.screen().Put(Screen::kBell);
  }

 private:
  Context& c_;
};

}  // namespace

bool AutoBlankCheck(Context& c) {
  if (!BlankCheckGang(c)) return false;
  ClearMessageRows(c);
  return true;
}

void ProgramPass(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  ProgrammingScreen observer(c);
  // The verify after it compares from where the pass began in the buffer.
  s.BufferAddress = s.BufferStart;
  const ProgramResult programmed = ProgramRange(c, JobOf(s), observer);
  s.Address = programmed.next_address;
  s.DataByte = programmed.last_byte;
  screen.GotoXY(kProgressPlace.column, kProgressPlace.row);
  screen.Write(std::string(5, ' '));
}

void VerifyProgrammed(Context& c) {
  GlobalState& s = c.state;
  ShowPleaseWait(c);
  c.screen().GotoXY(kVerifyingPlace.column, kVerifyingPlace.row);
  c.screen().Write("Verifying.....");
  ResultRows rows(c);
  CheckGangOnPanel(c, s.BufferAddress, rows);
}

void ProgramAndVerify(Context& c) {
  ProgramPass(c);
  VerifyProgrammed(c);
  ClearPleaseWait(c, 20);
}

}  // namespace kavor
