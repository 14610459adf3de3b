// The whole-Bible search as a caller waits for it: the real lampwright binary
// on a pty with the King James set and its search file, a libvterm caller,
// and the time from the Enter after the search text to the last byte of the
// answer, beside the plain in-process scan of the same text (the 66 book
// files read, folded and searched by memmem in this process):
//   - a word search ("lamp feet", its hit list): faster than half the scan;
//   - a failed search of letters inside words ("*xyzzy"): no slower than it;
// and the memory the session keeps (RssAnon) after ten whole-Bible
// searches: within 100 kB of what it kept before them; the same on a set
// whose Psalms is a 50 MB file and that has no search file (the slow way,
// the books mapped; a book over 4 MiB is left out of it, with a line in the
// log), beside the page cache it maps (RssFile).
// Usage: search_pty_bench [rounds].
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::CallerTerminal;
using e2e::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kMenuPrompt = "Enter Number Of Book To Read";
const std::string kSearchPrompt = "SEARCH THE WHOLE BIBLE FOR: ";
const std::string kHitPrompt = "Hit number to read it, ";

[[noreturn]] void Fail(const std::string& what, const CallerTerminal& caller) {
  std::fprintf(stderr, "benchmark failed: %s\n%s", what.c_str(), caller.Screen().c_str());
  std::exit(1);
}

void Expect(bool ok, const std::string& what, const CallerTerminal& caller) {
  if (!ok) Fail(what, caller);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A line of /proc/PID/status in kB ("RssAnon"), -1 when it is not there.
long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

// The plain scan: the 66 book files read, folded to upper case and searched
// by memmem, all in this process.
double PlainScanMs(const fs::path& dir, int rounds) {
  std::array<char, 256> fold{};
  for (int c = 0; c < 256; ++c) {
    fold[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  std::vector<double> ms;
  size_t found = 0;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    for (int book = 1; book <= 66; ++book) {
      std::FILE* in = std::fopen((dir / std::to_string(book)).c_str(), "rb");
      if (in == nullptr) continue;
      std::string text(static_cast<size_t>(fs::file_size(dir / std::to_string(book))), '\0');
      text.resize(std::fread(text.data(), 1, text.size(), in));
      std::fclose(in);
      for (char& c : text) c = fold[static_cast<unsigned char>(c)];
      found += memmem(text.data(), text.size(), "XYZZY", 5) != nullptr;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (found > 0) std::printf("(the plain scan found xyzzy)\n");
  return Median(ms);
}

class Session {
 public:
  Session(const e2e::DoorDirectory& dir, const std::string& config)
      : door_(e2e::DoorBinary(), {config}, dir.Path(),
              {{"LAMPWRIGHT_COM1", caller_.SlavePath()}, {"LAMPWRIGHT_CONSOLE", "none"}}) {
    Expect(caller_.WaitFor(AtPrompt(kMenuPrompt), seconds(10)), "no catalogue", caller_);
  }
  ~Session() {
    caller_.Send("e\r");
    door_.Wait(seconds(10));
  }

  std::function<bool()> AtPrompt(const std::string& prompt) {
    return [this, prompt] { return caller_.Row(23).rfind(prompt, 0) == 0; };
  }

  // One search from the catalogue: the time from the Enter to the last byte
  // of the answer (`answer` on the screen, then 50 ms of quiet), back at
  // the catalogue after it.
  double Search(const std::string& text, const std::string& answer) {
    caller_.Send("s\r");
    Expect(caller_.WaitFor(AtPrompt(kSearchPrompt)), "no search prompt", caller_);
    caller_.Send(text);
    Expect(caller_.WaitFor([&] { return caller_.Row(23).find(text) != std::string::npos; }),
           "no echo", caller_);
    caller_.ClearReceived();
    const Clock::time_point sent = Clock::now();
    caller_.Send("\r");
    Expect(caller_.WaitFor([&] { return caller_.Received().find(answer) != std::string::npos; }),
           "no answer to " + text, caller_);
    caller_.WaitForQuiet(milliseconds(50));
    const double ms =
        std::chrono::duration<double, std::milli>(caller_.LastByteAt() - sent).count();
    if (answer == kHitPrompt) {
      caller_.Send("q\r");
    } else {
      Expect(caller_.WaitFor(AtPrompt(kSearchPrompt)), "no second question", caller_);
      caller_.Send("\r");
    }
    Expect(caller_.WaitFor(AtPrompt(kMenuPrompt)), "not back at the catalogue", caller_);
    caller_.WaitForQuiet(milliseconds(50));
    return ms;
  }

  pid_t Pid() const { return door_.Pid(); }

 private:
  CallerTerminal caller_;
  e2e::DoorProcess door_;
};

void CopySet(const fs::path& from, const e2e::DoorDirectory& to, bool searchFile) {
  for (int n = 1; n <= 66; ++n)
    fs::copy_file(from / std::to_string(n), to.PathOf(std::to_string(n)));
  fs::copy_file(from / "lampwright.idx", to.PathOf("lampwright.idx"));
  if (searchFile) fs::copy_file(from / "lampwright.sdx", to.PathOf("lampwright.sdx"));
}

// RssAnon before and after ten whole-Bible searches of the session.
void KeptMemory(Session& session, const char* name) {
  session.Search("love", kHitPrompt);  // the first search maps the file and reads the index
  const long before = StatusKb(session.Pid(), "RssAnon");
  for (const char* text : {"love", "lamp feet", "\"unto the lord\"", "bless*", "*ove", "god",
                           "NT: love", "in John: lamb", "grace", "the"}) {
    session.Search(text, kHitPrompt);
  }
  const long after = StatusKb(session.Pid(), "RssAnon");
  std::printf(
      "%-44s RssAnon %ld kB -> %ld kB: kept %+ld kB   limit +100 kB   ratio %.2f   "
      "(RssFile %ld kB, VmHWM %ld kB)\n",
      name, before, after, after - before, static_cast<double>(after - before) / 100.0,
      StatusKb(session.Pid(), "RssFile"), StatusKb(session.Pid(), "VmHWM"));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path books = LAMPWRIGHT_BOOKS_DIR;
  if (!fs::exists(books / "lampwright.sdx")) {
    std::fprintf(stderr, "no King James set with its search file (scripts/make-books.sh build)\n");
    return 1;
  }
  const double scan = PlainScanMs(books, rounds);
  std::vector<double> word, failed;
  {
    e2e::DoorDirectory dir;
    CopySet(books, dir, true);
    dir.CopyFixture("door.sys", "door.sys");
    Session session(dir, dir.WriteConfig("DOOR.SYS", "Bench Board"));
    for (int round = 0; round < rounds; ++round) {
      word.push_back(session.Search("lamp feet", kHitPrompt));
      failed.push_back(session.Search("*xyzzy", "No verse holds *xyzzy"));
    }
    std::printf("plain in-process scan of the 66 books (read, fold, memmem): %.3f ms\n", scan);
    std::printf("%-44s median %7.3f ms   limit (half the scan) %7.3f ms   ratio %.2f\n",
                "word search, Enter to the last byte", Median(word), scan / 2,
                Median(word) / (scan / 2));
    std::printf("%-44s median %7.3f ms   limit (the scan) %7.3f ms        ratio %.2f\n",
                "failed search of letters, Enter to last byte", Median(failed), scan,
                Median(failed) / scan);
    KeptMemory(session, "ten searches, King James with its search file");
  }
  {
    // Psalms as a 50 MB file, no search file: every search maps the books.
    e2e::DoorDirectory dir;
    CopySet(books, dir, false);
    std::string psalms;
    {
      std::ifstream in(books / "19", std::ios::binary);
      psalms.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::ofstream out(dir.PathOf("19"), std::ios::binary | std::ios::trunc);
    for (size_t written = 0; written < 50u * 1000 * 1000; written += psalms.size()) out << psalms;
    out.close();
    dir.CopyFixture("door.sys", "door.sys");
    Session session(dir, dir.WriteConfig("DOOR.SYS", "Bench Board"));
    KeptMemory(session, "ten searches, 50 MB Psalms, no search file");
  }
  return 0;
}
