// The operator's program on the real card; move and compare see the machine's memory.
#include "app/card_run.h"
#include "shell/programmer.h"

int main(int argc, char**) {
  return kavor::app::RunOnCard("programmer", argc, kavor::RunProgrammer,
                               kavor::app::MachineMemory::kFromDevMem);
}
