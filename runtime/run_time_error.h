// How failures and program end travel: a failed file or device operation is a
// RunTimeError carrying its error number and the location of the step that was
// running; the end of the program is a ProgramEnd. main catches both.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// A run-time failure: error number (53 file not found, 62 input past end...)
/// and location number. Nothing after the failing operation runs.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int number, int location);
  /// Takes the location from the innermost ErrorLocation in force.
  explicit RunTimeError(int number);
  /// With the file or device involved and the system's reason ("Permission
  /// denied"), for the session log and the start-up message.
  RunTimeError(int number, std::string path, std::string reason);
  int number() const { return number_; }
  int location() const { return location_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  int number_;
  int location_;
  std::string path_;
  std::string reason_;
};

/// The door's exit codes (docs/lampwright.1, EXIT STATUS): the session ended
/// with the drop file written back (or none to write); a run-time error ended
/// a session that had begun, so the drop file was not written back (its
/// write-back failing too); the session could not start.
inline constexpr int kExitEnded = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitNotStarted = 2;

/// Thrown by EndProgram; unwinds to main, which returns the exit code.
struct ProgramEnd {
  int exitCode = 0;
};

/// Ends the program with `exitCode` (by unwinding to main, so a unit test
/// can observe the end without its own process exiting).
[[noreturn]] void EndProgram(int exitCode = 0);

/// While alive, run-time errors raised without a location take this one.
/// Nested scopes restore the outer location on exit.
class ErrorLocation {
 public:
  explicit ErrorLocation(int location);
  ~ErrorLocation();
  ErrorLocation(const ErrorLocation&) = delete;
  ErrorLocation& operator=(const ErrorLocation&) = delete;
  static int Current();

 private:
  int previous_;
};

}  // namespace platform
