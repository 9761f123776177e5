#include "system/program_end.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "system/end_signals.h"
#include "system/partly_written.h"
#include "system/temporary_file.h"

namespace kavor {

namespace {

std::atomic<EndStep> g_terminal_restorer{nullptr};
std::terminate_handler g_previous_terminate = nullptr;

void RestoreTerminal() {
  RemoveTemporaryFile();  // the hidden file of a save cut short goes first, on every end
  if (const EndStep restorer = g_terminal_restorer.load()) restorer();
}

void EndBySignal(int signal_number) {
  RestoreTerminal();
  TellPartlyWritten();  // on the terminal given back, where it stays
  EndByDefaultAction(signal_number);
}

[[noreturn]] void EndByUncaughtException() {
  RestoreTerminal();
  TellPartlyWritten();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

void RestoreTerminalNow() {
  RestoreTerminal();
}

void SetTerminalRestorer(EndStep restorer) {
  g_terminal_restorer = restorer;
}

void InstallEndHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreTerminal);
  g_previous_terminate = std::set_terminate(EndByUncaughtException);
  // One end at a time: a second end signal waits until the first has ended the program.
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  InstallOnEndSignals(action);
}

}  // namespace kavor
