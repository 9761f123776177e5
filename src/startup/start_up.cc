/*
 * Brings the card up before setting the start values, and tests for the card only after both. The
 * callback given to InitCard draws the port base during the bring-up.
 */
#include "startup/start_up.h"

#include "buffer/walk.h"
#include "card/card.h"
#include "ui/frame.h"
#include "ui/place.h"
#include "ui/program_screens.h"

namespace kavor {

namespace {

// Runs after InitCard, so these fields lose whatever the bring-up left in them, while PortBase and
// the rest keep theirs.
void SetStartValues(GlobalState& s) {
  s.VppLabel = "";
  s.TypeName = "";
  s.EpromTop = 0;
  s.CheckSum = 0;
  s.Speed = kNormalSpeed;
  s.GangSize = 1;
  s.BufferSegment = kLowerBankSegment;
}

// Where the bring-up tells the card's port base, on the cleared screen.
constexpr Place kPortBasePlace{kLineStart, 18};

}  // namespace

void ShowPortBase(Context& c) {
  Screen& screen = c.screen();
  screen.ClearWindow();
  screen.GotoXY(kPortBasePlace.column, kPortBasePlace.row);
  screen.WriteLine("I/O address= 390H");
  // Printed in decimal, so a base of 0x390 shows as 912.
  screen.Write("  port_addr=" + std::to_string(c.state.PortBase));
  screen.NewLine();
}

bool StartUp(Context& c) {
  InitCard(c, ShowPortBase);
  SetStartValues(c.state);
  if (!CardAnswers(c)) {
    ShowCardError(c);
    return false;
  }
  ShowBanner(c);
  return true;
}

}  // namespace kavor
