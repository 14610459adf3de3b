#include "platform/signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>

namespace platform {

namespace {

// Set by the signals and by the port; the door looks at it between its own
// steps, so a handler does nothing but set it.
volatile sig_atomic_t g_hangUpPending = 0;
volatile sig_atomic_t g_hangUpSignal = 0;
// Raised with the flag, and never lowered when the door honours the flag.
volatile sig_atomic_t g_hungUp = 0;
// The wake descriptor (an eventfd) and whether a signal has counted on it
// since the door last emptied it.
int g_wakeFd = -1;
volatile sig_atomic_t g_wakeCounted = 0;
SignalHook g_hangUpHook = nullptr;
SignalHook g_alarmHook = nullptr;

extern "C" void OnHangUpSignal(int number) {
  g_hangUpSignal = number;
  g_hangUpPending = 1;
  g_hungUp = 1;
  if (g_wakeFd >= 0) {
    const int saved = errno;
    const uint64_t one = 1;
    g_wakeCounted = 1;
    [[maybe_unused]] const ssize_t n = write(g_wakeFd, &one, sizeof one);
    errno = saved;
  }
  if (g_hangUpHook != nullptr) g_hangUpHook();
}

extern "C" void OnAlarmSignal(int) {
  if (g_alarmHook != nullptr) g_alarmHook();
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a poll or a blocked write returns EINTR
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  if (g_wakeFd < 0) g_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Install(SIGHUP, OnHangUpSignal);
  Install(SIGTERM, OnHangUpSignal);
  // An interrupt from outside ends the session the same orderly way, with the
  // drop file written back; installed before the console starts, it also
  // keeps ncurses from taking SIGINT over and exiting without the write.
  Install(SIGINT, OnHangUpSignal);
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit reached while writing the drop file back is a failed
  // write (EFBIG, reported as a full disk), not the end of the door.
  std::signal(SIGXFSZ, SIG_IGN);
}

int HangUpWakeFd() { return g_wakeFd; }

void TakeHangUpWake() {
  if (g_wakeCounted == 0) return;
  // A signal between these two lines counts again and is read here: the
  // next call reads nothing, harmlessly.
  g_wakeCounted = 0;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(g_wakeFd, &count, sizeof count);
}

void RaiseHangUp() {
  g_hangUpPending = 1;
  g_hungUp = 1;
}
bool HangUpPending() { return g_hangUpPending != 0; }
void LowerHangUp() { g_hangUpPending = 0; }

bool HungUp() { return g_hungUp != 0; }

void ClearHangUp() {
  g_hangUpPending = 0;
  g_hungUp = 0;
  g_hangUpSignal = 0;
}

std::string HangUpSignalName() {
  switch (g_hangUpSignal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "";
  }
}

void SetHangUpHook(SignalHook hook) { g_hangUpHook = hook; }

void SetAlarmHook(SignalHook hook) {
  g_alarmHook = hook;
  Install(SIGALRM, OnAlarmSignal);
}

}  // namespace platform
