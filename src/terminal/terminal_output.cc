#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace kavor {

namespace {

// The terminal device of `descriptor` opened anew for writing, without waiting; -1 where it
// cannot be (errno says why). Its name from ttyname, or else the process's own link to it;
// either must lead to the same device.
int OpenSameTerminal(int descriptor) {
  struct stat wanted {};
  if (fstat(descriptor, &wanted) != 0) return -1;
  char name[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const char* const paths[] = {ttyname_r(descriptor, name, sizeof name) == 0 ? name : nullptr,
                               link.c_str()};
  for (const char* path : paths) {
    if (path == nullptr) continue;
    const int opened = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) continue;
    struct stat found {};
    if (fstat(opened, &found) == 0 && S_ISCHR(found.st_mode) && found.st_rdev == wanted.st_rdev)
      return opened;
    close(opened);
    errno = ENODEV;
  }
  return -1;
}

}  // namespace

TerminalOutput::TerminalOutput(int descriptor, bool waits) : descriptor_(descriptor) {
  if (waits) return;
  const int flags = fcntl(descriptor_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK);
}

TerminalOutput::~TerminalOutput() {
  if (descriptor_ >= 0) close(descriptor_);
}

Result<std::unique_ptr<TerminalOutput>> TerminalOutput::OpenTerminalOf(int descriptor) {
  if (!isatty(descriptor)) return Failure::FromErrno("not a terminal");
  if (const int opened = OpenSameTerminal(descriptor); opened >= 0) {
    return std::make_unique<TerminalOutput>(opened);
  }
  const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Failure::FromErrno("cannot write on the terminal");
  return std::make_unique<TerminalOutput>(copy, true);
}

void TerminalOutput::Write(std::string_view bytes) {
  if (queued_frame_) {  // the frame queued goes before what follows it
    sending_.append(*queued_frame_);
    queued_frame_.reset();
  }
  if (sent_ == sending_.size()) {
    sending_.clear();
    sent_ = 0;
  }
  sending_.append(bytes);
  Send();
}

void TerminalOutput::Offer(std::string_view frame) {
  if (sent_ == sending_.size() && !queued_frame_) {
    sending_.assign(frame);
    sent_ = 0;
  } else {
    queued_frame_.emplace(frame);
  }
  Send();
}

void TerminalOutput::DropQueuedFrame() {
  queued_frame_.reset();
}

bool TerminalOutput::Send() {
  for (;;) {
    while (sent_ < sending_.size()) {
      const ssize_t written = write(descriptor_, sending_.data() + sent_, sending_.size() - sent_);
      if (written > 0) {
        sent_ += static_cast<size_t>(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return false;
      } else {
        error_number_ = written < 0 ? errno : EIO;
        ++failed_writes_;
        GiveUp();
        return true;
      }
    }
    sending_.clear();
    sent_ = 0;
    if (!queued_frame_) return true;
    sending_ = std::move(*queued_frame_);
    queued_frame_.reset();
  }
}

bool TerminalOutput::Finish(std::optional<int> patience_ms) {
  const int failed_before = failed_writes_;
  while (!Send()) {
    pollfd polled{descriptor_, POLLOUT, 0};
    const int ready = poll(&polled, 1, patience_ms.value_or(-1));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ++failed_writes_;
      GiveUp();
      return false;
    }
  }
  return failed_writes_ == failed_before;
}

void TerminalOutput::GiveUp() {
  sending_.clear();
  sent_ = 0;
  queued_frame_.reset();
}

}  // namespace kavor
