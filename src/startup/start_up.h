// The start-up both programs share: the card brought up, the record's start values, the
// card presence test with its error screen, and the first banner.
#pragma once

#include "state/context.h"

namespace kavor {

// True when the card answers and the banner is drawn; false when it does not, after its
// error screen has been shown and Enter read (the program then ends).
bool StartUp(Context& c);
// The bring-up's two lines on the cleared screen, once InitCard has set PortBase: the base
// address as the card's text gives it, and as the number it was read as.
void ShowPortBase(Context& c);

}  // namespace kavor
