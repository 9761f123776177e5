#include "ops/device_common.h"

#include <string>

#include "buffer/buffer_range.h"
#include "card/card.h"
#include "ui/frame.h"
#include "ui/hex.h"
#include "ui/keys.h"

namespace kavor {

void RunDeviceOperation(Context& c, const DeviceOperation& operation, PromptOptions options) {
  c.state.Proceed = true;
  ShowStatusPanel(c);
  c.screen().GotoXY(operation.title_column, kPanelTitleRow);
  c.screen().Write(operation.title);
  bool run = options.first_run_at_once;
  while (run || AskReady(c, options)) {
    run = false;
    if (operation.walks_buffer && !RangeFitsBuffer(c.state)) {
      RefuseBufferEnd(c);
      continue;
    }
    operation.pass(c);
  }
}

bool AskReady(Context& c, PromptOptions options) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  for (;;) {
    screen.GotoXY(kPromptPlace.column, kPromptPlace.row);
    screen.Write("Ready (Yes/Set/<ESC>)?");
    ReadUpperKey(c);
    if (options.enter_means_yes && s.Key == Console::kEnter) s.Key = 'Y';
    ClearMessageRows(c);
    switch (s.Key) {
      case Console::kEscape:
        s.Proceed = false;
        return false;
      case 'S':
        AskAddressRange(c);
        return true;
      case 'Y':
        return true;
      default:
        break;
    }
  }
}

void RefuseBufferEnd(Context& c) {
  c.screen().GotoXY(kStatusPlace.column, kStatusPlace.row);
  c.screen().Write(kBufferEndMessage);
  c.screen().Put(Screen::kBell);
}

void StartSocketRead(Context& c, int socket) {
  GlobalState& s = c.state;
  BeginRead(c);
  s.Socket = static_cast<int16_t>(socket);
  SelectSocket(c);
  for (s.Address = 0; s.Address < s.EpromStart; ++s.Address) NextAddress(c);
}

void WriteResultRow(Context& c) {
  const GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.GotoXY(kFirstResultPlace.column, kFirstResultPlace.row + s.SocketNumber);
  screen.Write("NO." + std::to_string(s.SocketNumber + 1) + " ");
  if (s.Valid) {
    screen.Write("---  ok   --- ");
  } else {
    screen.Write("--- error --- byte = " + FormatHex(s.ErrorCount));
    screen.Put(Screen::kBell);
  }
}

void ClearPleaseWait(Context& c, int count) {
  c.screen().GotoXY(kPleaseWaitPlace.column, kPleaseWaitPlace.row);
  c.screen().Write(std::string(static_cast<size_t>(count), ' '));
}

}  // namespace kavor
