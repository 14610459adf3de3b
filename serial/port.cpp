// The seven port operations over the caller's line the platform opens, and
// the carrier-loss signal.
//
// Both modes reach the same lines: the "FOSSIL driver" answers its signature
// when the line is usable, the direct mode treats a line that cannot be opened
// as a device failure. The interrupt number has no meaning on Linux.
#include "serial/port.h"

#include <memory>
#include <string>

#include "platform/signals.h"
#include "platform/system.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/linux_line.h"
#include "serial/utf8_line.h"

namespace {

// What the FOSSIL driver's initialisation answers when it is present.
constexpr int16_t kFossilSignature = 0x1954;

std::unique_ptr<platform::Line> g_line;
std::string g_lineSpec;
bool g_utf8 = false;

// The signal itself is the platform's hang-up flag, which SIGHUP and SIGTERM
// raise too (platform/signals.h).
CarrierHandler g_carrierHandler = nullptr;

// PortHoldForNextSend's bytes, while nothing else was sent.
bool g_holding = false;
std::string g_held;
std::string* g_sentCopy = nullptr;  // PortCopySentTo's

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
  if (g_line) g_line->GatherOutput();
  if (fossil == 1) {
    status = g_line ? kFossilSignature : 0;
    return;
  }
  if (!g_line) {
    throw platform::RunTimeError(kDeviceUnavailable, "COM" + std::to_string(port), error);
  }
}

void PortClose(bool keepConnection) {
  const bool holding = g_holding;
  g_holding = false;
  if (!g_line) return;
  // Also after the board's signal: a caller still on the line goes back to
  // the board with the colour reset.
  if (holding && !g_held.empty() && g_line->Carrier()) g_line->Send(g_held);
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
  if (g_sentCopy != nullptr) *g_sentCopy += text;
  if (!g_line || text.empty()) return;
  bool sent;
  if (g_holding) {
    g_holding = false;
    sent = g_line->Send(g_held + text);
  } else {
    sent = g_line->Send(text);
  }
  if (!sent) PortRaiseCarrierSignal();
}

void PortHoldForNextSend(const std::string& bytes) {
  g_holding = g_line != nullptr;
  g_held = bytes;
}

bool PortHolds() { return g_holding; }

void PortCopySentTo(std::string* copy) { g_sentCopy = copy; }

void PortDropHold() { g_holding = false; }

void PortFlush() {
  if (g_line) g_line->Flush();
}

bool PortOutputWaiting() { return g_line && g_line->OutputWaitFd() >= 0; }

platform::Line* PortLine() { return g_line.get(); }

void PortSetUtf8(bool utf8) {
  if (utf8 && !g_utf8 && g_line) g_line = serial::WrapUtf8(std::move(g_line));
  // Turning it off needs the port reopened (only tests do that).
  g_utf8 = utf8;
}

bool PortUtf8() { return g_utf8; }

void PortArmCarrierSignal(CarrierHandler handler) { g_carrierHandler = handler; }
void PortDisarmCarrierSignal() { g_carrierHandler = nullptr; }
void PortRaiseCarrierSignal() { platform::RaiseHangUp(); }
bool PortCarrierSignalPending() { return platform::HangUpPending(); }
bool PortCarrierGone() { return platform::HungUp(); }
void PortClearCarrierSignal() { platform::ClearHangUp(); }

std::string PortLostReason() { return g_line ? g_line->LostReason() : ""; }

void PortHonourCarrierSignal() {
  if (g_carrierHandler == nullptr || !platform::HangUpPending()) return;
  // Disarmed and taken before the handler runs, so it runs once even when it
  // sends (and fails to send) again itself.
  CarrierHandler handler = g_carrierHandler;
  g_carrierHandler = nullptr;
  platform::LowerHangUp();  // the handler may still ask which signal it was
  handler();
}

void PortSetLineSpec(const std::string& setting) { g_lineSpec = setting; }

const std::string& PortLineSpec() { return g_lineSpec; }

std::string PortLineDescription() { return g_line ? g_line->Description() : ""; }

std::string PortCarrierSignalName() { return platform::HangUpSignalName(); }
