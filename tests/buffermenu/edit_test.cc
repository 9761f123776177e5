// The cell editor: its key table, the line layout, the text entry and the end of the buffer.
#include "buffermenu/edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

class EditTest : public testing::BufferMenuTest {
 protected:
  EditTest() { m.memory.buffer().Fill(0xFF); }
};

struct KeyCase {
  std::string keys;   // typed after the start address 0
  std::string bytes;  // buffer addresses 0 to 3 afterwards
  int bells;
};

TEST_F(EditTest, TheEntryTableStoresWhatTheKeysSay) {
  const std::vector<KeyCase> cases{
      {"12 \r", "12FFFFFF", 0},      // two digits and space: stored, next cell
      {" a\r", "FF0AFFFF", 0},       // space skips; one digit and Enter stores and ends
      {"\r", "FFFFFFFF", 0},         // Enter on an untouched cell ends at once
      {"7 \r", "07FFFFFF", 0},       // one digit and space
      {"3\b4 \r", "04FFFFFF", 0},    // backspace erases the only digit
      {"34\b5 \r", "35FFFFFF", 0},   // backspace erases the second digit
      {"3\b\b4 \r", "04FFFFFF", 1},  // backspace with no digit rings
      {"ab\r", "ABFFFFFF", 0},       // lower case counts
      {"abc9'x \r", "ABFFFFFF", 0},  // after two digits other keys are ignored silently
      {"g:1 \r", "01FFFFFF", 2},     // not a hex digit: a bell, and wait again
      {"1'x2 \r", "12FFFFFF", 2},    // with one digit the apostrophe and others ring
      {"  12\r", "FFFF12FF", 0},     // two skips, then two digits and Enter
      {"'AB\r", "4142FFFF", 0},      // text from the open cell on, then the edit ends
      {"1 'xyz\r", "0178797A", 0},   // text after a stored cell
      {"'\r", "FFFFFFFF", 0},        // an empty text stores nothing
      {std::string("\0\x4B", 2) + "1\r", "01FFFFFF", 2},  // 0 and a scan code ring each
  };
  for (const KeyCase& test : cases) {
    m.memory.buffer().Fill(0xFF);
    const int bells = screen.BellCount();
    EXPECT_TRUE(Run(EditBuffer, "0\r" + test.keys)) << test.keys << ": did not end";
    EXPECT_EQ(Bytes(0, 4), test.bytes) << test.keys;
    EXPECT_EQ(screen.BellCount() - bells, test.bells) << test.keys;
    EXPECT_EQ(m.console.KeysLeft(), 0u) << test.keys;
  }
  EXPECT_EQ(s.CheckSum, 0);
}

TEST_F(EditTest, EachCellIsEightColumnsWithTheOldValueAndTheEntry) {
  EXPECT_TRUE(Run(EditBuffer, "0\r12  a\r"));
  EXPECT_EQ(Row(14), "00000 : FF.12   FF.     FF.A");
  EXPECT_EQ(Bytes(0, 4), "12FF0AFF");
}

TEST_F(EditTest, FromAnUnalignedAddressBlankGroupsPrecedeTheFirstCell) {
  EXPECT_TRUE(Run(EditBuffer, "5\r   \r"));
  EXPECT_EQ(Row(14), "00005 : " + std::string(40, ' ') + "FF.     FF.     FF.");
  EXPECT_EQ(Row(15), "00008 : FF.");
}

TEST_F(EditTest, TheCellOfTheLastAddressEndsTheEdit) {
  EXPECT_TRUE(Run(EditBuffer, "1ffff\r5A "));
  EXPECT_EQ(m.memory.buffer().Get(0x1FFFF), 0x5A);
  EXPECT_EQ(Row(14), "1FFFF :" + std::string(57, ' ') + "FF.5A");
  EXPECT_EQ(m.memory.buffer().Get(0), 0xFF);
}

TEST_F(EditTest, TextEnteredAtTheLastButOneAddressStoresTwoCharacters) {
  EXPECT_TRUE(Run(EditBuffer, "1fffe\r'ABCD\r"));
  EXPECT_EQ(Bytes(0x1FFFC, 4), "FFFF4142");
  EXPECT_EQ(Bytes(0, 4), "FFFFFFFF");
  EXPECT_EQ(s.TextLine, "ABCD");
}

TEST_F(EditTest, TheTextEntryTakes128CharactersAndNoMore) {
  std::string text;
  for (int i = 0; i < 130; ++i) text.push_back(static_cast<char>('!' + i % 90));
  EXPECT_TRUE(Run(EditBuffer, "100\r'" + text + "\r"));
  EXPECT_EQ(s.TextLine, text.substr(0, 128));
  for (int32_t i = 0; i < 128; ++i) {
    ASSERT_EQ(m.memory.buffer().Get(0x100 + i), static_cast<uint8_t>(text[i])) << i;
  }
  EXPECT_EQ(m.memory.buffer().Get(0x180), 0xFF) << "the 129th character is not taken";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
