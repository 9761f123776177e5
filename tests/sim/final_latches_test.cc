// The bench's hooks for the card's end: the final latches option, and latch writes made
// from a signal handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/virtual_clock.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"
#include "testing/chip_of_type.h"
#include "testing/temp_dir.h"

namespace kavor::sim {
namespace {

TEST(FinalLatchesTest, TheOptionTakesAFile) {
  testing::TempDir dir;  // a folder the new files can be made in
  testing::WorkingDir here(dir);
  const std::string latches = (dir.path() / "latches").string();
  const char* given[] = {"programmer-sim", "--final-latches", latches.c_str()};
  Result<BenchOptions> options = ParseBenchOptions(3, given);
  ASSERT_TRUE(options) << options.message();
  EXPECT_EQ(options->final_latches, std::filesystem::path(latches));
  const char* joined[] = {"programmer-sim", "--final-latches=out"};
  EXPECT_EQ(ParseBenchOptions(2, joined)->final_latches, std::filesystem::path("out"));
  const char* empty[] = {"programmer-sim", "--final-latches="};
  EXPECT_EQ(ParseBenchOptions(2, empty).message(), "--final-latches needs a file");
  EXPECT_NE(BenchOptionsUsage().find("--final-latches FILE"), std::string::npos);
}

TEST(FinalLatchesTest, AWriteFromASignalSetsTheLatchAloneAndTouchesNothingElse) {
  VirtualClock clock;
  SimCard card(clock);
  card.Insert(1, testing::ChipOfType(6));
  card.SetTrace(true);
  // The 2764 in program mode, voltage on, the data driven, a pulse running.
  card.Out(0x398, 0xFF);
  card.Out(0x396, 0x43);
  card.Out(0x394, 0xB0);
  card.Out(0x398, 0x00);
  card.Out(0x392, 0x00);
  card.ClearFaults();
  const size_t traced = card.trace().size();
  const std::vector<uint8_t> cells = card.ChipIn(1)->cells();
  card.OutFromSignal(0x394, 0x0F);
  card.OutFromSignal(0x396, 0xFF);
  card.OutFromSignal(0x398, 0xFF);
  card.OutFromSignal(0x392, 0x12);  // the data port is no latch: ignored
  EXPECT_EQ(card.latch_a(), 0x0F);
  EXPECT_EQ(card.latch_b(), 0xFF);
  EXPECT_EQ(card.latch_c(), 0xFF);
  EXPECT_EQ(card.data_out(), 0x00);
  EXPECT_EQ(card.trace().size(), traced);
  EXPECT_TRUE(card.faults().empty());
  EXPECT_EQ(card.ChipIn(1)->cells(), cells);
}

}  // namespace
}  // namespace kavor::sim
