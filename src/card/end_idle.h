// The writes that leave the card idle when a program ends abnormally (a signal, an
// exception, the guardian): the programming voltage off first (A=0Fh), then every chip
// enable high (C=FFh), and only then the data drive, the outputs and the socket layout
// (B=FFh). B before C would, under the 2716 family's program mode (chip enables low),
// enable every socket of layout Fh for one I/O cycle. The bring-up and the type
// configuration keep their own order, A, B, C.
#pragma once

#include "card/registers.h"
#include "hardware/ports.h"

namespace kavor {

inline constexpr PortWrite kEndIdleWrites[] = {{kCardBase + kControlAOffset, kIdleA},
                                               {kCardBase + kControlCOffset, kIdleC},
                                               {kCardBase + kControlBOffset, kIdleB}};

}  // namespace kavor
