#include "system/temporary_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kavor {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the flag");

// The name is written before the flag is set and read only while it is set, so a handler
// never sees half a name.
char g_name[PATH_MAX + 1];
std::atomic<bool> g_kept{false};

// Holds off every signal that can be held for its life.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

int CreateTemporaryFile(std::string& path_template) {
  if (path_template.size() >= sizeof g_name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const SignalsHeld held;
  const int fd = mkostemp(path_template.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  g_kept = false;
  std::memcpy(g_name, path_template.c_str(), path_template.size() + 1);
  g_kept = true;
  return fd;
}

void ForgetTemporaryFile() {
  g_kept = false;
}

void RemoveTemporaryFile() {
  if (!g_kept.exchange(false)) return;
  const int saved = errno;
  unlink(g_name);
  errno = saved;
}

}  // namespace kavor
