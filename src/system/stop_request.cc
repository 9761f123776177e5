#include "system/stop_request.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kavor {

namespace {

std::atomic<bool> g_requested{false};
std::atomic<bool> g_installed{false};
struct sigaction g_previous {};

void OnInterrupt(int) {
  g_requested = true;
  // The next Ctrl-C goes to what was there before.
  if (g_installed.exchange(false)) sigaction(SIGINT, &g_previous, nullptr);
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
  g_requested = false;
  sigaction(SIGINT, nullptr, &g_previous);
  if (g_previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting for input ends with EINTR
  g_installed = true;
  sigaction(SIGINT, &action, nullptr);
}

StopOnInterrupt::~StopOnInterrupt() {
  if (g_installed.exchange(false)) sigaction(SIGINT, &g_previous, nullptr);
}

bool StopOnInterrupt::Requested() {
  return g_requested.load();
}

void EndByInterrupt() {
  std::fflush(stdout);
  std::fflush(stderr);
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
  std::_Exit(128 + SIGINT);
}

}  // namespace kavor
