// A whole session with any bytes from the caller: the catalogue, the viewer,
// the search and the help screen read whatever arrives, one byte every 50 ms
// after the terminal detection, and the caller hangs up 3 seconds after the
// last one. The input's first byte says whether the caller's terminal answers
// the cursor-position request. Whatever the caller sends, the door ends (by
// "E" or the lost carrier) without a run-time error, and never positions the
// caller's cursor below row 23.
#include <string>
#include <string_view>

#include "app/reader.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "session/session.h"

namespace {

// The DOOR.SYS of a board for a caller on COM1 with 45 minutes left.
constexpr std::string_view kDoorSys =
    "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nN\r\nN\r\nJOHN DOE\r\nSPRINGFIELD, IL\r\n"
    "217-555-0100\r\n217-555-0199\r\nSECRET\r\n50\r\n12\r\n06/11/93\r\n2700\r\n45\r\nGR\r\n"
    "25\r\nN\r\n1,2,3\r\n1\r\n12/31/99\r\n14\r\nZ\r\n3\r\n7\r\n0\r\n9999\r\n01/01/60\r\n";
constexpr double kFirstByteSeconds = 5.0;  // after the terminal detection
constexpr double kByteSeconds = 0.05;
constexpr double kHangUpSeconds = 3.0;  // after the last byte

// Genesis as a book of 50 lines of 80 characters, so paging and a search
// that finds its text have somewhere to go.
std::string SmallBook() {
  std::string book;
  for (int line = 1; line <= 50; ++line) {
    std::string text = "Line " + std::to_string(line) + (line % 7 == 0 ? " light" : " dark");
    text.resize(80, ' ');
    book += text;
  }
  return book;
}

// Every cursor position the door sends the caller: ESC [ row ; column f or H.
void ExpectDoorRows(const std::string& sent) {
  for (size_t at = sent.find("\x1b["); at != std::string::npos; at = sent.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int row = 0;
    while (i < sent.size() && sent[i] >= '0' && sent[i] <= '9') row = row * 10 + (sent[i++] - '0');
    if (i >= sent.size() || sent[i] != ';') continue;
    const size_t final = sent.find_first_not_of("0123456789", i + 1);
    if (final == std::string::npos || (sent[final] != 'f' && sent[final] != 'H')) continue;
    if (row > 23) fuzz::Fail("the caller's cursor was put on row " + std::to_string(row));
  }
}

int FuzzCaller(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool ansiTerminal = input.Flag();
  const std::string bytes = input.Rest();

  fuzz::FuzzDoor& door = fuzz::FuzzDoor::Get();
  platform::MemorySystem& system = door.Begin();
  ReaderState = ReaderStateRecord{};
  system.SetCommandTail("READER.CFG");
  door.WriteFile("READER.CFG", "DOOR.SYS\r\nFuzz Board\r\nSam\r\nSysop\r\n");
  door.WriteFile("DOOR.SYS", kDoorSys);
  door.WriteFile("1", SmallBook());
  if (ansiTerminal) system.CallerSends("\x1b[12;1R", 0.5);
  for (size_t i = 0; i < bytes.size(); ++i) {
    system.CallerSends(bytes.substr(i, 1), kFirstByteSeconds + kByteSeconds * i);
  }
  system.HangUp(kFirstByteSeconds + kByteSeconds * bytes.size() + kHangUpSeconds);

  if (door.Run(RunReader) == fuzz::End::kReturned) fuzz::Fail("the reader returned");
  if (door.LoggedErrors() != 0) {
    fuzz::Fail("caller input ended the door with an error: " + door.ReadFile("GHOUSE.ERR"));
  }
  ExpectDoorRows(system.CallerReceived());
  door.Finish();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("caller", FuzzCaller)
