#include "ui/program_screens.h"

#include "ui/keys.h"

namespace kavor {

namespace {

// The card error's two lines, one under the other.
constexpr Place kCardErrorPlace{kLineStart, 10};
constexpr Place kPressEnterPlace{kLineStart, kCardErrorPlace.row + 1};

constexpr Place kQuitQuestionPlace{2, 24};

}  // namespace

void ShowCardError(Context& c) {
  Screen& screen = c.screen();
  // The window of this screen covers every column but the last.
  screen.SetWindow(1, 1, Screen::kColumns - 1, Screen::kRows);
  screen.ClearWindow();
  screen.GotoXY(kCardErrorPlace.column, kCardErrorPlace.row);
  screen.Write("Tolv60 Eprom card I/O checking Error..");
  screen.Put(Screen::kBell);
  screen.Put(Screen::kBell);
  screen.NewLine();
  screen.GotoXY(kPressEnterPlace.column, kPressEnterPlace.row);
  screen.Write("press <enter> to quit..");
  c.console.ReadLine();
}

void AskQuit(Context& c) {
  c.screen().GotoXY(kQuitQuestionPlace.column, kQuitQuestionPlace.row);
  c.screen().Write("Quit (Yes/No)?");
  if (ReadUpperKey(c) == 'Y') c.state.Proceed = false;
}

}  // namespace kavor
