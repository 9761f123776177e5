// A machine standing in the buffer menu: full screen, yellow on blue as the main menu
// leaves it, the command key echoed on row 11; commands run on typed keys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/walk.h"
#include "testing/test_machine.h"
#include "ui/frame.h"

namespace kavor::testing {

class BufferMenuTest : public ::testing::Test {
 protected:
  BufferMenuTest() {
    s.BufferSegment = kLowerBankSegment;
    screen.SetBackground(kBlue);
    screen.SetTextColor(kYellow);
    screen.ClearWindow();
  }

  // Runs a command of the buffer menu on `keys`, from where the menu leaves the cursor;
  // true when it ended with keys to spare or none left, false when it still wanted one.
  bool Run(void (*command)(Context&), std::string_view keys) {
    m.console.Type(keys);
    screen.GotoXY(1, 11);
    screen.Write("Command =X");
    try {
      command(c);
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }

  // Buffer bytes from `address` on, as hex pairs.
  std::string Bytes(int32_t address, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      const uint8_t byte = m.memory.buffer().Get(address + i);
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
    return text;
  }

  // Every buffer byte set to the low byte of its address.
  void FillWithAddresses() {
    for (int32_t a = 0; a < MemoryBuffer::kSize; ++a) {
      m.memory.buffer().Set(a, static_cast<uint8_t>(a));
    }
  }

  std::string Row(int row) {
    std::string text = screen.RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  TestMachine m;
  Context& c = m.context;
  GlobalState& s = m.state();
  Screen& screen = m.screen();
};

}  // namespace kavor::testing
