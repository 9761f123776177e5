/*
 * Compares the gang with the buffer, one pass per turn of RunDeviceOperation, which refuses an
 * overrunning range before VerifyPass runs.
 */
#include "ops/verify.h"

#include "engine/passes.h"
#include "ops/device_common.h"
#include "ui/frame.h"

namespace kavor {

namespace {

// Each socket's result row, over the please-wait message's place cleared.
class VerifyRows : public PassObserver {
 public:
  explicit VerifyRows(Context& c) : c_(c) {}
  void OnSocketChecked(const SocketResult&) override {
    ClearPleaseWait(c_, 19);
    // Takes its values from the record, not the argument; CheckGangOnPanel stores the socket there
    // before passing the call on.
    WriteResultRow(c_);
  }

 private:
  Context& c_;
};

void VerifyPass(Context& c) {
  ShowPleaseWait(c);
  c.screen().GotoXY(kStatusPlace.column, kStatusPlace.row);
  c.screen().Write("Verifying....");
  VerifyRows rows(c);
  // The start address makes this a buffer compare; std::nullopt would check against FFh.
  CheckGangOnPanel(c, c.state.BufferStart, rows);
}

}  // namespace

void VerifyEprom(Context& c) {
  VerifyEprom(c, PromptOptions{});
}

void VerifyEprom(Context& c, PromptOptions options) {
  RunDeviceOperation(
      c, {.title = "Verify :", .title_column = 8, .walks_buffer = true, .pass = VerifyPass},
      options);
}

}  // namespace kavor
