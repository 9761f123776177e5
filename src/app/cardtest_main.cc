// The technician's program on the real card.
#include "app/card_run.h"
#include "cardtest/card_test.h"

int main(int argc, char**) {
  return kavor::app::RunOnCard("cardtest", argc, kavor::RunCardTest);
}
