// The buffer menu's screen and its dispatch.
#include "buffermenu/buffer_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "support/screen_checks.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using BufferMenuScreenTest = testing::BufferMenuTest;

TEST_F(BufferMenuScreenTest, TheMenuFillsTheScreenInYellowOnBlue) {
  // Text on row 20, outside the menu's own lines, shows that the menu clears the whole screen
  // before it draws.
  screen.GotoXY(3, 20);
  screen.Write("left over from the main menu");
  EXPECT_FALSE(Run(BufferMenu, ""));
  const std::vector<std::string> rows{
      "",
      "> > > > Modify Buffer Menu < < < <",
      "",
      "E) = Edit Buffer",
      "M) = Move Memory Data to Buffer",
      "C) = Compare Buffer with Memory",
      "D) = Display Buffer",
      "F) = Fill the Buffer",
      "Q) = End",
      "",
      "Command =",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
  };
  ASSERT_EQ(rows.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    // Padded to the full 80 columns, so that the colours and the blanks of every cell are checked
    // and not only the menu's words.
    const std::string text = rows[row - 1] + std::string(80 - rows[row - 1].size(), ' ');
    EXPECT_TRUE(testing::ShowsAt(screen, 1, row, text, kYellow, kBlue)) << "row " << row;
  }
  // The cursor waits right after the nine characters of the command prompt.
  EXPECT_EQ(screen.WhereX(), 10);
  EXPECT_EQ(screen.WhereY(), 11);
}

TEST_F(BufferMenuScreenTest, TheKeyIsEchoedUpperCasedAndEachCommandStartsBelowTheMenu) {
  m.memory.buffer().Fill(0x11);
  // The run is left unfinished inside the fill command, which still wants its start address.
  EXPECT_FALSE(Run(BufferMenu, "f"));
  EXPECT_EQ(Row(11), "Command =F");
  EXPECT_EQ(Row(12), "Buffer start address  0..1FFFF :");
}

TEST_F(BufferMenuScreenTest, QEndsTheMenuOtherKeysDrawItAgain) {
  // The x is no command and only leads to a new menu; q then ends it with its echo still on the
  // screen.
  EXPECT_TRUE(Run(BufferMenu, "xq"));
  EXPECT_EQ(Row(11), "Command =Q");
  EXPECT_EQ(m.console.KeysLeft(), 0u);
}

TEST_F(BufferMenuScreenTest, ACommandClosedWithQGoesBackToTheMenu) {
  m.memory.buffer().Fill(0x11);
  // The fill takes Q as the answer to its closing key prompt, so the menu never sees it. Had it
  // reached the menu, Run would return true.
  EXPECT_FALSE(Run(BufferMenu, "f0\r0\r22Q"));
  EXPECT_EQ(m.memory.buffer().Get(0), 0x22);
  EXPECT_EQ(Row(2), "> > > > Modify Buffer Menu < < < <");
  EXPECT_EQ(Row(11), "Command =");
}

TEST_F(BufferMenuScreenTest, EditThenDisplayShowsTheEditedBytes) {
  m.memory.buffer().Fill(0);
  // Enter after the text ends the edit as well, without a closing key, so d is already read by the
  // menu. The display then waits at its own prompt.
  EXPECT_FALSE(Run(BufferMenu, "E10\r'Hi\rd10\r"));
  EXPECT_EQ(Bytes(0x10, 3), "486900");
  EXPECT_EQ(Row(11), "Command =D");
  EXPECT_EQ(Row(14), "00010 : 48 69 00 00 00 00 00 00-00 00 00 00 00 00 00 00  Hi..............");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
