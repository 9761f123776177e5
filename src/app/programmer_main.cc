// The operator's program on the real card: takes the card's I/O ports, gives up every
// privilege, then runs the programmer on the terminal.
#include <memory>
#include <optional>
#include <string>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "platform/privileges.h"
#include "platform/real_clock.h"
#include "platform/x86_ports.h"
#include "shell/programmer.h"

namespace {

constexpr char kProgram[] = "programmer";

kavor::app::ProgramInfo Info() {
  return {
      kProgram,
      "Usage: programmer\n"
      "The operator's program for the KAVOR EPROM programmer card at the I/O ports 390h-398h,\n"
      "full screen in a terminal of at least 80 x 25. Quit with Q, then Y.\n"
      "It needs the I/O ports: run it as root, or give it the right with\n"
      "  sudo setcap cap_sys_rawio+ep PATH-OF-PROGRAMMER\n"
      "(again after every rebuild, or once for an installed copy). It drops every privilege\n"
      "as soon as it holds the ports.\n",
      "",
  };
}

}  // namespace

int main(int argc, char** argv) {
  using kavor::app::Refuse;
  if (const std::optional<int> answered = kavor::app::AnswerHelpOrVersion(argc, argv, Info())) {
    return *answered;
  }
  if (argc > 1) return Refuse(kProgram, "takes no arguments (see programmer --help)", 2);

  const kavor::Result<std::unique_ptr<kavor::X86Ports>> ports = kavor::X86Ports::Open();
  if (!ports) return Refuse(kProgram, ports.message(), 1);
  if (const kavor::Status dropped = kavor::DropPrivileges(); !dropped) {
    return Refuse(kProgram, dropped.message(), 1);
  }

  kavor::RealClock clock;
  return kavor::app::RunOnTerminal(kProgram, **ports, clock, kavor::RunProgrammer);
}
