// What both programs' start-up and menu show alike: the screen of a card that does not
// answer, and the quit question.
#pragma once

#include "state/context.h"
#include "ui/place.h"

namespace kavor {

// Where both programs' menus begin: the title on the banner's last row, left of its speed;
// a rule under it, then the menu's lines.
inline constexpr Place kMenuTitlePlace{7, 4};

// The card did not answer the presence test: says so with two bells and waits for Enter.
void ShowCardError(Context& c);

// "Quit (Yes/No)?" on row 24; Y (or y) leaves Proceed false, any other key keeps it.
void AskQuit(Context& c);

}  // namespace kavor
