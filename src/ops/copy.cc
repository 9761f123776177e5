/*
 * Copies a master in two stages inside one panel: RunFirstPass fills the buffer from the master,
 * then RunPasses programs and verifies gang after gang from it.
 */
#include "ops/copy.h"

#include "ops/device_common.h"
#include "ops/programming.h"
#include "ops/read.h"
#include "ui/frame.h"

namespace kavor {

namespace {

// The master is read as Read reads socket 1: the bytes into the buffer, the sum in CheckSum.
constexpr DeviceOperation kMasterRead{
    .title = "Copy Eprom :", .title_column = 9, .walks_buffer = true, .pass = ReadPass};
// Neither prompt offers S, so the copies are programmed over the same range the master was read
// with.
constexpr PromptOptions kMasterPrompt{.text = "Put  Master  Eprom  (Yes/<ESC>)?",
                                      .offers_set = false};

constexpr DeviceOperation kCopy{.title = "Copy Eprom :",
                                .title_column = 9,
                                .walks_buffer = true,
                                .pass = ProgramAndVerify,
                                .auto_check = AutoBlankCheck};
constexpr PromptOptions kCopyPrompt{.text = "Put Copy Eprom (Auto/Yes/<ESC>)?",
                                    .place = kStatusPlace,
                                    .blanks_before = 18,
                                    .offers_set = false};

}  // namespace

void CopyEprom(Context& c) {
  OpenOperationPanel(c, kMasterRead);
  // False means Esc: no master was read, so no copy is offered. A refused range asks for the
  // master again.
  if (!RunFirstPass(c, kMasterRead, kMasterPrompt)) return;
  RunPasses(c, kCopy, kCopyPrompt);
}

}  // namespace kavor
