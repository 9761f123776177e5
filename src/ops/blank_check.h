// The main menu's B command: whether every byte of the range is erased, socket by socket.
#pragma once

#include "state/context.h"

namespace kavor {

// Checks sockets 1 to GangSize over EpromStart to EpromEnd, one result row each; offers
// further checks until Esc. Touches neither the buffer nor CheckSum.
void BlankCheck(Context& c);

// Checks sockets 1 to GangSize in turn, one result row each, under the please-wait message
// (left on screen): true when every socket is blank.
bool BlankCheckGang(Context& c);

}  // namespace kavor
