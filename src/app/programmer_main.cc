// The operator's program on the real card.
#include "app/card_run.h"
#include "shell/programmer.h"

int main(int argc, char**) {
  return kavor::app::RunOnCard("programmer", argc, kavor::RunProgrammer);
}
