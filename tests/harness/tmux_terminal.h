// A real terminal for end-to-end tests: a tmux server of the test's own (its
// socket in a temporary directory), one window running a shell command, its
// screen read back as text and keys sent to it as a sysop would type them.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace e2e {

class TmuxTerminal {
 public:
  /// Starts `command` (run by /bin/sh) in a `columns` x `rows` window, in
  /// `directory`.
  TmuxTerminal(const std::string& command, const std::string& directory, int columns = 80,
               int rows = 25);
  /// Kills the tmux server and whatever still runs in it.
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  /// Whether tmux could be started (false when it is not installed).
  bool Started() const { return started_; }
  /// The window's screen, one line per row, blanks at the ends trimmed.
  std::string Screen() const;
  /// Waits until the screen holds `text`.
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  bool WaitFor(const std::function<bool(const std::string& screen)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  /// Types `text` as it stands.
  void Type(const std::string& text) const;
  /// Presses keys tmux names ("Up", "F10", "Enter", "C-]", "M-n").
  void Press(const std::string& keys) const;

 private:
  std::string Tmux(const std::string& arguments) const;
  std::string socket_;
  std::string directory_;
  bool started_ = false;
};

}  // namespace e2e
