// The technician's program on the simulated card.
#include "app/bench_run.h"
#include "cardtest/card_test.h"

int main(int argc, char** argv) {
  return kavor::app::RunOnBench("cardtest-sim", argc, argv, kavor::RunCardTest);
}
