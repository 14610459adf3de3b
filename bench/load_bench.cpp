// Lampwright under load: real door processes on ptys, driven by a small pty
// client of its own (one thread polling every caller's line), with figures
// from the kernel's accounting.
//   - 50 sessions at once, each in its own directory with its own DOOR.SYS
//     (node N, COM1:) and configuration, the book files linked in:
//       CPU of all of them idle at the catalogue prompt (utime + stime from
//       /proc/<pid>/stat, as % of one core, over at least 10 s);
//       key-to-screen of all of them paging Psalms at once (100 pages each):
//       from sending "3" to the last byte of the page, which the viewer's
//       prompt ends;
//       peak resident memory of one session (VmHWM).
//   - one session alone: key-to-screen of a book-number choice, a page down
//     and a failed search of Psalms; start-up to the first catalogue byte with
//     a terminal that answers the cursor-position request at once.
// Prints one table (Markdown) on standard output; exits 1 when a figure
// misses its limit.
//   - a crowd of 1,000 sessions idle at the catalogue beside as many
//     programs that only wait for a key on their ptys, as many that write
//     the catalogue's bytes every 90 s, as the catalogue redraws itself, and
//     as many that write them after the system calls an idle door makes and
//     nothing else: the CPU of each crowd, and the doors' wake-ups (the run
//     count of /proc/<pid>/schedstat, which the machine's load does not
//     change) per session per minute;
//   - the fifty leaving their book at once (each saving its bookmark), until
//     all of them are back at the catalogue;
//   - one session's page down: write calls (syscw of /proc/<pid>/io) and CPU
//     against a program that writes the same bytes in one write, both sent
//     the same keys at the same pace; its start-up against a program that
//     only starts and writes a byte, the two starting in turns.
// Usage: load_bench DOOR_BINARY BOOKS_DIR [sessions] [idle_seconds] [rounds]
//        [crowd]
// (defaults 50 sessions, 10 s idle, 20 rounds of each single-session key,
// a crowd of 1,000; 0 leaves the crowd out).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// What the door sends at the end of each screen the benchmark waits for.
const std::string kCursorRequest = "\x1b[6n";
const std::string kCursorReport = "\x1b[1;1R";           // answered at once, as a terminal does
const std::string kCatalogueEnd = "Exit Door  \x1b[0m";  // the catalogue prompt
const std::string kViewerEnd = "PgUp,PgDn,H,Q)\x1b[0m";  // the viewer prompt
const std::string kSearchPrompt = "SEARCH FOR: ";
const std::string kSearchText = "xyzzy";  // in no book of the Bible
const std::string kSearchFailed = "SEARCH FOR " + kSearchText + " FAILED\x1b[0m";
constexpr int kPsalms = 19;
constexpr int kPagesEach = 100;  // of Psalms' 216 pages

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "load_bench: %s\n", what.c_str());
  std::exit(2);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A DOOR.SYS of 52 lines for a caller on COM1: at node `node`.
std::string DoorSys(int node) {
  // clang-format off
  const std::vector<std::string> lines = {
      "COM1:", "38400", "8", std::to_string(node), "38400", "Y", "N", "N", "N",
      "CALLER " + std::to_string(node), "SPRINGFIELD, IL", "217-555-0100", "217-555-0199",
      "SECRET", "50", "12", "06/11/93", "32400", "540", "GR", "25", "N", "1,2,3", "1",
      "12/31/99", std::to_string(node + 1), "Z", "3", "7", "0", "9999", "01/01/60",
      "C:\\PCB\\USERS", "C:\\PCB\\MAIN", "SYSOP NAME", "CALLER", "00:00", "Y", "N", "Y", "7",
      "0", "06/10/93", "12:30", "12:31", "32768", "0", "0", "0", "Load caller", "0", "0"};
  // clang-format on
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) Fail("cannot write " + path.string());
}

// One door process and the master side of its pty.
struct Session {
  int node = 0;
  fs::path dir;
  int master = -1;
  int slave = -1;  // held open so the pty stays up whatever the door does
  std::string slavePath;
  pid_t pid = -1;
  Clock::time_point started;
  bool answered = false;                 // the cursor-position request
  Clock::time_point firstCatalogueByte;  // the first byte after the request
  bool sawFirstByte = false;
  std::string received;  // since the last Mark()
  Clock::time_point lastByte;
  size_t bytesTotal = 0;

  void Mark() { received.clear(); }
  bool Has(const std::string& text) const { return received.find(text) != std::string::npos; }
  void Send(const std::string& bytes) const {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      Fail("write to node " + std::to_string(node));
    }
  }
};

void OpenPty(Session& s) {
  s.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (s.master < 0 || grantpt(s.master) != 0 || unlockpt(s.master) != 0) Fail("no pty");
  fcntl(s.master, F_SETFD, FD_CLOEXEC);
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  s.slavePath = ptsname(s.master);
  s.slave = open(s.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s.slave < 0) Fail("cannot open " + s.slavePath);
  termios tio{};
  tcgetattr(s.slave, &tio);
  cfmakeraw(&tio);
  tcsetattr(s.slave, TCSANOW, &tio);
}

void Prepare(Session& s, const fs::path& root, const fs::path& books) {
  char name[16];
  std::snprintf(name, sizeof name, "node%02d", s.node);
  s.dir = root / name;
  fs::create_directories(s.dir);
  for (int book = 1; book <= 66; ++book) {
    fs::create_symlink(books / std::to_string(book), s.dir / std::to_string(book));
  }
  WriteText(s.dir / "door.sys", DoorSys(s.node));
  WriteText(s.dir / "reader.cfg", "DOOR.SYS\r\nLoad Board\r\nSam\r\nSysop\r\n");
}

void Start(Session& s, const std::string& door) {
  OpenPty(s);
  s.answered = s.sawFirstByte = false;
  s.received.clear();
  s.started = Clock::now();
  s.pid = fork();
  if (s.pid < 0) Fail("fork");
  if (s.pid == 0) {
    setsid();
    if (chdir(s.dir.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_RDONLY);
    int log = open("door.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    setenv("LAMPWRIGHT_COM1", s.slavePath.c_str(), 1);
    setenv("LAMPWRIGHT_CONSOLE", "none", 1);
    execl(door.c_str(), door.c_str(), "READER.CFG", static_cast<char*>(nullptr));
    _exit(127);
  }
}

void ClosePty(Session& s) {
  if (s.master >= 0) close(s.master);
  if (s.slave >= 0) close(s.slave);
  s.master = s.slave = -1;
}

// Reads what every line holds, waiting at most `waitMs` for the first byte.
// Answers a cursor-position request the moment it arrives.
void Pump(std::vector<Session*>& sessions, int waitMs) {
  std::vector<pollfd> fds;
  for (Session* s : sessions) fds.push_back({s->master, POLLIN, 0});
  if (poll(fds.data(), fds.size(), waitMs) <= 0) return;
  const Clock::time_point now = Clock::now();
  char buffer[16384];
  for (size_t i = 0; i < fds.size(); ++i) {
    if ((fds[i].revents & POLLIN) == 0) continue;
    Session& s = *sessions[i];
    for (;;) {
      const ssize_t n = read(s.master, buffer, sizeof buffer);
      if (n <= 0) break;
      if (s.answered && !s.sawFirstByte) {
        s.sawFirstByte = true;
        s.firstCatalogueByte = now;
      }
      s.received.append(buffer, static_cast<size_t>(n));
      s.bytesTotal += static_cast<size_t>(n);
      s.lastByte = now;
      if (!s.answered && s.Has(kCursorRequest)) {
        // Every request of the probe (it asks again after a test character)
        // is answered.
        for (size_t at = s.received.find(kCursorRequest); at != std::string::npos;
             at = s.received.find(kCursorRequest, at + 1)) {
          s.Send(kCursorReport);
        }
        s.answered = true;
        s.Mark();
      }
    }
  }
}

// Pumps until `done` holds for every session; false on time-out.
bool WaitAll(std::vector<Session*>& sessions, const std::function<bool(const Session&)>& done,
             double seconds = 20) {
  const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
  for (;;) {
    if (std::all_of(sessions.begin(), sessions.end(), [&](Session* s) { return done(*s); })) {
      return true;
    }
    if (Clock::now() > until) return false;
    Pump(sessions, 20);
  }
}

bool WaitOne(Session& s, const std::string& text, double seconds = 20) {
  std::vector<Session*> one = {&s};
  return WaitAll(
      one, [&](const Session& each) { return each.Has(text); }, seconds);
}

// Reads until no line has sent anything for `quietMs`.
void WaitQuiet(std::vector<Session*>& sessions, int quietMs) {
  Clock::time_point last = Clock::now();
  while (Ms(Clock::now() - last) < quietMs) {
    size_t before = 0, after = 0;
    for (Session* s : sessions) before += s->bytesTotal;
    Pump(sessions, quietMs);
    for (Session* s : sessions) after += s->bytesTotal;
    if (after != before) last = Clock::now();
  }
}

// The process's CPU time in clock ticks (utime + stime of /proc/<pid>/stat)
// and in nanoseconds (the scheduler's run time of /proc/<pid>/schedstat).
struct Cpu {
  long long ticks = 0;
  long long ns = 0;
  long long runs = 0;  // times the process was put on a CPU: its wake-ups
};
Cpu CpuOf(pid_t pid) {
  Cpu cpu;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses; utime and stime are 14, 15.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) Fail("no /proc stat for " + std::to_string(pid));
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14 || n == 15) cpu.ticks += std::stoll(field);
  }
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  long long waited = 0;
  sched >> cpu.ns >> waited >> cpu.runs;
  return cpu;
}

// The write system calls the process has made (syscw of /proc/<pid>/io).
long long WritesOf(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);) {
    if (line.rfind("syscw:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  Fail("no /proc io for " + std::to_string(pid));
}

// Page-down keys to the door and to its limit alike: a key to each in turn,
// each sent once what the last key drew is complete and the line has then
// been quiet for 20 ms, as a caller reads a page before the next; taking
// turns, both see the machine as it is at the same moments. What each
// process used over the whole run: CPU nanoseconds and write calls.
struct PacedParty {
  Session* session;
  pid_t pid;
  std::function<bool(const Session&)> complete;
  long long ns = 0;
  long long writes = 0;
};
void PacedKeys(std::vector<PacedParty>& parties, int keys) {
  std::vector<Cpu> before;
  std::vector<long long> writesBefore;
  for (const PacedParty& party : parties) {
    writesBefore.push_back(WritesOf(party.pid));
    before.push_back(CpuOf(party.pid));
  }
  for (int key = 0; key < keys; ++key) {
    for (PacedParty& party : parties) {
      std::vector<Session*> alone = {party.session};
      party.session->Mark();
      party.session->Send("3");
      if (!WaitAll(alone, party.complete)) Fail("no page after key " + std::to_string(key + 1));
      WaitQuiet(alone, 20);
    }
  }
  for (size_t i = 0; i < parties.size(); ++i) {
    parties[i].ns = CpuOf(parties[i].pid).ns - before[i].ns;
    parties[i].writes = WritesOf(parties[i].pid) - writesBefore[i];
  }
}

// The limit of a page: a process that, for each key on its pty, writes the
// same bytes back in one write; forked from the benchmark, so nothing but the
// read and the write runs.
pid_t StartOneWriter(Session& s, const std::string& bytes) {
  OpenPty(s);
  s.received.clear();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    char key;
    while (read(s.slave, &key, 1) == 1) {
      if (write(s.slave, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    }
    _exit(0);
  }
  return pid;
}

// What an idle catalogue cannot do without: a process that writes the
// catalogue's bytes on its pty every `periodMs` (the catalogue redraws itself
// after its question's 90 s) and else sleeps; forked, so nothing else runs.
// A program that writes `bytes` to its pty every `periodMs`. `likeTheDoor`
// makes it wait and look as an idle door does, and do nothing else: one
// ppoll on its line, a listening socket (the console's) and an eventfd (the
// hang-up signals'), then a read of the line, then the write.
pid_t StartTimedWriter(Session& s, const std::string& bytes, int periodMs, bool likeTheDoor) {
  OpenPty(s);
  s.received.clear();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    int listener = -1, event = -1;
    if (likeTheDoor) {
      listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // An abstract name: nothing in the file system.
      std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "load_bench.%d", getpid());
      if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          listen(listener, 4) != 0) {
        _exit(1);
      }
      event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      fcntl(s.slave, F_SETFL, fcntl(s.slave, F_GETFL) | O_NONBLOCK);
    }
    for (;;) {
      if (likeTheDoor) {
        pollfd fds[] = {{s.slave, POLLIN, 0}, {listener, POLLIN, 0}, {event, POLLIN, 0}};
        const timespec wait = {periodMs / 1000, periodMs % 1000 * 1000000L};
        ppoll(fds, 3, &wait, nullptr);
        char key[4096];
        if (read(s.slave, key, sizeof key) < 0 && errno != EAGAIN) break;
      } else {
        next.tv_sec += periodMs / 1000;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
      }
      if (write(s.slave, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    }
    _exit(0);
  }
  return pid;
}

// The limit of a start: a process that execs and writes one byte to its pty.
double TrivialStartMs(Session& s) {
  OpenPty(s);
  s.received.clear();
  const Clock::time_point at = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    dup2(s.slave, 1);
    execl("/bin/echo", "echo", "x", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::vector<Session*> one = {&s};
  while (s.received.empty()) Pump(one, 100);
  const double ms = Ms(s.lastByte - at);
  waitpid(pid, nullptr, 0);
  ClosePty(s);
  return ms;
}

// VmHWM of /proc/<pid>/status in kB.
long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Ends the sessions through the catalogue's "E" (leaving the viewer with "Q"
// first when they are in it), else kills them.
void Stop(std::vector<Session*>& sessions, bool inViewer) {
  if (inViewer) {
    for (Session* s : sessions) {
      s->Mark();
      s->Send("q");
    }
    WaitAll(
        sessions, [](const Session& s) { return s.Has(kCatalogueEnd); }, 10);
  }
  for (Session* s : sessions) s->Send("e\r");
  const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
  for (Session* s : sessions) {
    int status = 0;
    while (waitpid(s->pid, &status, WNOHANG) == 0) {
      if (Clock::now() > until) {
        kill(s->pid, SIGKILL);
        waitpid(s->pid, &status, 0);
        break;
      }
      Pump(sessions, 10);
    }
    ClosePty(*s);
  }
}

struct Figures {
  std::vector<double> ms;
  double Quantile(double q) const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t at =
        std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())));
    return sorted[at];
  }
  double Median() const { return Quantile(0.5); }
  double Max() const { return *std::max_element(ms.begin(), ms.end()); }
};

struct Row {
  std::string figure;
  std::string value;
  std::string limit;
  std::string verdict;
};
std::vector<Row> g_rows;
bool g_missed = false;

void AddRow(const std::string& figure, const std::string& value, const std::string& limit = "",
            int ok = -1) {
  std::string verdict = ok < 0 ? "" : ok ? "ok" : "MISSED";
  if (ok == 0) g_missed = true;
  g_rows.push_back({figure, value, limit, verdict});
}

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string LatencyText(const Figures& f) {
  return Format("median %.2f ms, p95 %.2f ms, max %.2f ms", f.Median(), f.Quantile(0.95), f.Max()) +
         " (" + std::to_string(f.ms.size()) + " keys)";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Fail("usage: load_bench DOOR_BINARY BOOKS_DIR [sessions] [idle_seconds] [rounds]");
  const std::string door = fs::absolute(argv[1]).string();
  const fs::path books = fs::absolute(argv[2]);
  const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
  const double idleSeconds = argc > 4 ? std::max(10.0, std::atof(argv[4])) : 10.0;
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 20;
  const int crowdSize = argc > 6 ? std::max(0, std::atoi(argv[6])) : 1000;
  if (!fs::exists(books / "66")) Fail("no book files in " + books.string());
  signal(SIGPIPE, SIG_IGN);

  std::string pattern = (fs::temp_directory_path() / "lampwright-load-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("no temporary directory");
  const fs::path root = pattern;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const uintmax_t psalmsRecords = fs::file_size(books / std::to_string(kPsalms)) / 80;

  // --- A crowd idle at the catalogue, beside programs that only wait -------
  double crowdPercent = 0, waitersPercent = 0, redrawersPercent = 0, doorLikePercent = 0,
         wakeUpsPerMinute = 0, crowdWall = 0;
  size_t crowd0Bytes = 0;  // the catalogue as the first of the crowd received it
  if (crowdSize > 0) {
    std::vector<Session> crowd(static_cast<size_t>(crowdSize));
    std::vector<Session> waiters(static_cast<size_t>(crowdSize));
    std::vector<Session> redrawers(static_cast<size_t>(crowdSize));
    std::vector<Session> doorLike(static_cast<size_t>(crowdSize));
    std::vector<Session*> members;
    std::vector<Session*> pumped;  // the crowd and the redrawers, whose ptys are read
    std::vector<pid_t> waiterPids, redrawerPids, doorLikePids;
    for (int i = 0; i < crowdSize; ++i) {
      crowd[i].node = i + 1;
      Prepare(crowd[i], root / "crowd", books);
    }
    // Started fifty at a time, each batch answered and at the catalogue
    // before the next: a terminal answers its door at once.
    bool reachedAll = true;
    Clock::time_point lastStart = Clock::now();
    for (int i = 0; i < crowdSize && reachedAll; i += 50) {
      lastStart = Clock::now();
      std::vector<Session*> batch;
      for (int j = i; j < std::min(crowdSize, i + 50); ++j) {
        Start(crowd[j], door);
        members.push_back(&crowd[j]);
        batch.push_back(&crowd[j]);
        waiterPids.push_back(StartOneWriter(waiters[j], "x"));
      }
      reachedAll = WaitAll(
          batch, [](const Session& s) { return s.answered && s.Has(kCatalogueEnd); }, 60);
      // Beside each door, a program that writes the same catalogue as often.
      if (crowd0Bytes == 0) crowd0Bytes = crowd[0].received.size();
      const std::string catalogue = crowd[0].received.substr(0, crowd0Bytes);
      for (int j = i; j < std::min(crowdSize, i + 50) && reachedAll; ++j) {
        redrawerPids.push_back(StartTimedWriter(redrawers[j], catalogue, 90000, false));
        pumped.push_back(&redrawers[j]);
        doorLikePids.push_back(StartTimedWriter(doorLike[j], catalogue, 90000, true));
        pumped.push_back(&doorLike[j]);
      }
    }
    pumped.insert(pumped.end(), members.begin(), members.end());
    if (!reachedAll) {
      int reached = 0;
      const Session* stuck = nullptr;
      for (Session* s : members) {
        if (s->answered && s->Has(kCatalogueEnd)) {
          ++reached;
        } else if (stuck == nullptr) {
          stuck = s;
        }
      }
      Fail(std::to_string(reached) + " of the crowd reached the catalogue; node " +
           std::to_string(stuck->node) + (stuck->answered ? " was answered" : " was not answered") +
           " and has " + std::to_string(stuck->bytesTotal) + " bytes");
    }
    std::fprintf(stderr, "load_bench: a crowd of %d at the catalogue\n", crowdSize);
    // Measured once every session is past the idle port reset's moments (50
    // to 55 and 110 to 115 s without a key), which wake a session a few
    // times each, and before the first ends by inactivity (301 s); a window
    // of 90 s or more holds every session's redraw of the catalogue once.
    while (Ms(Clock::now() - lastStart) < 116000) Pump(pumped, 200);
    std::vector<Cpu> doorsBefore, waitersBefore, redrawersBefore, doorLikeBefore;
    for (Session* s : members) doorsBefore.push_back(CpuOf(s->pid));
    for (pid_t pid : waiterPids) waitersBefore.push_back(CpuOf(pid));
    for (pid_t pid : redrawerPids) redrawersBefore.push_back(CpuOf(pid));
    for (pid_t pid : doorLikePids) doorLikeBefore.push_back(CpuOf(pid));
    const Clock::time_point from = Clock::now();
    while (Ms(Clock::now() - from) < idleSeconds * 1000.0) Pump(pumped, 200);
    crowdWall = Ms(Clock::now() - from) / 1000.0;
    long long doorNs = 0, doorRuns = 0, waiterNs = 0, redrawerNs = 0, doorLikeNs = 0;
    for (size_t i = 0; i < members.size(); ++i) {
      const Cpu after = CpuOf(members[i]->pid);
      doorNs += after.ns - doorsBefore[i].ns;
      doorRuns += after.runs - doorsBefore[i].runs;
      waiterNs += CpuOf(waiterPids[i]).ns - waitersBefore[i].ns;
      redrawerNs += CpuOf(redrawerPids[i]).ns - redrawersBefore[i].ns;
      doorLikeNs += CpuOf(doorLikePids[i]).ns - doorLikeBefore[i].ns;
    }
    crowdPercent = 100.0 * static_cast<double>(doorNs) / 1e9 / crowdWall;
    waitersPercent = 100.0 * static_cast<double>(waiterNs) / 1e9 / crowdWall;
    redrawersPercent = 100.0 * static_cast<double>(redrawerNs) / 1e9 / crowdWall;
    doorLikePercent = 100.0 * static_cast<double>(doorLikeNs) / 1e9 / crowdWall;
    wakeUpsPerMinute = static_cast<double>(doorRuns) / crowdSize / (crowdWall / 60.0);
    for (size_t i = 0; i < waiters.size(); ++i) {
      kill(waiterPids[i], SIGKILL);
      waitpid(waiterPids[i], nullptr, 0);
      ClosePty(waiters[i]);
      kill(redrawerPids[i], SIGKILL);
      waitpid(redrawerPids[i], nullptr, 0);
      ClosePty(redrawers[i]);
      kill(doorLikePids[i], SIGKILL);
      waitpid(doorLikePids[i], nullptr, 0);
      ClosePty(doorLike[i]);
    }
    Stop(members, false);
    std::fprintf(stderr, "load_bench: the crowd ended\n");
  }

  // --- Fifty sessions at once -------------------------------------------
  std::vector<Session> all(static_cast<size_t>(count));
  std::vector<Session*> sessions;
  for (int i = 0; i < count; ++i) {
    all[i].node = i + 1;
    Prepare(all[i], root, books);
    sessions.push_back(&all[i]);
  }
  for (Session* s : sessions) Start(*s, door);
  if (!WaitAll(sessions, [](const Session& s) { return s.answered && s.Has(kCatalogueEnd); })) {
    Fail("not every session reached the catalogue");
  }
  Figures startAll;
  for (Session* s : sessions) startAll.ms.push_back(Ms(s->firstCatalogueByte - s->started));
  WaitQuiet(sessions, 300);

  // Idle at the catalogue prompt.
  std::vector<Cpu> before;
  for (Session* s : sessions) before.push_back(CpuOf(s->pid));
  size_t bytesBefore = 0;
  for (Session* s : sessions) bytesBefore += s->bytesTotal;
  const Clock::time_point idleStart = Clock::now();
  while (Ms(Clock::now() - idleStart) < idleSeconds * 1000.0) Pump(sessions, 200);
  const double idleWall = Ms(Clock::now() - idleStart) / 1000.0;
  long long idleTicks = 0, idleNs = 0;
  for (size_t i = 0; i < sessions.size(); ++i) {
    const Cpu after = CpuOf(sessions[i]->pid);
    idleTicks += after.ticks - before[i].ticks;
    idleNs += after.ns - before[i].ns;
  }
  size_t idleBytes = 0;
  for (Session* s : sessions) idleBytes += s->bytesTotal;
  idleBytes -= bytesBefore;
  const double idlePercent =
      100.0 * static_cast<double>(idleTicks) / static_cast<double>(ticksPerSecond) / idleWall;
  const double idleSchedPercent = 100.0 * static_cast<double>(idleNs) / 1e9 / idleWall;

  // All open Psalms, then page down at once: each sends the next "3" as soon
  // as its page is complete.
  for (Session* s : sessions) {
    s->Mark();
    s->Send(std::to_string(kPsalms) + "\r");
  }
  if (!WaitAll(sessions, [](const Session& s) { return s.Has(kViewerEnd); })) {
    Fail("not every session opened Psalms");
  }
  WaitQuiet(sessions, 100);
  Figures paging;
  std::vector<int> left(sessions.size(), kPagesEach);
  std::vector<Clock::time_point> sent(sessions.size());
  std::vector<Cpu> pagingBefore;
  for (Session* s : sessions) pagingBefore.push_back(CpuOf(s->pid));
  const Clock::time_point pagingStart = Clock::now();
  for (size_t i = 0; i < sessions.size(); ++i) {
    sessions[i]->Mark();
    sent[i] = Clock::now();
    sessions[i]->Send("3");
  }
  for (;;) {
    bool busy = false;
    for (size_t i = 0; i < sessions.size(); ++i) {
      Session& s = *sessions[i];
      if (left[i] == 0) continue;
      if (s.Has(kViewerEnd)) {
        paging.ms.push_back(Ms(s.lastByte - sent[i]));
        if (--left[i] == 0) continue;
        s.Mark();
        sent[i] = Clock::now();
        s.Send("3");
      }
      busy = true;
    }
    if (!busy) break;
    if (Ms(Clock::now() - pagingStart) > 120000) Fail("paging did not finish");
    Pump(sessions, 50);
  }
  const double pagingWall = Ms(Clock::now() - pagingStart) / 1000.0;
  long long pagingNs = 0;
  for (size_t i = 0; i < sessions.size(); ++i) {
    pagingNs += CpuOf(sessions[i]->pid).ns - pagingBefore[i].ns;
  }

  std::vector<long> rss;
  for (Session* s : sessions) rss.push_back(PeakRssKb(s->pid));
  std::sort(rss.begin(), rss.end());
  // All leave the book at once, each saving its bookmark on the way out.
  WaitQuiet(sessions, 100);
  const Clock::time_point leaving = Clock::now();
  for (Session* s : sessions) {
    s->Mark();
    s->Send("q");
  }
  if (!WaitAll(sessions, [](const Session& s) { return s.Has(kCatalogueEnd); })) {
    Fail("not every session came back to the catalogue");
  }
  Clock::time_point lastBack = leaving;
  for (Session* s : sessions) lastBack = std::max(lastBack, s->lastByte);
  const double leavingMs = Ms(lastBack - leaving);
  Stop(sessions, false);

  // --- One session alone --------------------------------------------------
  Session& one = all[0];
  std::vector<Session*> alone = {&one};
  // The door's starts and the trivial program's take turns, so both meet
  // the machine as it is at that moment (a door's exit syncs its drop file
  // to disk just before the next start).
  Figures startOne, catalogueOne, trivialStart;
  for (int round = 0; round < 10; ++round) {
    trivialStart.ms.push_back(TrivialStartMs(all[1]));
    Start(one, door);
    if (!WaitAll(alone, [](const Session& s) { return s.answered && s.Has(kCatalogueEnd); })) {
      Fail("the single session did not reach the catalogue");
    }
    startOne.ms.push_back(Ms(one.firstCatalogueByte - one.started));
    catalogueOne.ms.push_back(Ms(one.lastByte - one.started));
    WaitQuiet(alone, 50);
    if (round < 9) Stop(alone, false);
  }

  Figures choice, pageDown, search;
  for (int round = 0; round < rounds; ++round) {
    one.Mark();
    one.Send(std::to_string(kPsalms));
    WaitQuiet(alone, 30);  // the echo
    one.Mark();
    Clock::time_point at = Clock::now();
    one.Send("\r");
    if (!WaitOne(one, kViewerEnd)) Fail("Psalms did not open");
    choice.ms.push_back(Ms(one.lastByte - at));
    WaitQuiet(alone, 20);

    one.Mark();
    at = Clock::now();
    one.Send("3");
    if (!WaitOne(one, kViewerEnd)) Fail("no page down");
    pageDown.ms.push_back(Ms(one.lastByte - at));
    WaitQuiet(alone, 20);

    if (round < std::min(rounds, 10)) {
      one.Mark();
      one.Send("s");
      if (!WaitOne(one, kSearchPrompt)) Fail("no search prompt");
      WaitQuiet(alone, 20);
      one.Send(kSearchText);
      WaitQuiet(alone, 30);
      one.Mark();
      at = Clock::now();
      one.Send("\r");
      if (!WaitOne(one, kSearchFailed)) Fail("the search did not fail");
      search.ms.push_back(Ms(one.lastByte - at));
      // The failure stays a second, then the prompt comes back.
      if (!WaitOne(one, kViewerEnd, 5)) Fail("no prompt after the failed search");
      WaitQuiet(alone, 20);
    }
    one.Mark();
    one.Send("q");
    if (!WaitOne(one, kCatalogueEnd)) Fail("no catalogue after q");
    WaitQuiet(alone, 20);
  }
  // CPU and writes per page down: `rounds` pages of Psalms in a row, and as
  // many keys to a program that writes a page's bytes in one write (the
  // page drawn by the key before), taking turns (PacedKeys).
  one.Mark();
  one.Send(std::to_string(kPsalms) + "\r");
  if (!WaitOne(one, kViewerEnd)) Fail("Psalms did not open");
  WaitQuiet(alone, 20);
  one.Mark();
  one.Send("3");
  if (!WaitOne(one, kViewerEnd)) Fail("no page down");
  WaitQuiet(alone, 20);
  const std::string pageBytes = one.received;
  Session& writer = all[1];
  const pid_t writerPid = StartOneWriter(writer, pageBytes);
  std::vector<PacedParty> paced = {
      {&one, one.pid, [](const Session& s) { return s.Has(kViewerEnd); }},
      {&writer, writerPid,
       [&](const Session& s) { return s.received.size() >= pageBytes.size(); }}};
  PacedKeys(paced, rounds);
  const long rssOne = PeakRssKb(one.pid);
  Stop(alone, true);
  kill(writerPid, SIGKILL);
  waitpid(writerPid, nullptr, 0);
  ClosePty(writer);
  fs::remove_all(root);

  // --- The table ------------------------------------------------------------
  const std::string n = std::to_string(count);
  if (crowdSize > 0) {
    const std::string c = std::to_string(crowdSize);
    AddRow(c + " sessions idle at the catalogue (headless, 116 s and more without a key), "
               "wake-ups per session per minute",
           Format("%.2f (over %.0f s)", wakeUpsPerMinute, crowdWall), "<= 3",
           wakeUpsPerMinute <= 3.0);
    AddRow(c + " sessions idle at the catalogue, CPU (schedstat)",
           Format("%.4f %% of one core; %.4f %% for as many programs that only wait", crowdPercent,
                  waitersPercent) +
               Format(", %.4f %% for as many that write the catalogue's %.0f bytes every 90 s",
                      redrawersPercent, static_cast<double>(crowd0Bytes)) +
               Format(", %.4f %% for as many that also wait and look as the door does (one "
                      "ppoll on the line, a listening socket and an eventfd, a read)",
                      doorLikePercent),
           "< 0.1 %", crowdPercent < 0.1);
  }
  AddRow(n + " sessions leaving their book at once (a bookmark saved each), until all are back "
             "at the catalogue",
         Format("%.1f ms", leavingMs), "< 50 ms", leavingMs < 50.0);
  const double writesEach = static_cast<double>(paced[0].writes) / rounds;
  AddRow("one session: write calls per page down (syscw)",
         Format("%.2f (a page of %.0f bytes)", writesEach, static_cast<double>(pageBytes.size())),
         "<= 2", writesEach <= 2.0);
  const double pageUs = static_cast<double>(paced[0].ns) / rounds / 1000.0;
  const double writerUs = static_cast<double>(paced[1].ns) / rounds / 1000.0;
  AddRow("one session: CPU per page down against one write of the same bytes (" +
             std::to_string(rounds) + " keys each in turn, 20 ms quiet after each)",
         Format("%.1f us against %.1f us: %.2fx", pageUs, writerUs, pageUs / writerUs), "<= 1.5x",
         pageUs <= 1.5 * writerUs);
  AddRow(
      "one session: start-up to the first catalogue byte against a program that starts and "
      "writes a byte",
      Format("median %.2f ms against %.2f ms: %.2fx", startOne.Median(), trivialStart.Median(),
             startOne.Median() / trivialStart.Median()),
      "<= 2x", startOne.Median() <= 2.0 * trivialStart.Median());
  AddRow(n + " sessions idle at the catalogue, CPU (utime+stime, 1/100 s ticks)",
         Format("%.3f %% of one core (%.0f ticks in %.1f s)", idlePercent,
                static_cast<double>(idleTicks), idleWall),
         "< 1 %", idlePercent < 1.0);
  AddRow(n + " sessions idle at the catalogue, CPU (schedstat)",
         Format("%.3f %% of one core (%.1f ms CPU), %.0f bytes sent", idleSchedPercent,
                static_cast<double>(idleNs) / 1e6, static_cast<double>(idleBytes)));
  AddRow(n + " sessions paging Psalms at once, key to last byte", LatencyText(paging),
         "median < 5 ms", paging.Median() < 5.0);
  AddRow(n + " sessions paging, CPU of all doors",
         Format("%.1f %% of one core (%.1f ms CPU in %.1f ms)",
                100.0 * static_cast<double>(pagingNs) / 1e9 / pagingWall,
                static_cast<double>(pagingNs) / 1e6, pagingWall * 1000.0));
  AddRow("peak resident memory of one session (VmHWM)",
         Format("max %.2f MB, median %.2f MB of ", static_cast<double>(rss.back()) / 1024.0,
                static_cast<double>(rss[rss.size() / 2]) / 1024.0) +
             n + Format("; alone %.2f MB", static_cast<double>(rssOne) / 1024.0),
         "< 8 MB", rss.back() < 8 * 1024 && rssOne < 8 * 1024);
  AddRow(n + " sessions started at once, start to first catalogue byte",
         Format("median %.1f ms, max %.1f ms", startAll.Median(), startAll.Max()));
  AddRow("one session: book-number choice (Enter) to viewer prompt", LatencyText(choice));
  AddRow("one session: page down to the last byte of the page", LatencyText(pageDown));
  AddRow("one session: failed search of Psalms (" + std::to_string(psalmsRecords) +
             " lines), Enter to message",
         LatencyText(search));
  AddRow("one session: start-up to the first catalogue byte",
         Format("median %.1f ms, max %.1f ms", startOne.Median(), startOne.Max()) + " (" +
             std::to_string(startOne.ms.size()) + " starts)");
  AddRow("one session: start-up to the whole catalogue",
         Format("median %.1f ms, max %.1f ms", catalogueOne.Median(), catalogueOne.Max()));

  std::printf("| figure | value | limit | |\n|---|---|---|---|\n");
  for (const Row& row : g_rows) {
    std::printf("| %s | %s | %s | %s |\n", row.figure.c_str(), row.value.c_str(), row.limit.c_str(),
                row.verdict.c_str());
  }
  return g_missed ? 1 : 0;
}
