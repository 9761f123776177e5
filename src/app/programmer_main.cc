// The operator's program on the real card: takes the card's I/O ports, gives up every
// privilege, then runs the programmer on the terminal.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "platform/pc_memory.h"
#include "platform/privileges.h"
#include "platform/real_clock.h"
#include "platform/terminal_console.h"
#include "platform/x86_ports.h"
#include "shell/context.h"
#include "shell/programmer.h"

namespace {

int Refuse(const std::string& message, int exit_code) {
  std::fprintf(stderr, "programmer: %s\n", message.c_str());
  return exit_code;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) return Refuse("takes no arguments (usage: programmer)", 2);

  std::string error;
  const std::unique_ptr<kavor::X86Ports> ports = kavor::X86Ports::Open(&error);
  if (ports == nullptr) return Refuse(error, 1);
  if (!kavor::DropPrivileges(&error)) return Refuse(error, 1);

  try {
    kavor::TerminalConsole console;
    kavor::RealClock clock;
    const auto memory = std::make_unique<kavor::PcMemory>();
    const auto context = std::make_unique<kavor::Context>(console, *ports, clock, *memory);
    return kavor::RunProgrammer(*context);
  } catch (const std::system_error& e) {
    // A failed console or file operation: its error number is the exit code.
    const int number = e.code().value();
    return Refuse(e.what(), number > 0 && number < 256 ? number : 1);
  } catch (const std::exception& e) {
    return Refuse(e.what(), 1);
  }
}
