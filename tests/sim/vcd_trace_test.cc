// The card's lines as a Value Change Dump: the header, every variable at the first moment,
// then only what changed, each moment under its time stamp once; and the card's report of
// its lines after each port write.
#include "sim/vcd_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hardware/virtual_clock.h"
#include "testing/chip_of_type.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

const char kHeader[] =
    "$version KAVOR simulated card $end\n"
    "$timescale 1 ns $end\n"
    "$scope module card $end\n"
    "$var real 64 v vpp $end\n"
    "$var wire 1 s vpp_switch $end\n"
    "$var wire 1 6 vcc6 $end\n"
    "$var wire 1 1 ce1_n $end\n"
    "$var wire 1 2 ce2_n $end\n"
    "$var wire 1 3 ce3_n $end\n"
    "$var wire 1 4 ce4_n $end\n"
    "$var wire 1 5 ce5_n $end\n"
    "$var wire 1 7 ce6_n $end\n"
    "$var wire 1 8 ce7_n $end\n"
    "$var wire 1 9 ce8_n $end\n"
    "$var wire 1 o oe_n $end\n"
    "$var wire 1 p pgm_n $end\n"
    "$var wire 1 d drive_n $end\n"
    "$var wire 8 D data [7:0] $end\n"
    "$var wire 17 A counter [16:0] $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

TEST(VcdTraceTest, TheFirstMomentHasEveryLineAndLaterOnesOnlyTheirChanges) {
  std::ostringstream out;
  VcdTrace trace(out);
  const CardLines idle{50, false, false, 0xFF, false, false, false, 0xFF, 0};
  trace.Lines(0, idle);
  CardLines pulse = idle;
  pulse.vpp_tenths_v = 125;
  pulse.vpp_switch = true;
  pulse.chip_enables = 0xFE;
  pulse.pgm_low = true;
  pulse.data_driven = true;
  pulse.data = 0x5A;
  pulse.counter = 0x10001;
  trace.Lines(2000, pulse);
  trace.Lines(3000, pulse);  // nothing changed: nothing written
  CardLines after = pulse;
  after.pgm_low = false;
  trace.Lines(1002000, after);
  trace.Lines(1002000, idle);  // the same moment: one time stamp
  EXPECT_EQ(out.str(), std::string(kHeader) +
                           "#0\nr5.0 v\n0s\n06\n11\n12\n13\n14\n15\n17\n18\n19\n1o\n1p\n1d\n"
                           "b11111111 D\nb00000000000000000 A\n"
                           "#2000\nr12.5 v\n1s\n01\n0p\n0d\nb01011010 D\nb10000000000000001 A\n"
                           "#1002000\n1p\n"
                           "r5.0 v\n0s\n11\n1d\nb11111111 D\nb00000000000000000 A\n");
}

TEST(VcdTraceTest, TheCardReportsItsLinesWhenEachPortWriteTakesHold) {
  VirtualClock clock;
  SimCard card(clock);
  card.Insert(1, testing::ChipOfType(6));
  std::vector<std::pair<int64_t, CardLines>> reports;
  card.SetLinesListener([&reports](int64_t time_ns, const CardLines& lines) {
    reports.emplace_back(time_ns, lines);
  });
  card.Out(0x396, 0x03);  // 2764 layout, outputs on, data drive on
  card.Out(0x392, 0xA5);
  card.Out(0x394, 0xB0);  // 6 V, 21 V switched on, PGM low, counter out of reset
  card.Out(0x398, 0xFE);
  (void)card.In(0x390);  // a read changes no line: no report
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].first, 1000) << "at the end of the write's I/O cycle";
  EXPECT_EQ(reports[3].first, 4000);
  const CardLines& last = reports[3].second;
  EXPECT_EQ(last.vpp_tenths_v, 210);
  EXPECT_TRUE(last.vpp_switch);
  EXPECT_TRUE(last.vcc6);
  EXPECT_EQ(last.chip_enables, 0xFE);
  EXPECT_TRUE(last.oe_low);
  EXPECT_TRUE(last.pgm_low);
  EXPECT_TRUE(last.data_driven);
  EXPECT_EQ(last.data, 0xA5) << "the card drives its byte";
  EXPECT_EQ(reports[0].second.vpp_tenths_v, 50) << "switched off: the read level";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
