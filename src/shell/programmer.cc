#include "shell/programmer.h"

#include <array>
#include <string>

#include "buffermenu/buffer_menu.h"
#include "files/load_file.h"
#include "files/save_file.h"
#include "ops/blank_check.h"
#include "ops/copy.h"
#include "ops/read.h"
#include "ops/verify.h"
#include "ops/write.h"
#include "startup/start_up.h"
#include "typeselect/select.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/place.h"
#include "ui/program_screens.h"

namespace kavor {

namespace {

// The commands that run an operation, in the order the menu tests them; P and Q are the
// menu's own (below). A key with no operation yet does what an unlisted key does.
struct Command {
  uint8_t key;
  void (*operation)(Context&);
};

constexpr Command kCommands[] = {
    {'G', AskGangSize}, {'R', ReadEprom},       {'W', WriteEprom}, {'B', BlankCheck},
    {'V', VerifyEprom}, {'T', SelectEpromType}, {'L', LoadFile},   {'S', SaveFile},
    {'M', BufferMenu},  {'C', CopyEprom},
};

// The gang size line, completed by the size and ")".
constexpr std::string_view kGangSizeLine = " (G) = Gang size (";

constexpr std::array<std::string_view, 12> kMenuLines{
    " (C) = Copy Eprom to Eprom",
    " (R) = Read Eprom to Memory buffer",
    " (W) = Write Memory buffer to Eprom",
    " (B) = Blank check Eprom",
    " (V) = Verify Eprom with Memory buffer",
    " (T) = Type of Eprom",
    kGangSizeLine,
    " (L) = Load OBJ file to Memory buffer",
    " (S) = Save Memory buffer to Disk",
    " (M) = Modify Memory buffer",
    " (P) = Programming speed ",
    " (Q) = Quit",
};

// The menu's lines begin under its title and the rule.
constexpr int kFirstMenuRow = kMenuTitlePlace.row + 2;

constexpr int GangSizeLineRow() {
  int row = kFirstMenuRow;
  for (std::string_view line : kMenuLines) {
    if (line == kGangSizeLine) return row;
    ++row;
  }
  return 0;
}

// A new gang size is written over the gang size line's opening parenthesis.
constexpr Place kGangSizePlace{static_cast<int>(kGangSizeLine.size()), GangSizeLineRow()};
static_assert(kGangSizePlace.row != 0, "the menu has its gang size line");

constexpr Place kGangSizePromptPlace{kLineStart, 22};

// The speed toggle's three marks, on the banner's speed row ahead of its label.
constexpr Place kSpeedMarksPlace{55, kBannerSpeedRow};

void DrawMenu(Context& c) {
  Screen& screen = c.screen();
  screen.GotoXY(kMenuTitlePlace.column, kMenuTitlePlace.row);
  screen.WriteLine("***    Main  Menu   ***");
  screen.WriteLine(std::string(38, '-'));
  screen.SetTextColor(kYellow);
  for (std::string_view line : kMenuLines) {
    screen.Write(line);
    if (line == kGangSizeLine) {
      screen.Write(std::to_string(c.state.GangSize) + ")");
    }
    screen.NewLine();
  }
  screen.Write(" Command = ? ");
}

void ToggleSpeed(Context& c) {
  GlobalState& s = c.state;
  s.Speed = static_cast<int16_t>(s.Speed + 1);
  if (s.Speed > kFastSpeed) s.Speed = kNormalSpeed;
  c.screen().GotoXY(kSpeedMarksPlace.column, kSpeedMarksPlace.row);
  c.screen().Write("*\a*\a*\a");
  s.Proceed = true;
}

}  // namespace

void AskGangSize(Context& c) {
  Screen& screen = c.screen();
  screen.GotoXY(kGangSizePromptPlace.column, kGangSizePromptPlace.row);
  screen.Write("Gang size (1-4) = ");
  uint8_t key = 0;
  do {
    screen.Write("\b ");
    key = c.console.ReadKey();
  } while (key < '1' || key > '4');
  c.state.Key = key;
  c.state.GangSize = static_cast<uint16_t>(key - '0');
  screen.GotoXY(kGangSizePlace.column, kGangSizePlace.row);
  screen.Write(std::to_string(c.state.GangSize));
  screen.Put(Screen::kBell);
  screen.Put(Screen::kBell);
  screen.NewLine();
}

void MainMenu(Context& c) {
  GlobalState& s = c.state;
  while (s.Proceed) {
    ShowBanner(c);
    DrawMenu(c);
    ReadUpperKey(c);
    for (const Command& command : kCommands) {
      if (s.Key != command.key) continue;
      command.operation(c);
      s.Key = ' ';
      s.Proceed = true;
    }
    if (s.Key == 'P') {
      ToggleSpeed(c);
    } else if (s.Key == 'Q') {
      AskQuit(c);
    }
  }
}

int RunProgrammer(Context& c) {
  if (!StartUp(c)) return 0;
  SelectEpromType(c);
  c.state.Proceed = true;
  MainMenu(c);
  return 0;
}

}  // namespace kavor
