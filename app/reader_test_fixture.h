// Test support for the reader: an in-memory door with a caller on an ANSI
// terminal, the local display on, and small book files in the temporary
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/reader.h"
#include "app/translations.h"
#include "input/caller_keys.h"
#include "input/timeouts.h"
#include "platform/system.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/settings.h"
#include "startup/ansi_caller.h"
#include "startup/memory_door.h"

namespace reader_test {

/// "Line 0007" padded to the 80 characters of a book record.
inline std::string NumberedLine(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "Line %04d", n);
  std::string line = text;
  line.resize(80, ' ');
  return line;
}

class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() {
    StartAnsiCaller();
    DoorSessionRecord& s = DoorSession;
    s.productName = "Lampwright";
    s.productId = "LW";
    s.productVersion = "1.0";
    s.connectSpeed = "38400";
    s.bbsName = "Test Board";
    s.userName = "JOHN DOE";
    s.minutesLeftAtStart = 60;
    s.minutesLeft = 60;
    s.doorStartMinute = static_cast<int16_t>(platform::MinuteOfDay());
    s.lastKeyTime = platform::SecondsOfDay();
    PortArmCarrierSignal(CarrierLost);
    ReaderState = ReaderStateRecord{};
    settings::Install(settings::Settings{});
    translations::Reset();
    ClearCallerKeys();  // no half sequence from the test before
    // A loop that never ends stops the test instead of hanging it.
    door.system.SetTimeLimit(1000);
  }

  /// A book file of `count` numbered lines.
  void WriteBook(const std::string& number, int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += NumberedLine(n);
    door.WriteFile(number, bytes);
  }
  /// A book file of the given lines, each padded to 80 characters.
  void WriteBook(const std::string& number, const std::vector<std::string>& lines) {
    std::string bytes;
    for (std::string line : lines) {
      line.resize(80, ' ');
      bytes += line;
    }
    door.WriteFile(number, bytes);
  }

  /// Runs `body` until the timeline passes `seconds` while the door waits:
  /// the screen is then left as the caller would see it at that prompt.
  void RunUntilWaiting(const std::function<void()>& body, double seconds = 5) {
    door.system.SetTimeLimit(door.system.Elapsed() + seconds);
    EXPECT_THROW(door.Run(body), platform::TimelineExhausted);
  }

  std::string Row(int row) { return door.system.Screen().RowText(row); }
  /// Columns `column` to `column` + `length` - 1 of a local row.
  std::string Text(int row, int column, int length) {
    return Row(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(length));
  }
  int Attr(int row, int column) { return door.system.Screen().AttrAt(row, column); }

  MemoryDoor door;
};

}  // namespace reader_test
