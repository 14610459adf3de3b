// The drop file written back where the board keeps it, and a full disk or a
// read-only directory at the write-back: the board's file is either written
// with the new values or left whole, the failure is logged and said on
// standard error, and the door ends with exit code 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/scratch_mount.h"
#include "tests/harness/started.h"

namespace e2e {
namespace {

enum class Disk { kFull, kReadOnly };
enum class Leave { kFarewell, kHangUp };

struct DiskCase {
  const char* name;
  Disk disk;
  // The drop file in a directory of its own, the door's working directory
  // (and so its error log) elsewhere; else the door works in that directory.
  bool logElsewhere;
  Leave leave;
};
void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

class WriteBack : public ::testing::TestWithParam<DiskCase> {};

// The drop file is replaced whole or not at all: when the new one cannot be
// written, the board's old one stays as it was, the failure goes to the error
// log where that can be written and to standard error, and the door ends
// with exit code 1.
TEST_P(WriteBack, FailingLeavesTheOldDropFileWholeAndEndsTheDoor) {
  const DiskCase& param = GetParam();
  DoorRunOptions options;
  options.dropFileName = "board/door.sys";
  options.bookLines = 0;  // the catalogue is all this door shows
  if (!param.logElsewhere) options.shellWrapper = "cd board && exec \"$@\"";
  DoorRun run(options);
  const std::string board = run.Dir().PathOf("board");
  const std::string fixture = ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys");

  std::string why;
  std::unique_ptr<e2e::ScratchMount> mount;
  if (param.disk == Disk::kFull) {
    mount = e2e::ScratchMount::Tmpfs(board, 64 * 1024, &why);
    if (!mount) GTEST_SKIP() << "no tmpfs for the full disk (" << why << ")";
    run.Dir().CopyFixture("door.sys", "board/door.sys");
    ASSERT_TRUE(e2e::FillUp(board, "filler")) << "the tmpfs did not fill up";
  } else {
    mount = e2e::ScratchMount::ReadOnlyBind(board, &why);
    if (!mount) GTEST_SKIP() << "no read-only bind mount (" << why << ")";
  }

  ASSERT_TRUE(Started(run));
  if (param.leave == Leave::kFarewell) {
    run.Caller().Send("E\r");
    EXPECT_TRUE(run.Caller().WaitForText("Thank you for using Lampwright")) << run.Diagnostics();
  } else {
    run.Caller().HangUp();
  }
  // The error screen stays two seconds before the door ends.
  EXPECT_EQ(run.WaitForExit(seconds(10)), 1) << run.Diagnostics();
  const std::string said = run.Dir().ReadFile("door.log");
  EXPECT_NE(said.find("lampwright: the session ended by error " +
                      std::string(param.disk == Disk::kFull ? "61" : "70")),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(board + "/"), std::string::npos) << said;

  EXPECT_EQ(ReadWhole(board + "/door.sys"), fixture) << "the board's drop file changed";
  EXPECT_EQ(e2e::TemporaryFilesIn(board), std::vector<std::string>{});
  EXPECT_EQ(run.AfterExitFaults(/*errorLogExpected=*/true), "");
  // Disk full or permission denied, in the DOOR.SYS writer (line 31).
  const std::string number =
      std::string(param.disk == Disk::kFull ? "ERROR #  61 " : "ERROR #  70 ") + " in Line 31 ";
  if (param.logElsewhere) {
    const std::string log = run.Dir().ReadFile("GHOUSE.ERR");
    EXPECT_NE(log.find(number), std::string::npos) << "error log: " << log;
    // The session log says how it ended, the error's number and message, the
    // file and the system's reason.
    const std::string how = param.leave == Leave::kFarewell ? "the caller chose E" : "carrier lost";
    const std::string error = param.disk == Disk::kFull
                                  ? "error 61 (Disk Full) at 31: " + board + "/"
                                  : "error 70 (Permission denied) at 31: " + board + "/";
    const std::string reason =
        param.disk == Disk::kFull ? "No space left on device" : "Read-only file system";
    const std::string end = e2e::EndLine(run);
    EXPECT_EQ(end.rfind("end: " + how + ", then " + error, 0), 0u) << end;
    EXPECT_NE(end.find(reason), std::string::npos) << end;
  } else {
    // Nowhere to report it: at most an empty log that could not take its line;
    // standard error says the session log could not be written either.
    EXPECT_EQ(ReadWhole(board + "/GHOUSE.ERR"), "");
    EXPECT_NE(said.find("lampwright: the log " + board + "/lampwright.log cannot be written: "),
              std::string::npos)
        << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    OnABrokenDisk, WriteBack,
    ::testing::Values(DiskCase{"FullDiskFarewell", Disk::kFull, true, Leave::kFarewell},
                      DiskCase{"FullDiskHangUp", Disk::kFull, true, Leave::kHangUp},
                      DiskCase{"FullDiskNoRoomForTheLog", Disk::kFull, false, Leave::kFarewell},
                      DiskCase{"ReadOnlyFarewell", Disk::kReadOnly, true, Leave::kFarewell},
                      DiskCase{"ReadOnlyHangUp", Disk::kReadOnly, true, Leave::kHangUp},
                      DiskCase{"ReadOnlyLogToo", Disk::kReadOnly, false, Leave::kHangUp}),
    [](const ::testing::TestParamInfo<DiskCase>& p) { return p.param.name; });

// --- Where the board keeps its drop file --------------------------------------

namespace fs = std::filesystem;

// The DOOR.SYS fixture with line 19 (minutes left) replaced.
std::string FixtureWithMinutes(const std::string& minutes) {
  std::vector<std::string> lines =
      e2e::SplitDropFile(ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys")).lines;
  lines[18] = minutes;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The board's directory made immutable (no file may be created or renamed
// there, also by root); undone at the end. Null when the file system cannot.
struct Immutable {
  explicit Immutable(std::string dir) : dir_(std::move(dir)) {}
  ~Immutable() { std::system(("chattr -i '" + dir_ + "' 2>/dev/null").c_str()); }
  bool Set() { return std::system(("chattr +i '" + dir_ + "' 2>/dev/null").c_str()) == 0; }
  std::string dir_;
};

struct Layout {
  const char* name;
  // Arranges the board's files in the door's directory `dir`, where the
  // fixture lies as door.sys; returns the path of the board's real file, or
  // "" to skip (`why` said).
  std::string (*arrange)(const std::string& dir, std::unique_ptr<Immutable>* undo,
                         std::string* why);
  // What else must hold afterwards; empty when it does.
  std::string (*check)(const std::string& dir, const std::string& real);
};
void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

std::string Symlinked(const std::string& dir, std::unique_ptr<Immutable>*, std::string*) {
  fs::create_directory(dir + "/board");
  fs::rename(dir + "/door.sys", dir + "/board/door.sys");
  fs::create_symlink(dir + "/board/door.sys", dir + "/door.sys");
  return dir + "/board/door.sys";
}
std::string StillALink(const std::string& dir, const std::string&) {
  return fs::is_symlink(dir + "/door.sys") ? "" : "door.sys is no longer a symlink\n";
}

std::string HardLinked(const std::string& dir, std::unique_ptr<Immutable>*, std::string*) {
  fs::create_hard_link(dir + "/door.sys", dir + "/door.bak");
  return dir + "/door.sys";
}
std::string LinksKept(const std::string& dir, const std::string&) {
  struct stat a {
  }, b{};
  stat((dir + "/door.sys").c_str(), &a);
  stat((dir + "/door.bak").c_str(), &b);
  return a.st_ino == b.st_ino && a.st_nlink == 2 ? "" : "the hard link was broken\n";
}

std::string OwnedByTheBoard(const std::string& dir, std::unique_ptr<Immutable>*, std::string* why) {
  if (geteuid() != 0) {
    *why = "giving a file to another user needs root";
    return "";
  }
  // The board's user (nobody here), its group, and a mode of its own.
  if (chown((dir + "/door.sys").c_str(), 65534, 65534) != 0 ||
      chmod((dir + "/door.sys").c_str(), 0664) != 0) {
    *why = "cannot give door.sys away";
    return "";
  }
  return dir + "/door.sys";
}
std::string OwnerKept(const std::string& dir, const std::string&) {
  struct stat st {};
  stat((dir + "/door.sys").c_str(), &st);
  if (st.st_uid != 65534 || st.st_gid != 65534) return "door.sys changed its owner\n";
  return (st.st_mode & 07777) == 0664 ? "" : "door.sys changed its mode\n";
}

std::string InADirectoryClosedToNewFiles(const std::string& dir, std::unique_ptr<Immutable>* undo,
                                         std::string* why) {
  fs::create_directory(dir + "/board");
  fs::rename(dir + "/door.sys", dir + "/board/door.sys");
  fs::create_symlink(dir + "/board/door.sys", dir + "/door.sys");
  *undo = std::make_unique<Immutable>(dir + "/board");
  if (!(*undo)->Set()) {
    *why = "chattr +i is not available here";
    return "";
  }
  return dir + "/board/door.sys";
}
std::string NothingElse(const std::string&, const std::string&) { return ""; }

class DropFileWhereTheBoardKeepsIt : public ::testing::TestWithParam<Layout> {};

// The caller's session ends with E: the board's own file gets the new
// values (read through whatever the board's path is), and stays the file it
// was.
TEST_P(DropFileWhereTheBoardKeepsIt, GetsTheNewValues) {
  const Layout& layout = GetParam();
  DoorRunOptions options;
  options.bookLines = 0;
  options.dropFile = FixtureWithMinutes("45");
  DoorRun run(options);
  const std::string dir = run.Dir().Path();
  std::unique_ptr<Immutable> undo;
  std::string why;
  const std::string real = layout.arrange(dir, &undo, &why);
  if (real.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(Started(run));
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_EQ(e2e::FixtureWriteBackFault(ReadWhole(real), e2e::FixtureMinutes()), "");
  EXPECT_EQ(layout.check(dir, real), "");
  EXPECT_EQ(run.AfterExitFaults(), "");
  EXPECT_EQ(e2e::TemporaryFilesIn(fs::path(real).parent_path().string()),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(HowTheBoardKeepsIt, DropFileWhereTheBoardKeepsIt,
                         ::testing::Values(Layout{"BehindASymlink", Symlinked, StillALink},
                                           Layout{"WithAHardLink", HardLinked, LinksKept},
                                           Layout{"OwnedByTheBoardsUser", OwnedByTheBoard,
                                                  OwnerKept},
                                           Layout{"InADirectoryClosedToNewFiles",
                                                  InADirectoryClosedToNewFiles, NothingElse}),
                         [](const ::testing::TestParamInfo<Layout>& p) { return p.param.name; });

// A drop file the board made read-only is not written: the session ends
// through the writer's error (70, permission denied, at line 31), says so on
// standard error with exit code 1, and the file stays as it was.
TEST(ReadOnlyDropFile, IsReportedAndLeftAsItWas) {
  DoorRunOptions options;
  options.bookLines = 0;
  DoorRun run(options);
  const std::string path = run.Dir().PathOf("door.sys");
  const std::string before = ReadWhole(path);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_TRUE(Started(run));
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 1) << run.Diagnostics();
  EXPECT_EQ(ReadWhole(path), before);
  EXPECT_NE(run.Dir()
                .ReadFile("door.log")
                .find(path + ": Permission denied; the drop file was not written back"),
            std::string::npos)
      << run.Dir().ReadFile("door.log");
  EXPECT_NE(run.Dir().ReadFile("GHOUSE.ERR").find("ERROR #  70  in Line 31 "), std::string::npos)
      << run.Dir().ReadFile("GHOUSE.ERR");
  EXPECT_EQ(run.AfterExitFaults(/*errorLogExpected=*/true), "");
}

// door.sys named in the configuration, an old DOOR.SYS beside it: the door
// reads and writes door.sys, and the old file stays as it was.
TEST(DropFileSpelling, TheExactSpellingWinsOverAnOldFileInAnotherCase) {
  DoorRunOptions options;
  options.bookLines = 0;
  DoorRun run(options);
  const std::string old = FixtureWithMinutes("7");
  run.Dir().WriteFile("DOOR.SYS", old);
  ASSERT_TRUE(Started(run));
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  // 45 minutes came from door.sys (the old file has 7).
  EXPECT_EQ(WriteBackFaults(run), "");
  EXPECT_EQ(run.Dir().ReadFile("DOOR.SYS"), old);
}

}  // namespace
}  // namespace e2e
