// The operator's program on the test machine as the scenarios drive it: the simulated card
// with its trace on and the port recording off, run on typed keys until it waits for one
// more.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "shell/programmer.h"
#include "testing/test_machine.h"

namespace kavor::testing {

// Esc as the scenarios type it, and the byte they fill the buffer with to see what an
// operation left alone.
inline constexpr char kEsc[] = "\x1b";
inline constexpr uint8_t kUntouched = 0x11;

struct ScenarioMachine : TestMachine {
  ScenarioMachine() {
    ports.SetRecording(false);
    card.SetTrace(true);
  }

  // Runs the program from start-up on `keys` until it waits for one more.
  void Run(std::string_view keys) {
    console.Type(keys);
    EXPECT_THROW(RunProgrammer(context), ScriptEnd) << keys;
  }

  // Goes on in the main menu where the last run stopped, until it waits for one more key.
  void Continue(std::string_view keys) {
    console.Type(keys);
    EXPECT_THROW(MainMenu(context), ScriptEnd) << keys;
  }
};

}  // namespace kavor::testing
