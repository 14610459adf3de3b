/*
 * Exercises the port operations in two settings: over real Linux lines, where a pseudo-terminal or
 * a socket pair plays the caller, and over an in-memory machine whose line can be made to fail or
 * hang up. The port keeps its line, line setting, handler and carrier signal in process-wide
 * state, so both fixtures close the port, disarm the handler and clear the signal when a case
 * ends. An open port gathers its output, so cases that read back what PortSend was given call
 * PortFlush first. The two cases without a fixture check the process's signal handling and a line
 * opened without the port.
 */
#include "serial/port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "platform/memory_system.h"
#include "platform/signals.h"
#include "runtime/error_testing.h"
#include "runtime/memory_fixture.h"
#include "runtime/run_time_error.h"
#include "serial/linux_line.h"
#include "serial/tty_testing.h"

namespace {

constexpr int16_t kFossilSignature = 0x1954;

// The in-memory machine, but with the real lines: LAMPWRIGHT_COM<n>, else the
// line a drop file chose, as the Linux platform opens them.
class RealLineSystem : public platform::MemorySystem {
 public:
  std::unique_ptr<platform::Line> OpenLine(int port, const std::string& fallbackSpec,
                                           std::string* error) override {
    // An empty variable counts as unset, so the setting PortOpen hands over from PortSetLineSpec
    // applies.
    std::string setting = GetEnv("LAMPWRIGHT_COM" + std::to_string(port));
    return serial::OpenLinuxLine(port, setting.empty() ? fallbackSpec : setting, error);
  }
};

struct RealPortTest : ::testing::Test {
  // Raw settings keep the pty from echoing or translating bytes, so both sides can compare exact
  // strings. The fixture keeps its own slave descriptor open beside the one the door opens by
  // path; a case that wants the door's close to hang up the pty must close this one first.
  RealPortTest() {
    platform::SetCurrent(&system);
    char name[128];
    termios settings{};
    cfmakeraw(&settings);
    openpty(&master, &slave, name, &settings, nullptr);
    ttyPath = name;
  }
  // The port is closed while the system that opened its line is still current and the pty still
  // exists. The line setting is reset too, as it would otherwise choose the line of a later case.
  ~RealPortTest() override {
    PortClose(false);
    PortDisarmCarrierSignal();
    PortClearCarrierSignal();
    PortSetLineSpec("");
    platform::SetCurrent(nullptr);
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // Returns early with what it has when nothing comes for two seconds or the pty ends. One read
  // takes up to 256 bytes, so the result can be longer than `count`; unexpected extra bytes then
  // fail the comparison.
  std::string CallerReads(size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // Needs an open port, since it waits on the line's own descriptor until the bytes have crossed
  // the pty. Without LinesWaited, a line that has already looked at its descriptor since the last
  // wait would not look again and would miss them.
  void CallerTypes(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{PortLine()->WaitFd(), POLLIN, 0};
    poll(&p, 1, 1000);
    serial::LinesWaited();  // as the system's waits say when they end
  }

  RealLineSystem system;
  // A case that closes a descriptor itself sets it back to -1, so the destructor does not close
  // that number again.
  int master = -1;
  int slave = -1;
  std::string ttyPath;
};

TEST_F(RealPortTest, FossilOpenAnswersTheSignatureAndCarriesBytes) {
  system.SetEnv("LAMPWRIGHT_COM2", ttyPath);
  int16_t status = 0;
  PortOpen(2, status, 0, 0, 0, 3, 1);
  EXPECT_EQ(status, kFossilSignature);
  ASSERT_NE(PortLine(), nullptr);
  EXPECT_EQ(PortNoCarrier(), 0);

  PortSend("\x1b[6n");
  PortFlush();  // as the next wait would
  EXPECT_EQ(CallerReads(4), "\x1b[6n");
  CallerTypes("\x1b[1;1R");
  std::string answer;
  while (PortCharWaiting() == 1) answer += static_cast<char>(PortReadChar());
  EXPECT_EQ(answer, "\x1b[1;1R");
  // The line's "nothing there" is a negative value, which PortReadChar turns into 0.
  EXPECT_EQ(PortReadChar(), 0);
  EXPECT_FALSE(PortCarrierSignalPending());
}

TEST_F(RealPortTest, HangUpIsNoCarrierAndASendRaisesTheSignal) {
  system.SetEnv("LAMPWRIGHT_COM1", ttyPath);
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  close(master);
  master = -1;
  EXPECT_NE(PortNoCarrier(), 0);
  EXPECT_FALSE(PortCarrierSignalPending());  // testing the carrier raises nothing
  // No PortFlush follows: the send itself has to report the dead line, although output is
  // gathered.
  PortSend("Thank you");
  EXPECT_TRUE(PortCarrierSignalPending());
}

TEST_F(RealPortTest, PollingAFinishedLineRaisesTheSignal) {
  system.SetEnv("LAMPWRIGHT_COM1", ttyPath);
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  close(master);
  master = -1;
  // PortCharWaiting tests the carrier after finding no character, so bytes received before the
  // loss can still be read before the signal is raised.
  EXPECT_EQ(PortCharWaiting(), 0);
  EXPECT_TRUE(PortCarrierSignalPending());
}

TEST_F(RealPortTest, FossilWithoutALineAnswersSomethingElse) {
  system.SetEnv("LAMPWRIGHT_COM1", "/nonexistent/ttyS0");
  // Starts at the signature, so a PortOpen that left `status` untouched would fail the case.
  int16_t status = kFossilSignature;
  PortOpen(1, status, 0, 0, 0, 3, 1);
  EXPECT_NE(status, kFossilSignature);
  EXPECT_EQ(PortLine(), nullptr);
  EXPECT_EQ(PortNoCarrier(), 0);
}

TEST_F(RealPortTest, UartWithoutALineIsDeviceUnavailable) {
  system.SetEnv("LAMPWRIGHT_COM1", "/nonexistent/ttyS0");
  int16_t irq = 4;
  platform::ErrorLocation scope(7);
  // Direct mode throws before anything is stored; 68 is the error number and 7 the location set by
  // the scope above.
  EXPECT_EQ(platform::FailureOf([&] { PortOpen(1, irq, 0, 0, 0, 3, 0); }),
            (platform::Failure{68, 7}));
  EXPECT_EQ(PortLine(), nullptr);
  EXPECT_EQ(irq, 4);  // the interrupt number is only kept
}

TEST_F(RealPortTest, DropFileLineIsUsedOnlyWithoutTheVariable) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  PortSetLineSpec("telnet:fd:" + std::to_string(pair[0]));
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  // The telnet wrapper waits on the inner line's descriptor, so the socket's own number shows
  // through.
  EXPECT_EQ(PortLine()->WaitFd(), pair[0]);
  PortClose(false);

  // The drop file's setting is still in place here, so the different descriptor shows that the
  // variable wins.
  system.SetEnv("LAMPWRIGHT_COM1", ttyPath);
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  EXPECT_NE(PortLine()->WaitFd(), pair[0]);
  PortSend("tty");
  PortFlush();
  EXPECT_EQ(CallerReads(3), "tty");
  close(pair[0]);
  close(pair[1]);
}

TEST_F(RealPortTest, IdleResetKeepsTheCallerAndWhatHeTyped) {
  close(slave);  // the door alone holds the pty, as behind socat
  slave = -1;
  system.SetEnv("LAMPWRIGHT_COM1", "telnet:" + ttyPath);
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  // Two offers of three bytes, IAC WILL ECHO (255 251 1) and IAC WILL SGA (255 251 3). They need
  // no PortFlush because the telnet wrapper sends them while the line is being opened, before
  // PortOpen turns gathering on.
  EXPECT_EQ(CallerReads(6), "\xff\xfb\x01\xff\xfb\x03");

  // The reset of the idle windows: close keeping the connection, reopen.
  PortDisarmCarrierSignal();
  PortClose(true);
  EXPECT_EQ(PortLine(), nullptr);
  ASSERT_EQ(write(master, "4", 1), 1);  // typed during the two seconds
  pollfd p{master, POLLIN, 0};
  // poll reports a hang-up even when asked for input alone, so 0 means that the pty is still held
  // open and that nothing was sent.
  EXPECT_EQ(poll(&p, 1, 50), 0);  // no hang-up seen by the caller's side
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  EXPECT_EQ(PortNoCarrier(), 0);
  EXPECT_EQ(PortCharWaiting(), 1);
  EXPECT_EQ(PortReadChar(), '4');
  // Offers repeated at the reopening would arrive ahead of these two bytes and spoil the
  // comparison below.
  PortSend("ok");
  PortFlush();
  EXPECT_EQ(CallerReads(2), "ok");  // and no second round of offers

  PortClose(false);
  p = {master, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);  // the final close lets the caller go
}

// --- The port over the in-memory line ---------------------------------------

// The in-memory machine; the port is released and its signal cleared after
// each case.
struct MemoryPortTest : ::testing::Test {
  // The body runs before `machine` is destroyed, so the port lets go of the in-memory line while
  // it still exists.
  ~MemoryPortTest() override {
    PortClose(false);
    PortDisarmCarrierSignal();
    PortClearCarrierSignal();
  }
  platform::MemoryMachine machine;
};

TEST_F(MemoryPortTest, PortZeroOpensNothingAndEveryOperationIsQuiet) {
  int16_t status = 0;
  PortOpen(0, status, 0, 0, 0, 3, 0);
  PortOpen(0, status, 0, 0, 0, 3, 1);
  EXPECT_EQ(machine.system.LineState().opens, 0);
  EXPECT_EQ(PortLine(), nullptr);
  // Without a line PortSend returns before it can raise the signal, which the last check relies
  // on.
  PortSend("nobody");
  PortPurgeInput();
  EXPECT_EQ(PortCharWaiting(), 0);
  EXPECT_EQ(PortReadChar(), 0);
  EXPECT_EQ(PortNoCarrier(), 0);
  PortClose();
  EXPECT_EQ(machine.system.LineState().closes, 0);
  EXPECT_FALSE(PortCarrierSignalPending());
}

TEST_F(MemoryPortTest, ReadCharIsZeroAtOnceWhenNothingWaits) {
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  machine.system.CallerSends("a");
  machine.system.Advance(0);
  EXPECT_EQ(PortCharWaiting(), 1);
  EXPECT_EQ(PortReadChar(), 'a');
  EXPECT_EQ(PortCharWaiting(), 0);
  EXPECT_EQ(PortReadChar(), 0);
  // No time has passed on the machine's clock, so the empty read did not wait.
  EXPECT_EQ(machine.system.Elapsed(), 0);
}

TEST_F(MemoryPortTest, PurgeDropsEverythingUnread) {
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  machine.system.CallerSends("typed ahead");
  machine.system.Advance(0);
  PortPurgeInput();
  EXPECT_EQ(PortCharWaiting(), 0);
}

TEST_F(MemoryPortTest, CloseReleasesTheLineOnceAndReopenOpensAgain) {
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  PortClose(true);
  // The first close already dropped the line, so this one returns early and the count stays at 1.
  PortClose(true);
  EXPECT_EQ(machine.system.LineState().closes, 1);
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  EXPECT_EQ(machine.system.LineState().opens, 2);
}

TEST_F(MemoryPortTest, UartFailureIsError68) {
  machine.system.SetLineFails(true);
  int16_t irq = 0;
  EXPECT_EQ(platform::FailureOf([&] { PortOpen(1, irq, 0, 0, 0, 3, 0); }).number, 68);
}

// --- The carrier-loss signal -------------------------------------------------

int g_handlerRuns = 0;
void CountRun() {
  ++g_handlerRuns;
  PortRaiseCarrierSignal();  // a handler that sends to the dead line again
}

TEST_F(MemoryPortTest, ArmedSignalRunsTheHandlerOnceBetweenSteps) {
  g_handlerRuns = 0;
  PortArmCarrierSignal(CountRun);
  PortHonourCarrierSignal();
  EXPECT_EQ(g_handlerRuns, 0);  // nothing pending
  PortRaiseCarrierSignal();
  EXPECT_EQ(g_handlerRuns, 0);  // raising runs nothing by itself
  PortHonourCarrierSignal();
  // The handler raised the signal again, so it is pending here; the first call disarmed the
  // handler before running it, and the count stays at 1.
  PortHonourCarrierSignal();
  EXPECT_EQ(g_handlerRuns, 1);
}

TEST_F(MemoryPortTest, DisarmedSignalWaitsUntilArmedAgain) {
  g_handlerRuns = 0;
  PortArmCarrierSignal(CountRun);
  PortDisarmCarrierSignal();
  PortRaiseCarrierSignal();
  // With no handler armed this returns without lowering the flag, so the loss is kept for the
  // handler armed later.
  PortHonourCarrierSignal();
  EXPECT_EQ(g_handlerRuns, 0);
  EXPECT_TRUE(PortCarrierSignalPending());
  PortArmCarrierSignal(CountRun);
  PortHonourCarrierSignal();
  EXPECT_EQ(g_handlerRuns, 1);
  // CountRun raised the signal again while it ran, so there is a pending flag to drop.
  PortClearCarrierSignal();
  EXPECT_FALSE(PortCarrierSignalPending());
}

TEST_F(MemoryPortTest, SendToAHungUpLineRaisesTheSignal) {
  int16_t irq = 0;
  PortOpen(1, irq, 0, 0, 0, 3, 0);
  PortSend("hello");
  EXPECT_FALSE(PortCarrierSignalPending());
  machine.system.HangUp();
  machine.system.Advance(0);
  EXPECT_NE(PortNoCarrier(), 0);
  PortSend("hello");
  EXPECT_TRUE(PortCarrierSignalPending());
}

TEST(PortSignals, HangUpAndTerminationRaiseTheSignalAndSigpipeIsIgnored) {
  struct sigaction saved[3];
  const int signals[3] = {SIGHUP, SIGTERM, SIGPIPE};
  // Handlers belong to the whole process; the old ones are saved here and put back at the end for
  // the other cases.
  for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &saved[i]);

  platform::InstallSignalHandlers();
  for (int number : {SIGHUP, SIGTERM}) {
    // Cleared in each round, so SIGTERM cannot pass on the flag that SIGHUP left.
    PortClearCarrierSignal();
    raise(number);
    EXPECT_TRUE(PortCarrierSignalPending()) << number;
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    EXPECT_EQ(now.sa_flags & SA_RESTART, 0) << "a wait must return on the signal";
  }
  raise(SIGPIPE);  // ignored: the test goes on
  PortClearCarrierSignal();

  for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
}

TEST(PortSignals, SignalCutsShortASendWaitingForXon) {
  int master = -1;
  int slave = -1;
  char name[128];
  termios settings{};
  cfmakeraw(&settings);
  ASSERT_EQ(openpty(&master, &slave, name, &settings, nullptr), 0);
  std::unique_ptr<platform::Line> line = serial::OpenLinuxLine(1, name, nullptr);
  ASSERT_TRUE(line);
  ASSERT_EQ(write(master, "\x13", 1), 1);  // XOFF, and the caller never sends XON
  // Makes sure the XOFF has arrived before the send starts.
  ASSERT_TRUE(tty_testing::WaitForQueuedInput(slave, 1));
  PortRaiseCarrierSignal();  // as SIGHUP from the board would
  // The line was opened without PortOpen and does not gather, so Send has to deal with the stopped
  // output itself. Nobody reads the master or sends XON; the pending signal is what lets it give
  // up and return false.
  EXPECT_FALSE(line->Send(std::string(100000, 'x')));
  PortClearCarrierSignal();
  line.reset();
  close(master);
  close(slave);
}

}  // namespace
