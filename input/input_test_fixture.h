// Test support for the input routines: a caller at a prompt on the in-memory
// machine, with ANSI and colour, the local display on, an hour left and the
// door started at the clock's current minute.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "display/colors.h"
#include "input/caller_keys.h"
#include "input/get_input.h"
#include "platform/system.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace input_test {

class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    // A loop that never ends fails the test instead of hanging it.
    system.SetTimeLimit(4 * 3600);
    ClearCallerKeys();  // no half sequence from the test before
    DoorSessionRecord& s = DoorSession;
    s.escape = "\x1b";
    s.lineEnd = "\r\n";
    s.cursorRow = 1;
    s.cursorColumn = 1;
    s.localDisplayOn = -1;
    s.ansiTerminal = -1;
    s.ansiColor = -1;
    s.localMode = 1;
    s.connectSpeed = "38400";
    s.comPort = 1;
    s.userName = "JOHN DOE";
    s.productName = "Lampwright";
    s.productVersion = "1.0";
    s.dropFileKind = kDropDoorSys;
    s.sysopFlag = " ";
    s.minutesLeftAtStart = 60;
    s.minutesLeft = 60;
    s.inactivityLimit = 300;
    // ExitDoor then writes no drop file.
    system.SetCommandTail("LOCAL");
    SetClock(13, 0, 0);
  }

  /// Sets the clock and makes it the door's start and the caller's logon.
  void SetClock(int hour, int minute, int second) {
    system.SetClock(1993, 6, 11, hour, minute, second);
    DoorSession.doorStartMinute = static_cast<int16_t>(hour * 60 + minute);
    DoorSession.logonMinute = DoorSession.doorStartMinute;
    DoorSession.lastKeyTime = platform::SecondsOfDay();  // the caller's last key
  }

  /// A caller on the line of port 1.
  void Remote() {
    int16_t status = 0;
    PortOpen(1, status, 8, 0, 38400, 0, 0);
    DoorSession.localMode = 0;
  }

  /// Runs `body` under the error trap; true when the door ended inside it.
  bool Run(const std::function<void()>& body) { return door.Run(body); }

  /// One GetInput with echo colours 15 on 0 and the prompt in 4 on 0; the
  /// door must not end meanwhile.
  std::string Ask(int maxLength, int32_t timeout, int autoReturn, int echo,
                  const std::string& prompt = "", int row = 0, int column = 0) {
    EXPECT_FALSE(Run([&] {
      GetInput({.maxLength = maxLength,
                .timeoutSeconds = timeout,
                .echoFg = kBrightWhite,
                .autoReturn = autoReturn,
                .prompt = prompt,
                .promptFg = kRed,
                .row = row,
                .column = column,
                .echo = echo});
    })) << "the door ended";
    return DoorSession.inputText;
  }

  /// Row `row` of the local screen without its trailing blanks.
  std::string LocalRow(int row) {
    std::string text = system.Screen().RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  const std::string& Received() { return system.CallerReceived(); }

  /// What the caller received with the ANSI sequences taken out.
  std::string ReceivedText() {
    std::string text;
    const std::string& bytes = Received();
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i += 2;
        while (i < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[i]))) ++i;
        continue;
      }
      text += bytes[i];
    }
    return text;
  }

  /// The caller's screen: everything the caller received, through an ANSI
  /// terminal of the door's 23 rows.
  platform::LocalScreen CallerScreen() {
    platform::LocalScreen screen;
    screen.SetWindow(1, 23);
    screen.ConsoleWrite(Received());
    return screen;
  }

  MemoryDoor door;
  platform::MemorySystem& system = door.system;
};

/// The local keyboard's text of an extended key.
inline std::string Extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

}  // namespace input_test
