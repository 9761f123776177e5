// Files through the whole operator's program on the simulated card: a chip read and saved
// is its image byte for byte; a file loaded high in the buffer leaves a BufferStart behind
// which the chip no longer fits, and the device operations that walk the buffer refuse it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scenario_machine.h"
#include "testing/patterned_chip.h"
#include "testing/temp_dir.h"
#include "ui/hex.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using testing::kEsc;
using testing::kUntouched;

// The program on the simulated card with a 2764 of the pattern in socket 1, run in a fresh
// working directory.
class FilesScenario : public ::testing::Test {
 protected:
  struct Machine : testing::ScenarioMachine {
    Machine() {
      memory.buffer().Fill(kUntouched);
      card.Insert(1, testing::PatternedChip(6));
    }
  };

  // A new machine run from start-up on the keys until it waits for one more.
  static std::unique_ptr<Machine> Run(std::string_view keys) {
    auto m = std::make_unique<Machine>();
    m->Run(keys);
    return m;
  }

  testing::TempDir dir;
  testing::WorkingDir working_dir_{dir};
};

TEST_F(FilesScenario, AChipReadAndSavedIsItsImageAndLoadsBackElsewhere) {
  const auto m = Run(std::string("6ry") + kEsc + "schip.bin\r\r1FFF\r " + "Lchip.bin\r6000\r ");
  const std::vector<uint8_t> image = m->card.ChipIn(1)->cells();
  EXPECT_EQ(testing::ReadFile(dir.path() / "chip.bin"), image);
  for (int32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(m->memory.buffer().Get(0x6000 + a), image[a]);
  EXPECT_EQ(m->memory.buffer().Get(0x8000), kUntouched);
  const int32_t read_sum = Run(std::string("6ry"))->context.state.CheckSum;
  EXPECT_EQ(m->context.state.CheckSum, read_sum) << "the load's sum is the read's";
  EXPECT_EQ(m->console.screen().Text(74, 3, 5), FormatHex(read_sum)) << "in the banner";
  EXPECT_EQ(m->console.screen().Text(7, 4, 23), "***    Main  Menu   ***") << "back in the menu";
}

TEST_F(FilesScenario, ALoadHighInTheBufferMakesReadAndVerifyRefuseThePassingRange) {
  const std::vector<uint8_t> high(0x100, 0x5A);
  testing::WriteFile(dir.path() / "high.bin", high);
  const std::string load = "lhigh.bin\r1F000\r ";
  for (const std::string op : {"r", "v"}) {
    const auto prompt = Run("6" + load + op);
    const auto m = Run("6" + load + op + "y");
    EXPECT_EQ(m->context.state.BufferStart, 0x1F000) << op;
    EXPECT_EQ(m->Panel(26, 5, 5), "1F000") << op;
    EXPECT_EQ(m->Panel(2, 9, 27), "Range passes the buffer end") << op;
    EXPECT_EQ(m->console.screen().BellCount() - prompt->console.screen().BellCount(), 1) << op;
    EXPECT_EQ(m->card.trace().size(), prompt->card.trace().size()) << op << ": card untouched";
    EXPECT_EQ(m->context.state.CheckSum, 0x5A00) << op << ": the load's sum stays";
    for (int32_t a = 0x1F000; a < 0x1F100; ++a) ASSERT_EQ(m->memory.buffer().Get(a), 0x5A) << op;
    EXPECT_EQ(m->memory.buffer().Get(0x1F100), kUntouched) << op;
    EXPECT_EQ(m->memory.buffer().Get(0), kUntouched) << op;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
