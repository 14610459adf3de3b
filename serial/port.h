// The seven port operations the door uses, over the line of serial/linux_line.h,
// and the carrier-loss signal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/caller_line.h"

/// Opens port `port` (1 to 15; 0 opens nothing). `fossil` 1: through the
/// "driver", storing 0x1954 in `status` when the line is usable and 0
/// otherwise. `fossil` 0: directly; a line that cannot be opened is run-time
/// error 68. Data bits, parity, speed and flow control are accepted; the line
/// speed is left as the board set it.
void PortOpen(int16_t port, int16_t& status, int dataBits, int parity, int32_t speed,
              int flowControl, int fossil);
/// Releases the port (nothing when none is open). The idle port reset passes
/// `keepConnection` so the caller is not hung up.
void PortClose(bool keepConnection = false);
void PortPurgeInput();
/// 1 when a received character is waiting, else 0.
int PortCharWaiting();
/// The next received character's code; 0 at once when none is waiting.
int PortReadChar();
/// Nonzero when the carrier is off; 0 when no port is open.
int PortNoCarrier();
/// Sends every character; stops at a lost carrier and raises the signal.
/// Bytes held by PortHoldForNextSend go first.
void PortSend(const std::string& text);
/// Holds `bytes` (a colour reset a sender left out, so that its next bytes
/// can go without a position or a colour) to go before whatever is sent next;
/// "" holds nothing but still marks the moment. PortClose sends them.
void PortHoldForNextSend(const std::string& bytes);
/// Whether the hold set last is still there: nothing was sent since.
bool PortHolds();
/// Drops the held bytes (their sender's next bytes make them needless).
void PortDropHold();
/// While `copy` is set (null ends it), what PortSend is given is also added
/// to it, without the held bytes, whether or not a line is open.
void PortCopySentTo(std::string* copy);
/// Hands the line what PortSend gathered (the system's waits do it too).
void PortFlush();
/// Whether sent output still waits for the line to take it (gathered, or
/// held by a caller who reads slowly or by flow control).
bool PortOutputWaiting();

/// The open line, or null (for the wait of the key loops).
platform::Line* PortLine();

/// Whether the caller's terminal decodes UTF-8: the line then translates the
/// door's code page 437 to UTF-8 and the caller's UTF-8 back (also after the
/// idle reset reopens the port). Off until start-up learns otherwise.
void PortSetUtf8(bool utf8);
bool PortUtf8();

/// The carrier-loss signal: raised by the port when it finds the peer gone,
/// and by SIGHUP and SIGTERM (platform/signals.h). It is a pending flag; while
/// armed, the door runs the handler between its own steps
/// (PortHonourCarrierSignal).
using CarrierHandler = void (*)();
void PortArmCarrierSignal(CarrierHandler handler);
void PortDisarmCarrierSignal();
void PortRaiseCarrierSignal();
bool PortCarrierSignalPending();
/// True from the first raise of the signal on, also after the handler ran:
/// the carrier is gone and nothing sent may wait for the line.
bool PortCarrierGone();
/// Why the open line counts as lost when it decided so itself (its output
/// held too long); empty otherwise.
std::string PortLostReason();
/// Runs the handler when the signal is armed and pending.
void PortHonourCarrierSignal();
/// The name of the last signal that raised the carrier-loss signal ("SIGHUP",
/// "SIGTERM", "SIGINT"); "" when none came (the line itself was found gone).
std::string PortCarrierSignalName();
/// Drops a pending signal and the carrier's loss (tests start each case
/// clean).
void PortClearCarrierSignal();
/// The line a drop file chose for the session (DOOR32.SYS: "telnet:fd:5",
/// "stdio"...), used when LAMPWRIGHT_COM<n> is unset.
void PortSetLineSpec(const std::string& setting);
const std::string& PortLineSpec();
/// What the open line is ("stdio", "telnet:fd:5", a tty's path); "" when no
/// line is open or it does not say.
std::string PortLineDescription();
