/*
 * Reads an EPROM range into the buffer, with RunDeviceOperation prompting and refusing a range
 * that overruns the buffer before ReadPass starts.
 */
#include "ops/read.h"

#include "engine/passes.h"
#include "ops/device_common.h"
#include "ui/frame.h"
#include "ui/hex.h"

namespace kavor {

void ReadEprom(Context& c) {
  ReadEprom(c, PromptOptions{});
}

void ReadEprom(Context& c, PromptOptions options) {
  RunDeviceOperation(
      c, {.title = "Read :", .title_column = 9, .walks_buffer = true, .pass = ReadPass}, options);
}

void ReadPass(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  ShowPleaseWait(c);
  screen.GotoXY(kStatusPlace.column, kStatusPlace.row);
  screen.Write("Read...");
  AddressKept kept(s);
  // While this runs, kept moves s.Address with each byte; next_address then replaces it, and the
  // sum reaches CheckSum only after the read returns.
  const ReadResult read = ReadRange(c, JobOf(s), kept);
  s.Address = read.next_address;
  screen.GotoXY(kReadOkPlace.column, kReadOkPlace.row);
  screen.Write("OK!");
  ClearPleaseWait(c, 15);
  s.CheckSum = read.check_sum;
  screen.GotoXY(kCheckSumField.column, kCheckSumField.row);
  screen.Write(FormatHex(s.CheckSum));
}

}  // namespace kavor
