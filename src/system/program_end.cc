#include "system/program_end.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "system/end_signals.h"
#include "system/temporary_file.h"

namespace kavor {

namespace {

std::atomic<EndStep> g_terminal_restorer{nullptr};
std::array<std::atomic<EndStep>, kMaxEndSteps> g_end_steps{};
std::terminate_handler g_previous_terminate = nullptr;

void RunEndSteps() {
  for (std::atomic<EndStep>& slot : g_end_steps) {
    if (const EndStep step = slot.load()) step();
  }
}

void RestoreTerminal() {
  RemoveTemporaryFile();  // the hidden file of a save cut short goes first, on every end
  if (const EndStep restorer = g_terminal_restorer.load()) restorer();
}

void EndBySignal(int signal_number) {
  RunEndSteps();
  RestoreTerminal();
  EndByDefaultAction(signal_number);
}

[[noreturn]] void EndByUncaughtException() {
  RunEndSteps();
  RestoreTerminal();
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

void AddEndStep(EndStep step) {
  for (std::atomic<EndStep>& slot : g_end_steps) {
    if (slot.load() == step) return;
  }
  for (std::atomic<EndStep>& slot : g_end_steps) {
    EndStep empty = nullptr;
    if (slot.compare_exchange_strong(empty, step)) return;
  }
  throw std::length_error("too many end steps");
}

void RemoveEndStep(EndStep step) {
  for (std::atomic<EndStep>& slot : g_end_steps) {
    EndStep present = step;
    slot.compare_exchange_strong(present, nullptr);
  }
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
