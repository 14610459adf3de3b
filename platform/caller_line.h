// The caller's line as the platform seam sees it: the bytes both ways and
// the carrier. serial/ implements it for Linux (a tty, an inherited
// descriptor, standard input and output, telnet over any of these); the
// in-memory platform implements it for tests.
#pragma once

#include <memory>
#include <string>

namespace platform {

class Line {
 public:
  virtual ~Line() = default;
  /// Descriptor to wait on for received bytes; -1 when there is none.
  virtual int WaitFd() const = 0;
  /// Queues the bytes and hands the kernel what it takes now, never waiting
  /// (output held by XOFF or a caller who stops reading stays queued, up to
  /// a bound); false when the peer is gone (the carrier is then lost).
  virtual bool Send(const std::string& bytes) = 0;
  /// Descriptor to wait on (for writing) while queued output waits; -1 when
  /// nothing waits.
  virtual int OutputWaitFd() const { return -1; }
  /// Hands the kernel what it takes now of the queued output, never waiting.
  virtual void Flush() {}
  /// From now on Send only queues, and the queue goes to the kernel at Flush
  /// (the system's waits flush every line) or once it grows large: what the
  /// door draws for one key leaves in one write. The line may then also look
  /// for received bytes (and the end of the connection) only once between
  /// two waits of the system (LineDriver::waited).
  virtual void GatherOutput() {}
  /// Why the line counts as lost when the line itself decided it (output held
  /// too long); empty otherwise.
  virtual std::string LostReason() const { return ""; }
  /// What the line is, for the session log ("stdio", "telnet:fd:5",
  /// "/dev/ttyUSB0"); empty when it does not say.
  virtual std::string Description() const { return ""; }
  /// True when a received byte is waiting (reads what the kernel holds).
  virtual bool CharWaiting() = 0;
  /// The next received byte, or -1 at once when none is waiting.
  virtual int ReadChar() = 0;
  /// Discards every received byte not yet read.
  virtual void PurgeInput() = 0;
  /// True while the carrier is present (DCD; the peer still connected).
  virtual bool Carrier() = 0;
  /// True when a lost carrier raises nothing to wait on (a tty with modem
  /// lines, whose DCD drop makes no signal or poll event): a waiting session
  /// then asks Carrier every second.
  virtual bool CarrierOnlyByAsking() const { return false; }
  /// Releases the line; `keepConnection` leaves the connection up (DTR stays
  /// raised on a tty, descriptors stay open) for the idle reset.
  virtual void Close(bool keepConnection) = 0;
};

/// What the Linux system needs of the Linux lines, which serial/ implements:
/// the program hands serial's routines down to the seam, so the seam never
/// includes what is built on it.
struct LineDriver {
  /// Opens the line of port `port` that `setting` names (the value of
  /// LAMPWRIGHT_COM<port>, or the drop file's choice); null with `error` set
  /// when it cannot be opened.
  std::unique_ptr<Line> (*open)(int port, const std::string& setting, std::string* error);
  /// The descriptor to wait on for writing while a line holds queued output;
  /// -1 when none does.
  int (*pendingOutputFd)();
  /// Hands the kernel what it takes now of every line's queued output.
  void (*flushPendingOutput)();
  /// Called when a wait has ended (after the poll or the sleep itself): the
  /// lines' descriptors may hold news since they were last looked at.
  void (*waited)();
};

}  // namespace platform
