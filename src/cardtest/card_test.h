// The technician's program: start-up with the card presence test, then the menu of the five
// fixed tests. Returns the program's exit code.
#pragma once

#include "state/context.h"

namespace kavor {

int RunCardTest(Context& c);

// The test menu loop, until the quit question is answered with Y.
void TestMenu(Context& c);

}  // namespace kavor
