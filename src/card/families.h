// What the card does differently for each program family: one row per family, with the idle
// supply of its types and the steps of its program mode and byte program cycle.
#pragma once

#include <array>
#include <cstddef>

#include "card/card.h"
#include "state/context.h"
#include "types/catalogue.h"

namespace kavor {

using CardStep = void (*)(Context&);

struct FamilyRow {
  ProgramFamily family;
  // The 6 V supply rests on in the idle state of the family's types (the 24-pin parts).
  bool vcc6_at_rest;
  // The order of the three idle writes when a program ends in the middle of this family's
  // program mode or byte program cycle: no chip takes a pulse on the way, none drives the
  // data lines while the card still does, and the card's data never leaves a pulse.
  std::array<Latch, 3> end_idle;
  // EnterProgramMode after ResetAddress: all sockets into program mode, the voltage on last.
  std::array<CardStep, 5> program_mode;  // null past the end
  // ProgramByte once the data drive is on: the pulse start, the wait, what follows up to the
  // read-back, the read-back, what follows it.
  std::array<CardStep, 11> program_cycle;  // null past the end
};

// The row of a type's family; null for a family without one.
const FamilyRow* FamilyOf(const EpromType& type);
// The row of the family of a TypeIndex; null outside the catalogue.
const FamilyRow* FamilyOfType(int type_index);

// Runs the steps in order, past the null ones.
template <size_t N>
void RunSteps(Context& c, const std::array<CardStep, N>& steps) {
  for (CardStep step : steps) {
    if (step != nullptr) step(c);
  }
}

}  // namespace kavor
