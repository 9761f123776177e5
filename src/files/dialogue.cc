/*
 * Places the cursor on a row, writes there and, in all but ShowMessage, waits for the console.
 * Answers are returned or left in the shared state, in FileName and Key. ShowMessageAndWait joins
 * the two halves of a dialogue's end, message first and key second.
 */
#include "files/dialogue.h"

#include <string>

#include "buffer/buffer_range.h"
#include "ui/hex.h"
#include "ui/place.h"

namespace kavor {

namespace {

constexpr int kNameRow = 20;
// A message stays on its row: it never reaches the last column, where the cursor would wrap.
constexpr size_t kMessageWidth = 79;

}  // namespace

bool AskFileName(Context& c, std::string_view prompt) {
  c.screen().GotoXY(kLineStart, kNameRow);
  c.screen().Write(prompt);
  c.state.FileName = c.console.ReadLine();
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
