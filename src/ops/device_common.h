// What the device operations share: the run of an operation inside the status panel (title,
// ready prompt, one pass per Y or S until Esc), the per-socket result row and the refusal of
// a range that does not fit the buffer. The card work of the passes is the engine's.
#pragma once

#include <string_view>

#include "engine/observer.h"
#include "engine/passes.h"
#include "state/context.h"
#include "ui/frame.h"

namespace kavor {

inline constexpr std::string_view kReadyPrompt = "Ready (Yes/Set/<ESC>)?";

// How the ready prompt differs between the operations and the card test's variants.
struct PromptOptions {
  bool first_run_at_once = false;  // the first pass runs before the prompt is shown
  bool enter_means_yes = false;    // Enter at the prompt repeats the pass like Y
  std::string_view text = kReadyPrompt;
  PanelPlace place = kPromptPlace;
  int blanks_before = 0;   // blanks written at (2, 19) before the prompt is shown
  bool offers_set = true;  // S: the range dialogue, then the pass
};

struct DeviceOperation {
  std::string_view title;
  int title_column;
  // Whether a pass walks the buffer from BufferStart, so that a range passing the buffer's
  // end must be refused before the card is touched.
  bool walks_buffer;
  // One full pass over the range, after Y or S.
  void (*pass)(Context&);
  // After A, before the pass: false when the pass must not run. The prompt takes A only
  // from an operation that has one.
  bool (*auto_check)(Context&) = nullptr;
};

// Status panel, title on its top border, then prompt and pass by turns until Esc, which
// leaves Proceed false.
void RunDeviceOperation(Context& c, const DeviceOperation& operation, PromptOptions options = {});
// Proceed set, and the status panel with the operation's title on its top border.
void OpenOperationPanel(Context& c, const DeviceOperation& operation);

// Prompt and pass by turns until Esc, inside a panel already drawn.
void RunPasses(Context& c, const DeviceOperation& operation, const PromptOptions& options);
// Prompt until one pass has run (true) or Esc was pressed (false).
bool RunFirstPass(Context& c, const DeviceOperation& operation, const PromptOptions& options);

// Says at (2, 9) that the range passes the buffer's end, with a bell.
void RefuseBufferEnd(Context& c);
inline constexpr std::string_view kBufferEndMessage = "Range passes the buffer end";

// The result row of socket SocketNumber + 1 at (4, 11 + SocketNumber): ok when Valid, else
// the error text with ErrorCount and a bell.
void WriteResultRow(Context& c);

// The engine's job for the record's range, buffer start, gang and speed.
PassJob JobOf(const GlobalState& s);
// What the record holds of a socket's check, as the screens read it: SocketNumber (its
// index), Valid (no difference), ErrorCount and Address (after the last byte read).
void KeepSocketCheck(GlobalState& s, const SocketResult& socket);
// ...and of a gang's check once it has ended: the last socket's, and SocketNumber past the
// last socket when every socket was checked.
void KeepGangCheck(GlobalState& s, const CheckResult& gang);
// The gang's check against the buffer from `compare_from`, or against FFh without one, each
// socket kept in the record and told to `rows` as it is checked; the result kept too.
CheckResult CheckGangOnPanel(Context& c, std::optional<int32_t> compare_from, PassObserver& rows);

// Keeps the address of each byte of a pass in the record's Address as the pass goes.
class AddressKept : public PassObserver {
 public:
  explicit AddressKept(GlobalState& s) : s_(s) {}
  void OnByte(int32_t address) override { s_.Address = address; }

 private:
  GlobalState& s_;
};

// The result row of each socket as the engine finishes checking it.
class ResultRows : public PassObserver {
 public:
  explicit ResultRows(Context& c) : c_(c) {}
  void OnSocketChecked(const SocketResult&) override { WriteResultRow(c_); }

 private:
  Context& c_;
};

// Blanks `count` columns of message row 19 from column 2, over the please-wait message.
void ClearPleaseWait(Context& c, int count);

}  // namespace kavor
