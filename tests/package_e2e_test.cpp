// The door from the unpacked Debian package (tests/package_test.sh names its
// root in LAMPWRIGHT_PACKAGE_ROOT and its door in LAMPWRIGHT_DOOR_UNDER_TEST):
// a whole session in a folder that holds nothing but the board's drop file,
// read from the shipped King James set, with the bookmarks and the log where
// the package's settings put them; and a board's own door directory that
// keeps its state in itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_run.h"

namespace {

using e2e::DoorRun;
using e2e::DoorRunOptions;
using std::chrono::seconds;

// The unpacked package's root; "" outside the package test.
std::string PackageRoot() {
  const char* root = std::getenv("LAMPWRIGHT_PACKAGE_ROOT");
  return root != nullptr ? root : "";
}

// The door started with the drop file on its command line, as Linux boards
// start it; the caller opens `book`, leaves it and the door.
void OpenBookAndLeave(DoorRun& run, const std::string& book, const std::string& text) {
  run.Launch();
  e2e::CallerTerminal& caller = run.Caller();
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt, seconds(15))) << run.Diagnostics();
  caller.Send(book + "\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt, seconds(15))) << run.Diagnostics();
  EXPECT_TRUE(caller.ScreenHas(text)) << caller.Screen();
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt, seconds(15))) << run.Diagnostics();
  caller.Send("E\r");
  ASSERT_TRUE(caller.WaitForText("Thank you for using Lampwright")) << run.Diagnostics();
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
}

DoorRunOptions OnTheCommandLine(int bookLines) {
  DoorRunOptions options;
  options.bookLines = bookLines;
  options.arguments = {"-D", "door.sys", "-N", "1"};
  return options;
}

TEST(PackagedDoor, ReadsTheShippedKingJamesWithNothingButADropFile) {
  const std::string root = PackageRoot();
  if (root.empty()) GTEST_SKIP() << "run by tests/package_test.sh";
  DoorRun run(OnTheCommandLine(0));
  ASSERT_FALSE(run.Dir().Exists("lampwright.ini"));
  ASSERT_NO_FATAL_FAILURE(
      OpenBookAndLeave(run, "1", "In the beginning God created the heaven and the earth"));
  // The package's settings put the caller's bookmark in its state folder.
  const std::string state = root + "/var/lib/lampwright/lampwright.db";
  EXPECT_TRUE(std::filesystem::exists(state)) << state;
  EXPECT_FALSE(run.Dir().Exists("lampwright.db"));
}

// R: the reading plan shipped in the package's share/lampwright/plans, read
// in the shipped King James set.
TEST(PackagedDoor, RopensDayOneOfTheShippedPlan) {
  if (PackageRoot().empty()) GTEST_SKIP() << "run by tests/package_test.sh";
  DoorRun run(OnTheCommandLine(0));
  run.Launch();
  e2e::CallerTerminal& caller = run.Caller();
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt, seconds(15))) << run.Diagnostics();
  caller.Send("r\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt, seconds(15))) << run.Diagnostics();
  EXPECT_TRUE(caller.WaitFor([&] {
    return caller.Row(1).find("Genesis 1  -  Day 1 of 365") != std::string::npos;
  })) << run.Diagnostics();
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt, seconds(15))) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(15)), 0) << run.Diagnostics();
}

// A board's door directory set up by hand (its own book files, no
// lampwright.ini) works as it did before the package: the installed
// settings are not read, and the bookmarks and the log stay in it.
TEST(PackagedDoor, ABoardsOwnDoorDirectoryKeepsItsStateInItself) {
  if (PackageRoot().empty()) GTEST_SKIP() << "run by tests/package_test.sh";
  DoorRun run(OnTheCommandLine(40));
  ASSERT_FALSE(run.Dir().Exists("lampwright.ini"));
  ASSERT_NO_FATAL_FAILURE(OpenBookAndLeave(run, "40", "Matthew"));
  EXPECT_TRUE(run.Dir().Exists("lampwright.db"));
  EXPECT_NE(run.Dir().ReadFile("lampwright.log").find("node 1"), std::string::npos);
}

}  // namespace
