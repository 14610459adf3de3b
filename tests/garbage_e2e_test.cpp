// A caller who sends garbage on a pty and over telnet (random bytes, terminal
// keys, telnet commands split across reads): the door keeps answering, the
// status lines stay as they were, and no sysop key acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/garbage.h"
#include "tests/harness/process_session.h"
#include "tests/harness/socket_line.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

constexpr char kXon = 0x11;

struct GarbageFigures {
  int rounds = 0;
  size_t bytes = 0;
  int answers = 0;
  size_t negotiationsSent = 0;
  milliseconds slowestAnswer{0};
};

// The sysop's status lines as the console shows them, with each cell's
// background. Masked: the figures of time and minutes, which move on their
// own, and the terminal letter at the start of row 25, drawn before the
// terminal query ("A") and redrawn after it at the next refresh ("G").
std::string StatusLines(const CallerTerminal& console) {
  std::string text;
  for (int row = 24; row <= 25; ++row) {
    std::string line = console.Row(row);
    for (char& c : line) {
      if (c >= '0' && c <= '9') c = '#';
    }
    if (row == 25 && !line.empty()) line[0] = '?';
    text += line + "\n";
    for (int column = 1; column <= 80; ++column) {
      text += static_cast<char>('A' + console.Background(row, column) + 1);
    }
    text += "\n";
  }
  return text;
}

// Proof that the door still answers after the garbage: back to a freshly
// drawn catalogue (Enter ends whatever prompt the garbage left, Q leaves a
// book), then a book opens with its first line, and Q leads back again.
bool AnswersOnce(DoorRun& run, std::string& transcript, std::string* why) {
  CallerTerminal& caller = run.Caller();
  auto freshCatalogue = [&] {
    run.PumpConsole();
    return caller.Received().find("\x1b[2J") != std::string::npos &&
           DoorRun::PromptShown(caller, kMenuPrompt);
  };
  // Until the door has worked through the garbage.
  run.WaitUntilQuiet(milliseconds(150));
  transcript += caller.Received();
  if (!run.BackToCatalogue()) {
    *why = "no catalogue after the garbage\n";
    return false;
  }
  run.WaitUntilQuiet(milliseconds(50));
  caller.Send("40\r");
  if (!caller.WaitFor([&] {
        run.PumpConsole();
        return caller.Row(2) == e2e::DoorDirectory::FakeLine(40, 1) &&
               DoorRun::PromptShown(caller, kViewerPrompt);
      })) {
    *why = "book 40 did not open\n";
    return false;
  }
  transcript += caller.Received();
  caller.ClearReceived();
  caller.Send("q");
  if (!caller.WaitFor(freshCatalogue)) {
    *why = "Q did not lead back to the catalogue\n";
    return false;
  }
  return true;
}

// A few tries: a key of the garbage still on its way can spoil one.
bool StillAnswers(DoorRun& run, GarbageFigures& figures, std::string& transcript,
                  std::string* why) {
  const Clock::time_point start = Clock::now();
  std::string failures;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The garbage can hold many lines typed ahead, each one a search the
    // door works through in turn, and a book's failed search stays a second
    // whatever the caller types. Before trying again, wait until the door
    // has been quiet longer than any message.
    if (attempt > 0) run.WaitUntilQuiet(milliseconds(3000), seconds(180));
    if (AnswersOnce(run, transcript, why)) {
      ++figures.answers;
      figures.slowestAnswer = std::max(
          figures.slowestAnswer, std::chrono::duration_cast<milliseconds>(Clock::now() - start));
      return true;
    }
    failures += *why;
  }
  *why = failures;
  return false;
}

void SendGarbage(DoorRun& run, Wire wire, e2e::SocketLine* line, GarbageFigures& figures,
                 std::string& transcript, std::mt19937& rng, double duration) {
  CallerTerminal& caller = run.Caller();
  CallerTerminal& console = run.Console();
  const std::string status = StatusLines(console);
  auto send = [&](const std::string& bytes) {
    // In pieces of random size, so sequences and commands arrive split
    // across the door's reads.
    for (size_t at = 0; at < bytes.size();) {
      const size_t piece = std::min(bytes.size() - at, static_cast<size_t>(RandomInt(rng, 1, 512)));
      const std::string part = bytes.substr(at, piece);
      if (wire == Wire::kTelnet) {
        line->SendRaw(part);
      } else {
        caller.Send(part);
      }
      at += piece;
      caller.Pump(milliseconds(RandomInt(rng, 0, 1) == 0 ? 0 : RandomInt(rng, 1, 5)));
      run.PumpConsole();
    }
    figures.bytes += bytes.size();
  };

  if (wire == Wire::kTelnet) send(e2e::EveryTelnetCommand(&figures.negotiationsSent));
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(duration));
  while (Clock::now() < end) {
    std::string burst;
    switch (RandomInt(rng, 0, wire == Wire::kTelnet ? 3 : 2)) {
      case 0:
        burst = e2e::RandomBytes(rng, static_cast<size_t>(RandomInt(rng, 1, 64)), wire);
        break;
      case 1:
        burst = e2e::RandomBytes(rng, static_cast<size_t>(RandomInt(rng, 1024, 8192)), wire);
        break;
      case 2:
        burst = e2e::RandomKeys(rng, RandomInt(rng, 1, 20));
        break;
      default:
        burst = e2e::RandomTelnetCommands(rng, RandomInt(rng, 1, 50), &figures.negotiationsSent);
    }
    // A terminal gives back the output that an XOFF in the garbage held.
    send(burst + kXon);
    ++figures.rounds;
    std::string why;
    if (!StillAnswers(run, figures, transcript, &why)) {
      ADD_FAILURE() << why << run.Diagnostics();
      return;
    }
    if (StatusLines(console) != status) {
      ADD_FAILURE() << "the status lines changed:\n"
                    << status << "now:\n"
                    << StatusLines(console) << run.Diagnostics();
      return;
    }
  }
}

void GarbageSession(Wire wire) {
  const uint32_t seed = RunSeed();
  std::mt19937 rng(seed);
  const double duration = SoakSeconds() > 0 ? SoakSeconds() : 3.0;
  DoorRunOptions options;
  options.console = true;
  DoorRun run(options);
  // A sysop's shell that only leaves a mark: F5 must never run it.
  run.UseMarkingShell();
  std::unique_ptr<e2e::SocketLine> line;
  if (wire == Wire::kTelnet) {
    line = std::make_unique<e2e::SocketLine>(run.Caller(), /*telnet=*/true);
    run.Environment()["LAMPWRIGHT_COM1"] = line->LineSetting();
  }
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(Started(run));
  if (line) line->DoorStarted();
  ASSERT_TRUE(run.Console().WaitForText("HOME=Help")) << run.Diagnostics();

  GarbageFigures figures;
  std::string transcript;
  SendGarbage(run, wire, line.get(), figures, transcript, rng, duration);

  CallerTerminal& caller = run.Caller();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  caller.Pump();
  transcript += caller.Received();
  // No sysop key took effect: the drop file carries every flag, the security
  // level and the minutes as read; no shell ran and no chat opened.
  EXPECT_EQ(WriteBackFaults(run, FixtureMinutesAfter(SecondsSince(started))), "");
  EXPECT_FALSE(run.Dir().Exists("shell-ran"));
  EXPECT_EQ(transcript.find("Sysop CHAT"), std::string::npos);
  EXPECT_EQ(transcript.find("Sysop has exited to DOS"), std::string::npos);
  if (line) {
    // The door offered echo and suppress-go-ahead first, and answered each
    // negotiation at most once (no negotiation loop).
    const std::vector<std::string> commands = line->Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], e2e::TelnetCommand(e2e::kTelnetWill, 1));
    EXPECT_EQ(commands[1], e2e::TelnetCommand(e2e::kTelnetWill, 3));
    EXPECT_LE(commands.size(), 2 + figures.negotiationsSent);
  }
  Report(std::string(wire == Wire::kTelnet ? "garbage over telnet: " : "garbage on a pty: ") +
         std::to_string(figures.rounds) + " bursts, " + std::to_string(figures.bytes) + " bytes, " +
         std::to_string(figures.answers) + " answers checked, slowest answer " +
         Milliseconds(figures.slowestAnswer) + ", seed " + std::to_string(seed));
}

TEST(Garbage, OnAPtyTheDoorKeepsAnsweringAndNoSysopKeyActs) { GarbageSession(Wire::kPty); }

TEST(Garbage, OverTelnetTheDoorKeepsAnsweringAndNoSysopKeyActs) { GarbageSession(Wire::kTelnet); }

}  // namespace
}  // namespace e2e
