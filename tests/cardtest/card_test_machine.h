// The card test on the test machine: runs it on typed keys, and compares whole screens row by
// row with their texts and colours.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardtest/card_test.h"
#include "support/screen_checks.h"
#include "testing/test_machine.h"
#include "ui/frame.h"

namespace kavor::testing {

inline constexpr char kEnter[] = "\r";
inline constexpr char kEsc[] = "\x1b";

// `count` Enter keys.
inline std::string Enters(int count) {
  return std::string(static_cast<size_t>(count), '\r');
}

// A machine as a main() builds it: the program's start-up names the program itself.
struct CardTestMachine : TestMachine {
  // Runs the program on `keys`: its exit code, or nothing when it waits for one more key.
  std::optional<int> Run(std::string_view keys) {
    console.Type(keys);
    try {
      return RunCardTest(context);
    } catch (const ScriptEnd&) {
      return std::nullopt;
    }
  }
};

// The card test's banner: rows 1 to 3, and row 4 from column 63.
inline std::vector<ScreenRow> CardTestBanner(const std::string& type, const std::string& vpp,
                                             const std::string& sum) {
  const std::string version =
      " Version 2.20  Model: RZ-58  " + std::string(kCardTestReleaseMonthYear);
  return {
      {1, {{1, " KAVOR   Eprom Programmer ", 10}, {64, "   Type : ", 10}, {74, type, 12}}},
      {2, {{1, version, 10}, {64, "   VPP  : ", 10}, {74, vpp, 12}}},
      {3, {{56, "Buffer check sum: ", 10}, {74, sum, 12}}},
      {4, {{63, "PGM speed: ", 10}, {74, "Normal", 12}}},
  };
}

}  // namespace kavor::testing
