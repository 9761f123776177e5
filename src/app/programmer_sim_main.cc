// The operator's program on the simulated card.
#include "app/bench_run.h"
#include "shell/programmer.h"

int main(int argc, char** argv) {
  return kavor::app::RunOnBench(
      {"programmer-sim",
       "Usage: programmer-sim [OPTION]...\n"
       "The operator's program for the KAVOR EPROM programmer on a simulated card, full screen\n"
       "in a terminal of at least 80 x 25. Quit with Q, then Y. The options describe the\n"
       "simulated bench; a value may also follow its option after '=' (--sockets=DIR).\n",
       kavor::sim::BenchOptionsUsage()},
      argc, argv, kavor::RunProgrammer);
}
