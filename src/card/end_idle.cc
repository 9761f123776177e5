/*
 * Builds, from the type catalogue and the family rows, a table of idle writes indexed by socket
 * layout code, and plays the matching entry to the card. The table is made once, on first use, and
 * uses the fixed card base rather than the record's ports.
 */
#include "card/end_idle.h"

#include <algorithm>

#include "card/card.h"
#include "card/families.h"
#include "card/type_config.h"
#include "types/catalogue.h"

namespace kavor {

namespace {

constexpr uint8_t IdleValue(Latch latch) {
  return latch == Latch::kA ? kIdleA : latch == Latch::kB ? kIdleB : kIdleC;
}

constexpr uint16_t PortOf(Latch latch) {
  return static_cast<uint16_t>(kCardBase + (latch == Latch::kA   ? kControlAOffset
                                            : latch == Latch::kB ? kControlBOffset
                                                                 : kControlCOffset));
}

IdleOrder OrderOf(const std::array<Latch, 3>& latches) {
  IdleOrder order{};
  for (size_t i = 0; i < latches.size(); ++i) {
    order[i] = {PortOf(latches[i]), IdleValue(latches[i])};
  }
  return order;
}

CardIdling MakeEndIdling() {
  CardIdling idling;
  idling.latch_a_port = PortOf(Latch::kA);
  idling.latch_b_port = PortOf(Latch::kB);
  idling.latch_c_port = PortOf(Latch::kC);
  idling.voltage_bits = kVppSwitch;
  // Fills every code first, so that a lookup finds a complete order even for a code without a
  // type.
  idling.orders.fill(OrderOf({Latch::kC, Latch::kA, Latch::kB}));
  for (const EpromType& type : TypeCatalogue()) {
    if (const FamilyRow* family = FamilyOf(type)) {
      idling.orders[type.socket_layout & kSocketLayoutMask] = OrderOf(family->end_idle);
    }
  }
  return idling;
}

}  // namespace

const CardIdling& EndIdling() {
  static const CardIdling idling = MakeEndIdling();
  return idling;
}

// The order is picked before the first write, as writing B replaces the layout code it depends on.
// Each port is turned back into its latch so that WriteLatch keeps the shadows right.
void LeaveCardIdle(Context& c) {
  for (const PortWrite& write : EndIdling().OrderFor(LatchShadow(c, Latch::kB))) {
    const Latch latch = write.port == PortOf(Latch::kA)   ? Latch::kA
                        : write.port == PortOf(Latch::kB) ? Latch::kB
                                                          : Latch::kC;
    WriteLatch(c, latch, write.value);
  }
}

// Starts from the 10 ms settling time, so shorter base pulses don't lower it.
int LongestVoltageWaitMs() {
  int longest = kVppSettleMs;
  for (const EpromType& type : TypeCatalogue()) longest = std::max<int>(longest, type.base_pulse);
  return longest;
}

}  // namespace kavor
