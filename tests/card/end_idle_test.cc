
#include "card/end_idle.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "card/type_config.h"
#include "hardware/card_idle_guard.h"
#include "hardware/shadowing_ports.h"
#include "support/card_ports.h"
#include "support/latch_writes.h"
#include "testing/port_write_text.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {

using namespace card_ports;
using testing::W;

// A gang of four 2716s in program mode: the chip enables low, the voltage on.
void EnterProgramModeOnAGangOf2716s(testing::TestMachine& m) {
  for (int socket = 1; socket <= 4; ++socket) m.card.Insert(socket, testing::ChipOfType(1));
  m.Configure(1);
  ResetAddress(m.context);
  EnterProgramMode(m.context);
  m.card.ClearFaults();
  m.ports.Clear();
}

// The 2716 family's order (layout 1): the voltage off first, then the enables, then latch B.
const IdleOrder& Order2716() {
  return EndIdling().OrderFor(0xC1);
}

TEST(EndIdleTest, TheVoltageGoesOffFirstThenTheEnablesThenLatchB) {
  const testing::PortWrites expected{W(kA, 0x0F), W(kC, 0xFF), W(kB, 0xFF)};
  testing::PortWrites actual;
  for (const PortWrite& write : Order2716()) actual.push_back(W(write.port, write.value));
  EXPECT_EQ(actual, expected);
}

// The order matters under the 2716's program mode, as the card sees it: B before C enables
// every socket under layout Fh for one I/O cycle.
TEST(EndIdleTest, OnlyTheVoltageEnablesLatchBOrderLeavesNoSocketEnabledUnderAnotherLayout) {
  struct Case {
    const char* name;
    std::vector<PortWrite> writes;
    bool layout_mismatch;
  };
  const std::vector<Case> cases{
      {"A, C, B", {Order2716().begin(), Order2716().end()}, false},
      {"A, B, C (the old order)", {{kA, 0x0F}, {kB, 0xFF}, {kC, 0xFF}}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::TestMachine m;
    EnterProgramModeOnAGangOf2716s(m);
    for (const PortWrite& write : k.writes) m.ports.Out(write.port, write.value);
    EXPECT_EQ(m.card.HasFault(sim::FaultKind::kLayoutMismatch), k.layout_mismatch);
    EXPECT_EQ(m.card.latch_a(), 0x0F);
    EXPECT_EQ(m.card.latch_b(), 0xFF);
    EXPECT_EQ(m.card.latch_c(), 0xFF);
  }
}

TEST(EndIdleTest, AnExceptionLeavingTheGuardIdlesInThatOrderWithoutAFault) {
  testing::TestMachine m;
  EnterProgramModeOnAGangOf2716s(m);
  CardShadow shadow;
  shadow.latch_b = m.card.latch_b();
  ShadowingPorts ports(m.ports, EndIdling(), shadow);
  try {
    CardIdleGuard guard(ports);
    throw std::runtime_error("the terminal is gone");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(m.ports.accesses(), (testing::PortWrites{W(kA, 0x0F), W(kC, 0xFF), W(kB, 0xFF)}));
  EXPECT_TRUE(m.card.faults().empty());
}

// At a signal the writes go out through OutFromSignal: the recording (write(2) alone, as a
// handler may) is told on standard error.
class TellingPorts : public Ports {
 public:
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t, uint8_t) override { Say("out by Out\n"); }
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override {
    Say(testing::PortWriteText(port, value).c_str());
  }
  static void Say(const char* text) {
    [[maybe_unused]] const ssize_t n =
        write(STDERR_FILENO, text, std::char_traits<char>::length(text));
  }
};

TEST(EndIdleDeathTest, AnEndSignalIdlesInThatOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGUSR1, SIG_DFL);
        TellingPorts telling;
        CardShadow shadow;
        shadow.latch_b = 0xC1;
        ShadowingPorts ports(telling, EndIdling(), shadow);
        CardIdleGuard guard(ports);
        std::raise(SIGUSR1);
      },
      ::testing::KilledBySignal(SIGUSR1), "^394=0F\n398=FF\n396=FF\n$");
}

}  // namespace
}  // namespace kavor
