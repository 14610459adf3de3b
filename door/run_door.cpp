#include "door/error_trap.h"
#include "platform/run_time_error.h"

int RunDoor(const std::function<void()>& body) {
  try {
    try {
      body();
    } catch (const platform::RunTimeError& error) {
      ReportFatalError(error.number(), error.location());
    }
  } catch (const platform::ProgramEnd& end) {
    return end.exitCode;
  }
  return 0;
}
