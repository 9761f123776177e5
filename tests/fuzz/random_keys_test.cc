// Both programs under a long stream of random keys on the bench. `make test` runs a short
// stream per seed; `make fuzz` sets KAVOR_FUZZ_KEYS to a million keys a program and prints
// the commands and screens the streams reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cardtest/card_test.h"
#include "fuzz/random_run.h"
#include "shell/programmer.h"

namespace kavor::testing {
namespace {

// KAVOR_FUZZ_KEYS keys for each program, shared out over its seeds; 10000 a seed without.
long KeysPerSeed(int seeds) {
  const char* text = std::getenv("KAVOR_FUZZ_KEYS");
  return text != nullptr ? std::atol(text) / seeds : 10000;
}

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

TEST(RandomKeysTest, TheCardTestSurvivesAnyKeysAndKeepsItsInvariants) {
  for (uint32_t seed : {11u, 12u}) {
    RandomRun run({RunCardTest, CardTestAtMenu}, seed, Program::kCardTest);
    run.Run(KeysPerSeed(2));
    EXPECT_EQ(run.failures, 0) << run.Summary();
    EXPECT_GT(run.menu_visits, 10) << "the stream reached the menu";
    if (std::getenv("KAVOR_FUZZ_KEYS") != nullptr) std::printf("%s\n", run.Summary().c_str());
  }
}

TEST(RandomKeysTest, TheProgrammerSurvivesAnyKeysAndKeepsItsInvariants) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    RandomRun run({RunProgrammer, ProgrammerAtMenu}, seed);
    run.Run(KeysPerSeed(3));
    EXPECT_EQ(run.failures, 0) << run.Summary();
    EXPECT_GT(run.menu_visits, 10) << "the stream reached the menu";
    if (std::getenv("KAVOR_FUZZ_KEYS") != nullptr) std::printf("%s\n", run.Summary().c_str());
  }
}

}  // namespace
}  // namespace kavor::testing
