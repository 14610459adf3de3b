#include "fuzz/drop_file_fuzzing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "dropfiles/dropfiles.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace fuzz {
namespace {

// With LAMPWRIGHT_FUZZ_TRACE set, each input says how it ended: for checking
// that a seed reaches the part of the reader it was written for.
void Trace(const DropFileSetup& setup, const std::string& what) {
  static const bool trace = std::getenv("LAMPWRIGHT_FUZZ_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "%s: %s\n", setup.path, what.c_str());
}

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

// Line `number` (1-based) of a text file as the door's line input reads it
// (ended by CR LF, LF or CR), untrimmed; empty past the end.
std::string_view TextLine(std::string_view text, int number) {
  for (int line = 1; line < number; ++line) {
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return {};
    const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return text.substr(0, text.find_first_of("\r\n"));
}

// Writes the user file where the door will look for it: the path of line 29
// of PCBOARD.DAT, resolved as the door resolves it. False when the path
// could leave the directory.
bool WriteUserFile(const FuzzDoor& door, std::string_view pcboardDat, std::string_view bytes) {
  constexpr int kUserFileLine = 29;
  const std::string name(TextLine(pcboardDat, kUserFileLine));
  if (LeavesDirectory(name)) return false;
  std::string path;
  try {
    path = platform::files::Resolve(name.substr(0, name.find('\0')));
  } catch (const platform::RunTimeError&) {
    return true;  // a name the door cannot resolve: it fails with an error
  }
  if (path.empty()) return true;
  // Relative to the directory, or in it by the C: drive's mapping.
  const std::filesystem::path file = std::filesystem::path(door.Dir()) / path;
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  if (!std::filesystem::is_directory(file, ignored)) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), bytes.size());
  }
  return true;
}

std::string FirstLogLine(const FuzzDoor& door) {
  const std::string log = door.ReadFile("GHOUSE.ERR");
  return log.substr(0, log.find('\r'));
}

}  // namespace

int FuzzDropFile(const uint8_t* data, size_t size, const DropFileSetup& setup) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzDoor& door = FuzzDoor::Get();
  door.Begin();
  if (setup.files.size() == 1 && !setup.pcboardUserFile) {
    door.WriteFile(setup.files[0], input);
  } else {
    for (size_t i = 0; i < setup.files.size(); ++i) {
      door.WriteFile(setup.files[i], Part(input, static_cast<int>(i)));
      if (std::string_view(setup.files[i]) == "PCBOARD.DAT" && setup.pcboardUserFile &&
          !WriteUserFile(door, Part(input, static_cast<int>(i)),
                         Part(input, static_cast<int>(setup.files.size())))) {
        door.Finish();
        return 0;
      }
    }
  }

  if (door.Run([&] { Read(setup); }) == End::kEnded) {
    // A file the reader cannot take ends the door through the trap, which
    // says why in the log.
    const int logged = door.LoggedErrors();
    if (logged > 1 || (logged == 0 && !setup.silentEnds)) {
      Fail("a reader ended the door without one log line");
    }
    Trace(setup, logged == 0 ? "ended silently" : "ended: " + FirstLogLine(door));
    door.Finish();
    return 0;
  }
  door.ExpectNoOpenFile("reading");
  ExpectSoundSession(setup, "reading");
  Trace(setup, "read");

  if (setup.writesBack) {
    if (door.Run(WriteDropFile) == End::kEnded) {
      if (door.LoggedErrors() == 1 && setup.writerMayFail) {
        Trace(setup, "writer ended: " + FirstLogLine(door));
        door.Finish();
        return 0;
      }
      Fail("the writer failed on a session its reader accepted: " + FirstLogLine(door));
    }
    door.ExpectNoOpenFile("writing");
    // The board and the next door run read what the door wrote: it must be
    // a file the door itself can read.
    ResetDoorSession();
    if (door.Run([&] { Read(setup); }) == End::kEnded) {
      door.LoggedErrors();
      Fail("the door cannot read back the drop file it wrote: " + FirstLogLine(door));
    }
    ExpectSoundSession(setup, "reading back");
    Trace(setup, "written and read back");
  }
  door.Finish();
  return 0;
}

}  // namespace fuzz
