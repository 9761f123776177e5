#include "ops/blank_check.h"

#include "engine/passes.h"
#include "ops/device_common.h"
#include "ui/frame.h"

namespace kavor {

namespace {

void BlankCheckPass(Context& c) {
  BlankCheckGang(c);
  ClearPleaseWait(c, 19);
}

}  // namespace

// The pass reads the card only, so a range that passes the buffer's end is no concern here.
void BlankCheck(Context& c) {
  RunDeviceOperation(
      c,
      {.title = "Blank check: ", .title_column = 9, .walks_buffer = false, .pass = BlankCheckPass});
}

bool BlankCheckGang(Context& c) {
  ShowPleaseWait(c);
  c.screen().GotoXY(kStatusPlace.column, kStatusPlace.row);
  c.screen().Write("Blank checking...");
  ResultRows rows(c);
  return CheckGangOnPanel(c, std::nullopt, rows).all_ok;
}

}  // namespace kavor
