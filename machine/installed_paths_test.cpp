#include "machine/installed_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(InstalledPaths, FollowTheProgramsPlace) {
  struct Case {
    const char* program;
    const char* settings;
    const char* data;
  };
  const Case cases[] = {
      {"/usr/bin/lampwright", "/etc/lampwright/lampwright.ini", "/usr/share/lampwright"},
      {"/usr/local/bin/lampwright", "/usr/local/etc/lampwright/lampwright.ini",
       "/usr/local/share/lampwright"},
      // A package unpacked into a scratch root finds its own files.
      {"/scratch/root/usr/bin/lampwright", "/scratch/root/etc/lampwright/lampwright.ini",
       "/scratch/root/usr/share/lampwright"},
      {"/opt/lw/bin/lampwright", "/opt/lw/etc/lampwright/lampwright.ini",
       "/opt/lw/share/lampwright"},
      {"/lampwright", "", ""},
      {"lampwright", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const installed::Paths paths = installed::ForProgram(c.program);
    EXPECT_EQ(paths.settingsFile, c.settings) << c.program;
    EXPECT_EQ(paths.dataFolder, c.data) << c.program;
  }
}

TEST(InstalledPaths, ThisProgramIsInTheBuildTree) {
  // The test binary is build/machine's unit test: its "prefix" is a folder
  // above the binary, never the system's.
  const installed::Paths& paths = installed::ForThisProgram();
  EXPECT_NE(paths.settingsFile, "/etc/lampwright/lampwright.ini");
  EXPECT_NE(paths.settingsFile, "");
}

}  // namespace
