// A data line of the card stuck high or low: the bench option that asks for it, and what the
// data port then reads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hardware/virtual_clock.h"
#include "sim/bench_options.h"
#include "sim/sim_card.h"
#include "support/card_ports.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

// Builds the argument array with a program name in front, as main would get it. The pointers lead
// into `args`, which lives until the parser has returned.
Result<BenchOptions> Parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"cardtest-sim"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseBenchOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(StuckDataLineTest, TheOptionTakesALineFrom0To7AndALevel) {
  const struct {
    std::vector<std::string> args;
    int bit;
    bool high;
  } good[] = {
      {{"--stuck-data-bit", "3=1"}, 3, true},
      {{"--stuck-data-bit=0=0"}, 0, false},
      {{"--stuck-data-bit", "7=0"}, 7, false},
  };
  for (const auto& test : good) {
    const Result<BenchOptions> options = Parse(test.args);
    ASSERT_TRUE(options) << options.message();
    ASSERT_TRUE(options->stuck_data_bit) << test.args[0];
    EXPECT_EQ(options->stuck_data_bit->bit, test.bit);
    EXPECT_EQ(options->stuck_data_bit->high, test.high);
  }
  const Result<BenchOptions> none = Parse({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->stuck_data_bit);

  // The bad values cover a line just outside the range on either side, a level other than 0 or 1,
  // a missing level and characters left over, as in `3=1x`.
  for (const std::string value : {"8=1", "3", "3=2", "-1=0", "31=1", "", "a=1", "3=1x"}) {
    const Result<BenchOptions> options = Parse({"--stuck-data-bit", value});
    ASSERT_FALSE(options) << value;
    EXPECT_EQ(options.message(),
              "--stuck-data-bit needs N=0 or N=1 with N from 0 to 7, not '" + value + "'");
  }
  EXPECT_EQ(Parse({"--stuck-data-bit"}).message(), "--stuck-data-bit needs N=0|1");
  // The two forms count as the same option, and a second one is refused instead of replacing the
  // first.
  EXPECT_EQ(Parse({"--stuck-data-bit=1=1", "--stuck-data-bit", "2=0"}).message(),
            "--stuck-data-bit is given twice");
}

// 55h has bit 1 clear and bit 0 set, so sticking them high and low gives 57h and 54h. Bit 7 is
// already clear in 55h; only the open lines, FFh otherwise, show it stuck, as 7Fh.
TEST(StuckDataLineTest, TheDataPortReadsTheStuckLineAtItsLevelWhoeverDrives) {
  const struct {
    int bit;
    bool high;
    uint8_t driven, open;  // read with 55h driven, and with the lines open
  } cases[] = {
      {1, true, 0x57, 0xFF},
      {0, false, 0x54, 0xFE},
      {7, false, 0x55, 0x7F},
  };
  // A new card for each case, so that one stuck line does not carry over into the next.
  for (const auto& test : cases) {
    VirtualClock clock;
    SimCard card(clock);
    BenchOptions options;
    options.stuck_data_bit = StuckDataBit{test.bit, test.high};
    SetUpBench(card, options);
    card.Out(kB, 0x7F);  // the card drives the data lines
    card.Out(kDataOut, 0x55);
    EXPECT_EQ(card.In(kDataIn), test.driven) << "bit " << test.bit;
    card.Out(kB, 0xFF);
    EXPECT_EQ(card.In(kDataIn), test.open) << "bit " << test.bit;
    EXPECT_EQ(card.data_out(), 0x55) << "the card's own latch is not touched";
  }
}

// Calls the card directly, without the option parser: the card checks the range itself and throws
// for the first number beyond either end.
TEST(StuckDataLineTest, OnlyEightDataLinesCanStick) {
  VirtualClock clock;
  SimCard card(clock);
  EXPECT_THROW(card.StickDataLine(8, true), std::out_of_range);
  EXPECT_THROW(card.StickDataLine(-1, false), std::out_of_range);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
