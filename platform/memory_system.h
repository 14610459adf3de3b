// The in-memory platform for tests: a scripted clock, scripted local keys and
// caller bytes, a captured caller line and an inspectable local screen. Time
// moves only when the door waits or sleeps, so a test of five idle minutes
// runs in microseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/caller_line.h"
#include "platform/system.h"

namespace platform {

/// What the door's caller line did, shared between the test and the line.
struct MemoryLineState {
  std::deque<uint8_t> input;  // bytes the caller has sent, not yet read
  std::string output;         // every byte the door sent
  bool carrier = true;
  int opens = 0;
  int closes = 0;
};

class MemoryLine : public platform::Line {
 public:
  explicit MemoryLine(std::shared_ptr<MemoryLineState> state) : state_(std::move(state)) {}
  int WaitFd() const override { return -1; }
  bool Send(const std::string& bytes) override;
  bool CharWaiting() override;
  int ReadChar() override;
  void PurgeInput() override;
  bool Carrier() override;
  void Close(bool keepConnection) override;

 private:
  std::shared_ptr<MemoryLineState> state_;
};

class MemorySystem : public System {
 public:
  MemorySystem();

  // --- Script -------------------------------------------------------------
  /// Sets the clock to the given date and time of day.
  void SetClock(int year, int month, int day, int hour, int minute, int second);
  /// Seconds (with fractions) since the clock was set; the test's timeline.
  double Elapsed() const { return static_cast<double>(nowMs_ - startMs_) / 1000.0; }
  /// Moves the clock on by `seconds`, delivering what falls due meanwhile.
  void Advance(double seconds);
  /// The caller sends `bytes` `afterSeconds` from now on the timeline.
  void CallerSends(const std::string& bytes, double afterSeconds = 0);
  /// The sysop presses `key` ("x", or "\0" + scan code) after `afterSeconds`.
  void LocalKey(const std::string& key, double afterSeconds = 0);
  /// The caller hangs up after `afterSeconds`.
  void HangUp(double afterSeconds = 0);
  /// Ends the test when the door waits this long on the timeline without an
  /// end (a loop that never finishes would otherwise run forever).
  void SetTimeLimit(double seconds) { limitSeconds_ = seconds; }
  /// Every wait for input wakes `seconds` late, as on a busy machine.
  void SetLateWakeups(double seconds) { lateMs_ = static_cast<int64_t>(seconds * 1000); }

  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void SetCommandTail(const std::string& tail) { tail_ = tail; }
  void SetDosVersion(int major) { dosVersion_ = major; }
  void SetHasTerminal(bool has) { hasTerminal_ = has; }
  /// As if a console were attached through the node's console socket.
  void SetRemoteConsole(bool attached) { remoteConsole_ = attached; }
  /// What the command processor does; returning false means it cannot start.
  void SetShell(std::function<bool()> shell) { shell_ = std::move(shell); }
  /// Makes OpenLine fail (a port that cannot be opened).
  void SetLineFails(bool fails) { lineFails_ = fails; }

  // --- Observation --------------------------------------------------------
  MemoryLineState& LineState() { return *line_; }
  /// Every byte sent to the caller so far.
  const std::string& CallerReceived() const { return line_->output; }
  void ClearCallerReceived() { line_->output.clear(); }
  int Presents() const { return presents_; }
  int Waits() const { return waits_; }
  int ShellRuns() const { return shellRuns_; }

  // --- System -------------------------------------------------------------
  std::string TimeOfDay() override;
  std::string Date() override;
  uint32_t Ticks() override;
  void SleepTicks(int ticks, bool keyEnds) override;
  void WaitForInput(platform::Line* line, bool watchKeyboard, int maxTicks = -1,
                    int seconds = 1) override;
  std::string GetEnv(const std::string& name) override;
  std::string CommandTail() override { return tail_; }
  int DosVersion() override { return dosVersion_; }
  LocalScreen& Screen() override { return screen_; }
  void Present() override { ++presents_; }
  bool HasLocalTerminal() override { return hasTerminal_; }
  bool RemoteConsole() override { return remoteConsole_; }
  std::string ReadKey() override;
  bool KeyWaiting() override;
  bool RunShell() override;
  std::unique_ptr<platform::Line> OpenLine(int port, const std::string& fallbackSpec,
                                           std::string* error) override;

 private:
  struct Event {
    enum Kind { kCaller, kKey, kHangUp } kind;
    std::string bytes;
  };
  void Deliver();
  void MoveTo(int64_t ms);
  int64_t NextEventMs() const;

  int64_t startMs_ = 0;
  int64_t lateMs_ = 0;
  int64_t nowMs_ = 0;  // milliseconds since 1970 on the scripted clock
  double limitSeconds_ = 7 * 86400.0;
  std::multimap<int64_t, Event> events_;
  std::deque<std::string> keys_;
  std::shared_ptr<MemoryLineState> line_;
  std::map<std::string, std::string> env_;
  std::string tail_;
  int dosVersion_ = 6;
  bool hasTerminal_ = true;
  bool remoteConsole_ = false;
  bool lineFails_ = false;
  std::function<bool()> shell_;
  LocalScreen screen_;
  int presents_ = 0;
  int waits_ = 0;
  int shellRuns_ = 0;
};

/// Thrown when a test's timeline passes its limit.
struct TimelineExhausted {};

}  // namespace platform
