#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/reader.h"
#include "app/reader_test_fixture.h"
#include "runtime/files.h"
#include "session/session.h"

namespace {

using reader_test::NumberedLine;
using reader_test::ReaderTest;

class ViewerTest : public ReaderTest {
 protected:
  /// Opens book "5" (Deuteronomy) and runs the viewer on `keys`, then "q".
  void View(const std::string& keys) {
    platform::files::CloseAll();  // as the catalogue does before each book
    door.system.CallerSends(keys + "q");
    ASSERT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  }
  int Count(const std::string& what) {
    const std::string& sent = door.system.CallerReceived();
    int count = 0;
    for (size_t at = sent.find(what); at != std::string::npos; at = sent.find(what, at + 1)) {
      ++count;
    }
    return count;
  }
};

const std::string kPrompt =
    std::string("NUM LOCK Should Be On - Select (") + '\x18' + ",\x19" + ",PgUp,PgDn,H,Q)";

TEST_F(ViewerTest, OpensOnTheFirstPage) {
  WriteBook("5", 100);
  View("");
  EXPECT_EQ(ReaderState.lineCount, 100);
  EXPECT_EQ(ReaderState.topLine, 1);
  EXPECT_EQ(ReaderState.bottomLine, 21);
  EXPECT_EQ(Text(1, 35, 11), "Deuteronomy");
  EXPECT_EQ(Attr(1, 1), 0x4F);
  for (int row = 2; row <= 22; ++row) EXPECT_EQ(Row(row), NumberedLine(row - 1)) << row;
  EXPECT_EQ(Attr(2, 1), 0x1F);
  EXPECT_EQ(Attr(22, 80), 0x1F);
  EXPECT_EQ(Text(23, 1, 50), std::string(kPrompt));
  EXPECT_NE(door.system.CallerReceived().find("\x1b[23;1f\x1b[1;37;40m" + kPrompt + "\x1b[0m"),
            std::string::npos);
}

// Moves through a book of 100 lines; the page tops that paging and scrolling
// reach, including every "nothing happens" rule.
TEST_F(ViewerTest, KeysMoveTheView) {
  struct Case {
    const char* keys;
    int top;
  };
  const Case cases[] = {
      {"3", 22},         {"33", 43},         {"333", 64},
      {"3333", 80},  // last 21 lines
      {"33333", 80},     {"33339", 59},      {"39", 1},
      {"8", 1},  // "8" on page 1
      {"33332", 80},     {"2", 2},           {"22228", 4},
      {"xyz3", 22},                                               // other keys: nothing
      {"222222222", 10}, {"2222222229", 10}, {"22222222298", 9},  // "9" below 22
      {"3339", 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ReaderState = ReaderStateRecord{};
    WriteBook("5", 100);
    View(c.keys);
    EXPECT_EQ(ReaderState.topLine, c.top);
    EXPECT_EQ(ReaderState.bottomLine, c.top + 20);
    EXPECT_EQ(Row(2), NumberedLine(c.top));
    EXPECT_EQ(Row(22), NumberedLine(c.top + 20));
  }
}

// The keys of today's terminals move as the keypad digits do; Home and End
// (and keypad 7 and 1) go to the first and last page; every other sequence
// does nothing, whatever letters and digits it holds.
TEST_F(ViewerTest, TerminalKeysMoveAsTheirDigitsAndOtherSequencesDoNothing) {
  struct Case {
    const char* name;
    std::string keys;
    int top;
  };
  const Case cases[] = {
      {"xterm Down", "\x1b[B", 2},
      {"xterm Down, Up", "\x1b[B\x1b[B\x1b[A", 2},
      {"application Down", "\x1bOB\x1bOB", 3},
      {"xterm PgDn", "\x1b[6~", 22},
      {"xterm PgDn, PgUp", "\x1b[6~\x1b[6~\x1b[5~", 22},
      {"SyncTERM PgDn", "\x1b[U\x1b[U", 43},
      {"SyncTERM PgDn, PgUp", "\x1b[U\x1b[U\x1b[V", 22},
      {"Space pages down", "  ", 43},
      {"xterm End", "\x1b[F", 80},
      {"SyncTERM End", "\x1b[K", 80},
      {"PuTTY End", "\x1b[4~", 80},
      {"keypad 1 is End", "1", 80},
      {"End, xterm Home", "1\x1b[H", 1},
      {"End, PuTTY Home", "1\x1b[1~", 1},
      {"End, application Home", "1\x1bOH", 1},
      {"scrolled, keypad 7 is Home", "2227", 1},
      {"Home on the first page", "\x1b[H", 1},
      {"End on the last page", "33331", 80},
      {"xterm F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", 1},
      {"F5, F8, F10, F12", "\x1b[15~\x1b[19~\x1b[21~\x1b[24~", 1},
      {"Insert, Delete", "\x1b[2~\x1b[3~", 1},
      {"Left, Right", "\x1b[D\x1b[C", 1},
      {"Linux console F1", "\x1b[[A", 1},
      {"unknown CSI holding digits", "\x1b[33;3x\x1b[2;8q", 1},
      {"Ctrl-Down still moves", "\x1b[1;5B", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderState = ReaderStateRecord{};
    WriteBook("5", 100);
    View(c.keys);
    EXPECT_EQ(ReaderState.topLine, c.top);
    EXPECT_EQ(Row(2), NumberedLine(c.top));
  }
}

TEST_F(ViewerTest, HomeAndEndInABookShorterThanAPage) {
  WriteBook("5", 12);
  View("1\x1b[F7");
  EXPECT_EQ(ReaderState.topLine, 1);
}

TEST_F(ViewerTest, AFunctionKeyNeitherSearchesNorLeaves) {
  WriteBook("5", 100);
  // F2 (ESC O Q) and F4 (ESC O S) used to act as "Q" and "S".
  door.system.CallerSends("\x1bOQ\x1bOS3");
  RunUntilWaiting([] { OpenBook("5", "Deuteronomy"); });
  EXPECT_EQ(ReaderState.topLine, 22);
  EXPECT_EQ(door.system.CallerReceived().find("SEARCH FOR"), std::string::npos);
}

// The viewer keeps the time as a prompt does: a caller idle for more than
// five minutes is timed out, every key starts the idle time afresh, and a
// caller whose time runs out is sent off, with the prompt's messages.
TEST_F(ViewerTest, AnIdleCallerIsTimedOut) {
  WriteBook("5", 100);
  door.system.CallerSends("3", 200);  // a key at 200 s: idle again from there
  EXPECT_TRUE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_NE(door.system.CallerReceived().find("Keyboard timeout after 5.0 minutes . . ."),
            std::string::npos);
  EXPECT_GT(door.system.Elapsed(), 500);
  EXPECT_LT(door.system.Elapsed(), 510);  // the message, the pause and the farewell
  EXPECT_EQ(ReaderState.topLine, 22);
}

TEST_F(ViewerTest, ACallerWhoseTimeRunsOutIsSentOff) {
  WriteBook("5", 100);
  DoorSession.minutesLeftAtStart = 3;  // two minutes in the door leave one
  for (int second = 20; second < 200; second += 20) door.system.CallerSends("2", second);
  EXPECT_TRUE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_NE(door.system.CallerReceived().find("Sorry, but your time has expired!"),
            std::string::npos);
  EXPECT_LT(door.system.Elapsed(), 200);
  EXPECT_EQ(door.system.CallerReceived().find("Keyboard timeout"), std::string::npos);
}

// The idle port reset belongs to the prompts: a caller who reads one page
// past the reset's moments (50 and 110 seconds idle) gets the next page at
// once, the port untouched.
TEST_F(ViewerTest, ReadingAPageLongNeverResetsThePort) {
  WriteBook("5", 100);
  door.system.SetHasTerminal(false);
  door.system.CallerSends("3", 51);
  door.system.CallerSends("3", 51 + 120);
  door.system.CallerSends("q", 51 + 121);
  const int closes = door.system.LineState().closes;
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_EQ(ReaderState.topLine, 43);
  EXPECT_EQ(door.system.LineState().closes, closes);
  EXPECT_NEAR(door.system.Elapsed(), 172, 0.01);  // each key taken as it came
}

TEST_F(ViewerTest, UpperCaseQLeavesToo) {
  WriteBook("5", 30);
  door.system.CallerSends("Q");
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
}

// The title is titlePad blanks, the name, titlePad blanks; the pad rounds
// half to even, so odd-length names give 79 or 81 characters.
TEST_F(ViewerTest, TitleBarPadding) {
  struct Case {
    const char* name;
    int pad;
    int redColumns;
  };
  const Case cases[] = {
      {"Exodus", 37, 80},          {"Genesis", 36, 79},       {"Leviticus", 36, 80},
      {"Jonah", 38, 80},           {"2 Corinthians", 34, 80}, {"The Revelation", 33, 80},
      {"Song Of Solomon", 32, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door.system.Screen().ConsoleWrite("\x1b[0m\x1b[2J");
    ReaderState.bookName = c.name;
    DrawTitleBar();
    EXPECT_EQ(ReaderState.titlePad, c.pad);
    EXPECT_EQ(Text(1, c.pad + 1, static_cast<int>(ReaderState.bookName.size())), c.name);
    EXPECT_EQ(Attr(1, 1), 0x4F);
    EXPECT_EQ(Attr(1, c.redColumns), 0x4F);
    if (c.redColumns < 80) {
      EXPECT_NE(Attr(1, 80), 0x4F);
    }
    // An 81-character title still starts at column 1, and its last blank
    // does not wrap onto row 2.
    EXPECT_NE(Attr(2, 1), 0x4F);
    EXPECT_EQ(DoorSession.cursorColumn, 80);
  }
}

TEST_F(ViewerTest, LinesPastTheEndAreBlank) {
  WriteBook("5", 5);
  View("3228");  // nothing moves in a book shorter than a page
  EXPECT_EQ(ReaderState.lineCount, 5);
  EXPECT_EQ(ReaderState.topLine, 1);
  EXPECT_EQ(Row(6), NumberedLine(5));
  for (int row = 7; row <= 22; ++row) {
    EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(Attr(row, 1), 0x1F) << row;
  }
}

// A missing book is said to the caller (and so on the console) and in the
// session log, the caller is back at the catalogue after Enter, and no empty
// file takes the book's place.
TEST_F(ViewerTest, AMissingBookIsSaidAndNeverCreated) {
  door.system.CallerSends("\r");
  ASSERT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_FALSE(door.FileThere("5"));
  EXPECT_EQ(Count("This book is not installed"), 1);
  EXPECT_NE(Row(12).find("This book is not installed"), std::string::npos) << Row(12);
  EXPECT_EQ(Count(kPrompt), 0);  // the viewer never started
  const std::string log = door.ReadFile("lampwright.log");
  EXPECT_NE(log.find("book 5 (Deuteronomy) is not installed: " + door.Dir() + "/5 is missing"),
            std::string::npos)
      << log;

  // At the start of a session, one line names every missing book.
  WriteBook("5", 10);
  LogMissingBooks({"4", "5", "6"});
  EXPECT_NE(door.ReadFile("lampwright.log")
                .find("2 book files are not installed in " + door.Dir() + ": 4 6\n"),
            std::string::npos)
      << door.ReadFile("lampwright.log");
}

TEST_F(ViewerTest, LineCountRoundsHalfToEven) {
  struct Case {
    size_t bytes;
    int lines;
  };
  const Case cases[] = {{0, 0},      {39, 0},     {40, 0},     {41, 1},     {8000, 100},
                        {8039, 100}, {8040, 100}, {8041, 101}, {8120, 102}, {8119, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    door.WriteFile("5", std::string(c.bytes, 'a'));
    View("");
    EXPECT_EQ(ReaderState.lineCount, c.lines);
  }
}

TEST_F(ViewerTest, ThePartOfTheLastRecordPastTheFileEndShowsBlank) {
  door.WriteFile("5", std::string(8041, 'a'));  // 101 lines, the last of 41 bytes
  View("3333");
  EXPECT_EQ(ReaderState.topLine, 81);
  EXPECT_EQ(Row(21), std::string(80, 'a'));
  EXPECT_EQ(Row(22), std::string(41, 'a') + std::string(39, ' '));
  EXPECT_EQ(door.system.CallerReceived().find('\0'), std::string::npos);
}

// A book file another user could write: the bytes a terminal acts on reach
// the caller as '?', the PC's picture bytes below 0x20 (the pilcrow 0x14,
// the section sign 0x15, the smiling face 0x01, the down arrow 0x19) as
// they are.
TEST_F(ViewerTest, ABookLineNeverDrivesTheCallersTerminal) {
  const std::string line =
      "1 \x1b[2J\x1b]0;owned\x07 \x05\x08\t\r\n\x0e\x18\x1a\x7f \x14\x15\x01\x19 end";
  const std::string shown = "1 ?[2J?]0;owned? ????????? \x14\x15\x01\x19 end";
  WriteBook("5", {line, "2 next"});
  View("");
  EXPECT_EQ(Row(2), shown + std::string(80 - shown.size(), ' '));
  const std::string& sent = door.system.CallerReceived();
  EXPECT_NE(sent.find(shown), std::string::npos);
  EXPECT_EQ(sent.find("\x1b]0;owned"), std::string::npos);
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
}

TEST_F(ViewerTest, ABookThatCannotBeOpenedGoesToTheErrorTrap) {
  std::filesystem::create_directory(door.Dir() + "/5");
  door.system.CallerSends("q");
  EXPECT_TRUE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_TRUE(door.FileThere("GHOUSE.ERR"));
  EXPECT_NE(door.ReadFile("GHOUSE.ERR").find(" in Line 220 "), std::string::npos)
      << door.ReadFile("GHOUSE.ERR");
}

TEST_F(ViewerTest, IdleWakeUpsNeitherSpinNorRedrawThePrompt) {
  WriteBook("5", 100);
  door.system.CallerSends("3", 4);
  door.system.CallerSends("q", 10);
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_GE(door.system.Elapsed(), 10);
  // On entry and after "3"; "q" leaves at once.
  EXPECT_EQ(Count(kPrompt), 2);
  // A wait ends for a key or a deadline, not every second: the two keys and at
  // most the status lines' refresh.
  EXPECT_GE(door.system.Waits(), 2);
  EXPECT_LE(door.system.Waits(), 3);
}

// The sysop's keys (local keyboard, attached console) act while the caller
// reads, as at a prompt: time and level at once, an ordinary key nothing. The
// caller is sent nothing for them, and the viewer does not spin.
TEST_F(ViewerTest, TheSysopsKeysActInABookWithoutTheCallerSeeingThem) {
  WriteBook("5", 100);
  const int level = DoorSession.securityLevel;
  door.system.LocalKey(std::string("\0H", 2), 1);  // Up: five minutes more
  door.system.LocalKey(std::string("\0M", 2), 2);  // Right: one level up
  door.system.LocalKey("x", 3);
  door.system.CallerSends("3", 4);
  door.system.CallerSends("q", 5);
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_EQ(DoorSession.sysopTimeAdjust, -5);
  EXPECT_EQ(DoorSession.securityLevel, level + 1);
  EXPECT_FALSE(door.system.KeyWaiting());
  EXPECT_EQ(ReaderState.topLine, 22);
  // The prompt on entry and after "3" only; the caller's keys taken at once.
  EXPECT_EQ(Count(kPrompt), 2);
  EXPECT_NEAR(door.system.Elapsed(), 5, 0.1);
  EXPECT_LE(door.system.Waits(), 7);
}

// F8 in a book returns the caller to the board with the farewell, and the
// page is kept.
TEST_F(ViewerTest, F8InABookEndsTheSessionKeepingThePlace) {
  WriteBook("5", 100);
  door.system.CallerSends("3", 1);
  door.system.LocalKey(std::string("\0B", 2), 2);
  EXPECT_TRUE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_NE(door.system.CallerReceived().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(ReaderState.topLine, 22);
}

// After a chat or a shell from a book the caller has the same page again,
// also when the sysop's screen was off (F9), whose saved image is blank.
TEST_F(ViewerTest, AChatOrAShellFromABookGivesThePageBack) {
  struct Case {
    const char* what;
    bool displayOff;
    bool shell;
  } cases[] = {
      {"chat", false, false},
      {"chat, local display off", true, false},
      {"shell", false, true},
      {"shell, local display off", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBook("5", 100);
    ReaderState = ReaderStateRecord{};
    DoorSession.localDisplayOn = -1;
    door.system.CallerSends("3", 1);
    if (c.displayOff) door.system.LocalKey(std::string("\0C", 2), 1.5);  // F9
    if (c.shell) {
      door.system.LocalKey(std::string("\0?", 2), 2);  // F5
    } else {
      door.system.LocalKey(std::string("\0D", 2), 2);  // F10
      door.system.CallerSends("hello\r", 3);
      door.system.LocalKey("\x1b", 4);
    }
    door.system.CallerSends("\r", 5);  // the closing press-ENTER prompt
    door.system.CallerSends("q", 6);
    const size_t from = door.system.CallerReceived().size();
    EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
    const std::string sent = door.system.CallerReceived().substr(from);
    EXPECT_NE(sent.find(c.shell ? "I'm back" : "Sysop CHAT ended"), std::string::npos);
    const size_t ended = sent.find("> to Continue");
    ASSERT_NE(ended, std::string::npos);
    const std::string after = sent.substr(ended);
    EXPECT_NE(after.find("Line 0022"), std::string::npos);
    EXPECT_NE(after.find("Line 0042"), std::string::npos);
    EXPECT_NE(after.find(kPrompt), std::string::npos);
    EXPECT_EQ(ReaderState.topLine, 22);
    EXPECT_EQ(DoorSession.chatActive, 0);
  }
}

// In a local session the keyboard is the caller's: the viewer's keys move the
// page, and the sysop's other keys act.
TEST_F(ViewerTest, InALocalSessionTheKeysTheViewerLeavesAreTheSysops) {
  WriteBook("5", 100);
  DoorSession.localMode = 1;
  const int level = DoorSession.securityLevel;
  door.system.LocalKey(std::string("\0P", 2), 1);  // Down: the next line
  door.system.LocalKey(std::string("\0K", 2), 2);  // Left: one level down
  door.system.LocalKey("q", 3);
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_EQ(ReaderState.topLine, 2);
  EXPECT_EQ(DoorSession.securityLevel, level - 1);
  EXPECT_EQ(DoorSession.sysopTimeAdjust, 0);
}

TEST_F(ViewerTest, HangingUpEndsTheDoorQuietly) {
  WriteBook("5", 100);
  door.system.HangUp(3);
  EXPECT_TRUE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_EQ(door.system.CallerReceived().find("Thank you"), std::string::npos);
}

TEST_F(ViewerTest, HelpLeavesTheViewer) {
  WriteBook("5", 100);
  door.system.CallerSends("3h");
  door.system.CallerSends("\r", 1);
  EXPECT_FALSE(door.Run([] { OpenBook("5", "Deuteronomy"); }));
  EXPECT_NE(door.system.CallerReceived().find("Num Lock MUST be ON"), std::string::npos);
}

}  // namespace
