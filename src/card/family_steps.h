// Tables of card steps by program family: a row holds a family and the steps it takes, in
// order, with null steps as padding. Program mode and the byte program cycle are such tables.
#pragma once

#include "state/context.h"
#include "types/catalogue.h"

namespace kavor {

using CardStep = void (*)(Context&);

// Runs the steps of the row for the family of TypeIndex; none for an index outside the
// catalogue or a family without a row.
template <typename Table>
void RunFamilySteps(Context& c, const Table& table) {
  const EpromType* type = FindType(c.state.TypeIndex);
  if (type == nullptr) return;
  for (const auto& row : table) {
    if (row.family != type->family) continue;
    for (CardStep step : row.steps) {
      if (step != nullptr) step(c);
    }
    return;
  }
}

}  // namespace kavor
