#include "buffermenu/buffer_menu.h"

#include <array>
#include <string_view>

#include "buffermenu/compare.h"
#include "buffermenu/display.h"
#include "buffermenu/edit.h"
#include "buffermenu/fill.h"
#include "buffermenu/move.h"
#include "ui/keys.h"
#include "ui/place.h"

namespace kavor {

namespace {

struct MenuRow {
  int row;
  std::string_view text;
};

constexpr std::array<MenuRow, 7> kMenuRows{{
    {2, "> > > > Modify Buffer Menu < < < <"},
    {4, "E) = Edit Buffer"},
    {5, "M) = Move Memory Data to Buffer"},
    {6, "C) = Compare Buffer with Memory"},
    {7, "D) = Display Buffer"},
    {8, "F) = Fill the Buffer"},
    {9, "Q) = End"},
}};
constexpr int kCommandRow = 11;

struct MenuCommand {
  uint8_t key;
  void (*run)(Context&);
};

constexpr std::array<MenuCommand, 5> kCommands{{
    {'E', EditBuffer},
    {'M', MoveMemory},
    {'C', CompareMemory},
    {'D', DisplayBuffer},
    {'F', FillBuffer},
}};

}  // namespace

void BufferMenu(Context& c) {
  Screen& screen = c.screen();
  // The menu's own key: a command's closing wait also sets Key, and must not end the menu.
  uint8_t key = 0;
  do {
    // The whole screen, in the colours the main menu left.
    screen.SetWindow(1, 1, Screen::kColumns, Screen::kRows);
    screen.ClearWindow();
    for (const MenuRow& line : kMenuRows) {
      screen.GotoXY(kLineStart, line.row);
      screen.Write(line.text);
    }
    screen.GotoXY(kLineStart, kCommandRow);
    screen.Write("Command =");
    screen.ClearToEndOfLine();
    key = ReadUpperKey(c);
    screen.Put(key);
    for (const MenuCommand& command : kCommands) {
      if (key == command.key) command.run(c);
    }
  } while (key != 'Q');
}

}  // namespace kavor
