#include "cardtest/card_test.h"

#include <array>
#include <string>
#include <string_view>

#include "cardtest/voltage_test.h"
#include "ops/device_common.h"
#include "ops/read.h"
#include "ops/verify.h"
#include "startup/start_up.h"
#include "typeselect/select.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/program_screens.h"

namespace kavor {

namespace {

// The card test's read and verify: the first pass runs at once, and Enter repeats like Y.
constexpr PromptOptions kTestVariant{.first_run_at_once = true, .enter_means_yes = true};

// The type every start-up applies, and the gang size outside test 2.
constexpr uint8_t k2764Key = '6';
constexpr uint16_t kSingleSocket = 1;

void ReadTest(Context& c) {
  ReadEprom(c, kTestVariant);
}

void VerifyTest(Context& c) {
  VerifyEprom(c, kTestVariant);
}

// One test of the menu: its key and line, the type it applies (0: none) with the gang size
// it runs at (0: unchanged), and the test itself.
struct MenuEntry {
  uint8_t key;
  std::string_view line;
  uint8_t type_key;
  uint16_t gang_size;
  void (*test)(Context&);
};

constexpr std::array<MenuEntry, 5> kMenu{{
    {'1', " (1) = Read 2764 eprom ", k2764Key, 0, ReadTest},
    {'2', " (2) = Verify 4pcs 2764", k2764Key, 4, VerifyTest},
    {'3', " (3) = Read 27512 eprom", 'C', 0, ReadTest},
    {'4', " (4) = Read 27101 eprom", 'F', 0, ReadTest},
    {'5', " (5) = VPP1 test  ", 0, 0, TestVoltages},
}};

void DrawMenu(Context& c) {
  Screen& screen = c.screen();
  screen.GotoXY(kMenuTitlePlace.column, kMenuTitlePlace.row);
  screen.WriteLine("***    TEST KAVOR   ***");
  screen.WriteLine(std::string(38, '-'));
  screen.SetTextColor(kYellow);
  screen.WriteLine("TEST KAVOR EPROM WRITER CARD");
  screen.NewLine();
  for (const MenuEntry& entry : kMenu) screen.WriteLine(entry.line);
  screen.WriteLine(" (Q) = Quit");
  screen.Write(" Command = ? ");
}

// Applies the entry's type and gang size, shows the banner with the type, and runs the test.
void RunEntry(Context& c, const MenuEntry& entry) {
  GlobalState& s = c.state;
  if (entry.gang_size != 0) s.GangSize = entry.gang_size;
  if (entry.type_key != 0) {
    s.Key = entry.type_key;
    ApplyEpromType(c);
    ShowBanner(c);
  }
  entry.test(c);
  s.GangSize = kSingleSocket;  // only test 2 runs at another
  s.Key = ' ';
  s.Proceed = true;
}

}  // namespace

void TestMenu(Context& c) {
  GlobalState& s = c.state;
  while (s.Proceed) {
    ShowBanner(c);
    DrawMenu(c);
    ReadUpperKey(c);
    for (const MenuEntry& entry : kMenu) {
      if (s.Key == entry.key) RunEntry(c, entry);
    }
    if (s.Key == 'Q') AskQuit(c);
  }
}

int RunCardTest(Context& c) {
  c.program = Program::kCardTest;  // the banner's title and version are this program's
  if (!StartUp(c)) return 0;
  c.state.Key = k2764Key;
  ApplyEpromType(c);
  c.state.Proceed = true;
  TestMenu(c);
  return 0;
}

}  // namespace kavor
