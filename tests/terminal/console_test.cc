#include "terminal/console.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scripted_console.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// A number prompt at column 1, row 10, as the programs put it up before a line entry.
class ReadLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.GotoXY(1, 10);
    screen.Write("N= ");
  }

  ScriptedConsole console;
  Screen& screen = console.screen();
};

TEST_F(ReadLineTest, EchoesTheLineAndEndsItAtEnter) {
  console.Type("1F3a\rXY");

  EXPECT_EQ(console.ReadLine(), "1F3a");
  EXPECT_EQ(screen.RowText(10), "N= 1F3a" + std::string(73, ' '));
  EXPECT_EQ(screen.WhereX(), 1);  // Enter's echo is a line end
  EXPECT_EQ(screen.WhereY(), 11);
  EXPECT_EQ(console.KeysLeft(), 2u);  // keys after Enter stay for the next read
}

TEST_F(ReadLineTest, BackspaceEditsTheLineButNeverThePrompt) {
  struct Case {
    const char* keys;
    const char* line;
    const char* shown;  // row 10 from column 1
  };
  const Case cases[] = {
      {"ABC\b\bX\r", "AX", "N= AX  "},
      {"\b\bZ\r", "Z", "N= Z"},
      {"AB\b\b\b\bC\r", "C", "N= C  "},
      {"7\b\r", "", "N=    "},
  };
  for (const Case& c : cases) {
    ScriptedConsole fresh;
    fresh.screen().GotoXY(1, 10);
    fresh.screen().Write("N= ");
    fresh.Type(c.keys);
    EXPECT_EQ(fresh.ReadLine(), c.line) << c.keys;
    EXPECT_EQ(fresh.screen().Text(1, 10, static_cast<int>(std::string(c.shown).size())), c.shown)
        << c.keys;
    EXPECT_EQ(fresh.screen().BellCount(), 0) << c.keys;
  }
}

TEST_F(ReadLineTest, EnterAtTheWindowsBottomScrollsTheWindow) {
  screen.SetWindow(1, 8, 80, 10);
  screen.GotoXY(1, 3);
  screen.Write("N= ");
  console.Type("12\r");

  EXPECT_EQ(console.ReadLine(), "12");
  EXPECT_EQ(screen.Text(1, 9, 6), "N= 12 ");
  EXPECT_EQ(screen.Text(1, 10, 6), "      ");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 3);
}

TEST_F(ReadLineTest, DropsKeysWithoutACharacterWholly) {
  console.Type("A");
  console.ExtendedKey(0x4B);  // Left; its scan code is the code of 'K'
  console.ExtendedKey(0x3B);  // F1; ';'
  console.Type("B\r");

  EXPECT_EQ(console.ReadLine(), "AB");
  EXPECT_EQ(screen.Text(1, 10, 7), "N= AB  ");
}

TEST_F(ReadLineTest, KeepsNoMoreThanTheLinesRoom) {
  console.Type(std::string(Console::kMaxLine + 3, '7') + "\r");

  EXPECT_EQ(console.ReadLine(), std::string(Console::kMaxLine, '7'));
  // 3 + 127 characters: the echo fills row 10 and 50 cells of row 11.
  EXPECT_EQ(screen.Text(1, 11, 51), std::string(50, '7') + " ");
}

TEST_F(ReadLineTest, KeepsNoMoreThanTheRoomItIsGiven) {
  for (const size_t room : {size_t{1}, size_t{20}, Console::kMaxLine + 1}) {
    ScriptedConsole fresh;
    fresh.Type(std::string(room + 2, 'x') + "\b\r");
    EXPECT_EQ(fresh.ReadLine(room), std::string(room - 1, 'x')) << room;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
