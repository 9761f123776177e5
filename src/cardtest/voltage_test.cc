#include "cardtest/voltage_test.h"

#include <array>
#include <string_view>

#include "card/card.h"
#include "card/type_config.h"
#include "typeselect/select.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/place.h"

namespace kavor {

namespace {

// The test's window on the screen.
constexpr int kLeft = 21, kTop = 5, kRight = 79, kBottom = 24;

constexpr Place kWarningPlace{kLineStart, 2};
constexpr int kLoopBackRow = 15;
constexpr int kLoopBackSettleMs = 200;

// One loop-back pattern and its two result lines.
struct LoopBackPattern {
  uint8_t value;
  std::string_view error;
  std::string_view ok;
};

// Together the two drive every data line high and low, each opposite its neighbours.
constexpr std::array<LoopBackPattern, 2> kLoopBackPatterns{{
    {0x55, " w_portA $392=$55  Error", " w_portA $392=$55  OK!  "},
    {0xAA, " w_portA $392=$AA  Error", " w_portA $392=$AA  OK!  "},
}};

using CardOperation = void (*)(Context&);

// One measuring state: `before` runs ahead of its text (null: nothing); then the text on
// its row, the type of `type_key` applied (0: none) and the operations of `then` in order.
struct MeasuringStep {
  CardOperation before;
  int row;
  std::string_view text;
  uint8_t type_key;
  std::array<CardOperation, 2> then;
};

constexpr std::array<MeasuringStep, 7> kMeasuringSteps{{
    {nullptr, 4, " Test VP1 (Pin 1 )  = 21V... type <Enter> TO next", '6', {VppOn, nullptr}},
    {nullptr, 5, " Test VP3 (pin 3 )  = 12.5V. type <Enter> to next", 'B', {VppOn, nullptr}},
    {nullptr, 6, " Test VP2 (pin 25)  = 25V... type <Enter> to next", '1', {VppOn, nullptr}},
    {nullptr, 7, " Test VP4 (pin 24)  = 25V... type <Enter> to next", '3', {ProgramLineLow, VppOn}},
    {VppOff, 8, " Test Vcc (pin30,32)= 6V.... type <Enter> to next", 0, {Vcc6On, nullptr}},
    {nullptr, 9, " Test Vcc (pin 28)  = 5V.... type <Enter> to next", '1', {nullptr, nullptr}},
    {nullptr, 10, " Test A13=L(pin 28) = 0V.... type <Enter> to next", 'B', {nullptr, nullptr}},
}};

constexpr std::string_view kEndText = " Test end..                  type <Enter to Exit";

// The warning: nothing but Y (or y) goes on.
void AskForEmptySocket(Context& c) {
  Screen& screen = c.screen();
  screen.GotoXY(kWarningPlace.column, kWarningPlace.row);
  screen.WriteLine("--------- Test   VPP  ----------");
  screen.Write("warning! take out any Eprom at the Textool ? (Y/N) ");
  screen.Put(Screen::kBell);
  screen.Put(Screen::kBell);
  while (ReadUpperKey(c) != 'Y') {
  }
}

// The card drives each pattern onto the data lines, which the data port reads back.
void LoopBackDataPort(Context& c) {
  Screen& screen = c.screen();
  DataDriveOn(c);
  screen.GotoXY(kLineStart, kLoopBackRow);
  for (const LoopBackPattern& pattern : kLoopBackPatterns) {
    WriteData(c, pattern.value);
    c.clock.DelayMs(kLoopBackSettleMs);
    if (ReadData(c) != pattern.value) {
      screen.Write(pattern.error);
      screen.Put(Screen::kBell);
    } else {
      screen.Write(pattern.ok);
    }
    screen.NewLine();
  }
  DataDriveOff(c);
}

void SetUp(Context& c, const MeasuringStep& step) {
  if (step.type_key != 0) {
    c.state.Key = step.type_key;
    ApplyEpromType(c);
  }
  for (CardOperation operation : step.then) {
    if (operation != nullptr) operation(c);
  }
}

// The technician measures with the voltage on, as long as it takes: the card's keeper is
// told, so that its watchdog waits too.
void WaitForTheMeasurement(Context& c) {
  c.ports.WaitsForOperator(true);
  try {
    c.console.ReadLine();
  } catch (...) {
    c.ports.WaitsForOperator(false);
    throw;
  }
  c.ports.WaitsForOperator(false);
}

}  // namespace

void TestVoltages(Context& c) {
  Screen& screen = c.screen();
  ShowBanner(c);
  screen.SetWindow(kLeft, kTop, kRight, kBottom);
  AskForEmptySocket(c);
  LoopBackDataPort(c);
  for (const MeasuringStep& step : kMeasuringSteps) {
    if (step.before != nullptr) step.before(c);
    screen.GotoXY(kLineStart, step.row);
    screen.Write(step.text);
    SetUp(c, step);
    WaitForTheMeasurement(c);
  }
  screen.Write(kEndText);
  c.console.ReadLine();
}

}  // namespace kavor
