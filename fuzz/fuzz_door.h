// The door on the in-memory platform for one fuzz input at a time: one
// temporary directory for the whole run (emptied before each input, so an
// iteration costs no directory creation), a fresh machine and a fresh session
// record per input, and the checks every input must pass however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memory_system.h"

namespace fuzz {

/// How the body of a run ended.
enum class End {
  kReturned,  // the body returned
  kEnded,     // the program ended: a planned end or the error trap
};

class FuzzDoor {
 public:
  /// The run's door; the first call makes the directory and enters it.
  static FuzzDoor& Get();

  /// Starts an input: an empty directory, a fresh machine with the clock at
  /// 13:00 and a time limit, a fresh session record, no port, no signal.
  platform::MemorySystem& Begin();
  /// Begin, then a board's session for the reader: READER.CFG naming a
  /// DOOR.SYS (kCallerDoorSys) as the command tail, the reader state fresh.
  platform::MemorySystem& BeginCallerSession();
  platform::MemorySystem& System() { return *system_; }

  void WriteFile(const std::string& name, std::string_view bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool FileThere(const std::string& name) const;
  const std::string& Dir() const { return dir_; }

  /// Runs `body` under the door's error trap. Anything else that escapes it
  /// (a standard exception, the timeline running out because the door waited
  /// for ever) is a fault and aborts.
  End Run(const std::function<void()>& body);

  /// The lines of GHOUSE.ERR; aborts unless each is a well-formed log line
  /// with an error number the message table knows.
  int LoggedErrors() const;
  /// Aborts unless the door holds no file open (readers and writers close
  /// what they open).
  void ExpectNoOpenFile(const char* after) const;

  /// Ends the input: closes what the door left open, releases the port.
  void Finish();

 private:
  FuzzDoor();
  std::string dir_;
  std::optional<platform::MemorySystem> system_;
};

/// The DOOR.SYS of a board for a caller on COM1 with 45 minutes left.
inline constexpr std::string_view kCallerDoorSys =
    "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nN\r\nN\r\nN\r\nJOHN DOE\r\nSPRINGFIELD, IL\r\n"
    "217-555-0100\r\n217-555-0199\r\nSECRET\r\n50\r\n12\r\n06/11/93\r\n2700\r\n45\r\nGR\r\n"
    "25\r\nN\r\n1,2,3\r\n1\r\n12/31/99\r\n14\r\nZ\r\n3\r\n7\r\n0\r\n9999\r\n01/01/60\r\n";

/// Genesis as a book of 50 lines of 80 characters ("Line 7 light", the
/// others "dark"), so paging and a search have somewhere to go.
std::string SmallBook();

/// Aborts when a cursor position the door sent the caller (ESC [ row ;
/// column f or H) is below row 23, in the status lines' place.
void ExpectCallerRows(const std::string& sent);

/// True when `path` could leave the run's directory (absolute, a drive, a
/// parent step): inputs naming one are skipped, so the door under test never
/// reads devices or writes outside its sandbox.
bool LeavesDirectory(std::string_view path);

/// Splits fuzz input into the parts of a structured input at the separator
/// line "\n--\n"; missing parts are empty.
std::string_view Part(std::string_view input, int index);

}  // namespace fuzz
