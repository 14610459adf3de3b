#include "session/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "session/session.h"
#include "startup/memory_door.h"

namespace {

TEST(CommandTail, Switches) {
  struct Case {
    const char* tail;
    const char* configPath;
    bool local;
    int16_t useFossil;
    int16_t irqNumber;
  };
  const Case cases[] = {
      {"C:\\DOORS\\READER.CFG /FD", "C:\\DOORS\\READER.CFG", false, 1, 0},
      {"C:\\DOORS\\READER.CFG /5", "C:\\DOORS\\READER.CFG", false, 0, 5},
      {"   c:\\doors\\reader.cfg /10", "C:\\DOORS\\READER.CFG", false, 0, 10},
      {"c:\\doors\\reader.cfg local", "C:\\DOORS\\READER.CFG", true, 0, 0},
      {"LOCAL", "LOCAL", true, 0, 0},
      {"READER.CFG /FD /5", "READER.CFG", false, 1, 0},      // the first "/" word
      {"READER.CFG /%IRQ%", "READER.CFG", false, 0, 7},      // IRQ is 7 below
      {"READER.CFG\r/FD LOCAL", "READER.CFG", false, 0, 0},  // cut at the CR
      // Linux paths hold the switches' letters; only whole words count.
      {"/usr/local/lib/lampwright/reader.cfg", "/USR/LOCAL/LIB/LAMPWRIGHT/READER.CFG", false, 0, 0},
      {"/srv/fdoors/reader.cfg /3", "/SRV/FDOORS/READER.CFG", false, 0, 3},
      {"/opt/LOCALBBS/reader.cfg", "/OPT/LOCALBBS/READER.CFG", false, 0, 0},
      {"", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    MemoryDoor door;
    door.system.SetEnv("IRQ", "7");
    door.system.SetCommandTail(c.tail);
    ReadCommandLine();
    EXPECT_EQ(DoorSession.configPath, c.configPath) << c.tail;
    EXPECT_EQ(TailHasWord(DoorSession.commandTail, "LOCAL"), c.local) << c.tail;
    EXPECT_EQ(DoorSession.useFossil, c.useFossil) << c.tail;
    EXPECT_EQ(DoorSession.irqNumber, c.irqNumber) << c.tail;
  }
}

TEST(CommandTail, NulInTheTail) {
  MemoryDoor door;
  door.system.SetCommandTail(std::string("READER.CFG\0 LOCAL", 17));
  EXPECT_EQ(ReadCommandTail(), "READER.CFG");
}

TEST(CommandTail, WholeWords) {
  EXPECT_TRUE(TailHasWord("LOCAL", "LOCAL"));
  EXPECT_TRUE(TailHasWord("A.CFG  LOCAL ", "LOCAL"));
  EXPECT_TRUE(TailHasWord("A.CFG\t/FD", "/FD"));
  EXPECT_FALSE(TailHasWord("/USR/LOCAL/A.CFG", "LOCAL"));
  EXPECT_FALSE(TailHasWord("A.CFG /FDX", "/FD"));
  EXPECT_FALSE(TailHasWord("", "LOCAL"));
}

}  // namespace
