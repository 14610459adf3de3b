#include "session/session_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "session/session.h"
#include "startup/memory_door.h"

namespace {

TEST(SessionLog, LinesAreDatedInIsoFormAndAppended) {
  EXPECT_EQ(session_log::FormatLine("12-24-2026", "10:55:02", 3, "started"),
            "2026-12-24 10:55:02 node 3: started");

  MemoryDoor door;
  DoorSession.nodeNumber = 2;
  session_log::Write("one");
  session_log::Write("two");
  std::ifstream in(session_log::kFileName);
  std::stringstream text;
  text << in.rdbuf();
  const std::string day = door.system.Date();
  const std::string prefix =
      day.substr(6, 4) + "-" + day.substr(0, 2) + "-" + day.substr(3, 2) + " ";
  std::string first, second;
  std::getline(text, first);
  std::getline(text, second);
  EXPECT_EQ(first.rfind(prefix, 0), 0u) << first;
  EXPECT_NE(first.find(" node 2: one"), std::string::npos);
  EXPECT_NE(second.find(" node 2: two"), std::string::npos);
}

}  // namespace
