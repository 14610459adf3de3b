// The door on a shared machine, tried as another local user would: the drop
// file swapped for a link during the session, a log or error log that is a
// FIFO, a link to another file planted as the log, files far larger than any
// the door reads, a caller's name full of control bytes. Nothing is written
// where it should not be, nothing waits, memory stays small, and each
// refusal is said in the log or on standard error.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A second local user for the test's lifetime (made with useradd, removed
// after); Ok() is false where none can be made (not root, no useradd).
class LocalUser {
 public:
  LocalUser() : name_("lwfiles" + std::to_string(::getpid())) {
    if (::geteuid() != 0) return;
    const std::string add = "useradd -M -N -r -s /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
    if (std::system(add.c_str()) != 0) return;
    made_ = true;
    if (const passwd* entry = ::getpwnam(name_.c_str())) uid_ = entry->pw_uid;
  }
  ~LocalUser() {
    if (made_) std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
  }
  LocalUser(const LocalUser&) = delete;
  LocalUser& operator=(const LocalUser&) = delete;
  bool Ok() const { return made_ && uid_ != 0; }
  uid_t Uid() const { return uid_; }

 private:
  std::string name_;
  bool made_ = false;
  uid_t uid_ = 0;
};

// A link at `path` to `target`, owned by `owner`.
void PlantLink(const std::string& target, const std::string& path, uid_t owner) {
  fs::remove(path);
  fs::create_symlink(target, path);
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
}

// A root-only file another user would like the door to overwrite.
std::string MakeVictim(DoorRun& run) {
  const std::string victim = run.Dir().PathOf("victim");
  run.Dir().WriteFile("victim", "root only\n");
  ::chmod(victim.c_str(), 0600);
  return victim;
}

struct Swap {
  const char* name;
  bool byAnotherUser;  // the link is the other user's, in a folder all may write
  const char* why;     // what the session log's end line says
};
void PrintTo(const Swap& c, std::ostream* out) { *out << c.name; }

class DropFileSwapped : public ::testing::TestWithParam<Swap> {};

// After the door has read the drop file, it is replaced by a link to a
// root-only file: at the end that file stays as it was, the log says why,
// standard error says so and the exit code is 1.
TEST_P(DropFileSwapped, MidSessionLeavesTheLinkTargetAsItWas) {
  const Swap& param = GetParam();
  LocalUser user;
  if (param.byAnotherUser && !user.Ok()) GTEST_SKIP() << "needs root and useradd";
  DoorRunOptions options;
  options.dropFileName = "board/door.sys";
  options.bookLines = 0;
  DoorRun run(options);
  const std::string victim = MakeVictim(run);
  const std::string board = run.Dir().PathOf("board");
  ASSERT_TRUE(Started(run));

  if (param.byAnotherUser) {
    ASSERT_EQ(::chmod(board.c_str(), 01777), 0);
    PlantLink(victim, board + "/door.sys", user.Uid());
  } else {
    PlantLink(victim, board + "/door.sys", ::geteuid());
  }
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(15)), 1) << run.Diagnostics();
  EXPECT_EQ(ReadWhole(victim), "root only\n");
  EXPECT_TRUE(fs::is_symlink(board + "/door.sys"));
  const std::string end = EndLine(run);
  EXPECT_EQ(end.rfind("end: the caller chose E, then error ", 0), 0u) << end;
  EXPECT_NE(end.find(param.why), std::string::npos) << end;
  const std::string said = run.Dir().ReadFile("door.log");
  EXPECT_NE(said.find("lampwright: the session ended by error"), std::string::npos) << said;
  EXPECT_NE(said.find(param.why), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(ByALink, DropFileSwapped,
                         ::testing::Values(Swap{"ToAnotherFile", false,
                                                "no longer leads to the file read at the start"},
                                           Swap{"OfAnotherUserInASharedFolder", true,
                                                "in a directory others can write, not followed"}),
                         [](const ::testing::TestParamInfo<Swap>& p) { return p.param.name; });

// A session log and an error log that are FIFOs nobody reads: the door never
// waits on them, the board's one SIGHUP still ends it with the drop file
// written, and standard error says the log could not be written.
TEST(FifoLogs, NeverBlockAndOneSignalStillEndsTheDoor) {
  DoorRun run;
  ASSERT_EQ(::mkfifo(run.Dir().PathOf("lampwright.log").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(run.Dir().PathOf("GHOUSE.ERR").c_str(), 0600), 0);
  ASSERT_TRUE(Started(run));  // past the start line
  run.Caller().Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
  ASSERT_EQ(::kill(run.Pid(), SIGHUP), 0);
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << run.Diagnostics();
  EXPECT_EQ(FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), FixtureMinutes()), "");
  const std::string said = run.Dir().ReadFile("door.log");
  EXPECT_NE(said.find("lampwright: the log " + run.Dir().PathOf("lampwright.log") +
                      " cannot be written: not a regular file (a FIFO)"),
            std::string::npos)
      << said;
}

// A failure at start with both logs FIFOs: the error log is refused at once,
// and the door ends (exit code 2) instead of waiting for a reader.
TEST(FifoLogs, AFailureWithAFifoErrorLogStillEnds) {
  DoorRunOptions options;
  options.bookLines = 0;
  DoorRun run(options);
  fs::remove(run.Dir().PathOf("door.sys"));
  ASSERT_EQ(::mkfifo(run.Dir().PathOf("lampwright.log").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(run.Dir().PathOf("GHOUSE.ERR").c_str(), 0600), 0);
  run.Launch();
  EXPECT_EQ(run.WaitForExit(seconds(15)), 2) << "-1: still running\n" << run.Diagnostics();
  EXPECT_NE(run.Dir().ReadFile("door.log").find("could not start: error 53"), std::string::npos)
      << run.Dir().ReadFile("door.log");
}

// The log as a link of another user in a door directory all may write: not
// followed, the file it points at stays as it was, and standard error says
// why; the session itself goes on and ends well.
TEST(PlantedLog, ALinkOfAnotherUserInASharedDirectoryIsRefused) {
  LocalUser user;
  if (!user.Ok()) GTEST_SKIP() << "needs root and useradd";
  DoorRun run;
  const std::string victim = MakeVictim(run);
  ASSERT_EQ(::chmod(run.Dir().Path().c_str(), 01777), 0);
  PlantLink(victim, run.Dir().PathOf("lampwright.log"), user.Uid());
  ASSERT_TRUE(Started(run));
  ASSERT_EQ(::kill(run.Pid(), SIGHUP), 0);
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << run.Diagnostics();
  EXPECT_EQ(ReadWhole(victim), "root only\n");
  EXPECT_EQ(FixtureWriteBackFault(run.Dir().ReadFile("door.sys"), FixtureMinutes()), "");
  const std::string said = run.Dir().ReadFile("door.log");
  EXPECT_NE(said.find("lampwright: the log "), std::string::npos) << said;
  EXPECT_NE(said.find("is a link of user " + std::to_string(user.Uid())), std::string::npos)
      << said;
}

// Settings, index and a book of 400 MB each (sparse files): none is read
// whole, the whole-Bible search skips the book with a log line, the viewer
// reads it a window at a time, and the session's peak memory stays under
// 20 MB.
TEST(HugeFiles, KeepTheSessionsMemorySmall) {
  constexpr long kLimitKb = 20 * 1024;
  DoorRun run;
  run.Dir().WriteFile("lampwright.ini", "");
  run.Dir().WriteFile("lampwright.idx", "");
  for (const char* name : {"lampwright.ini", "lampwright.idx", "40"}) {
    ASSERT_EQ(::truncate(run.Dir().PathOf(name).c_str(), 400LL << 20), 0) << name;
  }
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();
  caller.Send("s\r");
  ASSERT_TRUE(caller.WaitForText("SEARCH THE WHOLE BIBLE FOR: ")) << run.Diagnostics();
  caller.Send("line 7\r");
  ASSERT_TRUE(caller.WaitForText("in the whole Bible")) << run.Diagnostics();
  // And the huge book in the viewer, a window of it at a time.
  caller.Send("Q\r");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(kViewerPrompt)) << run.Diagnostics();
  caller.ClearReceived();
  caller.Send("1");  // its last page, 5 million lines on
  // The page has come when its prompt has come again.
  ASSERT_TRUE(caller.WaitFor([&] {
    return caller.Received().find("PgUp,PgDn,H,Q)") != std::string::npos;
  })) << run.Diagnostics();
  const long peak = PeakMemoryKb(run.Pid());
  ASSERT_EQ(::kill(run.Pid(), SIGHUP), 0);
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << run.Diagnostics();
  Report("400 MB settings, index and book: peak memory " + std::to_string(peak) + " kB (limit " +
         std::to_string(kLimitKb) + " kB)");
  EXPECT_GT(peak, 0);
#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the peak counts its shadow memory and the freed
  // blocks it holds back; the limit is the shipped door's.
  EXPECT_LT(peak, kLimitKb);
#endif
  const std::string log = run.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find("/40: larger than 4194304 bytes, not read, left out of the search"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("lampwright.ini: larger than a settings file, ignored"), std::string::npos)
      << log;
}

// A caller's name as a board writes what was typed at sign-up: escape
// sequences and line ends go into the log as visible text, never as bytes.
TEST(CallerName, ControlBytesAreEscapedInTheLog) {
  std::vector<std::string> lines =
      SplitDropFile(ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys")).lines;
  lines[9] =
      "EVIL\x1b]0;owned\x07\x1b[2J\x9b"
      "31mNAME";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  DoorRunOptions options;
  options.dropFile = text;
  options.bookLines = 0;
  DoorRun run(options);
  ASSERT_TRUE(Started(run));
  ASSERT_EQ(::kill(run.Pid(), SIGHUP), 0);
  EXPECT_EQ(run.WaitForExit(kEndsAfterSignal), 0) << run.Diagnostics();
  const std::string log = run.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find(" (EVIL\\x1b]0;owned\\x07\\x1b[2J\\x9b31mNAME): start: "), std::string::npos)
      << log;
  for (char c : log) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte > 0x9F)))
        << "raw control byte " << static_cast<int>(byte) << " in the log:\n"
        << log;
  }
}

}  // namespace
}  // namespace e2e
