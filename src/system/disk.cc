#include "system/disk.h"

#include <array>
#include <string_view>

namespace kavor {

namespace {

struct StepName {
  DiskStep step;
  std::string_view what;
};

// A failed flush is a write that did not reach the disk.
constexpr std::array<StepName, 8> kStepNames{{
    {DiskStep::kOpen, "open"},
    {DiskStep::kSize, "take the size"},
    {DiskStep::kRead, "read"},
    {DiskStep::kCreate, "create"},
    {DiskStep::kWrite, "write"},
    {DiskStep::kFlush, "write"},
    {DiskStep::kClose, "close"},
    {DiskStep::kRename, "rename"},
}};

}  // namespace

Failure DiskFailure(DiskStep step, int error_number) {
  for (const StepName& name : kStepNames) {
    if (name.step == step) {
      return Failure::FromErrno("cannot " + std::string(name.what), error_number);
    }
  }
  return Failure::FromErrno("cannot use the disk", error_number);
}

}  // namespace kavor
