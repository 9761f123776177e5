// The write's histogram: each byte counted at the trial pulse it took at, or as never taken.
#include "reports/pulse_histogram.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

TEST(PulseHistogramTest, CountsEachByteAtItsPulse) {
  const struct {
    const char* what;
    std::vector<int> took;  // the trial pulse of each byte; 0 for one that never took
    std::array<uint32_t, kMostTrialPulses> at;
    uint32_t never;
  } cases[] = {
      {"nothing written", {}, {}, 0},
      {"all at the first", {1, 1, 1}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"spread", {1, 2, 2, 10, 5}, {1, 2, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
      {"one never took", {1, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    PulseHistogram histogram;
    for (int pulses : c.took) {
      if (pulses == 0) {
        histogram.RecordNeverTook();
      } else {
        histogram.RecordTook(pulses);
      }
    }
    for (int p = 1; p <= kMostTrialPulses; ++p) {
      EXPECT_EQ(histogram.took_at(p), c.at[p - 1]) << c.what << ", pulse " << p;
    }
    EXPECT_EQ(histogram.never_took(), c.never) << c.what;
    EXPECT_EQ(histogram.bytes(), c.took.size()) << c.what;
  }
}

TEST(PulseHistogramTest, PulseCountsOutsideOneToTenAreProgrammingErrors) {
  PulseHistogram histogram;
  EXPECT_THROW(histogram.RecordTook(0), std::out_of_range);
  EXPECT_THROW(histogram.RecordTook(11), std::out_of_range);
  EXPECT_THROW((void)histogram.took_at(0), std::out_of_range);
  EXPECT_EQ(histogram, PulseHistogram{});
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
