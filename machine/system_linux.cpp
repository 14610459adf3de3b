// The real machine behind the platform seam. The clock is read only from the
// system (CLOCK_REALTIME and localtime, which libfaketime moves in end-to-end
// tests); every wait sleeps in poll or nanosleep, never spins.
#include "machine/system_linux.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console_choice.h"
#include "console/console_ncurses.h"
#include "console/console_socket.h"
#include "platform/caller_line.h"
#include "platform/monotonic.h"
#include "platform/signals.h"

namespace platform {

namespace {

constexpr int kDefaultDosVersion = 6;

timespec Now(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return now;
}

// The local time of the clock's current second, converted only when the
// second has changed since the last call: the door asks for the time of day
// several times a key.
const tm& LocalNow() {
  static time_t convertedSecond = -1;
  static tm converted;
  const time_t seconds = Now(CLOCK_REALTIME).tv_sec;
  if (seconds != convertedSecond) {
    localtime_r(&seconds, &converted);
    convertedSecond = seconds;
  }
  return converted;
}

std::string FormatLocalTime(const char* format) {
  char text[32];
  size_t length = strftime(text, sizeof text, format, &LocalNow());
  return std::string(text, length);
}

// "HH:MM:SS" of the current second.
std::string ClockText() {
  const tm& now = LocalNow();
  std::string text = "00:00:00";
  auto put = [&text](size_t at, int value) {
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  put(0, now.tm_hour);
  put(3, now.tm_min);
  put(6, now.tm_sec);
  return text;
}

int64_t WallMs() {
  const timespec now = Now(CLOCK_REALTIME);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// When a wait must end: at `spreadMs` into the clock second `seconds` from
// now, and, when `byTick`, when the tick count reaches `tick`.
class Deadline {
 public:
  Deadline(int seconds, uint32_t tick, bool byTick, int spreadMs)
      : wallMs_((WallMs() / 1000 + std::max(seconds, 1)) * 1000 + spreadMs),
        tickAt_(static_cast<double>(tick) / kTicksPerSecond),
        byTick_(byTick) {}

  /// Milliseconds left (0 when the deadline has come).
  int MsLeft() const {
    int64_t left = wallMs_ - WallMs();
    if (byTick_) {
      left =
          std::min(left, static_cast<int64_t>(std::ceil((tickAt_ - MonotonicSeconds()) * 1000.0)));
    }
    return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, INT32_MAX));
  }

 private:
  int64_t wallMs_;
  double tickAt_;
  bool byTick_;
};

// poll for `ms` milliseconds: the number of ready descriptors, 0 when the
// time is up, -1 after a signal.
int Poll(std::vector<pollfd>& fds, int ms) {
  return poll(fds.empty() ? nullptr : fds.data(), fds.size(), ms);
}

// How far into a second this process's waits end: nodes spread over the
// first 400 ms instead of all waking at once, early enough in the second
// that a busy machine does not push the wake-up into the next one.
int SpreadMs() { return static_cast<int>((static_cast<uint32_t>(getpid()) * 7919U) % 400U); }

bool SameFile(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

class LinuxSystem : public System {
 public:
  LinuxSystem(int argc, char** argv, LineDriver lines) : lines_(lines) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) tail_ += ' ';
      tail_ += argv[i];
    }
  }

  std::string TimeOfDay() override { return ClockText(); }
  std::string Date() override { return FormatLocalTime("%m-%d-%Y"); }

  uint32_t Ticks() override {
    // Wraps like the BIOS count would if it did not reset at midnight.
    return static_cast<uint32_t>(
        static_cast<uint64_t>(std::floor(MonotonicSeconds() * kTicksPerSecond)));
  }

  void SleepTicks(int ticks, bool keyEnds) override {
    Present();
    if (ticks <= 0) return;
    const double deadline = MonotonicSeconds() + ticks / kTicksPerSecond;
    for (;;) {
      // Output the line could not take yet leaves while the door sleeps.
      lines_.flushPendingOutput();
      if (keyEnds && KeyWaiting()) return;
      int ms = static_cast<int>(std::ceil((deadline - MonotonicSeconds()) * 1000.0));
      if (ms <= 0) return;
      std::vector<pollfd> fds;
      int keyFd = keyEnds ? console_.KeyFd() : -1;
      if (keyFd >= 0) fds.push_back({keyFd, POLLIN, 0});
      size_t serverFrom = 0;
      size_t serverTo = 0;
      AddConsoleAndHeldOutput(fds, serverFrom, serverTo);
      if (fds.empty()) {
        const bool slept = SleepMs(ms);
        lines_.waited();
        if (!slept && errno == EINTR) return;
        continue;
      }
      const int ready = poll(fds.data(), fds.size(), ms);
      lines_.waited();
      if (ready < 0 && errno == EINTR) return;  // a signal to honour
      ServeConsoleIfReady(fds, serverFrom, serverTo);
      if (keyFd >= 0 && KeyboardGone(fds[0])) continue;
    }
  }

  void WaitForInput(platform::Line* line, bool watchKeyboard, int maxTicks = -1,
                    int seconds = 1) override {
    Present();
    lines_.flushPendingOutput();
    if (watchKeyboard && KeyWaiting()) return;
    if (line != nullptr && line->CharWaiting()) return;
    // A hang-up signal that comes after the flag is looked at here makes the
    // wake descriptor readable, which ends this wait at once instead of the
    // signal being slept through to the deadline. A flag already up ends one
    // wait only, so one that nobody takes (while the port is being reset)
    // cannot make the waits spin.
    TakeHangUpWake();
    if (!HangUpPending()) {
      pendingSeen_ = false;
    } else if (!pendingSeen_) {
      pendingSeen_ = true;
      return;
    }
    std::vector<pollfd> fds;
    int lineFd = line != nullptr ? line->WaitFd() : -1;
    if (lineFd >= 0) fds.push_back({lineFd, POLLIN, 0});
    int keyFd = watchKeyboard ? console_.KeyFd() : -1;
    if (keyFd >= 0) fds.push_back({keyFd, POLLIN, 0});
    const int wakeFd = HangUpWakeFd();
    if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});
    // The console socket is always watched: what comes there is taken at
    // once (a key is kept for the next read), so it never makes a wait spin.
    size_t serverFrom = 0;
    size_t serverTo = 0;
    // Held output does not end the wait; it only moves on when it can.
    const int outFd = AddConsoleAndHeldOutput(fds, serverFrom, serverTo);
    const Deadline deadline(seconds, maxTicks >= 0 ? Ticks() + static_cast<uint32_t>(maxTicks) : 0,
                            maxTicks >= 0, spreadMs_);
    for (;;) {
      const int ms = deadline.MsLeft();
      if (ms <= 0) return;
      const int ready = Poll(fds, ms);
      lines_.waited();
      if (ready <= 0) return;  // the time is up, or a signal
      bool outputOnly = true;
      for (const pollfd& fd : fds) {
        if (fd.revents == 0) continue;
        if (fd.fd == outFd && fd.events == POLLOUT) continue;
        outputOnly = false;
      }
      if (!outputOnly) break;
      lines_.flushPendingOutput();
      if (lines_.pendingOutputFd() < 0) fds.pop_back();
    }
    lines_.flushPendingOutput();
    ServeConsoleIfReady(fds, serverFrom, serverTo);
    for (const pollfd& fd : fds) {
      if (fd.fd == keyFd && fd.events == POLLIN) KeyboardGone(fd);
    }
    // A line that hung up stays "ready" for ever. When the line itself says
    // the carrier is gone, the door's next pass notices and ends at once;
    // otherwise this waits out the deadline instead of returning again and
    // again.
    if (lineFd >= 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
        !line->CharWaiting() && line->Carrier()) {
      std::vector<pollfd> wake;
      if (wakeFd >= 0) wake.push_back({wakeFd, POLLIN, 0});
      const int ms = deadline.MsLeft();
      if (ms > 0) Poll(wake, ms);
      lines_.waited();
    }
  }

  std::string GetEnv(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
  }

  std::string CommandTail() override { return tail_; }

  int DosVersion() override {
    std::string text = GetEnv("LAMPWRIGHT_DOS_VERSION");
    char* end = nullptr;
    long version = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || version < 0 || version > 99) return kDefaultDosVersion;
    return static_cast<int>(version);
  }

  LocalScreen& Screen() override { return screen_; }

  void Present() override {
    EnsureConsole();
    console_.Present(screen_);
    server_.Present(screen_);
  }

  bool HasLocalTerminal() override {
    EnsureConsole();
    return console_.Shown() || server_.Attached();
  }

  std::string ReadKey() override {
    EnsureConsole();
    std::string key = console_.ReadKey();
    lastKeyRemote_ = key.empty() && server_.KeyWaiting();
    return key.empty() ? server_.ReadKey() : key;
  }

  bool KeyWaiting() override {
    EnsureConsole();
    return console_.KeyWaiting() || server_.KeyWaiting();
  }

  std::string ServeConsole(int node, const std::string& folder,
                           std::function<std::string()> describe) override {
    return server_.Serve(ConsoleFolder(GetEnv("XDG_RUNTIME_DIR"), folder), node,
                         std::move(describe));
  }

  bool RemoteConsole() override { return server_.Attached(); }
  std::string TakeConsoleTrouble() override { return std::exchange(consoleTrouble_, ""); }

  bool RunShell() override {
    EnsureConsole();
    lines_.flushPendingOutput();  // what the caller was shown before the shell
    // However the shell ends, the caller's line is looked at again after it.
    struct WaitedAfter {
      LineDriver& lines;
      ~WaitedAfter() { lines.waited(); }
    } waitedAfter{lines_};
    if (server_.Attached() && (lastKeyRemote_ || !console_.Shown())) {
      // F5 from the attached console: the sysop's own shell runs on its
      // terminal; the door's SHELL is not the sysop's there.
      return server_.RunShell();
    }
    if (!console_.Shown()) return false;
    std::string shell = GetEnv("SHELL");
    if (!shell.empty() && console_.RunShell(shell)) return true;
    return shell != "/bin/sh" && console_.RunShell("/bin/sh");
  }

  std::unique_ptr<platform::Line> OpenLine(int port, const std::string& fallbackSpec,
                                           std::string* error) override {
    std::string setting = GetEnv("LAMPWRIGHT_COM" + std::to_string(port));
    if (setting.empty()) setting = fallbackSpec;
    std::unique_ptr<platform::Line> line = lines_.open(port, setting, error);
    if (line == nullptr) return nullptr;
    int fd = line->WaitFd();
    caller_.lineOpen = true;
    caller_.lineIsStdio = fd == 0 || fd == 1 || (fd >= 0 && (SameFile(fd, 0) || SameFile(fd, 1)));
    caller_.lineTerminal = TerminalDeviceOfFd(fd);
    if (console_.Shown()) {
      // A console already up (an early message) leaves a terminal that
      // turns out to carry the caller: no caller byte may reach a sysop key.
      if (!ConsoleMayUse(console_.Device(), caller_)) console_.Stop();
    } else {
      // Refused while the line could still have been standard input and
      // output: decided again now that it is known.
      consoleDecided_ = false;
    }
    return line;
  }

  void SetLocalSession() override {
    caller_.local = true;
    if (!console_.Shown()) consoleDecided_ = false;
  }

 private:
  // The console starts at its first use, so that the caller's line is known
  // by then when it can be, and is placed by the one rule of
  // console/console_choice.h.
  void EnsureConsole() {
    if (consoleDecided_) return;
    consoleDecided_ = true;
    std::string device = ChooseConsoleTerminal(GetEnv("LAMPWRIGHT_CONSOLE"), caller_);
    if (!device.empty() && !console_.Start(device)) consoleTrouble_ = console_.Problem();
  }

  // Adds what every wait watches besides the caller and the keyboard: the
  // console socket (entries `from` to `to`) and the line's end while output
  // is held there. Returns that end, -1 when no output is held.
  int AddConsoleAndHeldOutput(std::vector<pollfd>& fds, size_t& from, size_t& to) {
    from = fds.size();
    server_.AddFds(fds);
    to = fds.size();
    const int outFd = lines_.pendingOutputFd();
    if (outFd >= 0) fds.push_back({outFd, POLLOUT, 0});
    return outFd;
  }

  // Sleeps `ms` milliseconds; false when a signal (or an error) ended it early.
  static bool SleepMs(int ms) {
    timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    return nanosleep(&pause, nullptr) == 0;
  }

  void ServeConsoleIfReady(const std::vector<pollfd>& fds, size_t from, size_t to) {
    for (size_t i = from; i < to && i < fds.size(); ++i) {
      if (fds[i].revents != 0) {
        server_.Service();
        return;
      }
    }
  }

  // A sysop's terminal that hung up would make every poll return at once:
  // the console goes headless instead. True when that happened.
  bool KeyboardGone(const pollfd& key) {
    if ((key.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return false;
    console_.Stop();
    return true;
  }

  std::string tail_;
  LineDriver lines_;
  LocalScreen screen_;
  Console console_;
  ConsoleServer server_;
  bool lastKeyRemote_ = false;
  bool pendingSeen_ = false;
  const int spreadMs_ = SpreadMs();
  bool consoleDecided_ = false;
  std::string consoleTrouble_;  // said once in the session log
  CallerConnection caller_;
};

}  // namespace

std::unique_ptr<System> MakeLinuxSystem(int argc, char** argv, LineDriver lines) {
  return std::make_unique<LinuxSystem>(argc, argv, lines);
}

}  // namespace platform
