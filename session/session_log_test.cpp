#include "session/session_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "session/session.h"
#include "startup/memory_door.h"

namespace {

TEST(SessionLog, LinesAreDatedInIsoFormAndAppended) {
  EXPECT_EQ(session_log::FormatLine("12-24-2026", "10:55:02", 3, "", "started"),
            "2026-12-24 10:55:02 node 3: started");
  EXPECT_EQ(session_log::FormatLine("12-24-2026", "10:55:02", 3, "Jane Roe", "started"),
            "2026-12-24 10:55:02 node 3 (Jane Roe): started");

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

std::string ReadLog(const std::string& name = session_log::kFileName) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Control bytes from outside (C0, DEL, C1) become visible; the rest of the
// text, code page 437 letters above 0x9F among it, stays as it came.
TEST(SessionLog, ControlBytesAreMadeVisible) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
      {"caller \x1b]0;owned\x07\x1b[2J", "caller \\x1b]0;owned\\x07\\x1b[2J"},
      {"two\r\nlines", "two\\x0d\\x0alines"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"c1 \x9b"
       "2J",
       "c1 \\x9b2J"},
      {"M\xfcller \xe1", "M\xfcller \xe1"},
  };
  for (const Case& c : cases) EXPECT_EQ(session_log::Escaped(c.text), c.logged);

  MemoryDoor door;
  session_log::Write("start: caller \x1b[31mEVIL\nforged line");
  DoorSession.userName = "EVIL\x1b[2J";
  session_log::Write("end");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("caller \\x1b[31mEVIL\\x0aforged line\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" (EVIL\\x1b[2J): end\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

// A line is cut at its bound; past its size the log is rotated once to
// lampwright.log.1 and begun afresh.
TEST(SessionLog, LinesAndTheFileAreBounded) {
  MemoryDoor door;
  session_log::Write(std::string(5000, 'x'));
  std::string log = ReadLog();
  EXPECT_LT(log.size(), session_log::kLongestText + 100);
  EXPECT_NE(log.find("... (cut)\n"), std::string::npos);

  ASSERT_EQ(::truncate(session_log::kFileName, session_log::kLargestLog - 10), 0);
  session_log::Write("after the rotation");
  EXPECT_EQ(std::filesystem::file_size(std::string(session_log::kFileName) + ".1"),
            static_cast<uintmax_t>(session_log::kLargestLog - 10));
  log = ReadLog();
  EXPECT_NE(log.find("after the rotation"), std::string::npos);
  EXPECT_LT(log.size(), 200u);
  EXPECT_EQ(session_log::Trouble(), "");
}

// A log that is a FIFO (or any file it may not be) is refused at once: the
// line is dropped, and Trouble says why for standard error.
TEST(SessionLog, ALogThatCannotBeWrittenIsSaidOnce) {
  MemoryDoor door;
  session_log::Reset();
  ASSERT_EQ(::mkfifo(session_log::kFileName, 0600), 0);
  session_log::Write("never waits");
  session_log::Write("nor this");
  const std::string trouble = session_log::Trouble();
  EXPECT_EQ(trouble.rfind("lampwright: the log ", 0), 0u) << trouble;
  EXPECT_NE(trouble.find("lampwright.log cannot be written: not a regular file (a FIFO)"),
            std::string::npos)
      << trouble;
  session_log::Reset();
  EXPECT_EQ(session_log::Trouble(), "");
}

}  // namespace
