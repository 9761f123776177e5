// The technician's program on the real card.
#include "app/card_run.h"
#include "cardtest/card_test.h"

// Without --help or --version, any argument is refused with exit code 2 before the ports are asked
// for.
int main(int argc, char** argv) {
  const kavor::app::ProgramInfo info{
      "cardtest",
      "Usage: cardtest\n"
      "The technician's test of the KAVOR EPROM programmer card at the I/O ports 390h-398h:\n"
      "presence, the data port loop-back, the programming voltages one state at a time, and\n"
      "fixed reads and verifies. Full screen in a terminal of at least 80 x 25; quit with Q,\n"
      "then Y. It needs the I/O ports: run it as root, or give it the right with\n"
      "  sudo setcap cap_sys_rawio+ep PATH-OF-CARDTEST\n"
      "(again after every rebuild, or once for an installed copy). It drops every privilege\n"
      "as soon as it holds the ports.\n",
      "",
  };
  // The memory choice stays at its default, kNotUsed, so /dev/mem is not opened and the context
  // gets a null system memory.
  return kavor::app::RunOnCard(info, argc, argv, kavor::RunCardTest);
}
