/*
 * The handler only stores the signal's number, for ordinary code to poll later.
 */
#include "platform/machine/signals.h"

#include <csignal>

namespace zelk::platform {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnSignal(int sig) { g_signal = sig; }

}  // namespace

void InstallSignalHandlers() {
  // Zeroed flags leave out SA_RESTART, so a signal can make blocking calls fail with EINTR.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Reading does not clear the signal.
int PendingSignal() { return g_signal; }

}  // namespace zelk::platform
