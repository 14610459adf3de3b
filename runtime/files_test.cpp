#include "runtime/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/memory_system.h"
#include "runtime/error_testing.h"
#include "runtime/listings.h"
#include "runtime/memory_fixture.h"
#include "runtime/run_time_error.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void Make(const std::string& name, const std::string& bytes = "") {
    fs::create_directories(fs::path(door.Dir() + "/" + name).parent_path());
    door.WriteFile(name, bytes);
  }
  int EntriesIn(const std::string& dir) {
    int count = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(door.Dir() + "/" + dir)) ++count;
    return count;
  }

  MemoryMachine door;  // a temporary current directory and the machine Resolve reads
};

TEST_F(FilesTest, ResolvesCaseInsensitivelyComponentByComponent) {
  Make("Boards/Node1/door.sys");
  Make("Boards/Node1/DOOR.SYS.bak");
  Make("twins/Door.Sys");
  Make("twins/door.sys");
  Make("twins/dOOR.sYS");
  Make("drive/PCB/users");
  door.system.SetEnv("LAMPWRIGHT_DRIVE_C", door.Dir() + "/drive/");
  struct Case {
    std::string given;
    std::string found;
  } cases[] = {
      {"BOARDS\\NODE1\\DOOR.SYS", "Boards/Node1/door.sys"},
      {"boards/node1/Door.Sys", "Boards/Node1/door.sys"},
      {"twins/door.sys", "twins/door.sys"},  // the exact spelling wins
      {"TWINS/DOOR.SYS", "twins/Door.Sys"},  // else the first in sorted order
      {"BOARDS\\\\NODE1\\", "Boards/Node1/"},
      {"BOARDS\\NEW.TXT", "Boards/NEW.TXT"},  // a new name stays as given
      {"NOWHERE\\DOOR.SYS", "NOWHERE/DOOR.SYS"},
      {"BOARDS/../TWINS/DOOR.SYS", "Boards/../twins/Door.Sys"},
      {"C:\\PCB\\USERS", door.Dir() + "/drive/PCB/users"},
      {"c:pcb\\USERS", door.Dir() + "/drive/PCB/users"},
      {door.Dir() + "\\BOARDS\\NODE1", door.Dir() + "/Boards/Node1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.given), c.found) << c.given;
  // Start-up's kept listings answer the same, also when asked again.
  listings::Kept kept;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.given), c.found) << c.given;
  }
}

TEST_F(FilesTest, KeptListingsHoldTheDoorsNewFilesAndAreForgottenAfterwards) {
  Make("Sub/a");
  {
    listings::Kept kept;
    EXPECT_EQ(Resolve("SUB/NEW"), "Sub/NEW");
    EXPECT_EQ(Resolve(door.Dir() + "/SUB/NEW"), door.Dir() + "/Sub/NEW");
    EXPECT_FALSE(CanOpenForReading("SUB/NEW"));
    // Created by the door under one name of the directory: found under the
    // other name too.
    const int number = FreeFile();
    OpenOutput(number, "sub/New");
    Close(number);
    EXPECT_EQ(Resolve("SUB/NEW"), "Sub/New");
    EXPECT_EQ(Resolve(door.Dir() + "/SUB/NEW"), door.Dir() + "/Sub/New");
    EXPECT_TRUE(Exists("sub/NEW"));
    EXPECT_TRUE(CanOpenForReading("SUB/NEW"));
    Make("Sub/Later");
  }
  // A file another program made meanwhile is found once start-up is over.
  EXPECT_EQ(Resolve("SUB/LATER"), "Sub/Later");
  EXPECT_TRUE(CanOpenForReading("sub/later"));
}

TEST_F(FilesTest, DriveLettersNeedTheirDirectory) {
  EXPECT_EQ(platform::FailureOf([] { Resolve("C:\\PCB\\USERS"); }).number, 76);
  door.system.SetEnv("LAMPWRIGHT_DRIVE_C", door.Dir());
  EXPECT_EQ(platform::FailureOf([] { Resolve("D:\\PCB\\USERS"); }).number, 76);
  EXPECT_FALSE(CanOpenForReading("D:\\PCB\\USERS"));
}

TEST_F(FilesTest, NewFileIsCreatedWithItsNameInTheResolvedDirectory) {
  Make("Boards/readme");
  int number = FreeFile();
  OpenOutput(number, "BOARDS\\GHOUSE.ERR");
  Print(number, "x");
  Close(number);
  EXPECT_EQ(door.ReadFile("Boards/GHOUSE.ERR"), "x");
}

TEST_F(FilesTest, ReadsLinesEndedByCrLfLfOrTheEndOfTheFile) {
  Make("lines", "one\r\ntwo\nthree\r\n\r\nlast");
  OpenInput(1, "LINES");
  for (const char* expected : {"one", "two", "three", "", "last"}) {
    ASSERT_FALSE(Eof(1));
    EXPECT_EQ(LineInput(1), expected);
  }
  EXPECT_TRUE(Eof(1));
  EXPECT_EQ(platform::FailureOf([] { LineInput(1); }).number, 62);
}

TEST_F(FilesTest, LineInputStopsAtCtrlZAndAtAnEmptyFile) {
  Make("dos",
       "a\r\n\x1a"
       "garbage\r\n");
  Make("empty");
  OpenInput(1, "dos");
  EXPECT_EQ(LineInput(1), "a");
  EXPECT_TRUE(Eof(1));
  OpenInput(2, "empty");
  EXPECT_TRUE(Eof(2));
  EXPECT_EQ(platform::FailureOf([] { LineInput(2); }).number, 62);
}

TEST_F(FilesTest, CrLfSplitAcrossReadBlocksIsOneLineEnd) {
  // 655 lines of 100 bytes, then a line whose CR is the last byte of the
  // first 64 KiB block.
  const std::string filler = std::string(98, 'x') + "\r\n";
  std::string text;
  for (int i = 0; i < 655; ++i) text += filler;
  const std::string last(64 * 1024 - 1 - text.size(), 'y');
  Make("long", text + last + "\r\nsecond\r\n");
  OpenInput(1, "long");
  for (int i = 0; i < 655; ++i) ASSERT_EQ(LineInput(1), std::string(98, 'x'));
  EXPECT_EQ(LineInput(1), last);
  EXPECT_EQ(LineInput(1), "second");
  EXPECT_TRUE(Eof(1));
}

// What the board or sysop hands over is read bounded: a FIFO or device is
// refused at once (the open never waits), a line longer than a string or a
// text larger than any drop file fails, memory stays small.
TEST_F(FilesTest, WhatIsNoRegularFileOrFarTooLargeIsRefused) {
  ASSERT_EQ(mkfifo((door.Dir() + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(platform::FailureOf([] { OpenInput(1, "fifo"); }).number, 75);
  EXPECT_EQ(platform::FailureOf([] { OpenRandom(1, "fifo", 80); }).number, 75);
  EXPECT_EQ(platform::FailureOf([] { ReadAll("fifo", 100); }).number, 75);
  EXPECT_EQ(platform::FailureOf([] { OpenInput(1, "/dev/zero"); }).number, 75);
  EXPECT_EQ(platform::FailureOf([] { WriteBack("fifo", "x"); }).number, 75);
  EXPECT_TRUE(CanOpenForReading("fifo"));  // there, and never waited for
  EXPECT_FALSE(IsOpen(1));

  Make("longline", std::string(40000, 'x') + "\r\n");
  OpenInput(1, "longline");
  EXPECT_EQ(platform::FailureOf([] { LineInput(1); }).number, 14);
  Close(1);
  Make("line32767", std::string(32767, 'x') + "\r\n");
  OpenInput(1, "line32767");
  EXPECT_EQ(LineInput(1).size(), 32767u);
  Close(1);

  std::string big;
  while (big.size() <= (1u << 20)) big += "a line of a huge drop file\r\n";
  Make("big", big);
  EXPECT_EQ(platform::FailureOf([] { OpenTextInput(1, "big"); }).number, 14);
  EXPECT_FALSE(IsOpen(1));
  OpenInput(1, "big");  // an ordinary input file may be that large
  Close(1);
}

// The drop file is written into the file the board's path leads to, keeping
// its links, owner and mode; a read-only one is refused before it changes.
// A file read at the start is written back only while its path still leads
// to it: swapped for a link to another file, removed, or replaced by a new
// file, it is refused (75) and nothing is written anywhere.
TEST_F(FilesTest, WriteBackWritesOnlyTheFileThatWasRead) {
  struct Swap {
    const char* name;
    void (*swap)(const std::string& dir);
  };
  const Swap swaps[] = {{"a link to another file",
                         [](const std::string& dir) {
                           fs::remove(dir + "/door.sys");
                           fs::create_symlink(dir + "/victim", dir + "/door.sys");
                         }},
                        {"removed", [](const std::string& dir) { fs::remove(dir + "/door.sys"); }},
                        {"a new file", [](const std::string& dir) {
                           fs::rename(dir + "/door.sys", dir + "/old.sys");
                           std::ofstream(dir + "/door.sys") << "planted";
                         }}};
  for (const Swap& s : swaps) {
    Make("door.sys", "read");
    Make("victim", "root only");
    OpenInput(1, "DOOR.SYS");
    Close(1);
    s.swap(door.Dir());
    const std::string planted =
        fs::exists(door.Dir() + "/door.sys") ? door.ReadFile("door.sys") : "";
    EXPECT_EQ(platform::FailureOf([] { WriteBack("DOOR.SYS", "new"); }).number, 75) << s.name;
    // The record writers refuse too (a removed file as the missing file it is).
    EXPECT_NE(platform::FailureOf([] { CheckWritable("DOOR.SYS"); }).number, 0) << s.name;
    EXPECT_NE(platform::FailureOf([] { WriteInPlace("DOOR.SYS", 0, "new"); }).number, 0) << s.name;
    EXPECT_EQ(door.ReadFile("victim"), "root only") << s.name;
    if (!planted.empty()) {
      EXPECT_EQ(door.ReadFile("door.sys"), planted) << s.name;
    }
    EXPECT_FALSE(fs::exists(door.Dir() + "/DOOR.SYS")) << s.name;
    fs::remove(door.Dir() + "/door.sys");
  }
  // Read again, the file written back is the one read.
  Make("door.sys", "read");
  OpenInput(1, "DOOR.SYS");
  Close(1);
  WriteBack("DOOR.SYS", "new");
  WriteBack("DOOR.SYS", "newer");  // after its own rename too
  EXPECT_EQ(door.ReadFile("door.sys"), "newer");
}

TEST_F(FilesTest, WriteBackFollowsLinksAndKeepsTheFile) {
  fs::create_directory(door.Dir() + "/board");
  Make("board/door.sys", "old");
  fs::create_symlink(door.Dir() + "/board/door.sys", door.Dir() + "/link.sys");
  fs::create_hard_link(door.Dir() + "/board/door.sys", door.Dir() + "/board/other.sys");
  struct stat before {};
  ASSERT_EQ(stat((door.Dir() + "/board/door.sys").c_str(), &before), 0);

  WriteBack("LINK.SYS", "new contents");
  EXPECT_TRUE(fs::is_symlink(door.Dir() + "/link.sys"));
  EXPECT_EQ(door.ReadFile("board/door.sys"), "new contents");
  EXPECT_EQ(door.ReadFile("board/other.sys"), "new contents");  // the hard link kept
  struct stat after {};
  ASSERT_EQ(stat((door.Dir() + "/board/door.sys").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(EntriesIn("board"), 2);

  // Shorter contents in place leave nothing of the old ones behind.
  WriteBack("BOARD/OTHER.SYS", "short");
  EXPECT_EQ(door.ReadFile("board/door.sys"), "short");

  fs::permissions(door.Dir() + "/board/door.sys", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(platform::FailureOf([] { WriteBack("BOARD/DOOR.SYS", "changed"); }).number, 70);
  EXPECT_EQ(door.ReadFile("board/door.sys"), "short");
  EXPECT_EQ(EntriesIn("board"), 2);
}

TEST_F(FilesTest, FailuresCarryTheirErrorNumbers) {
  Make("there", "x");
  fs::create_directory(door.Dir() + "/folder");
  struct Case {
    const char* what;
    std::function<void()> body;
    int number;
  } cases[] = {
      {"missing file", [] { OpenInput(1, "missing"); }, 53},
      {"missing directory", [] { OpenInput(1, "nodir\\missing"); }, 76},
      {"file used as a directory", [] { OpenInput(1, "there\\x"); }, 76},
      {"directory read as a file", [] { OpenInput(1, "FOLDER"); }, 75},
      {"directory written as a file", [] { OpenOutput(1, "folder"); }, 75},
      {"output into a missing directory", [] { OpenAppend(1, "nodir/log"); }, 76},
      {"empty name", [] { OpenInput(1, ""); }, 64},
      {"name too long", [] { OpenOutput(1, std::string(300, 'n')); }, 64},
      {"number not open", [] { LineInput(9); }, 52},
      {"number out of range", [] { OpenInput(256, "there"); }, 52},
      {"number already open",
       [] {
         OpenInput(1, "there");
         OpenInput(1, "there");
       },
       55},
      {"print to an input file",
       [] {
         OpenInput(1, "there");
         Print(1, "x");
       },
       54},
      {"line input from a random file",
       [] {
         OpenRandom(1, "there", 80);
         LineInput(1);
       },
       54},
      {"record zero",
       [] {
         OpenRandom(1, "there", 80);
         GetRecord(1, 0);
       },
       63},
      {"whole file of a missing name", [] { ReadAll("missing", 100); }, 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FailureOf(c.body).number, c.number) << c.what;
    CloseAll();
  }
}

TEST_F(FilesTest, OneErrnoTable) {
  struct Case {
    int error;
    int number;
  } cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {ENOSPC, 61}, {EDQUOT, 61},       {EACCES, 70},
      {EPERM, 70},  {EROFS, 70},   {EISDIR, 75}, {ENAMETOOLONG, 64}, {EIO, 57},
      {ENXIO, 68},  {ENODEV, 68},  {EBADF, 52},  {EEXIST, 58},       {EMFILE, 57},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.error), c.number) << c.error;
}

TEST_F(FilesTest, FileNumbersAreTheLowestFree) {
  Make("a");
  EXPECT_EQ(FreeFile(), 1);
  OpenInput(1, "a");
  OpenInput(2, "a");
  EXPECT_EQ(FreeFile(), 3);
  Close(1);
  Close(1);  // closing a closed number is harmless
  EXPECT_EQ(FreeFile(), 1);
  CloseAll();
  EXPECT_FALSE(IsOpen(2));
}

TEST_F(FilesTest, OutputReplacesAndAppendAdds) {
  Make("log", "old contents");
  OpenOutput(1, "LOG");
  Print(1, "first\r\n");
  Close(1);
  OpenAppend(1, "log");
  Print(1, "second\r\n");
  EXPECT_EQ(Lof(1), 15);
  Close(1);
  EXPECT_EQ(door.ReadFile("log"), "first\r\nsecond\r\n");
}

// A book of 5000 80-byte records, each starting with its own number, and a
// short last record: records straddle the 64 KiB read blocks.
std::string Record(int n) {
  std::string record = std::to_string(n);
  record.resize(80, '.');
  return record;
}

TEST_F(FilesTest, RandomRecordsReadAcrossBlocksAndPastTheEnd) {
  std::string book;
  for (int n = 1; n <= 5000; ++n) book += Record(n);
  book += "tail";
  Make("40", book);
  OpenRandom(1, "40", 80);
  EXPECT_EQ(Lof(1), 5000 * 80 + 4);
  for (int n : {1, 819, 820, 821, 4300, 5000, 820, 2, 1640}) {
    EXPECT_EQ(GetRecord(1, n), Record(n)) << n;
  }
  EXPECT_EQ(GetRecord(1, 5001), std::string("tail") + std::string(76, '\0'));
  EXPECT_EQ(GetRecord(1, 9000), std::string(80, '\0'));
}

TEST_F(FilesTest, RandomFileIsCreatedAndWrittenInPlace) {
  OpenRandom(1, "NEW", 10);
  EXPECT_EQ(Lof(1), 0);
  EXPECT_EQ(GetRecord(1, 1), std::string(10, '\0'));  // caches the empty block
  PutRecord(1, 2, "abc");
  PutRecord(1, 1, "0123456789xyz");  // cut to the record length
  EXPECT_EQ(GetRecord(1, 2), std::string("abc") + std::string(7, '\0'));
  Close(1);
  EXPECT_EQ(door.ReadFile("NEW"), std::string("0123456789abc") + std::string(7, '\0'));
}

TEST_F(FilesTest, ReadOnlyBookOpensForRandomReading) {
  Make("1", Record(1));
  fs::permissions(door.Dir() + "/1", fs::perms::owner_read);
  OpenRandom(1, "1", 80);
  EXPECT_EQ(GetRecord(1, 1), Record(1));
}

TEST_F(FilesTest, CanOpenForReadingOnlyRealFiles) {
  Make("Door.Sys", "x");
  fs::create_directory(door.Dir() + "/dir");
  EXPECT_TRUE(CanOpenForReading("DOOR.SYS"));
  EXPECT_FALSE(CanOpenForReading("MISSING"));
  EXPECT_FALSE(CanOpenForReading("DIR"));
  EXPECT_FALSE(CanOpenForReading(""));
}

TEST_F(FilesTest, WriteBackReplacesAndKeepsThePermissions) {
  Make("Door.Sys", "old");
  fs::permissions(door.Dir() + "/Door.Sys", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write);
  WriteBack("DOOR.SYS", "new contents");
  EXPECT_EQ(door.ReadFile("Door.Sys"), "new contents");
  EXPECT_EQ(fs::status(door.Dir() + "/Door.Sys").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
  EXPECT_EQ(EntriesIn("."), 1);  // no temporary file left behind
}

TEST_F(FilesTest, WriteBackFailureLeavesNothingHalfWritten) {
  fs::create_directories(door.Dir() + "/node/door.sys/inside");
  EXPECT_EQ(platform::FailureOf([] { WriteBack("NODE\\DOOR.SYS", "x"); }).number, 75);
  EXPECT_TRUE(fs::exists(door.Dir() + "/node/door.sys/inside"));
  EXPECT_EQ(EntriesIn("node"), 1);
  EXPECT_EQ(platform::FailureOf([] { WriteBack("GONE\\DOOR.SYS", "x"); }).number, 76);
}

TEST_F(FilesTest, WriteInPlaceOverwritesWithoutTruncating) {
  Make("USERS", "aaaaBBBBcccc");
  WriteInPlace("users", 4, "XY");
  EXPECT_EQ(door.ReadFile("USERS"), "aaaaXYBBcccc");
  EXPECT_EQ(platform::FailureOf([] { WriteInPlace("missing", 0, "x"); }).number, 53);
  EXPECT_EQ(ReadAll("Users", 100), "aaaaXYBBcccc");
}

}  // namespace
}  // namespace platform::files
