// The bench's hook for the card's end: the final latches option.
#include <gtest/gtest.h>

#include <string>

#include "sim/bench_options.h"
#include "testing/temp_dir.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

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

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
