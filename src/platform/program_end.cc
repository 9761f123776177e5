#include "platform/program_end.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <exception>

namespace kavor {

namespace {

std::atomic<EndStep> g_terminal_restorer{nullptr};
std::terminate_handler g_previous_terminate = nullptr;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminal() {
  if (const EndStep restorer = g_terminal_restorer.load()) restorer();
}

void EndBySignal(int signal_number) {
  RestoreTerminal();
  // Ends with the signal's own default action, so the caller sees how the program ended.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

[[noreturn]] void EndByUncaughtException() {
  RestoreTerminal();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

void SetTerminalRestorer(EndStep restorer) {
  g_terminal_restorer = restorer;
}

void InstallEndHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreTerminal);
  g_previous_terminate = std::set_terminate(EndByUncaughtException);
  for (const int signal_number : kEndSignals) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = EndBySignal;
    sigemptyset(&action.sa_mask);
    // One end at a time: a second end signal waits until the first has ended the program.
    for (const int other : kEndSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace kavor
