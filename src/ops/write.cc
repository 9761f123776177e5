/*
 * Runs ProgramAndVerify as a device operation; it is auto_check that makes the prompt accept the A
 * its text offers.
 */
#include "ops/write.h"

#include "ops/device_common.h"
#include "ops/programming.h"

namespace kavor {

void WriteEprom(Context& c) {
  RunDeviceOperation(c,
                     {.title = "Write Eprom :",
                      .title_column = 9,
                      .walks_buffer = true,
                      .pass = ProgramAndVerify,
                      .auto_check = AutoBlankCheck},
                     {.text = "Ready (Auto/Yes/Set/<ESC>)?", .blanks_before = 20});
}

}  // namespace kavor
