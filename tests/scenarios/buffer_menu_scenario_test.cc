// The buffer menu reached from the main menu: key M, the commands, Q back to the main menu,
// and the check sum untouched by all of them.
#include <gtest/gtest.h>

#include <string>

#include "shell/programmer.h"
#include "support/card_ports.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

TEST(BufferMenuScenario, MOpensTheMenuAndNoCommandOfItChangesTheCheckSum) {
  testing::TestMachine m;
  m.ports.Answer(kControlPortA, 0x0F);
  m.console.Type("6");  // the 2764, then the main menu waits
  EXPECT_THROW(RunProgrammer(m.context), ScriptEnd);
  m.state().CheckSum = 0xBEEF;
  m.memory.buffer().Fill(0x00);
  m.console.Type(
      "m"
      "F0\r1ffff\r5A "        // fill everything with 5Ah
      "E10\r12 'ok\r"         // 12h at 10h, then the text "ok"
      "M20\r21\r4000\r10\r "  // 12h and "o" moved to 20h
      "C10\r11\r4000\r20\r "  // equal: no listing
      "D0\r\r"                // one page
      "q");
  EXPECT_THROW(MainMenu(m.context), ScriptEnd);
  EXPECT_EQ(m.state().CheckSum, 0xBEEF);
  EXPECT_EQ(m.screen().Text(74, 3, 5), "BEEF ");
  EXPECT_EQ(m.screen().Text(7, 4, 23), "***    Main  Menu   ***");
  const MemoryBuffer& buffer = m.memory.buffer();
  EXPECT_EQ(buffer.Get(0x0F), 0x5A);
  EXPECT_EQ(buffer.Get(0x10), 0x12);
  EXPECT_EQ(buffer.Get(0x11), 'o');
  EXPECT_EQ(buffer.Get(0x12), 'k');
  EXPECT_EQ(buffer.Get(0x20), 0x12);
  EXPECT_EQ(buffer.Get(0x21), 'o');
  EXPECT_EQ(buffer.Get(0x1FFFF), 0x5A);
  EXPECT_EQ(m.console.KeysLeft(), 0u);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
