// How this card is left idle when a program ends abnormally (a signal, an exception, the
// keeper, the command line's end of run): A=0Fh, B=FFh, C=FFh, in the order of the family the
// card is set up for (card/families.h), looked up by latch B's socket layout code. The
// bring-up and the type configuration keep their own order, A, B, C.
#pragma once

#include "card/registers.h"
#include "hardware/card_idling.h"
#include "state/context.h"

namespace kavor {

// The latch ports, the voltage switch and, for each socket layout code, the idle writes in
// the order of the family whose types use it (C, A, B for a code no type uses).
const CardIdling& EndIdling();

// The idle writes through the record's shadows, in the order of the family latch B's shadow
// tells.
void LeaveCardIdle(Context& c);

// The longest the card waits between two latch writes with the programming voltage on in a
// programming run (the longest trial pulse, or the voltage's settling), and the stall that
// the keeper's watchdog allows beyond it: how long a program may hold the voltage on without
// a latch write before it is taken for stalled.
int LongestVoltageWaitMs();
inline constexpr int kWatchdogMarginMs = 1000;
inline int WatchdogLimitMs() {
  return LongestVoltageWaitMs() + kWatchdogMarginMs;
}

}  // namespace kavor
