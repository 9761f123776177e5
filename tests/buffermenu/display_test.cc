// The paged display: line layout from aligned and unaligned addresses, the character column,
// pages of eight lines, and the end of the buffer.
#include "buffermenu/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffermenu/buffer_text.h"
#include "fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using DisplayTest = testing::BufferMenuTest;

// Enter alone takes start address 0, and the run is left unfinished because the display waits at
// the prompt of its first page. The question stands on row 12, the eight lines on rows 14 to 21
// and the prompt on row 22.
TEST_F(DisplayTest, FromZeroEachPageShowsEightLinesOfSixteenBytesAndTheirCharacters) {
  for (int i = 0; i < 16; ++i) m.memory.buffer().Set(i, static_cast<uint8_t>(0x41 + i));
  for (int i = 16; i < 0x100; ++i) m.memory.buffer().Set(i, 0x20);
  EXPECT_FALSE(Run(DisplayBuffer, "\r"));
  EXPECT_EQ(Row(12), "Buffer start address  0..1FFFF :");
  EXPECT_EQ(Row(14), "00000 : 41 42 43 44 45 46 47 48-49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
  // Row cuts trailing blanks, and the character column of 20h bytes is all blanks, so the expected
  // text stops at the last hex pair.
  for (int line = 1; line < 8; ++line) {
    EXPECT_EQ(Row(14 + line),
              "000" + std::to_string(line) + "0 : 20 20 20 20 20 20 20 20-20 20 20 20 20 20 20 20");
  }
  EXPECT_EQ(Row(22), "press <space>=continue  or  <enter)=end..");
  EXPECT_EQ(Row(23), "");
}

TEST_F(DisplayTest, TheNextPageScrollsOnBelowKeepingEveryLineInOrder) {
  FillWithAddresses();
  EXPECT_FALSE(Run(DisplayBuffer, "\r "));
  // Two pages and two prompts have scrolled the screen up by six rows.
  EXPECT_EQ(Row(6), "Buffer start address  0..1FFFF :");
  const std::string prompt = "press <space>=continue  or  <enter)=end..";
  for (int line = 0; line < 16; ++line) {
    const int row = 8 + line + (line >= 8 ? 1 : 0);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    EXPECT_EQ(Row(row).substr(0, 10),
              std::string("000") + kDigits[line] + "0 : " + kDigits[line] + "0")
        << "row " << row;
  }
  EXPECT_EQ(Row(16), prompt);
  EXPECT_EQ(Row(25), prompt);
}

TEST_F(DisplayTest, FromAnUnalignedAddressTheFirstLineStartsWithBlankCells) {
  FillWithAddresses();
  EXPECT_TRUE(Run(DisplayBuffer, "13\r\r"));
  // The bytes 10h to 12h are left out as nine blanks in the hex part and three in the character
  // part, so 13h keeps its usual column in both.
  EXPECT_EQ(Row(14), "00013 :          13 14 15 16 17-18 19 1A 1B 1C 1D 1E 1F     .............");
  EXPECT_EQ(Row(15), "00020 : 20 21 22 23 24 25 26 27-28 29 2A 2B 2C 2D 2E 2F   !\"#$%&'()*+,-./");
}

TEST_F(DisplayTest, FromTheLastLineOneLineThenAnyKeyEnds) {
  FillWithAddresses();
  // Only 16 bytes remain, so the prompt follows on row 15 and even x ends the display there.
  EXPECT_TRUE(Run(DisplayBuffer, "1fff0\rx"));
  EXPECT_EQ(Row(14), "1FFF0 : F0 F1 F2 F3 F4 F5 F6 F7-F8 F9 FA FB FC FD FE FF  ................");
  EXPECT_EQ(Row(15), "press <space>=continue  or  <enter)=end..");
  EXPECT_EQ(m.console.KeysLeft(), 0u);
}

TEST_F(DisplayTest, TheCharacterColumnShowsTwentyToEightyAsThemselves) {
  struct Case {
    uint8_t byte;
    uint8_t shown;
  };
  const std::vector<Case> cases{{0x00, '.'}, {0x07, '.'},  {0x1F, '.'},  {0x20, 0x20},
                                {0x41, 'A'}, {0x7E, 0x7E}, {0x7F, 0x7F}, {0x80, 0x80},
                                {0x81, '.'}, {0xB3, '.'},  {0xFF, '.'}};
  for (size_t i = 0; i < cases.size(); ++i) {
    m.memory.buffer().Set(static_cast<int32_t>(i), cases[i].byte);
  }
  EXPECT_TRUE(Run(DisplayBuffer, "0\r\r"));
  for (size_t i = 0; i < cases.size(); ++i) {
    // The address part takes 8 columns, the sixteen cells 47 and the gap 2, so the characters
    // begin in column 58.
    EXPECT_EQ(screen.At(58 + static_cast<int>(i), 14).ch, cases[i].shown)
        << "byte " << std::hex << int{cases[i].byte};
    EXPECT_EQ(ShownCharacter(cases[i].byte), cases[i].shown);
  }
}

TEST_F(DisplayTest, AStartAboveTheBufferIsAskedAgainWithoutABell) {
  // 20000h is one above the last address. The first line still lands on row 14, so asking again
  // does not push the display down.
  EXPECT_TRUE(Run(DisplayBuffer, "20000\r1fff0\r\r"));
  EXPECT_EQ(screen.BellCount(), 0);
  EXPECT_EQ(Row(14).substr(0, 8), "1FFF0 : ");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
