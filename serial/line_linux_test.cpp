// The Linux lines on real ptys, socket pairs and pipes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "serial/linux_line.h"
#include "serial/port.h"
#include "serial/tty_testing.h"

namespace {

using platform::Line;
using serial::OpenLinuxLine;

// The other end's view: waits up to `ms` for `count` bytes.
std::string ReadFrom(int fd, size_t count, int ms = 2000) {
  std::string got;
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

void WriteTo(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits (on the line's descriptor, as the door's key loop does) until `count`
// bytes are read from `line`.
std::string ReadLine(Line& line, size_t count, int ms = 3000) {
  std::string got;
  for (int waited = 0; waited <= ms && got.size() < count; waited += 20) {
    while (line.CharWaiting()) got += static_cast<char>(line.ReadChar());
    if (got.size() >= count) break;
    pollfd p{line.WaitFd(), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return got;
}

bool HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if ((p.revents & POLLHUP) != 0) return true;
  char byte;
  return read(fd, &byte, 1) <= 0;
}

// A pty: the test plays the caller (or modem) on the master side.
struct Pty {
  Pty() {
    char name[128];
    termios settings{};
    cfmakeraw(&settings);  // the master's side passes bytes unchanged
    cfsetispeed(&settings, B2400);
    cfsetospeed(&settings, B2400);
    settings.c_cflag |= HUPCL;  // as a board may leave it
    settings.c_lflag |= ICANON | ECHO;
    if (openpty(&master, &slave, name, &settings, nullptr) != 0) ADD_FAILURE() << "no pty";
    path = name;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void HangUp() {
    close(master);
    master = -1;
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

TEST(TtyLine, BytesPassUnchangedBothWays) {
  Pty pty;
  std::string error;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, &error);
  ASSERT_TRUE(line) << error;
  // Raw: no CR/LF translation, no signals from ^C, no echo, 8 bits.
  const std::string fromCaller("40\r\n\x03\x7f\xff\xe9", 8);
  WriteTo(pty.master, fromCaller);
  EXPECT_EQ(ReadLine(*line, fromCaller.size()), fromCaller);
  const std::string toCaller("\x1b[2J\r\nIn the beginning\n\xb0\xff", 25);
  EXPECT_TRUE(line->Send(toCaller));
  EXPECT_EQ(ReadFrom(pty.master, toCaller.size()), toCaller);
  EXPECT_EQ(ReadFrom(pty.master, 1, 50), "");  // nothing echoed back
  EXPECT_TRUE(line->Carrier());
  EXPECT_EQ(line->ReadChar(), -1);
}

TEST(TtyLine, SessionSettingsKeepTheSpeedAndNeverHangUp) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  // A pty is no serial port: Ctrl-S and Ctrl-Q are keys the caller typed.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // The end gives the board its settings back, except the hang-up on close.
  line->Close(false);
  t = pty.Settings();
  EXPECT_NE(t.c_lflag & ICANON, 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
}

TEST(TtyLine, OtherSideHangingUpIsCarrierLoss) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->Carrier());
  pty.HangUp();
  EXPECT_FALSE(line->Carrier());
  EXPECT_FALSE(line->CharWaiting());
  EXPECT_FALSE(line->Send("anyone there?"));
  // The door's wait wakes up at once instead of sleeping on a dead line.
  pollfd p{line->WaitFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
}

// Reads from `fd` while the line moves its queued output on, until `count`
// bytes came or nothing more comes for a while.
std::string ReadWhileFlushing(Line& line, int fd, size_t count) {
  std::string got;
  for (int idle = 0; got.size() < count && idle < 50;) {
    line.Flush();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) {
      ++idle;
      continue;
    }
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
    idle = 0;
  }
  return got;
}

TEST(TtyLine, OnAPtyDc1AndDc3AreBytesAndASendNeverWaits) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  WriteTo(pty.master, "\x13\x11");  // Ctrl-S, Ctrl-Q: keys, not flow control
  EXPECT_EQ(ReadLine(*line, 2), "\x13\x11");
  // Nobody reads the master: the kernel's buffer fills, the rest is queued,
  // and the send returns at once.
  const std::string page = "held" + std::string(200000, 'x');
  EXPECT_TRUE(line->Send(page));
  EXPECT_GE(line->OutputWaitFd(), 0);
  EXPECT_EQ(ReadWhileFlushing(*line, pty.master, page.size()), page);
  EXPECT_EQ(line->OutputWaitFd(), -1);
}

TEST(TtyLine, OutputForACallerWhoNeverReadsIsBounded) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(line->Send(std::string(64 * 1024, 'y')));
  // Four megabytes sent; what the kernel and the queue hold is far less.
  const std::string got = ReadWhileFlushing(*line, pty.master, 4u << 20);
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), 1u << 20);
  EXPECT_TRUE(line->Carrier());  // not yet held for long
}

TEST(TtyLine, PurgeDiscardsWhatArrived) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  WriteTo(pty.master, "typed ahead");
  ASSERT_TRUE(tty_testing::WaitForQueuedInput(line->WaitFd(), 11));
  line->PurgeInput();
  EXPECT_FALSE(line->CharWaiting());
  WriteTo(pty.master, "[");
  EXPECT_EQ(ReadLine(*line, 1), "[");
}

TEST(TtyLine, ResetWithConnectionKeptNeitherHangsUpNorLosesBytes) {
  Pty pty;
  close(pty.slave);  // only the door holds the pty now, as with socat
  pty.slave = -1;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  WriteTo(pty.master, "a");
  EXPECT_EQ(ReadLine(*line, 1), "a");
  line->Close(true);
  line.reset();
  WriteTo(pty.master, "b");  // typed during the reset
  EXPECT_FALSE(HungUp(pty.master));
  line = OpenLinuxLine(1, pty.path, nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(ReadLine(*line, 1), "b");
  EXPECT_TRUE(line->Send("c"));
  EXPECT_EQ(ReadFrom(pty.master, 1), "c");

  // The final close lets go of the pty.
  line->Close(false);
  line.reset();
  EXPECT_TRUE(HungUp(pty.master));
}

TEST(TtyLine, ResetOnOneSpecReleasesALineParkedOnAnother) {
  Pty first;
  Pty second;
  close(first.slave);
  first.slave = -1;
  std::unique_ptr<Line> line = OpenLinuxLine(1, first.path, nullptr);
  ASSERT_TRUE(line);
  line->Close(true);
  line = OpenLinuxLine(2, second.path, nullptr);
  ASSERT_TRUE(line);
  EXPECT_TRUE(HungUp(first.master));
  line->Close(false);
}

TEST(TelnetLine, OverAPtyNegotiationIsStrippedAcrossWrites) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, "telnet:" + pty.path, nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(ReadFrom(pty.master, 6), "\xff\xfb\x01\xff\xfb\x03");
  WriteTo(pty.master, "\xff\xfd");  // DO ... (the option comes later)
  // The line reads the half command before the rest is written.
  ASSERT_TRUE(tty_testing::WaitForQueuedInput(line->WaitFd(), 2));
  EXPECT_FALSE(line->CharWaiting());
  WriteTo(pty.master, "\x01" + std::string("4\r"));  // ECHO; 4 and Enter
  EXPECT_EQ(ReadLine(*line, 2), "4\r");
  WriteTo(pty.master, std::string(1, '\0') + "0");  // Enter's NUL, then 0
  EXPECT_EQ(ReadLine(*line, 1), "0");
  EXPECT_TRUE(line->Send("\xff"));
  EXPECT_EQ(ReadFrom(pty.master, 2), "\xff\xff");
}

TEST(TelnetLine, ResetKeepsTheNegotiatedConnection) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, "telnet:" + pty.path, nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(ReadFrom(pty.master, 6).size(), 6u);
  WriteTo(pty.master, "\xff");  // an IAC whose verb follows after the reset
  EXPECT_EQ(ReadLine(*line, 1, 100), "");
  line->Close(true);
  line = OpenLinuxLine(1, "TELNET:" + pty.path, nullptr);
  ASSERT_TRUE(line);
  WriteTo(pty.master, "\xfb\x03x");
  EXPECT_EQ(ReadLine(*line, 1), "x");
  // No second round of offers, only the answer to WILL SGA.
  EXPECT_EQ(ReadFrom(pty.master, 4, 200), "\xff\xfd\x03");
}

// --- Descriptors handed over -------------------------------------------------

struct SocketPair {
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~SocketPair() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  std::string DoorSpec() const { return "fd:" + std::to_string(fds[0]); }
  int door() const { return fds[0]; }
  int& caller() { return fds[1]; }
  int fds[2] = {-1, -1};
};

TEST(DescriptorLine, SocketBytesBothWaysAndTheDescriptorLeftAsItWas) {
  SocketPair pair;
  int flags = fcntl(pair.door(), F_GETFL);
  std::string error;
  std::unique_ptr<Line> line = OpenLinuxLine(3, pair.DoorSpec(), &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->WaitFd(), pair.door());
  WriteTo(pair.caller(), "hi\r");
  EXPECT_EQ(ReadLine(*line, 3), "hi\r");
  EXPECT_TRUE(line->Send("there\r\n"));
  EXPECT_EQ(ReadFrom(pair.caller(), 7), "there\r\n");
  // The board's descriptor: blocking mode untouched, still open after the end.
  EXPECT_EQ(fcntl(pair.door(), F_GETFL), flags);
  line->Close(false);
  line.reset();
  EXPECT_NE(fcntl(pair.door(), F_GETFD), -1);
}

TEST(DescriptorLine, PeerClosingIsCarrierLossAndSendingRaisesNoSigpipe) {
  SocketPair pair;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pair.DoorSpec(), nullptr);
  ASSERT_TRUE(line);
  WriteTo(pair.caller(), "bye");
  close(pair.caller());
  pair.caller() = -1;
  // A SIGPIPE would end this test program.
  void (*previous)(int) = std::signal(SIGPIPE, SIG_DFL);
  EXPECT_FALSE(line->Carrier());
  EXPECT_FALSE(line->Send("still there?"));
  std::signal(SIGPIPE, previous);
  // What the caller sent before leaving can still be read.
  EXPECT_EQ(ReadLine(*line, 3), "bye");
}

TEST(DescriptorLine, TcpResetIsCarrierLoss) {
  // A telnet caller over TCP whose connection is reset (RST).
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  int caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int door = accept(listener, nullptr, nullptr);
  close(listener);

  std::unique_ptr<Line> line = OpenLinuxLine(1, "telnet:fd:" + std::to_string(door), nullptr);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->Carrier());
  linger abort{1, 0};
  setsockopt(caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(caller);
  ASSERT_TRUE(tty_testing::WaitForReset(door));
  void (*previous)(int) = std::signal(SIGPIPE, SIG_DFL);
  EXPECT_FALSE(line->Carrier());
  EXPECT_FALSE(line->Send("x"));
  std::signal(SIGPIPE, previous);
  line.reset();
  close(door);
}

TEST(DescriptorLine, TelnetOnASocketDoublesFF) {
  SocketPair pair;
  std::unique_ptr<Line> line = OpenLinuxLine(1, "telnet:" + pair.DoorSpec(), nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(ReadFrom(pair.caller(), 6), "\xff\xfb\x01\xff\xfb\x03");
  EXPECT_TRUE(line->Send("\xb0\xff\xb0"));
  EXPECT_EQ(ReadFrom(pair.caller(), 4), "\xb0\xff\xff\xb0");
}

TEST(DescriptorLine, ResetKeepsTheSocketAndItsUnreadBytes) {
  SocketPair pair;
  std::unique_ptr<Line> line = OpenLinuxLine(1, pair.DoorSpec(), nullptr);
  ASSERT_TRUE(line);
  WriteTo(pair.caller(), "ab");
  EXPECT_EQ(line->ReadChar(), 'a');  // "b" waits in the line's buffer
  line->Close(true);
  line = OpenLinuxLine(1, "fd:0" + std::to_string(pair.door()), nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(ReadLine(*line, 1), "b");
  EXPECT_TRUE(line->Carrier());
}

TEST(DescriptorLine, HandedOverTtyIsMadeRawAndGivenBack) {
  Pty pty;
  std::unique_ptr<Line> line = OpenLinuxLine(1, "fd:" + std::to_string(pty.slave), nullptr);
  ASSERT_TRUE(line);
  EXPECT_EQ(pty.Settings().c_lflag & ICANON, 0u);
  WriteTo(pty.master, "1");
  EXPECT_EQ(ReadLine(*line, 1), "1");  // without waiting for a line end
  line->Close(false);
  EXPECT_NE(pty.Settings().c_lflag & ICANON, 0u);
}

TEST(DescriptorLine, ReadOnlyStandardInputAnswersOnStandardOutput) {
  // A board that pipes the caller in on descriptor 0 and out on 1, as handle
  // 0 in DOOR32.SYS: run in a child so the test's own descriptors stay.
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    std::unique_ptr<Line> line = OpenLinuxLine(1, "fd:0", nullptr);
    if (!line) _exit(10);
    if (ReadLine(*line, 1) != "k") _exit(11);
    if (!line->Send("K")) _exit(12);
    for (int i = 0; i < 100 && line->Carrier(); ++i) usleep(10 * 1000);
    _exit(line->Carrier() ? 13 : 0);
  }
  close(in[0]);
  close(out[1]);
  WriteTo(in[1], "k");
  EXPECT_EQ(ReadFrom(out[0], 1), "K");
  close(in[1]);  // end of file: the caller is gone
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(out[0]);
}

TEST(StdioLine, StandardInputAndOutputAreTheLine) {
  SocketPair pair;
  pid_t child = fork();
  if (child == 0) {
    dup2(pair.door(), 0);
    dup2(pair.door(), 1);
    close(pair.caller());
    std::unique_ptr<Line> line = OpenLinuxLine(1, "stdio", nullptr);
    if (!line) _exit(10);
    if (line->WaitFd() != 0) _exit(11);
    std::string got = ReadLine(*line, 2);
    if (!line->Send("<" + got + ">")) _exit(12);
    for (int i = 0; i < 100 && line->Carrier(); ++i) usleep(10 * 1000);
    _exit(line->Carrier() ? 13 : 0);
  }
  close(pair.door());
  pair.fds[0] = -1;
  WriteTo(pair.caller(), "ok");
  EXPECT_EQ(ReadFrom(pair.caller(), 4), "<ok>");
  close(pair.caller());
  pair.caller() = -1;
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- What cannot be opened ---------------------------------------------------

TEST(OpenLinuxLine, RefusesWhatIsNoLine) {
  struct Case {
    int port;
    std::string setting;
    std::string reason;  // part of the error text
  };
  const Case cases[] = {
      {1, "fd:abc", "fd:abc"},
      {1, "fd:", "fd:"},
      {1, "fd:-1", "fd:-1"},
      {1, "fd:987654", "not an open descriptor"},
      {1, "/nonexistent/ttyS9", "/nonexistent/ttyS9"},
      {1, "/dev/null", "not a terminal"},
      {1, "telnet:/dev/null", "not a terminal"},
      {0, "", "port 0"},
      {16, "", "port 16"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenLinuxLine(c.port, c.setting, &error), nullptr) << c.setting;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.setting << ": " << error;
  }
}

// Runs `body` in a child whose standard input and output are `in` and
// `out`; the child's exit code.
int InChild(int in, int out, int (*body)()) {
  pid_t child = fork();
  if (child == 0) {
    dup2(in, 0);
    dup2(out, 1);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OpenLinuxLine, NoSettingAndNoLineOnStandardInputMeansTheSerialDeviceOfThePort) {
  int devNull = open("/dev/null", O_RDWR);
  ASSERT_GE(devNull, 0);
  const int code = InChild(devNull, devNull, [] {
    std::string error;
    std::unique_ptr<Line> line = OpenLinuxLine(15, "", &error);
    if (line) return 2;  // a usable /dev/ttyS14
    return error.find("/dev/ttyS14") != std::string::npos ? 0 : 1;
  });
  close(devNull);
  if (code == 2) GTEST_SKIP() << "this machine has a usable /dev/ttyS14";
  EXPECT_EQ(code, 0);
}

// How Linux boards start a door: on a pty (or socket) as standard input and
// output, writing "COM1:" in the drop file.
TEST(OpenLinuxLine, NoSettingWithATerminalOrSocketOnStandardInputMeansStdio) {
  Pty pty;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  for (int fd : {pty.slave, pair[1]}) {
    const int code = InChild(fd, fd, [] {
      std::unique_ptr<Line> line = OpenLinuxLine(1, "", nullptr);
      if (!line || line->WaitFd() != 0) return 1;
      return line->Send("on stdio") ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << fd;
    EXPECT_EQ(ReadFrom(fd == pty.slave ? pty.master : pair[0], 8), "on stdio");
  }
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
