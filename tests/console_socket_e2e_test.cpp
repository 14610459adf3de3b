// The sysop's console of a caller's session through the node's console
// socket: a session on a pty with no console of its own, `lampwright
// console` listing it, `lampwright console 1` in a real terminal (tmux)
// showing the caller's screen and status lines, the sysop's keys from there,
// the detach key, a second attach taking over, a console client that never
// reads costing the caller nothing; and what the client trusts: a socket
// planted where others could write refused, root's F5 on another user's door
// running root's own shell, another user refused root's door, the listing's
// control bytes made visible, the runtime setting.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/console_session.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"
#include "tests/harness/door_run.h"
#include "tests/harness/fault_run.h"
#include "tests/harness/other_user.h"
#include "tests/harness/process_session.h"
#include "tests/harness/started.h"
#include "tests/harness/tmux_terminal.h"

namespace {

using e2e::CallerTerminal;
using e2e::ConsoleSession;
using e2e::DoorDirectory;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::TmuxTerminal;
using std::chrono::milliseconds;
using std::chrono::seconds;

int ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

std::string MinutesLeft(const std::string& dropFile) { return e2e::DropFileLine(dropFile, 19); }

// The minutes left on the second status line ("HOME=Help   45 10:55"), -1
// when it is not shown.
int StatusMinutes(const std::string& screen) {
  std::smatch found;
  static const std::regex kMinutes("HOME=Help +([0-9]+) [0-9][0-9]:[0-9][0-9]");
  return std::regex_search(screen, found, kMinutes) ? std::stoi(found[1]) : -1;
}

TEST(SocketConsole, ListedAttachedUsedAndDetachedWhileTheCallerReads) {
  ConsoleSession session;
  DoorRun& run = session.run;
  ASSERT_TRUE(Started(run));
  CallerTerminal& caller = run.Caller();

  // Only the door's user may reach the socket.
  EXPECT_EQ(ModeOf(session.Folder()), 0700);
  EXPECT_EQ(ModeOf(session.Socket()), 0600);

  const std::string listing = session.Listing();
  EXPECT_NE(listing.find("Node  Caller"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1     JOHN DOE"), std::string::npos) << listing;
  EXPECT_NE(listing.find("catalogue"), std::string::npos) << listing;

  TmuxTerminal sysop(session.Command("1"), session.client.Path(), 80, 25);
  if (!sysop.Started()) GTEST_SKIP() << "tmux is not installed";
  // The caller's screen and the status lines.
  ASSERT_TRUE(sysop.WaitForText("Enter Number Of Book To Read")) << sysop.Screen();
  ASSERT_TRUE(sysop.WaitForText("JOHN DOE")) << sysop.Screen();

  // Home: the key help names the detach key.
  sysop.Press("Home");
  ASSERT_TRUE(sysop.WaitForText("^]=Detach")) << sysop.Screen();
  sysop.Press("Home");

  // Up gives the caller five minutes more.
  ASSERT_TRUE(sysop.WaitFor([](const std::string& s) { return StatusMinutes(s) > 0; }))
      << sysop.Screen();
  const int before = StatusMinutes(sysop.Screen());
  sysop.Press("Up");
  ASSERT_TRUE(sysop.WaitFor([&](const std::string& s) { return StatusMinutes(s) >= before + 4; }))
      << sysop.Screen();

  // F10: a chat both ways.
  sysop.Press("F10");
  ASSERT_TRUE(caller.WaitForText("Sysop CHAT active")) << run.Diagnostics();
  sysop.Type("hello from the sysop");
  sysop.Press("Enter");
  // The sysop's letters show as they are typed; the caller answers only once
  // the sysop's Enter has been taken too (the cursor is past that line), or
  // the caller's line would run into the sysop's.
  ASSERT_TRUE(caller.WaitFor([&] {
    for (int row = 1; row < caller.CursorRow(); ++row) {
      if (caller.Row(row).find("hello from the sysop") != std::string::npos) return true;
    }
    return false;
  })) << run.Diagnostics();
  caller.Send("hello from the caller\r");
  ASSERT_TRUE(sysop.WaitForText("hello from the caller")) << sysop.Screen();
  sysop.Press("Escape");
  ASSERT_TRUE(caller.WaitForText("Sysop CHAT ended")) << run.Diagnostics();
  ASSERT_TRUE(caller.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  caller.Send("\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();

  // The listing shows where the caller is while a console is attached too.
  EXPECT_NE(session.Listing().find("1     JOHN DOE"), std::string::npos);

  // Ctrl-] detaches; the caller reads on undisturbed.
  sysop.Press("C-]");
  ASSERT_TRUE(sysop.WaitForText("Detached from node 1; its session goes on.")) << sysop.Screen();
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt)) << run.Diagnostics();
  EXPECT_NE(session.Listing().find("Matthew"), std::string::npos);
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();

  // The five minutes reached the drop file; the socket is gone.
  const std::string minutes = MinutesLeft(run.Dir().ReadFile("door.sys"));
  EXPECT_TRUE(minutes == "50" || minutes == "49") << minutes;
  EXPECT_EQ(ModeOf(session.Socket()), -1);
  EXPECT_EQ(run.AfterExitFaults(), "");
}

// F5 from the attached console runs the sysop's own shell (the client's
// SHELL) on the attached terminal, in the folder the sysop attached from; the
// door's SHELL is never run. The caller waits and gets the screen back.
TEST(SocketConsole, F5RunsTheSysopsShellOnTheAttachedTerminal) {
  ConsoleSession session;
  DoorRun& run = session.run;
  run.UseMarkingShell();  // the door's SHELL
  ASSERT_TRUE(Started(run));
  session.client.WriteFile("sysop-was-here", "");
  TmuxTerminal sysop(session.Command("1"), session.client.Path(), 80, 25);
  if (!sysop.Started()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(sysop.WaitForText("Enter Number Of Book To Read")) << sysop.Screen();
  sysop.Press("F5");
  ASSERT_TRUE(run.Caller().WaitForText("Sysop has exited to DOS")) << run.Diagnostics();
  ASSERT_TRUE(sysop.WaitForText("sysop$")) << sysop.Screen();
  sysop.Type("echo in the sysop folder: $(ls sysop-was-here)");
  sysop.Press("Enter");
  ASSERT_TRUE(sysop.WaitForText("in the sysop folder: sysop-was-here")) << sysop.Screen();
  EXPECT_FALSE(run.Dir().Exists("shell-ran"));
  sysop.Type("exit");
  sysop.Press("Enter");
  ASSERT_TRUE(run.Caller().WaitForText("I'm back. Thanks for waiting!")) << run.Diagnostics();
  ASSERT_TRUE(sysop.WaitForText("I'm back")) << sysop.Screen();
  run.Caller().Send("\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  ASSERT_TRUE(sysop.WaitForText("Node 1's session has ended.")) << sysop.Screen();
}

// A second attach takes the console over; the first is told.
TEST(SocketConsole, ASecondAttachTakesOver) {
  ConsoleSession session;
  ASSERT_TRUE(Started(session.run));
  TmuxTerminal first(session.Command("1"), session.client.Path(), 80, 25);
  if (!first.Started()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(first.WaitForText("Enter Number Of Book To Read")) << first.Screen();
  TmuxTerminal second(session.Command("1"), session.client.Path(), 80, 25);
  ASSERT_TRUE(second.WaitForText("Enter Number Of Book To Read")) << second.Screen();
  ASSERT_TRUE(first.WaitForText("console was taken over by another lampwright console"))
      << first.Screen();
  ASSERT_TRUE(second.WaitFor([](const std::string& s) { return StatusMinutes(s) > 0; }))
      << second.Screen();
  const int before = StatusMinutes(second.Screen());
  second.Press("Up");
  ASSERT_TRUE(second.WaitFor([&](const std::string& s) { return StatusMinutes(s) >= before + 4; }))
      << second.Screen();
}

// A client that attaches and then never reads (a stopped or frozen
// console): the caller's keys are answered as ever, page after page, and the
// door ends normally.
TEST(SocketConsole, AClientThatNeverReadsNeverDelaysTheCaller) {
  DoorRunOptions options;
  options.bookLines = 2000;
  ConsoleSession session(options);
  DoorRun& run = session.run;
  ASSERT_TRUE(Started(run));
  int stuck = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  ASSERT_GE(stuck, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = session.Socket();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(connect(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int small = 4096;  // its buffer fills after the first screen
  setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(send(stuck, "A", 1, MSG_NOSIGNAL), 1) << strerror(errno);

  CallerTerminal& caller = run.Caller();
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt)) << run.Diagnostics();
  // Every page down is a new screen the client would have to take.
  for (int page = 1; page <= 60; ++page) {
    caller.ClearReceived();
    caller.Send("3");
    ASSERT_TRUE(caller.WaitFor([&] {
      return caller.Row(2) == DoorDirectory::FakeLine(40, 1 + 21 * page);
    })) << "page "
        << page << "\n"
        << run.Diagnostics();
  }
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  close(stuck);
}

// A socket left by a door that was killed is replaced; a name that is no
// socket of the door's user is left alone and logged.
TEST(SocketConsole, AStaleSocketIsReplaced) {
  ConsoleSession session;
  ASSERT_EQ(mkdir(session.Folder().c_str(), 0700), 0);
  {
    int dead = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = session.Socket();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(dead);  // bound, never listened to, never removed
  }
  ASSERT_TRUE(Started(session.run));
  EXPECT_NE(session.Listing().find("1     JOHN DOE"), std::string::npos);
  EXPECT_EQ(ModeOf(session.Socket()), 0600);
  session.run.Caller().Send("E\r");
  EXPECT_EQ(session.run.WaitForExit(seconds(10)), 0) << session.run.Diagnostics();
  EXPECT_EQ(session.run.Dir().ReadFile("lampwright.log").find("no console socket"),
            std::string::npos);
}

TEST(SocketConsole, NoDoorRunning) {
  DoorDirectory runtime;
  DoorDirectory client;
  e2e::DoorProcess lister(e2e::DoorBinary(), {"console"}, client.Path(),
                          {{"XDG_RUNTIME_DIR", runtime.Path()}});
  EXPECT_EQ(lister.Wait(seconds(10)), 0);
  EXPECT_NE(client.ReadFile("door.log").find("No node's door is running"), std::string::npos);
  e2e::DoorProcess attach(e2e::DoorBinary(), {"console", "3"}, client.Path(),
                          {{"XDG_RUNTIME_DIR", runtime.Path()}});
  EXPECT_EQ(attach.Wait(seconds(10)), 1);
  EXPECT_NE(client.ReadFile("door.log").find("node 3 has no running door"), std::string::npos);
}

// A socket planted where another user could have put it (the runtime folder's
// directory is writable by all, as /tmp is) is refused before anything
// connects to it: one line says why, and no terminal or shell is started.
TEST(SocketConsole, APlantedSocketInAFolderOthersCanWriteIsRefused) {
  DoorDirectory runtime;
  DoorDirectory client;
  ASSERT_EQ(chmod(runtime.Path().c_str(), 01777), 0);
  const std::string folder = runtime.PathOf("lampwright");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const int planted = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = folder + "/node1.sock";
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(bind(planted, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(planted, 4), 0);
  client.WriteFile("sysop-shell", "#!/bin/sh\necho ran >> " + client.PathOf("shell-ran") + "\n");
  chmod(client.PathOf("sysop-shell").c_str(), 0755);

  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"console", "1"}, std::vector<std::string>{"console"}}) {
    e2e::DoorProcess console(
        e2e::DoorBinary(), words, client.Path(),
        {{"XDG_RUNTIME_DIR", runtime.Path()}, {"SHELL", client.PathOf("sysop-shell")}});
    EXPECT_EQ(console.Wait(seconds(10)), 1);
    const std::string output = client.ReadFile("door.log");
    client.WriteFile("door.log", "");
    EXPECT_EQ(output, "lampwright console: " + folder + " is unsafe: other users can write " +
                          runtime.Path() + ", which holds it\n");
  }
  EXPECT_LT(accept4(planted, nullptr, nullptr, SOCK_CLOEXEC), 0);  // nobody connected
  EXPECT_FALSE(client.Exists("shell-ran"));
  close(planted);
}

// Root attaches to the door of another user: the screen says whose door it
// is, and F5 runs root's own shell (its SHELL) where root attached, never the
// SHELL the door was started with.
TEST(SocketConsole, F5FromRootOnAnotherUsersDoorRunsRootsOwnShell) {
  e2e::OtherUser bbs;
  if (!bbs.Made()) GTEST_SKIP() << bbs.Why();
  DoorRunOptions options;
  options.shellWrapper = "exec " + bbs.RunAs() + " \"$@\"";
  ConsoleSession session(options);
  DoorRun& run = session.run;
  run.UseMarkingShell();  // the door's SHELL: leaves shell-ran in the door's directory
  ASSERT_TRUE(bbs.Own(run.Dir().Path()));
  ASSERT_TRUE(bbs.Own(session.runtime.Path()));
  ASSERT_EQ(chown(run.Caller().SlavePath().c_str(), bbs.Uid(), bbs.Gid()), 0);
  ASSERT_TRUE(Started(run));

  const std::string listing = session.Listing();
  EXPECT_NE(listing.find("1     JOHN DOE"), std::string::npos) << listing;
  EXPECT_NE(listing.find(bbs.Name()), std::string::npos) << listing;

  // A row more than the door's screen: the line below it says whose door it is.
  TmuxTerminal sysop(session.Command("1"), session.client.Path(), 80, 26);
  if (!sysop.Started()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(sysop.WaitForText("Enter Number Of Book To Read")) << sysop.Screen();
  ASSERT_TRUE(sysop.WaitForText("Node 1 runs as " + bbs.Name() + ".")) << sysop.Screen();
  sysop.Press("F5");
  ASSERT_TRUE(run.Caller().WaitForText("Sysop has exited to DOS")) << run.Diagnostics();
  ASSERT_TRUE(sysop.WaitForText("sysop$")) << sysop.Screen();
  sysop.Type("echo shell of user $(id -u) in $(pwd)");
  sysop.Press("Enter");
  ASSERT_TRUE(sysop.WaitForText("shell of user 0 in " + session.client.Path())) << sysop.Screen();
  sysop.Type("exit");
  sysop.Press("Enter");
  ASSERT_TRUE(run.Caller().WaitForText("I'm back. Thanks for waiting!")) << run.Diagnostics();
  run.Caller().Send("\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kMenuPrompt)) << run.Diagnostics();
  sysop.Press("C-]");
  ASSERT_TRUE(sysop.WaitForText("Detached from node 1 (it runs as " + bbs.Name() + ")"))
      << sysop.Screen();
  run.Caller().Send("E\r");
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_FALSE(run.Dir().Exists("shell-ran"));
}

// A caller name holding escape sequences (as a board writes what a caller
// typed at sign-up) reaches the sysop's terminal with its control bytes made
// visible.
TEST(SocketConsole, TheListingShowsControlBytesEscaped) {
  std::string doorSys = e2e::ReadWhole(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys");
  const size_t name = doorSys.find("JOHN DOE");
  ASSERT_NE(name, std::string::npos);
  doorSys.replace(name, 8, "EVIL\x1b]0;owned\x07\x1b[2JX");
  DoorRunOptions options;
  options.dropFile = doorSys;
  ConsoleSession session(options);
  ASSERT_TRUE(Started(session.run));
  const std::string listing = session.Listing();
  EXPECT_NE(listing.find("EVIL\\x1b]0;owned\\x07\\x1b[2JX"), std::string::npos) << listing;
  EXPECT_EQ(listing.find('\x1b'), std::string::npos) << listing;
  EXPECT_EQ(listing.find('\x07'), std::string::npos) << listing;
  session.run.Caller().Send("E\r");
  EXPECT_EQ(session.run.WaitForExit(seconds(10)), 0) << session.run.Diagnostics();
}

// lampwright.ini's runtime names the folder of the sockets, for the door and
// for lampwright console run where the same settings are.
TEST(SocketConsole, TheRuntimeSettingNamesTheSocketsFolder) {
  ConsoleSession session;
  const std::string folder = session.runtime.PathOf("sockets");
  const std::string ini = "[lampwright]\nruntime = " + folder + "\n";
  session.run.Dir().WriteFile("lampwright.ini", ini);
  session.client.WriteFile("lampwright.ini", ini);
  ASSERT_TRUE(Started(session.run));
  EXPECT_EQ(ModeOf(folder + "/node1.sock"), 0600);
  EXPECT_EQ(ModeOf(session.Socket()), -1);
  EXPECT_NE(session.Listing().find("1     JOHN DOE"), std::string::npos);
  session.run.Caller().Send("E\r");
  EXPECT_EQ(session.run.WaitForExit(seconds(10)), 0) << session.run.Diagnostics();
}

// A user other than root attaches only to its own doors, even where the
// folder and the socket would let it in (a sysop who loosened their modes).
TEST(SocketConsole, AnotherUserIsRefusedADoorOfRoot) {
  e2e::OtherUser sysop;
  if (!sysop.Made()) GTEST_SKIP() << sysop.Why();
  ConsoleSession session;
  std::string why;
  ASSERT_TRUE(session.run.Start(&why)) << why;
  ASSERT_EQ(chmod(session.runtime.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(session.Folder().c_str(), 0755), 0);
  ASSERT_EQ(chmod(session.Socket().c_str(), 0666), 0);
  ASSERT_TRUE(sysop.Own(session.client.Path()));
  const std::string refusal =
      "lampwright console: node 1 runs as root; only that user and root attach to it\n";
  for (const std::string& words : {std::string(" console 1"), std::string(" console")}) {
    e2e::DoorProcess console("/bin/sh",
                             {"-c", "exec " + sysop.RunAs() + " \"$0\"" + words, e2e::DoorBinary()},
                             session.client.Path(), {{"XDG_RUNTIME_DIR", session.runtime.Path()}});
    EXPECT_EQ(console.Wait(seconds(10)), words == " console 1" ? 1 : 0);
    const std::string output = session.client.ReadFile("door.log");
    session.client.WriteFile("door.log", "");
    EXPECT_EQ(output.rfind(refusal, 0), 0u) << output;
  }
  session.run.Caller().Send("E\r");
  EXPECT_EQ(session.run.WaitForExit(seconds(10)), 0) << session.run.Diagnostics();
}

// The door makes its folder under the same rules: in a directory others can
// write it serves no socket, says why in its log, and the session goes on.
TEST(SocketConsole, TheDoorServesNoSocketInAnUnsafeDirectoryAndLogsWhy) {
  ConsoleSession session;
  ASSERT_EQ(chmod(session.runtime.Path().c_str(), 01777), 0);
  std::string why;
  ASSERT_TRUE(session.run.Start(&why)) << why;
  EXPECT_EQ(ModeOf(session.Folder()), -1);
  session.run.Caller().Send("E\r");
  EXPECT_EQ(session.run.WaitForExit(seconds(10)), 0) << session.run.Diagnostics();
  const std::string log = session.run.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find("no console socket: " + session.Folder() +
                     " is unsafe: other users can write " + session.runtime.Path()),
            std::string::npos)
      << log;
}

}  // namespace
