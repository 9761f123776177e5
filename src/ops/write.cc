#include "ops/write.h"

#include "ops/device_common.h"
#include "ops/programming.h"

namespace kavor {

void WriteEprom(Context& c) {
  RunDeviceOperation(c, {"Write Eprom :", 9, true, ProgramAndVerify, AutoBlankCheck},
                     {.text = "Ready (Auto/Yes/Set/<ESC>)?", .blanks_before = 20});
}

}  // namespace kavor
