// Port writes as the card tests compare them, and a fixture whose card is brought up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "card/card.h"
#include "testing/test_machine.h"

namespace kavor::testing {

inline constexpr uint16_t kLatchA = 0x394, kLatchB = 0x396, kLatchC = 0x398;

using PortWrites = std::vector<PortAccess>;
inline PortAccess W(uint16_t port, uint8_t value) {
  return {true, port, value};
}

// The card brought up as at start-up, the bring-up's own accesses forgotten.
class BroughtUpCard : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCard(c);
    m.ports.Clear();
  }

  TestMachine m;
  Context& c = m.context;
};

}  // namespace kavor::testing
