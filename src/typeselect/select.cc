#include "typeselect/select.h"

#include "card/type_config.h"
#include "types/catalogue.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/place.h"

namespace kavor {

namespace {

// The screen's title on the banner's last row; a blank row, then the catalogue's lines, one
// row per type, and the prompt under them, the key asked for just after it.
constexpr Place kTitlePlace{kLineStart, 4};
constexpr int kFirstTypeRow = kTitlePlace.row + 2;
constexpr int kPromptRow = kFirstTypeRow + kTypeCount;
constexpr std::string_view kPrompt = "Select Eprom Type = ";
constexpr int kKeyColumn = kLineStart + static_cast<int>(kPrompt.size());

}  // namespace

void SelectEpromType(Context& c) {
  Screen& screen = c.screen();
  ShowBanner(c);
  screen.GotoXY(kTitlePlace.column, kTitlePlace.row);
  screen.WriteLine("===== Eprom type select =====");
  screen.NewLine();
  for (const EpromType& type : TypeCatalogue()) screen.WriteLine(type.menu_line);
  screen.Write(kPrompt);

  const EpromType* chosen = nullptr;
  while (chosen == nullptr) {
    screen.Put(Screen::kBell);
    screen.NewLine();
    screen.GotoXY(kKeyColumn, kPromptRow);
    screen.ClearToEndOfLine();
    chosen = FindType(TypeIndexForKey(ReadUpperKey(c)));
  }
  ApplyType(c, *chosen);
}

void ApplyEpromType(Context& c) {
  // Callers pass type keys only; a key that names no row changes nothing.
  if (const EpromType* type = FindType(TypeIndexForKey(c.state.Key))) ApplyType(c, *type);
}

}  // namespace kavor
