// The operator's program from start-up through the main menu, on a card that answers or not.
#include "shell/programmer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "card/card.h"
#include "startup/start_up.h"
#include "support/card_ports.h"
#include "support/screen_checks.h"
#include "testing/test_machine.h"
#include "ui/frame.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

// The fixture plays an operator against a simulated machine: keys are queued first, then the real
// program runs until it returns or asks for a key that was not typed. That last case arrives as a
// ScriptEnd exception, which unwinds the program but leaves the machine's screen, ports and state
// as they stood, so a test can inspect them and then type on with Continue. A test that uses
// Continue calls Run first, because Run is what passes the type screen.
class ProgrammerScenario : public ::testing::Test {
 protected:
  // The presence read needs an answer other than 6Fh, or the program stops at the error screen. A
  // test can set another answer before it calls Run.
  ProgrammerScenario() { m.ports.Answer(kControlPortA, 0x0F); }

  // Runs the program on the typed keys; nothing when it was still waiting for a key.
  std::optional<int> Run(std::string_view keys) {
    m.console.Type(keys);
    try {
      return RunProgrammer(m.context);
    } catch (const ScriptEnd&) {
      return std::nullopt;
    }
  }

  // Goes on in the main menu where the last run stopped; true when the menu ended.
  bool Continue(std::string_view keys) {
    m.console.Type(keys);
    try {
      // The menu is entered afresh, not resumed: the exception has already unwound the earlier
      // call, so a prompt that was open then is gone and the keys typed here are read as menu
      // commands.
      MainMenu(m.context);
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }

  std::string Row(int row) { return m.screen().RowText(row); }
  std::string At(int column, int row, int length) { return m.screen().Text(column, row, length); }
  int Colour(int column, int row) { return m.screen().At(column, row).TextColor(); }
  int Background(int column, int row) { return m.screen().At(column, row).Background(); }

  testing::TestMachine m;
  // This refers to the machine's live state, so it must stay declared after m, which has to be
  // constructed first.
  GlobalState& s = m.state();
};

TEST_F(ProgrammerScenario, TheBringUpShowsItsTwoLinesOnTheClearedScreen) {
  // Text placed at the top left beforehand makes the blank cells checked below prove that the
  // screen was cleared.
  m.screen().Write("left over");
  InitCard(m.context, ShowPortBase);
  EXPECT_EQ(m.screen().Text(1, 1, 9), "         ");
  // Both lines show the same port, first in hex and then in decimal: 390h = 3*256 + 9*16 = 912.
  EXPECT_EQ(m.screen().Text(1, 18, 20), "I/O address= 390H   ");
  EXPECT_EQ(m.screen().Text(1, 19, 20), "  port_addr=912     ");
  EXPECT_EQ(m.screen().WhereY(), 20);
  EXPECT_EQ(m.screen().BellCount(), 0);
}

TEST_F(ProgrammerScenario, TheTypeScreenComesFirstAndRingsOnce) {
  EXPECT_EQ(Run(""), std::nullopt);
  EXPECT_EQ(At(1, 4, 29), "===== Eprom type select =====");
  EXPECT_EQ(At(1, 6, 32), "(1) = 2716           (VPP 25V  )");
  EXPECT_EQ(At(1, 20, 32), "(F) = 27101          (VPP 12.5V)");
  EXPECT_EQ(At(1, 21, 20), "Select Eprom Type = ");
  EXPECT_EQ(m.screen().BellCount(), 1);
  EXPECT_EQ(Row(18).find("I/O address"), std::string::npos) << "the banner cleared the screen";
  EXPECT_EQ(At(1, 1, 25), " KAVOR  Eprom Programmer ");
}

TEST_F(ProgrammerScenario, ChoosingBShowsThe27256AInTheBannerAndTheMenu) {
  EXPECT_EQ(Run("b"), std::nullopt);
  // The key is read as a hex digit in either case, so b selects type 11.
  EXPECT_EQ(s.TypeIndex, 11);
  EXPECT_EQ(s.EpromStart, 0);
  // The range covers the whole chip: 32 KiB, so the last address is 7FFFh.
  EXPECT_EQ(s.EpromEnd, 0x7FFF);
  EXPECT_EQ(s.BufferStart, 0);
  EXPECT_EQ(s.CheckSum, 0);
  EXPECT_EQ(s.Speed, 1);
  EXPECT_EQ(s.GangSize, 1);

  const struct {
    int column, row;
    std::string text;
    int colour;
  } fields[] = {
      {64, 1, "   Type : ", 10},         {74, 1, "27256A", 12},
      {64, 2, "   VPP  : ", 10},         {74, 2, "12.5V", 12},
      {56, 3, "Buffer check sum: ", 10}, {74, 3, "0    ", 12},
      {63, 4, "PGM speed: ", 10},        {74, 4, "Normal", 12},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(At(f.column, f.row, static_cast<int>(f.text.size())), f.text) << f.text;
    // Colour belongs to each cell, so the padding blanks are checked as well as the letters.
    for (int i = 0; i < static_cast<int>(f.text.size()); ++i) {
      EXPECT_EQ(Colour(f.column + i, f.row), f.colour) << f.text << " column " << f.column + i;
      EXPECT_EQ(Background(f.column + i, f.row), 1) << f.text;
    }
  }
  EXPECT_EQ(At(7, 4, 23), "***    Main  Menu   ***");
  EXPECT_EQ(Colour(7, 4), 10);
  // The 39th cell is read too, to show that the rule stops after 38 dashes.
  EXPECT_EQ(At(1, 5, 39), std::string(38, '-') + " ");
  EXPECT_EQ(At(1, 6, 27), " (C) = Copy Eprom to Eprom ");
  EXPECT_EQ(Colour(2, 6), 14);
  EXPECT_EQ(At(1, 16, 25), " (P) = Programming speed ");
  EXPECT_EQ(At(1, 17, 12), " (Q) = Quit ");
  EXPECT_EQ(At(1, 18, 13), " Command = ? ");
  // The prompt fills columns 1 to 13, so the cursor waits in column 14 for the command.
  EXPECT_EQ(m.screen().WhereX(), 14);
  EXPECT_EQ(m.screen().WhereY(), 18);
}

TEST_F(ProgrammerScenario, TheMainMenuIsTheWholeScreenAsTheOperatorsSeeIt) {
  // Type 7, then G and size 3: a size other than the initial 1 shows that the menu line follows
  // the state.
  EXPECT_EQ(Run("7g3"), std::nullopt);
  const std::string version = " Version 2.42  Model: RZ-58  " + std::string(kReleaseMonthYear);
  testing::ExpectScreen(
      m.screen(),
      {
          {1, {{1, " KAVOR  Eprom Programmer ", 10}, {64, "   Type : ", 10}, {74, "2764A ", 12}}},
          {2, {{1, version, 10}, {64, "   VPP  : ", 10}, {74, "12.5V", 12}}},
          {3, {{56, "Buffer check sum: ", 10}, {74, "0    ", 12}}},
          {4, {{7, "***    Main  Menu   ***", 10}, {63, "PGM speed: ", 10}, {74, "Normal", 12}}},
          {5, {{1, std::string(38, '-'), 10}}},
          {6, {{1, " (C) = Copy Eprom to Eprom", 14}}},
          {7, {{1, " (R) = Read Eprom to Memory buffer", 14}}},
          {8, {{1, " (W) = Write Memory buffer to Eprom", 14}}},
          {9, {{1, " (B) = Blank check Eprom", 14}}},
          {10, {{1, " (V) = Verify Eprom with Memory buffer", 14}}},
          {11, {{1, " (T) = Type of Eprom", 14}}},
          {12, {{1, " (G) = Gang size (3)", 14}}},
          {13, {{1, " (L) = Load OBJ file to Memory buffer", 14}}},
          {14, {{1, " (S) = Save Memory buffer to Disk", 14}}},
          {15, {{1, " (M) = Modify Memory buffer", 14}}},
          {16, {{1, " (P) = Programming speed ", 14}}},
          {17, {{1, " (Q) = Quit", 14}}},
          {18, {{1, " Command = ? ", 14}}},
      },
      1);
  EXPECT_EQ(m.screen().CursorColumn(), 14);
  EXPECT_EQ(m.screen().CursorRow(), 18);
}

TEST_F(ProgrammerScenario, GangSizeTakesOnlyOneToFourAndTheMenuShowsIt) {
  // The literal is split because a hex escape takes in every hex digit after it; joined, \x1b and
  // 3 would be read as one escape. The keys are type 6, G, four refused answers (0, 5, a, Esc) and
  // then 3.
  EXPECT_EQ(Run("6G05a\x1b"
                "3"),
            std::nullopt);
  EXPECT_EQ(s.GangSize, 3);
  EXPECT_EQ(At(1, 12, 21), " (G) = Gang size (3) ");
  // Four answers were refused, yet the count stays at two, so a refused key rings nothing.
  EXPECT_EQ(m.screen().BellCount(), 1 + 2) << "the type screen's bell, then two for the size";
  EXPECT_FALSE(Continue("g4")) << "a lower-case g works too";
  EXPECT_EQ(s.GangSize, 4);
}

TEST_F(ProgrammerScenario, TheGangSizePromptAsksOnRow22AndWritesTheSizeOverTheMenuLine) {
  m.console.Type(
      "0x\x1b"
      "2");
  // The prompt is called directly, without the type screen, so the bell count below starts from
  // zero.
  AskGangSize(m.context);
  EXPECT_EQ(At(1, 22, 19), "Gang size (1-4) =  ") << "the backspace steps never change it";
  EXPECT_EQ(At(18, 12, 1), "2");
  EXPECT_EQ(m.screen().BellCount(), 2);
  EXPECT_EQ(m.screen().WhereX(), 1);
  EXPECT_EQ(m.screen().WhereY(), 13);
  EXPECT_EQ(s.GangSize, 2);
}

TEST_F(ProgrammerScenario, PAlternatesFastAndNormal) {
  ASSERT_EQ(Run("1P"), std::nullopt);
  EXPECT_EQ(s.Speed, 2);
  EXPECT_EQ(At(74, 4, 6), "Fast  ");
  EXPECT_EQ(s.SpeedPulse, 12);
  // One bell is from the type screen; the switch of speed adds three.
  EXPECT_EQ(m.screen().BellCount(), 1 + 3);
  ASSERT_FALSE(Continue("p"));
  EXPECT_EQ(s.Speed, 1);
  EXPECT_EQ(At(74, 4, 6), "Normal");
  // The pulse value follows the speed both ways: 25 to 12 for Fast, and back to 25.
  EXPECT_EQ(s.SpeedPulse, 25);
}

// A key without a character arrives as 0 and its scan code, and each is judged by itself,
// as the operators' programs always had it: Down (50h) is P and toggles the speed, PgDn
// (51h) is Q and asks whether to quit.
TEST_F(ProgrammerScenario, KeysWithoutACharacterActAsTheirScanCodes) {
  ASSERT_EQ(Run("6"), std::nullopt);
  m.console.ExtendedKey(0x50);
  // Nothing more is typed, so the extended key alone must have toggled the speed. Its leading 0
  // matches no command and merely passes through the menu.
  ASSERT_FALSE(Continue(""));
  EXPECT_EQ(s.Speed, 2);
  EXPECT_EQ(At(74, 4, 6), "Fast  ");
  m.console.ExtendedKey(0x51);
  EXPECT_TRUE(Continue("y"));
  EXPECT_EQ(At(2, 24, 14), "Quit (Yes/No)?");
}

TEST_F(ProgrammerScenario, QuitNeedsYesAndEndsWithExitCodeZero) {
  // A result of 0 means that the program returned by itself; had it still wanted a key, Run would
  // give nullopt.
  EXPECT_EQ(Run("6qy"), 0);
}

TEST_F(ProgrammerScenario, AnyOtherAnswerToQuitReturnsToTheMenu) {
  ASSERT_EQ(Run("6"), std::nullopt);
  // Enter is among the answers to show that Yes is not a default.
  for (std::string_view answer : {"N", "\x1b", "\r", "x"}) {
    EXPECT_FALSE(Continue(std::string("Q") + std::string(answer))) << int(answer[0]);
    EXPECT_TRUE(s.Proceed);
    EXPECT_EQ(At(1, 18, 13), " Command = ? ") << "the menu is back";
  }
  EXPECT_TRUE(Continue("qy"));
  EXPECT_FALSE(s.Proceed);
  EXPECT_EQ(At(2, 24, 14), "Quit (Yes/No)?") << "the screen is left as it is";
}

TEST_F(ProgrammerScenario, AKeyThatIsNoCommandOnlyRedraws) {
  ASSERT_EQ(Run("6"), std::nullopt);
  // This must be a copy: s refers to the live state, and comparing it with itself would prove
  // nothing.
  const GlobalState before = s;
  const size_t accesses = m.ports.accesses().size();
  ASSERT_FALSE(
      Continue("X\x1b"
               "9"));
  EXPECT_EQ(s.GangSize, before.GangSize);
  EXPECT_EQ(s.Speed, before.Speed);
  EXPECT_EQ(s.TypeIndex, before.TypeIndex);
  EXPECT_EQ(m.ports.accesses().size(), accesses) << "the card is not touched";
}

TEST_F(ProgrammerScenario, ANewTypeResetsTheRangeButKeepsSpeedGangAndCheckSum) {
  ASSERT_EQ(Run("cPG2"), std::nullopt);
  // These values differ from what a new type sets, so each reset, and the check sum's survival,
  // can be seen.
  s.EpromStart = 0x100;
  s.EpromEnd = 0x200;
  s.BufferStart = 0x1000;
  s.CheckSum = 0x1234;
  ASSERT_FALSE(Continue("Tf"));
  EXPECT_EQ(s.TypeIndex, 15);
  EXPECT_EQ(s.EpromStart, 0);
  // Type 15 holds 128 KiB, so its last address is 1FFFFh.
  EXPECT_EQ(s.EpromEnd, 0x1FFFF);
  EXPECT_EQ(s.BufferStart, 0);
  EXPECT_EQ(s.CheckSum, 0x1234);
  EXPECT_EQ(s.Speed, 2);
  EXPECT_EQ(s.GangSize, 2);
  EXPECT_EQ(At(74, 1, 6), "27101 ");
  EXPECT_EQ(At(74, 3, 5), "1234 ");
}

TEST_F(ProgrammerScenario, ACardThatReads6FhGetsOnlyTheErrorScreen) {
  m.ports.Answer(kControlPortA, 0x6F);
  // The letters do not end the error screen, only Enter does. The exit code is 0 here too, so it
  // does not tell this ending from a normal quit.
  EXPECT_EQ(Run("abc\r"), 0);
  EXPECT_EQ(At(1, 10, 39), "Tolv60 Eprom card I/O checking Error.. ");
  EXPECT_EQ(At(1, 11, 27), "press <enter> to quit..abc ") << "typed characters are echoed";
  EXPECT_EQ(m.screen().BellCount(), 2);
  EXPECT_EQ(Row(1).find("KAVOR"), std::string::npos) << "no banner";
  EXPECT_EQ(Row(18).find("I/O address"), std::string::npos) << "the error screen was cleared";
  const auto& accesses = m.ports.accesses();
  // Three accesses belong to the bring-up and the fourth is the presence read, so a change to the
  // bring-up sequence changes this number.
  ASSERT_EQ(accesses.size(), 4u) << "bring-up, the presence read, nothing after";
  EXPECT_EQ(accesses.back(), (PortAccess{false, kControlPortA, 0x6F}));
  EXPECT_EQ(m.console.KeysLeft(), 0u);
}

TEST_F(ProgrammerScenario, AnyOtherAnswerLetsTheProgramStart) {
  // 6Eh differs from 6Fh in the lowest bit alone, which shows that the whole byte is compared.
  for (uint8_t answer : {0x00, 0x0F, 0xFF, 0x6E}) {
    // Each answer gets a new machine, so a type screen left by the previous round cannot satisfy
    // the check. Run works on the fixture's machine, hence the separate try block.
    testing::TestMachine other;
    other.ports.Answer(kControlPortA, answer);
    try {
      RunProgrammer(other.context);
    } catch (const ScriptEnd&) {
    }
    EXPECT_EQ(other.screen().Text(1, 4, 29), "===== Eprom type select =====") << int(answer);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
