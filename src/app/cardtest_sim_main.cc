// The technician's program on the simulated card.
#include "app/bench_run.h"
#include "cardtest/card_test.h"

int main(int argc, char** argv) {
  // The same kavor::RunCardTest runs here as on the real card, so a change to the test reaches
  // both programs; only the runner and its bench options differ.
  return kavor::app::RunOnBench(
      {"cardtest-sim",
       "Usage: cardtest-sim [OPTION]...\n"
       "The technician's test of the KAVOR EPROM programmer on a simulated card, full screen\n"
       "in a terminal of at least 80 x 25. Quit with Q, then Y. The options describe the\n"
       "simulated bench; a value may also follow its option after '=' (--sockets=DIR).\n",
       kavor::sim::BenchOptionsUsage()},
      argc, argv, kavor::RunCardTest);
}
