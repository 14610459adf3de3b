#include "fuzz/drop_file_fuzzing.h"

#include <string>
#include <string_view>

#include "door/session.h"
#include "dropfiles/dropfiles.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"

namespace fuzz {
namespace {

void Read(const DropFileSetup& setup) {
  DoorSession.dropFilePath = setup.path;
  if (setup.read != nullptr) {
    setup.read();
  } else {
    ReadDropFile();
  }
  ApplyCommonRules();
}

void ExpectSoundSession(const DropFileSetup& setup, const char* after) {
  if (setup.portFromName && (DoorSession.comPort < 0 || DoorSession.comPort > 15)) {
    Fail(std::string("port ") + std::to_string(DoorSession.comPort) + " after " + after);
  }
  if (DoorSession.localMode != 0 && DoorSession.localMode != 1) {
    Fail(std::string("localMode ") + std::to_string(DoorSession.localMode) + " after " + after);
  }
}

}  // namespace

int FuzzDropFile(const uint8_t* data, size_t size, const DropFileSetup& setup) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzDoor& door = FuzzDoor::Get();
  door.Begin();
  if (setup.files.size() == 1) {
    door.WriteFile(setup.files[0], input);
  } else {
    for (size_t i = 0; i < setup.files.size(); ++i) {
      door.WriteFile(setup.files[i], Part(input, static_cast<int>(i)));
    }
  }

  if (door.Run([&] { Read(setup); }) == End::kEnded) {
    // A file the reader cannot take ends the door through the trap, which
    // says why in the log.
    if (door.LoggedErrors() != 1) Fail("a reader ended the door without one log line");
    door.Finish();
    return 0;
  }
  door.ExpectNoOpenFile("reading");
  ExpectSoundSession(setup, "reading");

  if (setup.writesBack) {
    if (door.Run(WriteDropFile) == End::kEnded) {
      door.LoggedErrors();
      Fail("the writer failed on a session its reader accepted");
    }
    door.ExpectNoOpenFile("writing");
    // The board and the next door run read what the door wrote: it must be
    // a file the door itself can read.
    ResetDoorSession();
    if (door.Run([&] { Read(setup); }) == End::kEnded) {
      door.LoggedErrors();
      Fail("the door cannot read back the drop file it wrote");
    }
    ExpectSoundSession(setup, "reading back");
  }
  door.Finish();
  return 0;
}

}  // namespace fuzz
