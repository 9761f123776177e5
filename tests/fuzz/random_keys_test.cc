// Both programs under a long stream of random keys on the bench. `make test` runs a short
// stream per seed; `make fuzz` sets KAVOR_FUZZ_KEYS to a million keys a program and prints
// the commands and screens the streams reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "cardtest/card_test.h"
#include "fuzz/random_run.h"
#include "shell/programmer.h"

namespace kavor::testing {
namespace {
namespace KAVOR_UNITY_ID {

// The main menu waits for its command with the cursor just after " Command = ? ".
bool ProgrammerAtMenu(const Screen& screen) {
  return screen.CursorColumn() == 14 && screen.CursorRow() == 18 &&
         screen.Text(1, 18, 13) == " Command = ? " &&
         screen.Text(7, 4, 23) == "***    Main  Menu   ***";
}

// The card test's menu waits with the cursor just after its own " Command = ? ".
bool CardTestAtMenu(const Screen& screen) {
  return screen.CursorColumn() == 14 && screen.CursorRow() == 14 &&
         screen.Text(1, 14, 13) == " Command = ? " &&
         screen.Text(7, 4, 23) == "***    TEST KAVOR   ***";
}

// One stream: the program it drives, and its seed.
struct Stream {
  const char* program;
  uint32_t seed;
};

constexpr Stream kStreams[] = {
    {"programmer", 1}, {"programmer", 2}, {"programmer", 3}, {"cardtest", 11}, {"cardtest", 12},
};

// KAVOR_FUZZ_KEYS keys for each program, shared out over its seeds; 10000 a seed without.
long KeysPerSeed(std::string_view program) {
  const char* text = std::getenv("KAVOR_FUZZ_KEYS");
  if (text == nullptr) return 10000;
  const long seeds = std::count_if(std::begin(kStreams), std::end(kStreams),
                                   [&](const Stream& s) { return s.program == program; });
  return std::atol(text) / seeds;
}

class RandomKeysTest : public ::testing::TestWithParam<Stream> {};

TEST_P(RandomKeysTest, TheProgramSurvivesAnyKeysAndKeepsItsInvariants) {
  const Stream stream = GetParam();
  const bool card_test = std::string_view(stream.program) == "cardtest";
  RandomRun run(card_test ? RandomRun::Target{RunCardTest, CardTestAtMenu}
                          : RandomRun::Target{RunProgrammer, ProgrammerAtMenu},
                stream.seed);
  run.Run(KeysPerSeed(stream.program));
  EXPECT_EQ(run.failures, 0) << run.Summary();
  EXPECT_GT(run.menu_visits, 10) << "the stream reached the menu";
  if (std::getenv("KAVOR_FUZZ_KEYS") != nullptr) {
    std::printf("%s %s\n", stream.program, run.Summary().c_str());
  }
}

// Each stream is a test of its own, so that the streams can run side by side.
INSTANTIATE_TEST_SUITE_P(Streams, RandomKeysTest, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Stream>& info) {
                           return std::string(info.param.program) + "_seed" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::testing
