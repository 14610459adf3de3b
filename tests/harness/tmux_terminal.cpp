#include "tests/harness/tmux_terminal.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace e2e {

namespace {

// A word for /bin/sh: in single quotes, a quote inside closed and reopened.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

}  // namespace

TmuxTerminal::TmuxTerminal(const std::string& command, const std::string& directory, int columns,
                           int rows)
    : directory_(directory) {
  char pattern[] = "/tmp/lampwright-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  socket_ = std::string(pattern) + "/socket";
  if (Run("command -v tmux").empty()) return;
  // The window's terminal is what a sysop's xterm would be; the shell
  // command keeps the window open after the program in it ends, so that
  // what it left on the screen can still be read.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " -c " + Quoted(directory) + " " +
       Quoted("TERM=xterm-256color; export TERM; " + command + "; sleep 600"));
  started_ = WaitFor([](const std::string&) { return true; }, std::chrono::seconds(5));
}

TmuxTerminal::~TmuxTerminal() {
  if (socket_.empty()) return;
  Tmux("kill-server");
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(socket_).parent_path(), ignored);
}

std::string TmuxTerminal::Tmux(const std::string& arguments) const {
  return Run("tmux -S " + Quoted(socket_) + " " + arguments + " 2>/dev/null");
}

std::string TmuxTerminal::Screen() const { return Tmux("capture-pane -p"); }

bool TmuxTerminal::WaitFor(const std::function<bool(const std::string&)>& done,
                           std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string screen = Screen();
    if (!screen.empty() && done(screen)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TmuxTerminal::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
  return WaitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                 timeout);
}

void TmuxTerminal::Type(const std::string& text) const { Tmux("send-keys -l " + Quoted(text)); }

void TmuxTerminal::Press(const std::string& keys) const { Tmux("send-keys " + keys); }

}  // namespace e2e
