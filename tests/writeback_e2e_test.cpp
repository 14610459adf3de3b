// The drop file written back where the board keeps it, and a full disk or a
// read-only directory at the write-back: the board's file is either written
// with the new values or left whole, the failure is logged, the door ends
// with exit code 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/door_run.h"
#include "tests/harness/drop_file_check.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/scratch_mount.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kEndsAfterSignal;
using e2e::kMenuPrompt;
using e2e::kViewerPrompt;
using e2e::Milliseconds;
using e2e::Report;
using e2e::WriteBackFaults;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;
using e2e::ReadWhole;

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

class WriteBack : public ::testing::TestWithParam<DiskCase> {};

// The drop file is replaced whole or not at all: when the new one cannot be
// written, the board's old one stays as it was, the failure goes to the error
// log where that can be written, and the door still ends with exit code 0.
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

  ASSERT_TRUE(run.Start(&why)) << why;
  if (param.leave == Leave::kFarewell) {
    run.Caller().Send("E\r");
    EXPECT_TRUE(run.Caller().WaitForText("Thank you for using Lampwright")) << run.Diagnostics();
  } else {
    run.Caller().HangUp();
  }
  // The error screen stays two seconds before the door ends.
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();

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
    // Nowhere to report it: at most an empty log that could not take its line.
    EXPECT_EQ(ReadWhole(board + "/GHOUSE.ERR"), "");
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
    [](const ::testing::TestParamInfo<DiskCase>& info) { return info.param.name; });

}  // namespace
