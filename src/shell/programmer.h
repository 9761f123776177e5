// The operator's program: start-up, the card presence test, the type selection and the
// main menu. Returns the program's exit code.
#pragma once

#include "state/context.h"

namespace kavor {

int RunProgrammer(Context& c);

// The main menu loop, and the two commands it handles itself.
void MainMenu(Context& c);
void AskGangSize(Context& c);

}  // namespace kavor
