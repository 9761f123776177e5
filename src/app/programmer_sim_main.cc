// The operator's program on the simulated card.
#include "app/bench_run.h"
#include "shell/programmer.h"

int main(int argc, char** argv) {
  return kavor::app::RunOnBench("programmer-sim", argc, argv, kavor::RunProgrammer);
}
