/*
 * Words the failures of disk steps: a table gives each step its phrase, and both public functions
 * build their message on CannotDo.
 */
#include "system/disk.h"

#include <array>
#include <cerrno>
#include <string_view>

namespace kavor {

namespace {

struct StepName {
  DiskStep step;
  std::string_view what;
};

// A failed flush is a write that did not reach the disk.
constexpr std::array<StepName, 10> kStepNames{{
    {DiskStep::kOpen, "open"},
    {DiskStep::kSize, "take the size"},
    {DiskStep::kRead, "read"},
    {DiskStep::kCreate, "create"},
    {DiskStep::kReserve, "reserve space"},
    {DiskStep::kWrite, "write"},
    {DiskStep::kTruncate, "cut to length"},
    {DiskStep::kFlush, "write"},
    {DiskStep::kClose, "close"},
    {DiskStep::kRename, "rename"},
}};

std::string CannotDo(DiskStep step) {
  // kReserve, for example, gives "cannot reserve space"; a value the table does not hold falls
  // through to the general text below.
  for (const StepName& name : kStepNames) {
    if (name.step == step) return "cannot " + std::string(name.what);
  }
  return "cannot use the disk";
}

}  // namespace

Failure DiskFailure(DiskStep step, int error_number) {
  return Failure::FromErrno(CannotDo(step), error_number);
}

Failure NotAPlainFileFailure(DiskStep step) {
  return {CannotDo(step) + ": not a plain file", ENOTSUP};
}

}  // namespace kavor
