/*
 * Echoes each accepted key into the screen model as it arrives, so the line returned and the line
 * shown grow together.
 */
#include "terminal/console.h"

#include "terminal/typed_text.h"

namespace kavor {

std::string Console::ReadLine(size_t room) {
  std::string line;
  for (;;) {
    const uint8_t key = ReadKey();
    if (key == 0) {
      // Left unread, the scan code 48h of the Up key would be entered as the letter H.
      ReadKey();  // the scan code of a key without a character
    } else if (key == kEnter) {
      screen_.NewLine();
      return line;
    } else if (key == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        screen_.Write("\b \b");
      }
    } else if (key >= ' ' && line.size() < room) {
      line.push_back(static_cast<char>(key));
      screen_.Put(key);
    }
  }
}

std::optional<std::string> Console::InKeysCharset(std::string_view typed) const {
  return InCharset(typed, charset_);
}

}  // namespace kavor
