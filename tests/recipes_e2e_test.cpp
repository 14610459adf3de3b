// The recipes of docs/README.boards.md, run as written: each test takes its
// recipe's lines from the README and runs them with the door's directory
// and the board's folder as $DOOR and $BBS, `lampwright` on the PATH, and a
// caller on the other end of whatever line the recipe sets up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/caller_terminal.h"
#include "tests/harness/door_directory.h"
#include "tests/harness/door_process.h"
#include "tests/harness/door_run.h"
#include "tests/harness/process_session.h"
#include "tests/harness/socket_line.h"

namespace {

using e2e::CallerTerminal;
using e2e::DoorRun;
using e2e::DoorRunOptions;
using e2e::kMenuPrompt;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The code block that follows "<!-- recipe: name -->" in the README.
std::string Recipe(const std::string& name) {
  std::ifstream in(std::string(LAMPWRIGHT_FIXTURES) + "/../../docs/README.boards.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const size_t marker = all.find("<!-- recipe: " + name + " -->");
  if (marker == std::string::npos) return "";
  const size_t open = all.find("```", marker);
  const size_t from = all.find('\n', open) + 1;
  const size_t close = all.find("\n```", from);
  return all.substr(from, close - from + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string DoorFolder() {
  const std::string binary = e2e::DoorBinary();
  return binary.substr(0, binary.rfind('/'));
}

// $DOOR, $BBS and the PATH for a recipe run in `run`'s directory.
void PlaceRecipe(DoorRun& run, const std::string& door = "") {
  run.Environment()["DOOR"] = door.empty() ? run.Dir().Path() : door;
  run.Environment()["BBS"] = (door.empty() ? run.Dir().Path() : door) + "/bbs";
  const char* path = std::getenv("PATH");
  run.Environment()["PATH"] = DoorFolder() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  run.Environment()["XDG_RUNTIME_DIR"] = "";
}

// A DOOR32.SYS for comm type 2 (telnet) and `handle`.
std::string Door32(int handle, const std::string& name) {
  return "2\r\n" + std::to_string(handle) + "\r\n38400\r\nMy Board\r\n7\r\n" + name + "\r\n" +
         name + "\r\n20\r\n30\r\n1\r\n1\r\n";
}

// A TCP port nobody listens on now.
// A socket listening on a free port of the local host; -1 on failure.
int ListenOnLocalHost(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

int FreePort() {
  int port = 0;
  close(ListenOnLocalHost(&port));
  return port;
}

// A connection to the port once something listens there (-1 when nothing
// does within the deadline).
int ConnectWhenListening(int port) {
  const auto end = std::chrono::steady_clock::now() + seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(milliseconds(20));
  }
  return -1;
}

// The caller reads a book and leaves with E; the farewell comes.
void ReadAndLeave(DoorRun& run) {
  CallerTerminal& caller = run.Caller();
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt, seconds(10))) << run.Diagnostics();
  caller.Send("40\r");
  ASSERT_TRUE(run.WaitForPrompt(e2e::kViewerPrompt)) << run.Diagnostics();
  caller.Send("q");
  ASSERT_TRUE(run.WaitForPrompt(kMenuPrompt)) << run.Diagnostics();
  caller.Send("E\r");
  ASSERT_TRUE(caller.WaitForText("Thank you for using Lampwright")) << run.Diagnostics();
}

TEST(Recipes, AreAllInTheReadme) {
  for (const char* name : {"door32-socket", "stdio-pty", "socat", "systemd-socket",
                           "systemd-service", "serial-modem", "nodes", "enigma-socket"}) {
    EXPECT_FALSE(Recipe(name).empty()) << name;
  }
}

// The options of a door run whose command is `recipe`; `board` comes first
// (what the board does before it runs the door, such as giving it a pty).
DoorRunOptions RecipeOptions(const std::string& recipe, const std::string& board = "") {
  DoorRunOptions options;
  options.dropFileName = "bbs/node1/door.sys";
  options.shellWrapper = board + recipe;
  return options;
}

TEST(Recipes, Door32SocketDoor) {
  DoorRunOptions options = RecipeOptions(Recipe("door32-socket"));
  options.environment["LAMPWRIGHT_COM1"] = "";
  DoorRun run(options);
  // The board: the caller's socket stays open as the descriptor it wrote.
  e2e::SocketLine line(run.Caller(), /*telnet=*/true);
  const std::string setting = line.LineSetting();  // "telnet:fd:N"
  const int handle = std::stoi(setting.substr(setting.rfind(':') + 1));
  std::filesystem::create_directories(run.Dir().PathOf("bbs/temp1"));
  run.Dir().WriteFile("bbs/temp1/door32.sys", Door32(handle, "Jane Roe"));
  PlaceRecipe(run);
  run.Launch();
  line.DoorStarted();
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(run));
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  // The board negotiated already: the door offers nothing of its own.
  for (const std::string& command : line.Commands()) {
    EXPECT_NE(static_cast<unsigned char>(command[1]), 0xFB)
        << "a WILL from the door: " << static_cast<int>(static_cast<unsigned char>(command[2]));
  }
  EXPECT_NE(run.Dir().ReadFile("lampwright.log").find("node 1 (Jane Roe): start: DOOR32.SYS"),
            std::string::npos);
}

// A recipe completed once the run exists (a path or port put in): the run's
// environment carries it as RECIPE.
const char kLater[] = "eval \"$RECIPE\"";

// The board's pty as the door's standard input and output.
const char kOnThePty[] = "exec 0<>\"$CALLER_TTY\" 1>&0; ";

TEST(Recipes, StdioDoorOnAPty) {
  DoorRunOptions options = RecipeOptions(Recipe("stdio-pty"), kOnThePty);
  options.environment["LAMPWRIGHT_COM1"] = "";
  DoorRun run(options);
  PlaceRecipe(run);
  run.Environment()["CALLER_TTY"] = run.Caller().SlavePath();
  run.Launch();
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(run));
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  const std::string written = run.Dir().ReadFile("bbs/node1/door.sys");
  EXPECT_EQ(e2e::DropFileLine(written, 10), "JOHN DOE") << written;  // written back
  // The line the door took, as the session log names it.
  EXPECT_NE(run.Dir().ReadFile("lampwright.log").find("line COM1 (stdio)"), std::string::npos)
      << run.Dir().ReadFile("lampwright.log");
  EXPECT_EQ(run.AfterExitFaults(), "");
}

// The serial port is a pty here: the door opens it by the path the recipe
// names, as it would /dev/ttyUSB0.
TEST(Recipes, SerialLineWithAModem) {
  const std::string recipe = Recipe("serial-modem");
  ASSERT_NE(recipe.find("/dev/ttyUSB0"), std::string::npos);
  // The caller's pty exists once the run does; its path replaces the device.
  DoorRun run(RecipeOptions(kLater));
  PlaceRecipe(run);
  run.Environment()["RECIPE"] = Replaced(recipe, "/dev/ttyUSB0", run.Caller().SlavePath());
  run.Environment()["LAMPWRIGHT_COM1"] = "";
  run.Launch();
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(run));
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_NE(
      run.Dir().ReadFile("lampwright.log").find("line COM1 (" + run.Caller().SlavePath() + ")"),
      std::string::npos)
      << run.Dir().ReadFile("lampwright.log");
}

// A listening recipe (socat, systemd): the caller connects over TCP and
// speaks telnet; the door offers its options itself.
void CallOverTelnet(DoorRun& run, int port) {
  int connection = ConnectWhenListening(port);
  ASSERT_GE(connection, 0) << "nothing listens on port " << port << "\n" << run.Diagnostics();
  e2e::SocketLine line(run.Caller(), /*telnet=*/true, connection);
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(run));
  bool willEcho = false;
  for (const std::string& command : line.Commands()) {
    if (command == "\xff\xfb\x01") willEcho = true;
  }
  EXPECT_TRUE(willEcho) << "the door did not offer to echo";
}

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(LAMPWRIGHT_FIXTURES) + "/../../" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ShippedGuestFile() {
  return std::string(LAMPWRIGHT_FIXTURES) + "/../../packaging/guest/door32.sys";
}

// The units in the README are the package's, line for line, after the
// line naming where they are installed.
TEST(Recipes, SystemdUnitsAreThePackagesOwn) {
  for (const auto& [recipe, file] :
       {std::pair{"systemd-socket", "packaging/lampwright.socket"},
        std::pair{"systemd-service", "packaging/lampwright@.service"}}) {
    const std::string block = Recipe(recipe);
    ASSERT_EQ(block.rfind("# /lib/systemd/system/", 0), 0u) << block;
    EXPECT_EQ(block.substr(block.find('\n') + 1), ReadSource(file)) << recipe;
  }
  // The guest drop file the units and socat name: a DOOR32.SYS on the
  // door's standard input and output for a caller named Guest.
  const std::string guest = ReadSource("packaging/guest/door32.sys");
  EXPECT_EQ(guest.rfind("2\r\n0\r\n", 0), 0u) << guest;
  EXPECT_NE(guest.find("\r\nGuest\r\nGuest\r\n"), std::string::npos) << guest;
}

void WriteGuestDropFile(DoorRun& run) {
  std::filesystem::create_directories(run.Dir().PathOf("guest"));
  run.Dir().WriteFile("guest/door32.sys", Door32(0, "Guest"));
}

TEST(Recipes, PublicTelnetDoorWithSocat) {
  if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no socat";
  const int port = FreePort();
  DoorRunOptions options = RecipeOptions(Replaced(Recipe("socat"), "2323", std::to_string(port)));
  DoorRun run(options);
  PlaceRecipe(run);
  WriteGuestDropFile(run);
  run.Launch();
  ASSERT_NO_FATAL_FAILURE(CallOverTelnet(run, port));
  // socat listens on for the next caller; the session's end kills it.
}

TEST(Recipes, InetdStyleSystemdSocketUnit) {
  if (std::system("command -v systemd-socket-activate >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no systemd-socket-activate";
  }
  // What systemd does with the two units, by systemd's own tool: listen,
  // accept each connection (Accept=yes) and start the service's command
  // with it as standard input and output (StandardInput=socket).
  const std::string socket = Recipe("systemd-socket");
  const std::string service = Recipe("systemd-service");
  ASSERT_NE(socket.find("Accept=yes"), std::string::npos);
  ASSERT_NE(service.find("StandardInput=socket"), std::string::npos);
  auto value = [](const std::string& unit, const std::string& key) {
    const size_t at = unit.find("\n" + key + "=");
    return at == std::string::npos
               ? std::string()
               : unit.substr(at + key.size() + 2, unit.find('\n', at + 1) - at - key.size() - 2);
  };
  const int port = FreePort();
  DoorRun run(RecipeOptions(kLater));
  // The package's folders are the run's: its state folder, the guest drop
  // file as shipped, the door of this build.
  const std::string directory =
      Replaced(value(service, "WorkingDirectory"), "/var/lib/lampwright", run.Dir().Path());
  std::string command = Replaced(value(service, "ExecStart"),
                                 "/usr/share/lampwright/guest/door32.sys", ShippedGuestFile());
  command = Replaced(command, "/usr/bin/lampwright", e2e::DoorBinary());
  ASSERT_EQ(value(socket, "ListenStream"), "2323");
  run.Environment()["RECIPE"] =
      "cd '" + directory +
      "' && exec systemd-socket-activate -l 127.0.0.1:" + std::to_string(port) +
      " --inetd -a -E '" + value(service, "Environment") + "' " + command;
  PlaceRecipe(run);
  WriteGuestDropFile(run);
  run.Launch();
  ASSERT_NO_FATAL_FAILURE(CallOverTelnet(run, port));
}

// ENiGMA's socket mode: the board listens on the local host and passes the
// port; the recipe's script connects and hands the door the connection.
TEST(Recipes, EnigmaSocketModeConnectsBack) {
  const std::string script = Recipe("enigma-socket");
  ASSERT_NE(script.find("/dev/tcp/127.0.0.1/$3"), std::string::npos) << script;
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  int port = 0;
  const int listener = ListenOnLocalHost(&port);
  ASSERT_GE(listener, 0);

  DoorRun run(RecipeOptions(kLater));
  PlaceRecipe(run);
  run.Dir().WriteFile("enigma-socket.sh", script);
  run.Environment()["RECIPE"] =
      "exec bash ./enigma-socket.sh 1 bbs/node1/door.sys " + std::to_string(port);
  run.Environment()["LAMPWRIGHT_COM1"] = "";
  run.Launch();
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 15000), 1) << "the script never connected\n" << run.Diagnostics();
  const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(connection, 0);
  e2e::SocketLine line(run.Caller(), /*telnet=*/false, connection);
  ASSERT_NO_FATAL_FAILURE(ReadAndLeave(run));
  EXPECT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  EXPECT_NE(run.Dir().ReadFile("lampwright.log").find("line COM1 (fd:3)"), std::string::npos)
      << run.Dir().ReadFile("lampwright.log");
}

TEST(Recipes, SeveralNodesSideBySide) {
  const std::vector<std::string> lines = Lines(Recipe("nodes"));
  ASSERT_EQ(lines.size(), 3u);
  DoorRunOptions first = RecipeOptions(lines[0], kOnThePty);
  first.environment["LAMPWRIGHT_COM1"] = "";
  DoorRun node1(first);
  PlaceRecipe(node1);
  node1.Environment()["CALLER_TTY"] = node1.Caller().SlavePath();
  // Node 2 runs in node 1's door directory, on its own pty and drop file.
  DoorRunOptions second = RecipeOptions(lines[1], kOnThePty);
  second.environment["LAMPWRIGHT_COM1"] = "";
  second.bookLines = 0;
  DoorRun node2(second);
  PlaceRecipe(node2, node1.Dir().Path());
  node2.Environment()["CALLER_TTY"] = node2.Caller().SlavePath();
  std::filesystem::create_directories(node1.Dir().PathOf("bbs/node2"));
  node1.Dir().WriteFile("bbs/node2/door.sys", node1.Dir().ReadFile("bbs/node1/door.sys"));
  node1.Launch();
  node2.Launch();
  for (DoorRun* run : {&node1, &node2}) {
    ASSERT_TRUE(run->WaitForPrompt(kMenuPrompt, seconds(10))) << run->Diagnostics();
  }
  node2.Caller().Send("40\r");
  ASSERT_TRUE(node2.WaitForPrompt(e2e::kViewerPrompt)) << node2.Diagnostics();

  // The sysop's listing names both.
  e2e::DoorDirectory sysop;
  const char* path = std::getenv("PATH");
  e2e::DoorProcess lister("/bin/sh", {"-c", lines[2]}, sysop.Path(),
                          {{"DOOR", node1.Dir().Path()},
                           {"XDG_RUNTIME_DIR", ""},
                           {"PATH", DoorFolder() + ":" + (path != nullptr ? path : "/bin")}});
  e2e::SessionReaper reaper(lister.Pid());
  EXPECT_EQ(lister.Wait(seconds(10)), 0);
  const std::string listing = sysop.ReadFile("door.log");
  EXPECT_NE(listing.find("1     JOHN DOE"), std::string::npos) << listing;
  EXPECT_NE(listing.find("2     JOHN DOE"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Matthew"), std::string::npos) << listing;

  for (DoorRun* run : {&node1, &node2}) {
    run->Caller().Send(DoorRun::PromptShown(run->Caller(), e2e::kViewerPrompt) ? "q" : "");
    ASSERT_TRUE(run->WaitForPrompt(kMenuPrompt)) << run->Diagnostics();
    run->Caller().Send("E\r");
    EXPECT_EQ(run->WaitForExit(seconds(10)), 0) << run->Diagnostics();
  }
  const std::string log = node1.Dir().ReadFile("lampwright.log");
  EXPECT_NE(log.find("node 1 (JOHN DOE): end: the caller chose E"), std::string::npos) << log;
  EXPECT_NE(log.find("node 2 (JOHN DOE): end: the caller chose E"), std::string::npos) << log;
}

}  // namespace
