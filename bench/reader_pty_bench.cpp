// What a caller waits for: the real lampwright binary on a pty, a libvterm
// caller, and the time from a key to the last byte of the screen it brings.
//   - a book-number choice (the Enter after "40") to the viewer's prompt;
//   - a page down ("3") to the last of its 21 lines;
//   - a search of the largest book with no hit (the Enter after the text) to
//     the failure message;
//   - the CPU time a session idle at the catalogue prompt uses in 10 seconds,
//     and idle in the viewer, with the bytes sent meanwhile.
// Usage: reader_pty_bench [rounds]. Uses the King James book files when they
// have been generated, else stand-in books of the same size as Psalms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"

namespace {

using e2e::CallerTerminal;
using e2e::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kMenuPrompt = "Enter Number Of Book To Read";
const std::string kViewerPrompt = "NUM LOCK Should Be On - Select (";

[[noreturn]] void Fail(const std::string& what, const CallerTerminal& caller) {
  std::fprintf(stderr, "benchmark failed: %s\n%s", what.c_str(), caller.Screen().c_str());
  std::exit(1);
}

void Expect(bool ok, const std::string& what, const CallerTerminal& caller) {
  if (!ok) Fail(what, caller);
}

struct Figures {
  std::vector<double> ms;
  void Print(const char* name) const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-44s median %7.3f ms   min %7.3f   max %7.3f   (%zu rounds)\n", name,
                sorted[sorted.size() / 2], sorted.front(), sorted.back(), sorted.size());
  }
};

// The time from `sent` to the last byte once `done` holds and the line has
// then been quiet for 50 ms (so a screen still being drawn is waited for).
double KeyToLastByte(CallerTerminal& caller, Clock::time_point sent,
                     const std::function<bool()>& done, const std::string& what) {
  Expect(caller.WaitFor(done), what, caller);
  caller.WaitForQuiet(milliseconds(50));
  return std::chrono::duration<double, std::milli>(caller.LastByteAt() - sent).count();
}

// The largest book: the most records.
int LargestBook(const e2e::DoorDirectory& dir) {
  int best = 1;
  uintmax_t bestSize = 0;
  for (int n = 1; n <= 66; ++n) {
    uintmax_t size = std::filesystem::file_size(dir.PathOf(std::to_string(n)));
    if (size > bestSize) {
      bestSize = size;
      best = n;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  e2e::DoorDirectory dir;
  const bool kingJames = dir.CopyKingJamesBooks();
  if (!kingJames) dir.WriteFakeBooks(4534);
  dir.CopyFixture("door.sys", "door.sys");
  const std::string config = dir.WriteConfig("DOOR.SYS", "Bench Board");
  CallerTerminal caller;
  e2e::DoorProcess door(e2e::DoorBinary(), {config}, dir.Path(),
                        {{"LAMPWRIGHT_COM1", caller.SlavePath()}, {"LAMPWRIGHT_CONSOLE", "none"}});
  auto atPrompt = [&](const std::string& prompt) {
    return [&caller, prompt] { return caller.Row(23).rfind(prompt, 0) == 0; };
  };
  Expect(caller.WaitFor(atPrompt(kMenuPrompt), seconds(10)), "no catalogue", caller);
  const int largest = LargestBook(dir);
  std::printf("lampwright on a pty, %s books; largest book %d (%ju records)\n",
              kingJames ? "King James" : "stand-in", largest,
              std::filesystem::file_size(dir.PathOf(std::to_string(largest))) / 80);

  // Idle at the catalogue prompt: CPU time over 10 seconds of wall time.
  caller.WaitForQuiet(milliseconds(200));
  const double cpuBefore = door.CpuSeconds();
  const Clock::time_point idleStart = Clock::now();
  caller.WaitFor([] { return false; }, seconds(10));
  const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double idleCpu = door.CpuSeconds() - cpuBefore;

  Figures choice, pageDown, search;
  for (int round = 0; round < rounds; ++round) {
    // A book-number choice: "40" typed, then the Enter that opens the book.
    caller.Send("40");
    Expect(caller.WaitFor([&] { return caller.Text(23, 66, 2) == "40"; }), "no echo", caller);
    Clock::time_point sent = Clock::now();
    caller.Send("\r");
    choice.ms.push_back(KeyToLastByte(caller, sent, atPrompt(kViewerPrompt), "no viewer"));

    // A page down, then back up (not timed).
    const std::string firstPage = caller.Row(2);
    sent = Clock::now();
    caller.Send("3");
    pageDown.ms.push_back(KeyToLastByte(
        caller, sent, [&] { return caller.Row(2) != firstPage; }, "no page down"));
    caller.Send("9");
    Expect(caller.WaitFor([&] { return caller.Row(2) == firstPage; }), "no page up", caller);
    caller.Send("q");
    Expect(caller.WaitFor(atPrompt(kMenuPrompt)), "no catalogue after q", caller);
  }

  // A search of the largest book that finds nothing: from the Enter after
  // the text to the failure message (the one-second pause follows it).
  caller.Send(std::to_string(largest) + "\r");
  Expect(caller.WaitFor(atPrompt(kViewerPrompt)), "largest book not opened", caller);
  for (int round = 0; round < rounds; ++round) {
    caller.Send("s");
    Expect(caller.WaitFor(atPrompt("SEARCH FOR: ")), "no search prompt", caller);
    caller.Send("xyzzy");
    Expect(caller.WaitFor([&] { return caller.Text(23, 13, 5) == "xyzzy"; }), "no echo", caller);
    caller.ClearReceived();
    const Clock::time_point sent = Clock::now();
    caller.Send("\r");
    Expect(caller.WaitFor([&] {
      return caller.Received().find("SEARCH FOR xyzzy FAILED") != std::string::npos;
    }),
           "no failure message", caller);
    search.ms.push_back(
        std::chrono::duration<double, std::milli>(caller.LastByteAt() - sent).count());
    Expect(caller.WaitFor(atPrompt(kViewerPrompt)), "no prompt after the failure", caller);
  }
  // Idle in the viewer: CPU time and the bytes the caller is sent (the
  // viewer draws its prompt after keys, not on its once-a-second wake-ups).
  caller.WaitForQuiet(milliseconds(200));
  caller.ClearReceived();
  const double viewerCpuBefore = door.CpuSeconds();
  const Clock::time_point viewerStart = Clock::now();
  caller.WaitFor([] { return false; }, seconds(10));
  const double viewerWall = std::chrono::duration<double>(Clock::now() - viewerStart).count();
  const double viewerCpu = door.CpuSeconds() - viewerCpuBefore;
  const size_t viewerBytes = caller.Received().size();

  caller.Send("q");
  Expect(caller.WaitFor(atPrompt(kMenuPrompt)), "no catalogue at the end", caller);
  caller.Send("e\r");
  door.Wait(seconds(10));

  choice.Print("book-number choice (Enter) to viewer prompt");
  pageDown.Print("page down to the last line of the page");
  search.Print("failed search of the largest book");
  std::printf("%-44s %.3f ms CPU in %.1f s wall (%.4f%%)\n", "idle at the catalogue prompt",
              idleCpu * 1000.0, idleWall, 100.0 * idleCpu / idleWall);
  std::printf("%-44s %.3f ms CPU in %.1f s wall, %zu bytes sent\n", "idle in the viewer",
              viewerCpu * 1000.0, viewerWall, viewerBytes);
  return 0;
}
