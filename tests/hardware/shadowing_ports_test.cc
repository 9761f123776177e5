#include "hardware/shadowing_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_idling.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

const CardIdling kShadowTestIdling = testing::TestIdling();

// Notes, at each write as it reaches the card, whether the shadow takes the voltage for on.
class WatchingPorts : public Ports {
 public:
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t port, uint8_t) override {
    seen.push_back(port == 0x394 && kShadowTestIdling.VoltageOn(shadow->latch_a.load()));
  }
  const CardShadow* shadow = nullptr;
  std::vector<bool> seen;
};

// However the voltage changes, a reader of the shadow never takes it for off while the card
// may have it on: the shadow shows it on before the write that switches it on reaches the card,
// and until after the one that switches it off.
TEST(ShadowingPortsTest, TheShadowShowsTheVoltageOnWheneverTheCardMayHaveIt) {
  const struct {
    uint8_t before, value;
    bool during, after;
  } rows[] = {
      {0x0F, 0xD8, true, true},    // switched on: on already while the write goes out
      {0xD8, 0xC8, true, false},   // switched off: still on while the write goes out
      {0xD8, 0xD0, true, true},    // on, stays on
      {0xC8, 0xCC, false, false},  // off, stays off
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.before) + " to " + std::to_string(row.value));
    WatchingPorts card;
    CardShadow shadow;
    card.shadow = &shadow;
    ShadowingPorts ports(card, kShadowTestIdling, shadow);
    ports.Out(0x394, row.before);
    card.seen.clear();
    ports.Out(0x394, row.value);
    ASSERT_EQ(card.seen.size(), 1u);
    EXPECT_EQ(card.seen[0], row.during);
    EXPECT_EQ(ports.VoltageOn(), row.after);
    EXPECT_EQ(shadow.latch_a.load(), row.value);
  }
}

// Every latch write is a beat and lands in its shadow; a data write is neither. The check of
// the keeper runs before each latch write that finds or leaves the voltage on, and only then.
TEST(ShadowingPortsTest, LatchWritesBeatAndAreShadowedAndTheCheckComesBeforeVoltageWrites) {
  WatchingPorts card;
  CardShadow shadow;
  card.shadow = &shadow;
  std::vector<std::string> checks;
  struct CheckedPorts : ShadowingPorts {
    CheckedPorts(Ports& p, CardShadow& s, std::vector<std::string>& checks)
        : ShadowingPorts(p, kShadowTestIdling, s,
                         [&checks, this] { checks.push_back(std::to_string(writes)); }) {}
    int writes = 0;
  } ports(card, shadow, checks);
  const struct {
    uint16_t port;
    uint8_t value;
  } writes[] = {{0x396, 0xC3}, {0x392, 0x55}, {0x394, 0x1B}, {0x398, 0x00},
                {0x392, 0xAA}, {0x394, 0x0F}, {0x398, 0xFF}};
  for (const auto& write : writes) {
    ports.Out(write.port, write.value);
    ++ports.writes;
  }
  EXPECT_EQ(shadow.beats.load(), 5u);
  EXPECT_EQ(shadow.latch_a.load(), 0x0F);
  EXPECT_EQ(shadow.latch_b.load(), 0xC3);
  EXPECT_EQ(shadow.latch_c.load(), 0xFF);
  // Before the write that switches it on (2), the latch write with it on (3), the one that
  // switches it off (5); not before data writes, nor once it is off.
  EXPECT_EQ(checks, (std::vector<std::string>{"2", "3", "5"}));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
