// What the load and save dialogues share: the file name prompt, the address entries, the
// one style of their messages and the key that ends them. They run in the rows below the
// main menu, on the full screen, in the menu's colours.
#pragma once

#include <string_view>

#include "state/context.h"
#include "system/result.h"

namespace kavor {

// Writes `prompt` at (1, 20) and reads the typed name into FileName: the line takes 20
// characters, the name's room, and rings the bell at each further one, which it does not
// echo. False when the name is empty.
bool AskFileName(Context& c, std::string_view prompt);

// A buffer address typed at (column, row), the rest of the row cleared first; a value above
// the buffer's last address is asked again without a sound.
int32_t AskBufferAddress(Context& c, int column, int row);
// The same for the buffer start, whose default 0 (an empty entry) is then shown as "0".
int32_t AskStartAddress(Context& c, int column, int row);

// "        ** <text> **" at (1, row), with a bell.
void ShowMessage(Context& c, int row, std::string_view text);

// A message at (1, row) (a failed step of the disk, or the dialogue's own), then the
// dialogue's end.
void ShowMessageAndWait(Context& c, int row, std::string_view text);

// "press any key.. " on the bottom row, cleared first, and one key into Key.
void WaitForKey(Context& c);

}  // namespace kavor
