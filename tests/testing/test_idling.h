// A card idling for the tests of the paths that idle the card, independent of the catalogue:
// latches at 394h, 396h and 398h, VppSwitch the voltage bit, and the idle writes A, B, C for
// every socket layout but code 1, whose order is C, A, B, so that a test sees that the order
// is the one of the layout latch B was last given.
#pragma once

#include "hardware/card_idling.h"

namespace kavor::testing {

inline CardIdling TestIdling() {
  CardIdling idling;
  idling.latch_a_port = 0x394;
  idling.latch_b_port = 0x396;
  idling.latch_c_port = 0x398;
  idling.voltage_bits = 0x10;
  idling.orders.fill({{{0x394, 0x0F}, {0x396, 0xFF}, {0x398, 0xFF}}});
  idling.orders[1] = {{{0x398, 0xFF}, {0x394, 0x0F}, {0x396, 0xFF}}};
  return idling;
}

}  // namespace kavor::testing
