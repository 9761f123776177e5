// The escape delay: a key's bytes that come within it make the key, a gap longer than it
// cuts the key in halves. The decoder's clock is driven by the test; ESCDELAY sets the delay.
#include "terminal/key_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Bytes that arrive at a time, in milliseconds.
struct Arrival {
  int64_t at_ms;
  std::string bytes;
};

// The keys the arrivals give, the decoder's deadline honoured at each arrival as the
// terminal console honours it (a begun key whose deadline passed before the next bytes is
// given up first), and at the end once its deadline has come.
std::vector<uint8_t> KeysOf(int delay_ms, const std::vector<Arrival>& arrivals) {
  TimedKeyDecoder decoder(InputCharset::Utf8(), delay_ms);
  std::deque<uint8_t> keys;
  for (const Arrival& arrival : arrivals) {
    if (const std::optional<int64_t> deadline = decoder.Deadline();
        deadline && *deadline <= arrival.at_ms) {
      EXPECT_FALSE(decoder.Expire(*deadline - 1, keys)) << "given up before its deadline";
      EXPECT_TRUE(decoder.Expire(*deadline, keys));
    }
    decoder.Feed(reinterpret_cast<const uint8_t*>(arrival.bytes.data()), arrival.bytes.size(),
                 arrival.at_ms, keys);
  }
  if (const std::optional<int64_t> deadline = decoder.Deadline()) decoder.Expire(*deadline, keys);
  EXPECT_FALSE(decoder.Deadline()) << "a key is still begun";
  return {keys.begin(), keys.end()};
}

TEST(KeyTimingTest, AKeyInPiecesIsOneKeyWithinTheDelayAndHalvesBeyondIt) {
  struct Case {
    const char* what;
    int delay_ms;
    std::vector<Arrival> arrivals;
    std::vector<uint8_t> keys;
  };
  const std::vector<Case> cases{
      {"Down at once", 50, {{0, "\x1b[B"}}, {0, 0x50}},
      {"Down in pieces 40 ms apart", 50, {{0, "\x1b"}, {40, "["}, {80, "B"}}, {0, 0x50}},
      {"Down cut by 60 ms at the default delay", 50, {{0, "\x1b"}, {60, "[B"}}, {0x1B, '[', 'B'}},
      {"Down cut by 60 ms within a 200 ms delay", 200, {{0, "\x1b"}, {60, "[B"}}, {0, 0x50}},
      {"Down cut by 199 ms within a 200 ms delay", 200, {{0, "\x1b["}, {199, "B"}}, {0, 0x50}},
      {"Down cut by 200 ms at a 200 ms delay", 200, {{0, "\x1b["}, {200, "B"}}, {'B'}},
      {"Esc alone, then a letter", 50, {{0, "\x1b"}, {100, "q"}}, {0x1B, 'q'}},
      {"Alt+N within the delay", 50, {{0, "\x1b"}, {10, "n"}}, {0, 0x31}},
      {"Esc and n at a delay of 0", 0, {{0, "\x1b"}, {1, "n"}}, {0x1B, 'n'}},
      {"a umlaut cut by 300 ms within a 500 ms delay", 500, {{0, "\xc3"}, {300, "\xa4"}}, {0x84}},
      {"a umlaut cut by 300 ms at the default delay", 50, {{0, "\xc3"}, {300, "\xa4"}}, {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(KeysOf(test.delay_ms, test.arrivals), test.keys) << test.what;
  }
}

TEST(KeyTimingTest, EscdelayIsTakenInMillisecondsWhenItIsAWholeNumberInRange) {
  struct Case {
    const char* escdelay;
    int delay_ms;
  };
  const std::vector<Case> cases{
      {nullptr, 50}, {"200", 200}, {"0", 0},    {"10000", 10000},
      {"10001", 50}, {"-5", 50},   {"", 50},    {"25ms", 50},
      {" 25", 50},   {"abc", 50},  {"1e3", 50}, {"99999999999999999999", 50},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(EscapeDelayMs(test.escdelay), test.delay_ms)
        << (test.escdelay ? test.escdelay : "not set");
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
