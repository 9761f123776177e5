#include "system/partly_written.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "system/whole_transfer.h"

namespace kavor {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flag");

// The name is written before the flag is set and read only while it is set, so a handler
// never sees half a name. A longer name keeps its first PATH_MAX bytes.
char g_partly_written_name[PATH_MAX + 1];
std::atomic<bool> g_partly_written_kept{false};

// Appends `text` to the line at `length`, as much of it as fits.
void AppendToLine(char* line, size_t room, size_t& length, const char* text) {
  const size_t size = std::min(std::strlen(text), room - length);
  std::memcpy(line + length, text, size);
  length += size;
}

}  // namespace

void KeepPartlyWritten(const std::string& name) {
  g_partly_written_kept = false;
  const size_t size = std::min(name.size(), sizeof g_partly_written_name - 1);
  std::memcpy(g_partly_written_name, name.data(), size);
  g_partly_written_name[size] = '\0';
  g_partly_written_kept = true;
}

void ForgetPartlyWritten() {
  g_partly_written_kept = false;
}

void TellPartlyWritten() {
  if (!g_partly_written_kept.exchange(false)) return;
  const int saved = errno;
  char line[PATH_MAX + 256];
  size_t length = 0;
  AppendToLine(line, sizeof line, length, program_invocation_short_name);
  AppendToLine(line, sizeof line, length, ": '");
  AppendToLine(line, sizeof line, length, g_partly_written_name);
  AppendToLine(line, sizeof line, length,
               "' was left partly written by the end of the program; save it again\n");
  WholeTransfer(length,
                [&](size_t done) { return write(STDERR_FILENO, line + done, length - done); });
  errno = saved;
}

}  // namespace kavor
