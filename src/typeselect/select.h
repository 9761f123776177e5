// Choosing the EPROM type: the selection screen, and the by-key application without one.
#pragma once

#include "state/context.h"

namespace kavor {

// The type screen: waits for a key that names a row, applies it and configures the card.
void SelectEpromType(Context& c);
// Applies the row named by the upper-case type key in Key and configures the card.
void ApplyEpromType(Context& c);

}  // namespace kavor
