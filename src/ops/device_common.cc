#include "ops/device_common.h"

#include <string>

#include "buffer/buffer_range.h"
#include "ui/frame.h"
#include "ui/hex.h"
#include "ui/keys.h"

namespace kavor {

namespace {

// How one prompt of an operation ended: the operator left it (Esc), a pass ran, or none ran
// (a range refused, a failed blank check of A).
enum class Turn { kOperatorLeft, kRan, kNotRun };

// The ready prompt: true for Y (S, after the range dialogue; A where `offers_auto`), false
// for Esc, with the key in Key. Every key clears the message rows; other keys ask again
// silently.
bool AskReady(Context& c, const PromptOptions& options, bool offers_auto) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  for (;;) {
    if (options.blanks_before > 0) ClearPleaseWait(c, options.blanks_before);
    screen.GotoXY(options.place.column, options.place.row);
    screen.Write(options.text);
    ReadUpperKey(c);
    // Key itself is rewritten, so code that looks at it after the prompt sees Y too.
    if (options.enter_means_yes && s.Key == Console::kEnter) s.Key = 'Y';
    ClearMessageRows(c);
    if (s.Key == Console::kEscape) {
      s.Proceed = false;
      return false;
    }
    if (s.Key == 'Y' || (s.Key == 'A' && offers_auto)) return true;
    if (s.Key == 'S' && options.offers_set) {
      // The new range is not judged here; TakeTurn tests it next if the pass walks the buffer.
      AskAddressRange(c);
      return true;
    }
  }
}

// One prompt and what follows it: the pass, unless the range is refused or the blank check
// of A fails.
Turn TakeTurn(Context& c, const DeviceOperation& operation, const PromptOptions& options,
              bool& run_at_once) {
  const bool at_once = run_at_once;
  run_at_once = false;
  const bool offers_auto = operation.auto_check != nullptr;
  if (!at_once && !AskReady(c, options, offers_auto)) return Turn::kOperatorLeft;
  if (operation.walks_buffer && !RangeFitsBuffer(c.state)) {
    RefuseBufferEnd(c);
    return Turn::kNotRun;
  }
  if (!at_once && c.state.Key == 'A' && offers_auto && !operation.auto_check(c)) {
    return Turn::kNotRun;
  }
  operation.pass(c);
  return Turn::kRan;
}

}  // namespace

void RunDeviceOperation(Context& c, const DeviceOperation& operation, PromptOptions options) {
  OpenOperationPanel(c, operation);
  RunPasses(c, operation, options);
}

void OpenOperationPanel(Context& c, const DeviceOperation& operation) {
  c.state.Proceed = true;
  ShowStatusPanel(c);
  c.screen().GotoXY(operation.title_column, kPanelTitleRow);
  c.screen().Write(operation.title);
}

void RunPasses(Context& c, const DeviceOperation& operation, const PromptOptions& options) {
  bool run_at_once = options.first_run_at_once;
  while (TakeTurn(c, operation, options, run_at_once) != Turn::kOperatorLeft) {
  }
}

bool RunFirstPass(Context& c, const DeviceOperation& operation, const PromptOptions& options) {
  bool run_at_once = options.first_run_at_once;
  for (;;) {
    const Turn turn = TakeTurn(c, operation, options, run_at_once);
    // A turn that did not run asks again; otherwise the answer tells a finished pass from Esc.
    if (turn != Turn::kNotRun) return turn == Turn::kRan;
  }
}

void RefuseBufferEnd(Context& c) {
  c.screen().GotoXY(kStatusPlace.column, kStatusPlace.row);
  c.screen().Write(kBufferEndMessage);
  c.screen().Put(Screen::kBell);
}

void WriteResultRow(Context& c) {
  const GlobalState& s = c.state;
  Screen& screen = c.screen();
  // SocketNumber counts from 0: a value of 2 prints NO.3, two rows below the first result.
  screen.GotoXY(kFirstResultPlace.column, kFirstResultPlace.row + s.SocketNumber);
  screen.Write("NO." + std::to_string(s.SocketNumber + 1) + " ");
  if (s.Valid) {
    screen.Write("---  ok   --- ");
  } else {
    screen.Write("--- error --- byte = " + FormatHex(s.ErrorCount));
    screen.Put(Screen::kBell);
  }
}

PassJob JobOf(const GlobalState& s) {
  return {.first = s.EpromStart,
          .last = s.EpromEnd,
          .buffer_start = s.BufferStart,
          .gang = s.GangSize,
          .speed = s.Speed};
}

void KeepSocketCheck(GlobalState& s, const SocketResult& socket) {
  s.SocketNumber = static_cast<int16_t>(socket.socket);
  s.Valid = socket.differences == 0;
  s.ErrorCount = socket.differences;
  s.Address = socket.next_address;
}

void KeepGangCheck(GlobalState& s, const CheckResult& gang) {
  if (!gang.sockets.empty()) KeepSocketCheck(s, gang.sockets.back());
  if (gang.completed) s.SocketNumber = static_cast<int16_t>(gang.sockets.size());
}

namespace {

// Keeps each socket in the record before `rows` are told of it.
class KeptRows : public PassObserver {
 public:
  KeptRows(GlobalState& s, PassObserver& rows) : s_(s), rows_(rows) {}
  bool StopRequested() override { return rows_.StopRequested(); }
  void OnByte(int32_t address) override {
    s_.Address = address;
    rows_.OnByte(address);
  }
  void OnDifference(int socket, int32_t address, uint8_t expected, uint8_t read) override {
    rows_.OnDifference(socket, address, expected, read);
  }
  void OnSocketChecked(const SocketResult& socket) override {
    KeepSocketCheck(s_, socket);
    rows_.OnSocketChecked(socket);
  }

 private:
  GlobalState& s_;
  PassObserver& rows_;
};

}  // namespace

CheckResult CheckGangOnPanel(Context& c, std::optional<int32_t> compare_from, PassObserver& rows) {
  KeptRows kept(c.state, rows);
  const CheckResult gang = CheckGang(c, JobOf(c.state), compare_from, kept);
  KeepGangCheck(c.state, gang);
  return gang;
}

void ClearPleaseWait(Context& c, int count) {
  c.screen().GotoXY(kPleaseWaitPlace.column, kPleaseWaitPlace.row);
  c.screen().Write(std::string(static_cast<size_t>(count), ' '));
}

}  // namespace kavor
