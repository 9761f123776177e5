#include "buffermenu/edit.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "buffer/buffer_range.h"
#include "buffer/walk.h"
#include "buffermenu/buffer_text.h"
#include "buffermenu/prompts.h"
#include "ui/hex.h"

namespace kavor {

namespace {

constexpr int kCellsPerLine = 8;
constexpr size_t kTextLength = 128;
constexpr std::string_view kBlankCell = "        ";  // a cell before the first address
constexpr std::string_view kCellTail = "   ";

enum class Digits { kNone, kOne, kTwo };
enum class KeyKind { kSpace, kEnter, kApostrophe, kBackspace, kHexDigit, kOther };
enum class Store { kNothing, kFirstDigit, kBothDigits };
// What follows the key: wait for the next key (in `next` state), leave the cell and go on,
// leave the cell and end the edit, end the edit at once, or take a text from here.
enum class Then { kWait, kLeave, kLeaveAndEnd, kEnd, kText };

struct EntryRule {
  Digits state;
  KeyKind key;
  bool echo_key;          // the key itself, upper-cased
  std::string_view text;  // then this
  Store store;
  Then then;
  Digits next;
};

constexpr std::string_view kBell = "\a";
constexpr std::string_view kErase = "\b \b";

using enum Digits;
using enum KeyKind;
using enum Store;
using enum Then;

// Every key in every state of a cell.
constexpr std::array<EntryRule, 18> kEntryTable{{
    {kNone, kSpace, false, "  ", kNothing, kLeave, kNone},
    {kNone, kEnter, false, "", kNothing, kEnd, kNone},
    {kNone, kApostrophe, true, "", kNothing, kText, kNone},
    {kNone, kBackspace, false, kBell, kNothing, kWait, kNone},
    {kNone, kHexDigit, true, "", kNothing, kWait, kOne},
    {kNone, kOther, false, kBell, kNothing, kWait, kNone},
    {kOne, kSpace, false, " ", kFirstDigit, kLeave, kOne},
    {kOne, kEnter, false, "", kFirstDigit, kLeaveAndEnd, kOne},
    {kOne, kApostrophe, false, kBell, kNothing, kWait, kOne},
    {kOne, kBackspace, false, kErase, kNothing, kWait, kNone},
    {kOne, kHexDigit, true, "", kNothing, kWait, kTwo},
    {kOne, kOther, false, kBell, kNothing, kWait, kOne},
    {kTwo, kSpace, false, "", kBothDigits, kLeave, kTwo},
    {kTwo, kEnter, false, "", kBothDigits, kLeaveAndEnd, kTwo},
    {kTwo, kApostrophe, false, "", kNothing, kWait, kTwo},
    {kTwo, kBackspace, false, kErase, kNothing, kWait, kOne},
    {kTwo, kHexDigit, false, "", kNothing, kWait, kTwo},
    {kTwo, kOther, false, "", kNothing, kWait, kTwo},
}};

KeyKind KindOf(uint8_t key) {
  switch (key) {
    case ' ':
      return kSpace;
    case Console::kEnter:
      return kEnter;
    case '\'':
      return kApostrophe;
    case Console::kBackspace:
      return kBackspace;
    default:
      return HexDigitValue(key) >= 0 ? kHexDigit : kOther;
  }
}

const EntryRule& RuleFor(Digits state, KeyKind key) {
  return *std::find_if(kEntryTable.begin(), kEntryTable.end(), [&](const EntryRule& rule) {
    return rule.state == state && rule.key == key;
  });
}

// A typed line stored from the walk position on; what would pass the buffer's end is not
// stored.
void EnterText(Context& c) {
  GlobalState& s = c.state;
  s.TextLine = c.console.ReadLine(kTextLength);
  for (char character : s.TextLine) {
    if (s.BufferAddress > kLastBufferAddress) break;
    SetWalkByte(c, static_cast<uint8_t>(character));
    s.BufferAddress += 1;
    StepBuffer(c);
  }
}

// Reads keys for the open cell until it is left or the edit ends; returns how.
Then EditCell(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  Digits state = kNone;
  std::array<int, 2> digits{};
  for (;;) {
    s.Key = c.console.ReadKey();
    const KeyKind kind = KindOf(s.Key);
    const EntryRule& rule = RuleFor(state, kind);
    if (rule.echo_key) {
      if (kind == kHexDigit) {
        HexDigitKey(c);  // upper-cases Key; Counter is the digit's value
        digits[state == kNone ? 0 : 1] = s.Counter;
      }
      screen.Put(s.Key);
    }
    screen.Write(rule.text);
    if (rule.store == kFirstDigit) SetWalkByte(c, static_cast<uint8_t>(digits[0]));
    if (rule.store == kBothDigits) SetWalkByte(c, static_cast<uint8_t>(digits[0] * 16 + digits[1]));
    if (rule.then == kText) {
      EnterText(c);
      return kEnd;
    }
    if (rule.then != kWait) return rule.then;
    state = rule.next;
  }
}

}  // namespace

void EditBuffer(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.NewLine();
  ClearToBottom(c);
  AskBufferStart(c);
  int lead = s.RangeStart % kCellsPerLine;
  int cells = kCellsPerLine;  // so that the first cell opens a line
  for (;;) {
    if (cells == kCellsPerLine) {
      screen.NewLine();
      WriteAddressLabel(c, s.BufferAddress);
      cells = 0;
      for (; lead > 0; --lead, ++cells) screen.Write(kBlankCell);
    }
    WriteHexByte(c, WalkByte(c));
    screen.Put('.');
    const Then then = EditCell(c);
    if (then == kEnd) return;
    s.BufferAddress += 1;
    StepBuffer(c);
    if (s.BufferAddress > kLastBufferAddress) return;
    screen.Write(kCellTail);
    if (then == kLeaveAndEnd) return;
    ++cells;
  }
}

}  // namespace kavor
