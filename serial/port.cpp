// The seven port operations over the caller's line the platform opens, and
// the carrier-loss signal.
//
// Both modes reach the same lines: the "FOSSIL driver" answers its signature
// when the line is usable, the direct mode treats a line that cannot be opened
// as a device failure. The interrupt number has no meaning on Linux.
#include "serial/port.h"

#include <csignal>
#include <memory>
#include <string>

#include "platform/run_time_error.h"
#include "platform/system.h"
#include "serial/line.h"
#include "serial/utf8_line.h"

namespace {

// What the FOSSIL driver's initialisation answers when it is present.
constexpr int16_t kFossilSignature = 0x1954;
// Run-time error 68, "Device unavailable".
constexpr int kDeviceUnavailable = 68;

std::unique_ptr<serial::Line> g_line;
std::string g_lineSpec;
bool g_utf8 = false;

// Set by the port and by SIGHUP/SIGTERM; the door looks at it between its own
// steps, so the signal handler does nothing but set it.
volatile sig_atomic_t g_carrierPending = 0;
// Set with it, and never taken back when the handler runs: once the carrier
// is gone, nothing sent may wait for the line.
volatile sig_atomic_t g_carrierGone = 0;
CarrierHandler g_carrierHandler = nullptr;

SignalHook g_signalHook = nullptr;

volatile sig_atomic_t g_signalNumber = 0;

extern "C" void OnHangUpSignal(int number) {
  g_signalNumber = number;
  g_carrierPending = 1;
  g_carrierGone = 1;
  if (g_signalHook != nullptr) g_signalHook();
}

}  // namespace

void PortOpen(int16_t port, int16_t& status, int /*dataBits*/, int /*parity*/, int32_t /*speed*/,
              int /*flowControl*/, int fossil) {
  // The line settings are fixed by the line itself: raw bytes, the board's
  // speed, RTS/CTS and XON/XOFF (serial/line_linux.cpp).
  if (port == 0) return;
  PortClose(false);
  std::string error;
  g_line = platform::Current().OpenLine(port, g_lineSpec, &error);
  if (g_line && g_utf8) g_line = serial::WrapUtf8(std::move(g_line));
  if (fossil == 1) {
    status = g_line ? kFossilSignature : 0;
    return;
  }
  if (!g_line) {
    throw platform::RunTimeError(kDeviceUnavailable, "COM" + std::to_string(port), error);
  }
}

void PortClose(bool keepConnection) {
  if (!g_line) return;
  g_line->Close(keepConnection);
  g_line.reset();
}

void PortPurgeInput() {
  if (g_line) g_line->PurgeInput();
}

int PortCharWaiting() {
  if (!g_line) return 0;
  if (g_line->CharWaiting()) return 1;
  if (!g_line->Carrier()) PortRaiseCarrierSignal();
  return 0;
}

int PortReadChar() {
  if (!g_line) return 0;
  int ch = g_line->ReadChar();
  return ch < 0 ? 0 : ch;
}

int PortNoCarrier() {
  if (!g_line) return 0;
  return g_line->Carrier() ? 0 : 1;
}

void PortSend(const std::string& text) {
  if (!g_line || text.empty()) return;
  if (!g_line->Send(text)) PortRaiseCarrierSignal();
}

serial::Line* PortLine() { return g_line.get(); }

void PortSetUtf8(bool utf8) {
  if (utf8 && !g_utf8 && g_line) g_line = serial::WrapUtf8(std::move(g_line));
  // Turning it off needs the port reopened (only tests do that).
  g_utf8 = utf8;
}

bool PortUtf8() { return g_utf8; }

void PortArmCarrierSignal(CarrierHandler handler) { g_carrierHandler = handler; }
void PortDisarmCarrierSignal() { g_carrierHandler = nullptr; }
void PortRaiseCarrierSignal() {
  g_carrierPending = 1;
  g_carrierGone = 1;
}
bool PortCarrierSignalPending() { return g_carrierPending != 0; }
bool PortCarrierGone() { return g_carrierGone != 0; }
void PortClearCarrierSignal() {
  g_carrierPending = 0;
  g_carrierGone = 0;
  g_signalNumber = 0;
}

std::string PortLostReason() { return g_line ? g_line->LostReason() : ""; }

void PortHonourCarrierSignal() {
  if (g_carrierHandler == nullptr || g_carrierPending == 0) return;
  // Disarmed and taken before the handler runs, so it runs once even when it
  // sends (and fails to send) again itself.
  CarrierHandler handler = g_carrierHandler;
  g_carrierHandler = nullptr;
  g_carrierPending = 0;
  handler();
}

void PortSetLineSpec(const std::string& setting) { g_lineSpec = setting; }

const std::string& PortLineSpec() { return g_lineSpec; }

std::string PortCarrierSignalName() {
  switch (g_signalNumber) {
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "";
  }
}

void PortSetSignalHook(SignalHook hook) { g_signalHook = hook; }

void PortInstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnHangUpSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a poll or a blocked write returns EINTR
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // An interrupt from outside ends the session the same orderly way, with the
  // drop file written back; installed before the console starts, it also
  // keeps ncurses from taking SIGINT over and exiting without the write.
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}
