// The operator's program on the real card: takes the card's I/O ports and, where the system
// allows it, /dev/mem for reading the machine's first megabyte; gives up every privilege,
// then runs the programmer on the terminal.
#include <memory>
#include <string>

#include "app/terminal_run.h"
#include "platform/dev_mem.h"
#include "platform/privileges.h"
#include "platform/real_clock.h"
#include "platform/x86_ports.h"
#include "shell/programmer.h"

namespace {
constexpr char kProgram[] = "programmer";
}  // namespace

int main(int argc, char**) {
  using kavor::app::Refuse;
  if (argc > 1) return Refuse(kProgram, "takes no arguments (usage: programmer)", 2);

  const kavor::Result<std::unique_ptr<kavor::X86Ports>> ports = kavor::X86Ports::Open();
  if (!ports) return Refuse(kProgram, ports.message(), 1);
  // Refused, the memory outside the buffer and the transfer area reads as zero.
  kavor::Result<std::unique_ptr<kavor::DevMem>> dev_mem = kavor::DevMem::Open();
  const kavor::SystemMemory* system_memory = dev_mem ? dev_mem->get() : nullptr;
  if (const kavor::Status dropped = kavor::DropPrivileges(); !dropped) {
    return Refuse(kProgram, dropped.message(), 1);
  }

  kavor::RealClock clock;
  return kavor::app::RunOnTerminal(kProgram, **ports, clock, kavor::RunProgrammer, system_memory);
}
