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

/// True when `path` could leave the run's directory (absolute, a drive, a
/// parent step): inputs naming one are skipped, so the door under test never
/// reads devices or writes outside its sandbox.
bool LeavesDirectory(std::string_view path);

/// Splits fuzz input into the parts of a structured input at the separator
/// line "\n--\n"; missing parts are empty.
std::string_view Part(std::string_view input, int index);

}  // namespace fuzz
