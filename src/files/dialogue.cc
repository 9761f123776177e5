#include "files/dialogue.h"

#include <string>

#include "buffer/buffer_range.h"
#include "ui/hex.h"
#include "ui/place.h"

namespace kavor {

namespace {

constexpr int kNameRow = 20;
// The characters of a name that are used: the line takes no more.
constexpr size_t kNameLength = decltype(GlobalState::FileName)::kCapacity;
// A message stays on its row: it never reaches the last column, where the cursor would wrap.
constexpr size_t kMessageWidth = 79;

// The console's line entry, but a character past the name's room is not echoed and rings the
// bell, so that the name on the screen is the name used.
std::string ReadName(Context& c) {
  Screen& screen = c.screen();
  std::string name;
  for (;;) {
    const uint8_t key = c.console.ReadKey();
    if (key == 0) {
      c.console.ReadKey();  // the scan code of a key without a character
    } else if (key == Console::kEnter) {
      screen.NewLine();
      return name;
    } else if (key == Console::kBackspace) {
      if (!name.empty()) {
        name.pop_back();
        screen.Write("\b \b");
      }
    } else if (key >= ' ') {
      if (name.size() < kNameLength) {
        name.push_back(static_cast<char>(key));
        screen.Put(key);
      } else {
        screen.Put(Screen::kBell);
      }
    }
  }
}

}  // namespace

bool AskFileName(Context& c, std::string_view prompt) {
  c.screen().GotoXY(kLineStart, kNameRow);
  c.screen().Write(prompt);
  c.state.FileName = ReadName(c);
  return !c.state.FileName.empty();
}

int32_t AskBufferAddress(Context& c, int column, int row) {
  int32_t address = 0;
  do {
    c.screen().GotoXY(column, row);
    c.screen().ClearToEndOfLine();
    address = ReadHex(c);
  } while (address > kLastBufferAddress);
  return address;
}

int32_t AskStartAddress(Context& c, int column, int row) {
  const int32_t start = AskBufferAddress(c, column, row);
  // A typed 0 and an empty entry look the same here, so both are rewritten as "0".
  if (start == 0) {
    c.screen().GotoXY(column, row);
    c.screen().WriteLine("0");
  }
  return start;
}

void ShowMessage(Context& c, int row, std::string_view text) {
  std::string line = "        ** " + std::string(text) + " **";
  // The marks take 14 characters, so a text of up to 65 stays whole; a longer one loses its tail,
  // closing stars first.
  if (line.size() > kMessageWidth) line.resize(kMessageWidth);
  c.screen().GotoXY(kLineStart, row);
  c.screen().Write(line);
  c.screen().Put(Screen::kBell);
}

void ShowMessageAndWait(Context& c, int row, std::string_view text) {
  ShowMessage(c, row, text);
  WaitForKey(c);
}

void WaitForKey(Context& c) {
  c.screen().GotoXY(kLineStart, kBottomRow);
  c.screen().ClearToEndOfLine();
  c.screen().Write("press any key.. ");
  c.state.Key = c.console.ReadKey();
}

}  // namespace kavor
