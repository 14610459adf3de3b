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

constexpr double kFirstByteSeconds = 5.0;  // after the terminal detection
constexpr double kByteSeconds = 0.05;
constexpr double kHangUpSeconds = 3.0;  // after the last byte

int FuzzCaller(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool ansiTerminal = input.Flag();
  const std::string bytes = input.Rest();

  fuzz::FuzzDoor& door = fuzz::FuzzDoor::Get();
  platform::MemorySystem& system = door.BeginCallerSession();
  door.WriteFile("1", fuzz::SmallBook());
  if (ansiTerminal) system.CallerSends("\x1b[12;1R", 0.5);
  for (size_t i = 0; i < bytes.size(); ++i) {
    system.CallerSends(bytes.substr(i, 1),
                       kFirstByteSeconds + kByteSeconds * static_cast<double>(i));
  }
  system.HangUp(kFirstByteSeconds + kByteSeconds * static_cast<double>(bytes.size()) +
                kHangUpSeconds);

  if (door.Run(RunReader) == fuzz::End::kReturned) fuzz::Fail("the reader returned");
  if (door.LoggedErrors() != 0) {
    fuzz::Fail("caller input ended the door with an error: " + door.ReadFile("GHOUSE.ERR"));
  }
  fuzz::ExpectCallerRows(system.CallerReceived());
  door.Finish();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("caller", FuzzCaller)
