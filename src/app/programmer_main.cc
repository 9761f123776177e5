// The operator's program on the real card; move and compare see the machine's memory.
#include "app/card_run.h"
#include "shell/programmer.h"

int main(int argc, char** argv) {
  const kavor::app::ProgramInfo info{
      "programmer",
      "Usage: programmer\n"
      "The operator's program for the KAVOR EPROM programmer card at the I/O ports 390h-398h,\n"
      "full screen in a terminal of at least 80 x 25. Quit with Q, then Y.\n"
      "It needs the I/O ports: run it as root, or give it the right with\n"
      "  sudo setcap cap_sys_rawio+ep PATH-OF-PROGRAMMER\n"
      "(again after every rebuild, or once for an installed copy). It drops every privilege\n"
      "as soon as it holds the ports.\n",
      "",
  };
  // With kFromDevMem, WithCardPorts opens /dev/mem before it drops the privileges, because the
  // open needs them. A refused open does not end the program: it runs on with a null system
  // memory, which move and compare read as zeros.
  return kavor::app::RunOnCard(info, argc, argv, kavor::RunProgrammer,
                               kavor::app::MachineMemory::kFromDevMem);
}
