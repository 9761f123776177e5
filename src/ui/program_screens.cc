#include "ui/program_screens.h"

#include "ui/keys.h"

namespace kavor {

void ShowCardError(Context& c) {
  Screen& screen = c.screen();
  // The window of this screen covers every column but the last.
  screen.SetWindow(1, 1, Screen::kColumns - 1, Screen::kRows);
  screen.ClearWindow();
  screen.GotoXY(1, 10);
  screen.Write("Tolv60 Eprom card I/O checking Error..");
  screen.Put(Screen::kBell);
  screen.Put(Screen::kBell);
  screen.NewLine();
  screen.GotoXY(1, 11);
  screen.Write("press <enter> to quit..");
  c.console.ReadLine();
}

void AskQuit(Context& c) {
  c.screen().GotoXY(2, 24);
  c.screen().Write("Quit (Yes/No)?");
  if (ReadUpperKey(c) == 'Y') c.state.Proceed = false;
}

}  // namespace kavor
