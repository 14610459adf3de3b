// The seam through which the door reaches the machine: clock, environment,
// the local screen and terminal, the keyboard, the command processor and the
// caller's line. Two implementations: Linux (system_linux.cpp) and an
// in-memory one for tests (memory_system.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/caller_line.h"
#include "platform/local_screen.h"

namespace platform {

/// The BIOS timer rate: ticks per second.
constexpr double kTicksPerSecond = 18.2065;

class System {
 public:
  virtual ~System() = default;

  // Clock. Only the system clock is read (localtime), so libfaketime moves it.
  /// Time of day as "HH:MM:SS".
  virtual std::string TimeOfDay() = 0;
  /// Today as "MM-DD-YYYY".
  virtual std::string Date() = 0;
  /// The 18.2 Hz tick count since some fixed point.
  virtual uint32_t Ticks() = 0;
  /// Sleeps `ticks` timer ticks (never busy-waits). A local key ends the sleep
  /// early when `keyEnds` is set; the key stays unread.
  virtual void SleepTicks(int ticks, bool keyEnds) = 0;
  /// Waits until a byte arrives on `line` (may be null), a local key is
  /// pressed (only when `watchKeyboard`: a loop that reads just the caller
  /// must not wake for a key it leaves unread), a signal arrives, or the clock
  /// second `seconds` from now begins (1: the next one; the wake-up may come
  /// a fixed part of that second late, the same for every wait of the
  /// process, so that nodes do not all wake at once); and, when `maxTicks`
  /// is not negative, at most that many timer ticks (a begun key sequence
  /// that must be decided).
  virtual void WaitForInput(platform::Line* line, bool watchKeyboard, int maxTicks = -1,
                            int seconds = 1) = 0;

  // Environment.
  virtual std::string GetEnv(const std::string& name) = 0;
  /// The arguments joined by blanks, as DOS hands over the command tail.
  virtual std::string CommandTail() = 0;
  /// DOS major version the door should see (3 or more; tests may say 2).
  virtual int DosVersion() = 0;

  // The local console.
  virtual LocalScreen& Screen() = 0;
  /// Brings the sysop's terminal up to date with the screen (before a wait).
  virtual void Present() = 0;
  /// Whether a sysop's terminal is attached (keys can be pressed).
  virtual bool HasLocalTerminal() = 0;
  /// The next local key without waiting: "" for none, one character, or NUL
  /// followed by the PC scan code of an extended key.
  virtual std::string ReadKey() = 0;
  /// Whether a local key is waiting, without taking it.
  virtual bool KeyWaiting() = 0;
  /// Runs the interactive command processor on the sysop's terminal and
  /// returns when the sysop leaves it; false when it cannot be started.
  virtual bool RunShell() = 0;
  /// Serves the sysop's console of node `node` to `lampwright console` in
  /// `folder` (the settings' runtime; "" for the default); `describe` gives "caller\twhere\tminutes
  /// left" for its listing. "" when served (or when this system has no such thing), else why not.
  virtual std::string ServeConsole(int /*node*/, const std::string& /*folder*/,
                                   std::function<std::string()> /*describe*/) {
    return "";
  }
  /// Whether a console is attached through the node's console socket.
  virtual bool RemoteConsole() { return false; }
  /// Why the console the sysop asked for is not shown (ncurses cannot be
  /// loaded), once: "" when there is nothing new to say.
  virtual std::string TakeConsoleTrouble() { return ""; }

  /// Says the session is LOCAL: the sysop at the keyboard and no caller, so
  /// the console may go to the controlling terminal. Until then the session
  /// is taken to be a caller's, whose console shows only where the sysop
  /// names a terminal.
  virtual void SetLocalSession() {}

  /// Opens the caller's line of port `port` (1 to 15): the line
  /// LAMPWRIGHT_COM<port> names, else `fallbackSpec` when not empty, else
  /// standard input and output when they are a terminal or a socket, else
  /// /dev/ttyS<port-1>. Null when the line cannot be opened; `error` says why.
  virtual std::unique_ptr<platform::Line> OpenLine(int port, const std::string& fallbackSpec,
                                                   std::string* error) = 0;
};

/// The implementation in force.
System& Current();
/// Makes `system` the implementation in force (not owned).
void SetCurrent(System* system);

/// Seconds after midnight of the current time of day (0 to 86399).
int32_t SecondsOfDay();
/// Minutes after midnight of the current time of day (0 to 1439).
int MinuteOfDay();

}  // namespace platform
