#include "terminal/terminal_width.h"

#include <sys/ioctl.h>

namespace kavor {

std::optional<int> TerminalColumns(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

}  // namespace kavor
