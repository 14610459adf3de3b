#include "startup/run_door.h"

#include <new>

#include "door/error_trap.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"

int RunDoor(const std::function<void()>& body) {
  try {
    try {
      body();
    } catch (const platform::RunTimeError& error) {
      ReportFatalError(error.number(), error.location(), error.path(), error.reason());
    } catch (const std::bad_alloc&) {
      // Reported like any other run-time failure, so even this ends with the
      // error screen, a log line and the failure's exit code.
      ReportFatalError(kOutOfMemory, platform::ErrorLocation::Current());
    }
  } catch (const platform::ProgramEnd& end) {
    // Every way out ends the log's session, the ones that say nothing too.
    EndSessionLog();
    return end.exitCode;
  }
  return 0;
}
