// Test 5 of the card test: the data port loop-back, then seven measuring states, each with
// the voltage the technician should find at a named socket pin.
#pragma once

#include "state/context.h"

namespace kavor {

// Asks for an empty socket, loops 55h and AAh back through the data lines (rows 15 and 16
// of its window), then sets each measuring state up and waits for Enter. Cannot be left
// before the end; leaves the card configured for type 11 with the programming voltage off.
void TestVoltages(Context& c);

}  // namespace kavor
