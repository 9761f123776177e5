// A whole transfer: calls until the block has moved, again after EINTR, ended by a call that
// moves nothing or fails.
#include "system/whole_transfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

TEST(WholeTransferTest, CallsUntilTheBlockHasMovedOrACallEndsIt) {
  // What each call returns: bytes moved, 0, or -1 with the errno that follows.
  struct Call {
    ssize_t result;
    int error;
  };
  const struct {
    const char* what;
    std::vector<Call> calls;
    size_t done;
    int error;
    std::vector<size_t> offsets;  // the `done` each call was given
  } cases[] = {
      {"at once", {{10, 0}}, 10, 0, {0}},
      {"in parts", {{3, 0}, {4, 0}, {3, 0}}, 10, 0, {0, 3, 7}},
      {"interrupted, then again", {{4, 0}, {-1, EINTR}, {6, 0}}, 10, 0, {0, 4, 4}},
      {"the file's end", {{4, 0}, {0, 0}}, 4, 0, {0, 4}},
      {"a failure after a part", {{2, 0}, {-1, EIO}}, 2, EIO, {0, 2}},
  };
  for (const auto& c : cases) {
    std::vector<size_t> offsets;
    const Transfer t = WholeTransfer(10, [&](size_t done) {
      const Call& call = c.calls.at(offsets.size());
      offsets.push_back(done);
      errno = call.error;
      return call.result;
    });
    EXPECT_EQ(t.done, c.done) << c.what;
    EXPECT_EQ(t.error, c.error) << c.what;
    EXPECT_EQ(offsets, c.offsets) << c.what;
  }
}

TEST(WholeTransferTest, AnEmptyBlockMakesNoCall) {
  int calls = 0;
  const Transfer t = WholeTransfer(0, [&](size_t) -> ssize_t { return ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(t.done, 0u);
  EXPECT_EQ(t.error, 0);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
