// The family's idle order at every moment of a byte's programming: whatever latch write the
// program is stopped after, the signal path's writes in the order EndIdling gives leave the
// card idle without a fault; and the order matters, since the other one faults.
#include "card/end_idle.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "card/card.h"
#include "card/program_cycle.h"
#include "card/type_config.h"
#include "hardware/card_idle_guard.h"
#include "hardware/shadowing_ports.h"
#include "support/card_ports.h"
#include "support/latch_writes.h"
#include "testing/telling_ports.h"
#include "testing/test_machine.h"
#include "types/catalogue.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;
using testing::W;

// What stops the program in the middle, as an end signal does.
struct Stopped {};

// The card's ports that stop the program before its latch write number `stop_at` + 1 (that
// write does not reach the card), or never when `stop_at` is negative.
class StoppingPorts : public Ports {
 public:
  uint8_t In(uint16_t port) override { return card->In(port); }
  void Out(uint16_t port, uint8_t value) override {
    if (port == kA || port == kB || port == kC) {
      if (stop_at >= 0 && latch_writes == stop_at) throw Stopped{};
      ++latch_writes;
    }
    card->Out(port, value);
  }

  Ports* card = nullptr;
  int64_t stop_at = -1;
  int64_t latch_writes = 0;
};

// A machine with four chips of the type at the speed, the card set up for it.
struct IdleMachine {
  IdleMachine(int16_t type, int16_t speed) {
    stopping.card = &m.card;
    for (int socket = 1; socket <= 4; ++socket) m.card.Insert(socket, testing::ChipOfType(type));
    m.Configure(type, speed);
    m.state().BasePulse = FindType(type)->base_pulse;
    m.state().SpeedPulse = SpeedPulseFor(speed, m.state().BasePulse);
    stopping.latch_writes = 0;
  }

  // Program mode, the counter at 1, a byte on the data port, its trial and closing pulses;
  // false when it was stopped on the way.
  bool ProgramAByte(int64_t stop_at) {
    stopping.stop_at = stop_at;
    try {
      Context& c = m.context;
      ResetAddress(c);
      EnterProgramMode(c);
      NextAddress(c);
      WriteData(c, 0x5A);
      c.state.PulsePass = kTrialPulse;
      ProgramByte(c);
      c.state.PulsePass = kClosingPulse;
      ProgramByte(c);
      return true;
    } catch (const Stopped&) {
      return false;
    }
  }

  // The signal path's writes, in `order`, to the card.
  void IdleFromSignal(const IdleOrder& order) {
    for (const PortWrite& write : order) m.card.OutFromSignal(write.port, write.value);
  }

  StoppingPorts stopping;
  testing::TestMachine m{stopping};
};

const IdleOrder& FamilyOrder(const IdleMachine& machine) {
  return EndIdling().OrderFor(LatchShadow(machine.m.context, Latch::kB));
}

// One type of each family.
constexpr int16_t kFamilyTypes[] = {1, 3, 6, 10, 12, 14};

TEST(EndIdleTest, TheFamilysOrderLeavesTheCardIdleWithoutAFaultAfterEveryLatchWrite) {
  for (const int16_t type : kFamilyTypes) {
    for (const int16_t speed : {kNormalSpeed, kFastSpeed}) {
      IdleMachine whole(type, speed);
      ASSERT_TRUE(whole.ProgramAByte(-1));
      ASSERT_TRUE(whole.m.card.faults().empty()) << "type " << type << ": the run itself faults";
      const int64_t latch_writes = whole.stopping.latch_writes;
      ASSERT_GT(latch_writes, 10);
      for (int64_t k = 0; k <= latch_writes; ++k) {
        SCOPED_TRACE("type " + std::to_string(type) + ", speed " + std::to_string(speed) +
                     ", stopped after latch write " + std::to_string(k) + " of " +
                     std::to_string(latch_writes));
        IdleMachine machine(type, speed);
        EXPECT_EQ(machine.ProgramAByte(k), k == latch_writes);
        machine.IdleFromSignal(FamilyOrder(machine));
        for (const sim::Fault& fault : machine.m.card.faults()) {
          ADD_FAILURE() << "fault " << static_cast<int>(fault.kind) << " in socket " << fault.socket
                        << " at port " << std::hex << fault.port;
        }
        EXPECT_EQ(machine.m.card.latch_a(), 0x0F);
        EXPECT_EQ(machine.m.card.latch_b(), 0xFF);
        EXPECT_EQ(machine.m.card.latch_c(), 0xFF);
      }
    }
  }
}

// The other order at some moment of the run does what the family's order keeps from
// happening: the 2716 family's chips take a pulse when their enables rise under the voltage,
// the shared OE/Vpp pin of the 2732 and 27512 enables their outputs against the card's data
// once the voltage drops before the enables, and latch B before the enables sets layout Fh
// under enabled chips.
TEST(EndIdleTest, TheOtherOrderFaultsSomewhereInTheRun) {
  struct Case {
    int16_t type;
    IdleOrder order;
    std::optional<sim::FaultKind> fault;  // none: a pulse begins
  };
  const IdleOrder c_a_b{{{kC, 0xFF}, {kA, 0x0F}, {kB, 0xFF}}};
  const IdleOrder a_c_b{{{kA, 0x0F}, {kC, 0xFF}, {kB, 0xFF}}};
  const IdleOrder a_b_c{{{kA, 0x0F}, {kB, 0xFF}, {kC, 0xFF}}};
  const std::vector<Case> cases{{1, c_a_b, std::nullopt},
                                {3, a_c_b, sim::FaultKind::kBusConflict},
                                {12, a_c_b, sim::FaultKind::kBusConflict},
                                {1, a_b_c, sim::FaultKind::kLayoutMismatch}};
  for (const Case& k : cases) {
    SCOPED_TRACE("type " + std::to_string(k.type));
    IdleMachine whole(k.type, kNormalSpeed);
    ASSERT_TRUE(whole.ProgramAByte(-1));
    int faulting = 0;
    for (int64_t stop = 0; stop <= whole.stopping.latch_writes; ++stop) {
      IdleMachine machine(k.type, kNormalSpeed);
      machine.ProgramAByte(stop);
      ASSERT_TRUE(machine.m.card.faults().empty());
      const int64_t pulses = machine.m.card.pulse_starts();
      machine.IdleFromSignal(k.order);
      const bool faulted =
          k.fault ? machine.m.card.HasFault(*k.fault) : machine.m.card.pulse_starts() > pulses;
      faulting += faulted ? 1 : 0;
    }
    EXPECT_GT(faulting, 0) << "the other order never faults: the order would not matter";
  }
}

TEST(EndIdleTest, AnExceptionLeavingTheGuardIdlesInTheFamilysOrderWithoutAFault) {
  IdleMachine machine(1, kNormalSpeed);
  ASSERT_TRUE(machine.ProgramAByte(-1));
  CardShadow shadow;
  shadow.latch_b = machine.m.card.latch_b();
  ShadowingPorts ports(machine.m.ports, EndIdling(), shadow);
  machine.m.ports.Clear();
  try {
    CardIdleGuard guard(ports);
    throw std::runtime_error("the terminal is gone");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(machine.m.ports.accesses(),
            (testing::PortWrites{W(kA, 0x0F), W(kC, 0xFF), W(kB, 0xFF)}));
  EXPECT_TRUE(machine.m.card.faults().empty());
}

// At a signal the writes go out through OutFromSignal, told on standard error (those through
// Out are kept apart, unsaid).
TEST(EndIdleDeathTest, AnEndSignalIdlesInThatOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGUSR1, SIG_DFL);
        testing::TellingPorts telling;
        CardShadow shadow;
        shadow.latch_b = 0xC1;
        ShadowingPorts ports(telling, EndIdling(), shadow);
        CardIdleGuard guard(ports);
        std::raise(SIGUSR1);
      },
      ::testing::KilledBySignal(SIGUSR1), "^394=0F\n398=FF\n396=FF\n$");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
