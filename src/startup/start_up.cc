/*
 * Brings up the card, sets the record's start values and only then tests whether the card answers,
 * so the error screen too runs with those values in place.
 */
#include "startup/start_up.h"

#include "buffer/walk.h"
#include "card/card.h"
#include "ui/frame.h"
#include "ui/program_screens.h"

namespace kavor {

namespace {

void SetStartValues(GlobalState& s) {
  s.VppLabel = "";
  s.TypeName = "";
  s.EpromTop = 0;
  s.CheckSum = 0;
  s.Speed = kNormalSpeed;
  s.GangSize = 1;
  s.BufferSegment = kLowerBankSegment;
}

}  // namespace

bool StartUp(Context& c) {
  InitCard(c);
  SetStartValues(c.state);
  if (!CardAnswers(c)) {
    ShowCardError(c);
    return false;
  }
  ShowBanner(c);
  return true;
}

}  // namespace kavor
