#include "session/configuration.h"

#include <gtest/gtest.h>

#include "startup/memory_door.h"

namespace {

TEST(Configuration, NamesReplacedOnceEach) {
  struct Case {
    const char* line;
    const char* result;
  };
  const Case cases[] = {
      {"%PCBDRIVE%%PCBDIR%\\PCBOARD.SYS", "C:\\pcb\\PCBOARD.SYS"},
      {"%PCBDRIVE%\\NODE%PCBNODE%\\DOOR.SYS", "C:\\NODE\\DOOR.SYS"},  // unset: gone
      {"/BBS/NODE%WCNODEID%/DOOR.SYS", "/BBS/NODE4/DOOR.SYS"},
      {"%PCBDIR%%PCBDIR%", "\\pcb%PCBDIR%"},  // the first occurrence only
      {"DOOR.SYS", "DOOR.SYS"},
  };
  for (const Case& c : cases) {
    MemoryDoor door;
    door.system.SetEnv("PCBDRIVE", "C:");
    door.system.SetEnv("PCBDIR", "\\pcb");  // inserted unchanged, not upper-cased
    door.system.SetEnv("WCNODEID", "4");
    EXPECT_EQ(ReplaceConfigNames(c.line), c.result) << c.line;
  }
}

}  // namespace
