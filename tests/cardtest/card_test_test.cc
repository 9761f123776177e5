// The card test program from start-up through its menu and its tests 1 to 5, on the
// simulated card.
#include "cardtest/card_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_test_machine.h"
#include "support/latch_writes.h"
#include "support/screen_checks.h"
#include "testing/patterned_chip.h"

namespace kavor::testing {
namespace {
namespace KAVOR_UNITY_ID {

using sim::Chip;

// The menu below the banner.
const std::vector<ScreenRow> kMenu{
    {4, {{7, "***    TEST KAVOR   ***", 10}}},
    {5, {{1, std::string(38, '-'), 10}}},
    {6, {{1, "TEST KAVOR EPROM WRITER CARD", 14}}},
    {8, {{1, " (1) = Read 2764 eprom ", 14}}},
    {9, {{1, " (2) = Verify 4pcs 2764", 14}}},
    {10, {{1, " (3) = Read 27512 eprom", 14}}},
    {11, {{1, " (4) = Read 27101 eprom", 14}}},
    {12, {{1, " (5) = VPP1 test  ", 14}}},
    {13, {{1, " (Q) = Quit", 14}}},
    {14, {{1, " Command = ? ", 14}}},
};

// Checks just the title row and the prompt row, without colours. That suits a return from a test,
// where the banner above may hold a new check sum and so differ from the start-up screen.
bool ShowsMenu(const Screen& screen) {
  return screen.Text(7, 4, 23) == "***    TEST KAVOR   ***" &&
         screen.Text(1, 14, 13) == " Command = ? ";
}

TEST(CardTestProgram, StartsOnThe2764AndShowsItsMenu) {
  CardTestMachine m;
  // With no keys typed, the run ends at the first wait for a key, so the screen and state below
  // are those of the menu waiting for a command.
  EXPECT_EQ(m.Run(""), std::nullopt);
  ExpectScreen(m.screen(), CardTestBanner("2764  ", "21V", "0    ") + kMenu, 1);
  // The prompt is 13 characters long and starts at column 1, so the cursor rests at column 14,
  // just behind it.
  EXPECT_EQ(m.screen().WhereX(), 14);
  EXPECT_EQ(m.screen().WhereY(), 14);
  EXPECT_EQ(m.Bells(), 0);
  const GlobalState& s = m.state();
  EXPECT_EQ(s.TypeIndex, 6);
  EXPECT_EQ(s.EpromEnd, 0x1FFF);
  EXPECT_EQ(s.GangSize, 1);
  EXPECT_EQ(s.Speed, kNormalSpeed);
  EXPECT_EQ(s.BufferSegment, 0x4000);
  EXPECT_EQ(m.card.latch_a(), 0x2F) << "the card is configured for the 2764";
  EXPECT_EQ(m.card.latch_b(), 0xC3);
}

TEST(CardTestProgram, ACardThatDoesNotAnswerGetsTheErrorScreenAndEndsOnEnter) {
  CardTestMachine m;
  m.card.SetPresent(false);
  EXPECT_EQ(m.Run(""), std::nullopt);
  const std::vector<ScreenRow> error{
      {10, {{1, "Tolv60 Eprom card I/O checking Error..", 7}}},
      {11, {{1, "press <enter> to quit..", 7}}},
  };
  ExpectScreen(m.screen(), error, 0);
  EXPECT_EQ(m.Bells(), 2);

  // Run starts the program from its beginning and can't resume a wait, so the case with Enter
  // needs a machine of its own.
  CardTestMachine ended;
  ended.card.SetPresent(false);
  EXPECT_EQ(ended.Run(kEnter), 0);
  ExpectScreen(ended.screen(), error, 0);
}

TEST(CardTestProgram, QuitNeedsYAndOtherKeysRedrawTheMenuSilently) {
  // An exit code of nullopt means the program was still waiting for a key. The last row's keys are
  // split into two literals because a hex escape takes in every hex digit after it: "\x1b0" would
  // be one character, not Esc and 0.
  const struct {
    std::string keys;
    std::optional<int> exit_code;
  } cases[] = {
      {"qy", 0},
      {"QY", 0},
      {"qn", std::nullopt},
      {"Q\x1b", std::nullopt},
      {"x", std::nullopt},
      {"\x1b", std::nullopt},
      {"0", std::nullopt},
      {"6", std::nullopt},
      {"\r", std::nullopt},
      {"x\x1b"
       "0qy",
       0},
  };
  for (const auto& test : cases) {
    CardTestMachine m;
    EXPECT_EQ(m.Run(test.keys), test.exit_code) << test.keys;
    EXPECT_EQ(m.Bells(), 0) << test.keys;
    if (!test.exit_code) {
      ExpectScreen(m.screen(), CardTestBanner("2764  ", "21V", "0    ") + kMenu, 1);
    }
  }
  // The keys end at the question itself, so it is still on the screen to be checked.
  CardTestMachine asked;
  EXPECT_EQ(asked.Run("q"), std::nullopt);
  EXPECT_TRUE(ShowsAt(asked.screen(), 2, 24, "Quit (Yes/No)?", 14, 1));
}

TEST(CardTestProgram, Test1ReadsAtOnceThenEnterOrYReadsAgainAndEscLeaves) {
  const struct {
    std::string keys;
    int reads;
  } cases[] = {{"1", 1}, {"1\r", 2}, {"1y", 2}, {"1\rY", 3}, {"1x", 1}, {"1\x1b", 1}};
  for (const auto& test : cases) {
    CardTestMachine m;
    m.card.Insert(1, PatternedChip(6));
    EXPECT_EQ(m.Run(test.keys), std::nullopt);
    // Counts the reads of the data input port over the whole run. For "1\r" that is 2 reads of the
    // chip * 2 * 8192 bytes = 32768, and a single stray data read at start-up or in the menu would
    // break the equality.
    int data_reads = 0;
    for (const PortAccess& access : m.ports.accesses()) {
      if (!access.write && access.port == 0x390) ++data_reads;
    }
    // Each read takes every byte twice.
    EXPECT_EQ(data_reads, test.reads * 2 * 0x2000) << test.keys;
    // The sum is the same after one, two or three reads, so each read must start it afresh rather
    // than add to the last one.
    EXPECT_EQ(m.state().CheckSum, PatternCheckSum(0x2000)) << test.keys;
    EXPECT_EQ(m.state().GangSize, 1);
  }

  CardTestMachine m;
  m.card.Insert(1, PatternedChip(6));
  EXPECT_EQ(m.Run("1"), std::nullopt);
  const Screen& screen = m.screen();
  EXPECT_EQ(screen.Text(74, 1, 6), "2764  ") << "the banner shows the type";
  EXPECT_TRUE(ShowsAt(screen, 49, 5, "Read :", 10, 1)) << "in the colours the banner leaves";
  EXPECT_TRUE(ShowsAt(screen, 42, 13, "Read...OK!", 14, 1));
  EXPECT_TRUE(ShowsAt(screen, 42, 12, "Ready (Yes/Set/<ESC>)?", 14, 1)) << "after the first read";
  EXPECT_EQ(m.Panel(26, 6, 5), "EE28 ");
  // ASSERT stops at the first wrong byte, where EXPECT could report thousands.
  for (int32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(m.memory.buffer().Get(a), PatternByte(a)) << a;
  EXPECT_EQ(m.Bells(), 0);

  CardTestMachine back;
  back.card.Insert(1, PatternedChip(6));
  EXPECT_EQ(back.Run("1\x1b"), std::nullopt);
  EXPECT_TRUE(ShowsMenu(back.screen()));
  EXPECT_EQ(back.screen().Text(74, 3, 5), "EE28 ") << "the banner shows the new check sum";
}

TEST(CardTestProgram, Test2ComparesFourSocketsAtOnceAndTheGangSizeIsOneAfterEsc) {
  const auto insert = [](CardTestMachine& m) {
    // Socket 3 gets two wrong bytes. The one at the last address, 1FFFh, is the pattern's
    // complement and so sure to differ; a compare that stopped one byte short would show "byte =
    // 1".
    Chip bad = PatternedChip(6);
    bad.SetCell(0x10, 0x00);
    bad.SetCell(0x1FFF, static_cast<uint8_t>(~PatternByte(0x1FFF)));
    m.card.Insert(1, PatternedChip(6));
    m.card.Insert(2, PatternedChip(6));
    m.card.Insert(3, bad);
    m.card.Insert(4, PatternedChip(6));
    // Test 2 compares against the buffer, and no read has come before it, so the pattern is put
    // there directly.
    for (int32_t a = 0; a < 0x2000; ++a) m.memory.buffer().Set(a, PatternByte(a));
  };
  CardTestMachine m;
  insert(m);
  EXPECT_EQ(m.Run("2"), std::nullopt);
  EXPECT_EQ(m.state().GangSize, 4);
  EXPECT_EQ(m.Panel(8, 1, 8), "Verify :");
  EXPECT_EQ(m.Panel(2, 9, 13), "Verifying....");
  EXPECT_EQ(m.Panel(4, 11, 18), "NO.1 ---  ok   ---");
  EXPECT_EQ(m.Panel(4, 12, 18), "NO.2 ---  ok   ---");
  EXPECT_EQ(m.Panel(4, 13, 27), "NO.3 --- error --- byte = 2");
  EXPECT_EQ(m.Panel(4, 14, 18), "NO.4 ---  ok   ---");
  EXPECT_EQ(m.Panel(2, 8, 22), "Ready (Yes/Set/<ESC>)?");
  // One bell in all, although socket 3 has two wrong bytes.
  EXPECT_EQ(m.Bells(), 1);

  CardTestMachine back;
  insert(back);
  EXPECT_EQ(back.Run("2\x1b"), std::nullopt);
  EXPECT_EQ(back.state().GangSize, 1);
  EXPECT_TRUE(ShowsMenu(back.screen()));
  // A socket is selected by a low bit in latch C: FEh clears bit 0 for socket 1, F7h clears bit 3
  // for socket 4. FFh selects none and is left out. Reselecting a socket for each byte would
  // repeat its value in this list.
  std::vector<uint8_t> selected;
  for (uint8_t value : back.ports.WritesTo(kLatchC)) {
    if (value != 0xFF) selected.push_back(value);
  }
  EXPECT_EQ(selected, (std::vector<uint8_t>{0xFE, 0xFD, 0xFB, 0xF7}))
      << "each socket compared once, before the first prompt";
}

TEST(CardTestProgram, Test4Reads128KiBIntoBothBanks) {
  CardTestMachine m;
  // Fills the buffer beforehand so that bytes the read fails to store show up as 11h instead of
  // passing by chance.
  m.memory.buffer().Fill(0x11);
  m.card.Insert(1, PatternedChip(15));
  EXPECT_EQ(m.Run("4"), std::nullopt);
  const GlobalState& s = m.state();
  EXPECT_EQ(s.TypeIndex, 15);
  EXPECT_EQ(s.EpromStart, 0);
  EXPECT_EQ(s.EpromEnd, 0x1FFFF);
  EXPECT_EQ(s.BufferStart, 0);
  EXPECT_EQ(m.screen().Text(74, 1, 6), "27101 ");
  // Runs past 0FFFFh into the second 64 KiB, so a read that wrapped round to the first bank would
  // fail here.
  for (int32_t a = 0; a < 0x20000; ++a) ASSERT_EQ(m.memory.buffer().Get(a), PatternByte(a)) << a;
  EXPECT_EQ(s.CheckSum, PatternCheckSum(0x20000));
  EXPECT_EQ(m.Panel(26, 4, 5), "1FFFF");
  EXPECT_EQ(m.Panel(2, 9, 10), "Read...OK!");

  // A blank chip holds FFh throughout: 131072 * 255 = 1FE0000h, whose low 16 bits are zero, hence
  // the check sum of 0.
  CardTestMachine blank;
  blank.card.Insert(1, testing::ChipOfType(15));
  EXPECT_EQ(blank.Run("4"), std::nullopt);
  EXPECT_EQ(blank.state().CheckSum, 0);
}

TEST(CardTestProgram, ARangeSetInTest3LastsOnlyUntilTheNextTest) {
  CardTestMachine m;
  m.card.Insert(1, PatternedChip(12));
  // After 3 starts the test, s asks for a range: 100 is the first address and 1FF the last, with 0
  // as the third answer.
  EXPECT_EQ(m.Run("3s100\r1FF\r0\r"), std::nullopt);
  EXPECT_EQ(m.state().EpromStart, 0x100);
  EXPECT_EQ(m.state().EpromEnd, 0x1FF);

  CardTestMachine again;
  again.card.Insert(1, PatternedChip(12));
  // The same keys, then Esc to the menu and 3 again. The literal is split so that the 3 isn't
  // taken into the hex escape.
  EXPECT_EQ(again.Run("3s100\r1FF\r0\r\x1b"
                      "3"),
            std::nullopt);
  EXPECT_EQ(again.state().EpromStart, 0);
  EXPECT_EQ(again.state().EpromEnd, 0xFFFF);
  // The sum covers all 65536 bytes, so the second run really read the whole chip and not just the
  // 256 bytes from 100h to 1FFh.
  EXPECT_EQ(again.state().CheckSum, PatternCheckSum(0x10000));
}

TEST(CardTestProgram, AfterTest5TheBannerShowsThe27256AAndItsVoltage) {
  CardTestMachine m;
  // Y answers the warning, seven Enters pass the measuring steps and the eighth leaves the end
  // text, which leads back to the menu.
  EXPECT_EQ(m.Run("5Y" + Enters(8)), std::nullopt);
  ExpectScreen(m.screen(), CardTestBanner("27256A", "12.5V", "0    ") + kMenu, 1);
  // These are the values that configuring type 11 leaves. Bit 4 of latch A, which is set while the
  // programming voltage is on, is clear.
  EXPECT_EQ(m.card.latch_a(), 0x0F);
  EXPECT_EQ(m.card.latch_b(), 0xC5);
  EXPECT_EQ(m.card.latch_c(), 0xFF);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::testing
