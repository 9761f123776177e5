#include "ui/hex.h"

#include "buffer/buffer_range.h"
#include "ui/keys.h"
#include "ui/place.h"

namespace kavor {

namespace {

constexpr int kFieldWidth = 8;  // columns ReadHex clears for its entry
constexpr size_t kMaxDigits = kMaxHexDigits;

}  // namespace

std::string FormatHex(int32_t value) {
  if (value == kBufferSize) return "20000";
  // Buffer addresses wrap at 20000h; a negative value is brought into range the same way.
  int32_t reduced = value % kBufferSize;
  if (reduced < 0) reduced += kBufferSize;

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(kMaxDigits, ' ');
  for (int i = kMaxDigits - 1; i >= 0; --i) {
    text[i] = kDigits[reduced & 0xF];
    reduced >>= 4;
  }
  // Drop leading zeros: the significant digits move left, blanks fill in behind them.
  const size_t first = text.find_first_not_of('0');
  text = text.substr(first == std::string::npos ? kMaxDigits : first);
  text.resize(kMaxDigits, ' ');
  if (value == 0) text[0] = '0';
  return text;
}

void WriteHex4(Context& c, int32_t value) {
  WriteHexPadded(c, value, 4);
}

void WriteHexPadded(Context& c, int32_t value, int digits) {
  const std::string text = FormatHex(value);
  for (int i = 0; i < digits; ++i) {
    if (text[i] == ' ') c.screen().Put('0');
  }
  c.screen().Write(text);
}

int32_t ParseHex(Context& c) {
  GlobalState& s = c.state;
  const std::optional<int32_t> parsed = ParseHexDigits(s.HexLine.str());
  s.Valid = parsed.has_value();
  if (parsed) return *parsed;
  c.screen().Put(Screen::kBell);
  c.screen().Put(Screen::kBell);
  c.screen().NewLine();
  return 0;
}

int32_t ReadHex(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  s.EntryColumn = static_cast<int16_t>(screen.WhereX());
  s.EntryRow = static_cast<int16_t>(screen.WhereY());
  int32_t value = 0;
  do {
    screen.GotoXY(s.EntryColumn, s.EntryRow);
    screen.Write(std::string(kFieldWidth, ' '));
    screen.Write(std::string(kFieldWidth, static_cast<char>(Screen::kBackspace)));
    s.HexLine = c.console.ReadLine();
    value = ParseHex(c);
  } while (!s.Valid);
  return value;
}

void HexDigitKey(Context& c) {
  GlobalState& s = c.state;
  s.Key = UpperCase(s.Key);
  const int digit = HexDigitValue(s.Key);
  s.Valid = digit >= 0;
  if (s.Valid) {
    s.Counter = static_cast<int16_t>(digit);
  } else {
    c.screen().Put(Screen::kBell);
  }
}

void ClearToBottom(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  s.Counter = static_cast<int16_t>(screen.WhereX());
  s.LineRow = static_cast<int16_t>(screen.WhereY());
  // The buffer screens run in the full screen; the window's height bounds the loop as well,
  // so that a shorter window cannot make it scroll for ever.
  const int window_rows = screen.WindowBottom() - screen.WindowTop() + 1;
  while (screen.WhereY() < kBottomRow && screen.WhereY() < window_rows) {
    screen.ClearToEndOfLine();
    screen.NewLine();
  }
  screen.GotoXY(s.Counter, s.LineRow);
}

}  // namespace kavor
