#include "ui/frame.h"

#include <array>
#include <string>

#include "buffer/buffer_range.h"
#include "ui/hex.h"

namespace kavor {

namespace {

// The two programs' first banner lines; the second ends in the program's release.
struct Title {
  std::string_view product;
  std::string_view version;
  std::string_view release;
};

constexpr Title kProgrammerTitle{" KAVOR  Eprom Programmer ", " Version 2.42  Model: RZ-58  ",
                                 kReleaseMonthYear};
constexpr Title kCardTestTitle{" KAVOR   Eprom Programmer ", " Version 2.20  Model: RZ-58  ",
                               kCardTestReleaseMonthYear};

// The speed shown in the banner.
struct SpeedRow {
  int16_t speed;
  std::string_view text;
};

constexpr std::array<SpeedRow, 2> kSpeeds{{{kNormalSpeed, "Normal"}, {kFastSpeed, "Fast  "}}};

// The banner's left half: the title, and under it the version line.
constexpr Place kTitlePlace{kLineStart, 1};
constexpr Place kVersionPlace{kLineStart, 2};

// The labels of the banner's right half, each ending just before its value.
constexpr std::string_view kTypeLabel = "   Type : ";
constexpr std::string_view kVppLabel = "   VPP  : ";
constexpr std::string_view kCheckSumLabel = "Buffer check sum: ";
constexpr std::string_view kSpeedLabel = "PGM speed: ";

constexpr int LabelColumn(std::string_view label) {
  return kBannerValueColumn - static_cast<int>(label.size());
}

// Box characters of code page 437.
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3;

constexpr int kPanelWidth = kPanelRight - kPanelLeft + 1;  // 39
constexpr int kValueColumn = kCheckSumField.column;
constexpr int kStartRow = 3, kEndRow = 4, kBufferRow = 5, kCheckSumRow = kCheckSumField.row;
constexpr int kFirstMessageRow = kPromptPlace.row, kLastMessageRow = kPleaseWaitPlace.row;
constexpr int kFirstClearedRow = kStatusPlace.row;
constexpr int kMessageColumn = kStatusPlace.column;
constexpr int kClearedWidth = 34;  // columns 2 to 35 of the message area

constexpr std::array<std::string_view, 4> kPanelLabels{
    " Eprom  starting ADR:", " Eprom    end    ADR:", " Buffer starting ADR:",
    " Buffer  check   Sum:"};

void Line(Context& c, int column, int row, int length) {
  c.state.Counter = static_cast<int16_t>(column);
  c.state.LineRow = static_cast<int16_t>(row);
  c.state.LineLength = static_cast<int16_t>(length);
  DrawLine(c);
}

void PutAll(Screen& screen, std::initializer_list<uint8_t> characters) {
  for (uint8_t ch : characters) screen.Put(ch);
}

// Asks at the value position of a panel row until `accept` takes the entry. `after` runs
// right after each entry, with the cursor back at the field, and may change the value.
template <typename Accept, typename After>
int32_t AskField(Context& c, int row, Accept accept, After after) {
  Screen& screen = c.screen();
  for (;;) {
    screen.GotoXY(kValueColumn, row);
    int32_t value = ReadHex(c);
    screen.GotoXY(kValueColumn, row);
    after(value);
    if (accept(value)) return value;
  }
}

}  // namespace

void ShowBanner(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  const Title& title = c.program == Program::kCardTest ? kCardTestTitle : kProgrammerTitle;

  screen.ClearWindow();
  screen.SetWindow(1, 1, Screen::kColumns, Screen::kRows);
  screen.ClearWindow();
  screen.SetBackground(kBlue);
  screen.SetTextColor(kLightGreen);

  screen.GotoXY(kTitlePlace.column, kTitlePlace.row);
  screen.WriteLine(title.product);
  screen.GotoXY(kVersionPlace.column, kVersionPlace.row);
  screen.Write(title.version);
  screen.WriteLine(title.release);
  screen.GotoXY(LabelColumn(kTypeLabel), kBannerTypeRow);
  screen.Write(kTypeLabel);
  screen.Write(s.TypeName);
  screen.GotoXY(LabelColumn(kVppLabel), kBannerVppRow);
  screen.Write(kVppLabel);
  screen.Write(s.VppLabel);
  screen.GotoXY(LabelColumn(kCheckSumLabel), kBannerCheckSumRow);
  screen.WriteLine(kCheckSumLabel);
  screen.GotoXY(LabelColumn(kSpeedLabel), kBannerSpeedRow);
  screen.Write(kSpeedLabel);

  screen.SetTextColor(kLightRed);
  screen.GotoXY(kBannerValueColumn, kBannerTypeRow);
  screen.Write(s.TypeName);
  screen.GotoXY(kBannerValueColumn, kBannerVppRow);
  screen.Write(s.VppLabel);
  screen.GotoXY(kBannerValueColumn, kBannerCheckSumRow);
  screen.Write(FormatHex(s.CheckSum));
  screen.GotoXY(kBannerValueColumn, kBannerSpeedRow);
  for (const SpeedRow& row : kSpeeds) {
    if (row.speed != s.Speed) continue;
    screen.Write(row.text);
    s.SpeedPulse = SpeedPulseFor(row.speed, s.BasePulse);
  }
  screen.SetTextColor(kLightGreen);
}

void ShowStatusPanel(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.SetWindow(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);
  screen.GotoXY(kLineStart, kPanelTitleRow);

  // Outer box top, with the gap for the operation's title.
  screen.Put(kTopLeft);
  Line(c, 2, 1, 5);
  Line(c, 15, 1, 24);
  screen.Put(kTopRight);
  // Inner box with the labels of the four values.
  PutAll(screen, {kVertical, ' ', kTopLeft});
  Line(c, 4, 2, kPanelWidth - 6);
  PutAll(screen, {kTopRight, ' ', kVertical});
  for (std::string_view label : kPanelLabels) {
    PutAll(screen, {kVertical, ' ', kVertical});
    screen.Write(label);
    screen.Write(std::string(12, ' '));
    PutAll(screen, {kVertical, ' ', kVertical});
  }
  PutAll(screen, {kVertical, ' ', kBottomLeft});
  Line(c, 4, 7, kPanelWidth - 6);
  PutAll(screen, {kBottomRight, ' ', kVertical});
  // Message area and the outer box bottom.
  for (int row = kFirstMessageRow; row <= kLastMessageRow; ++row) {
    screen.Put(kVertical);
    screen.Write(std::string(kPanelWidth - 2, ' '));
    screen.Put(kVertical);
  }
  screen.Put(kBottomLeft);
  Line(c, 2, 20, kPanelWidth - 2);
  screen.Put(kBottomRight);

  const std::array<std::pair<int, int32_t>, 4> values{{{kStartRow, s.EpromStart},
                                                       {kEndRow, s.EpromEnd},
                                                       {kBufferRow, s.BufferStart},
                                                       {kCheckSumRow, s.CheckSum}}};
  for (const auto& [row, value] : values) {
    screen.GotoXY(kValueColumn, row);
    screen.Write(FormatHex(value));
  }
}

void DrawLine(Context& c) {
  GlobalState& s = c.state;
  while (s.LineLength > 0) {
    c.screen().GotoXY(s.Counter, s.LineRow);
    c.screen().Put(kHorizontal);
    ++s.Counter;
    --s.LineLength;
  }
}

void ShowPleaseWait(Context& c) {
  Screen& screen = c.screen();
  screen.GotoXY(kPleaseWaitPlace.column, kPleaseWaitPlace.row);
  screen.SetBackground(kRed);
  screen.SetTextColor(kGreen + kBlink);
  screen.Write(" please wait..");
  screen.SetTextColor(kYellow);
  screen.SetBackground(kBlue);
}

void ClearMessageRows(Context& c) {
  for (int row = kFirstClearedRow; row <= kLastMessageRow; ++row) {
    c.screen().GotoXY(kMessageColumn, row);
    c.screen().Write(std::string(kClearedWidth, ' '));
  }
}

void AskAddressRange(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();

  // EPROM start: a value beyond the top is asked again without a sound.
  s.EpromStart = AskField(
      c, kStartRow, [&](int32_t v) { return v <= s.EpromTop; },
      [&](int32_t v) {
        if (v == 0) screen.Put('0');
      });

  // EPROM end: empty or 0 means the top; a value outside start..top rings the bell.
  const auto end_in_range = [&](int32_t v) { return v >= s.EpromStart && v <= s.EpromTop; };
  s.EpromEnd = AskField(c, kEndRow, end_in_range, [&](int32_t& v) {
    if (v == 0) {
      v = s.EpromTop;
      screen.WriteLine(FormatHex(s.EpromTop));
    }
    if (!end_in_range(v)) screen.Put(Screen::kBell);
  });

  // Buffer start: above the last buffer address is asked again without a sound; a start at
  // which the range would run past the buffer's end rings the bell and is asked again.
  const int32_t length_less_one = s.EpromEnd - s.EpromStart;
  const auto range_fits = [&](int32_t v) { return RangeFitsBuffer(v, length_less_one); };
  s.BufferStart = AskField(c, kBufferRow, range_fits, [&](int32_t v) {
    if (v == 0) screen.WriteLine("0");
    if (v <= kLastBufferAddress && !range_fits(v)) screen.Put(Screen::kBell);
  });
}

}  // namespace kavor
