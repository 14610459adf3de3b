#include "door/session_log.h"

#include "door/session.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/system.h"

namespace session_log {

std::string FormatLine(const std::string& date, const std::string& time, int node,
                       const std::string& text) {
  // The platform's date is MM-DD-YYYY, as DOS gives it; the log sorts as ISO.
  std::string iso = date;
  if (date.size() == 10) iso = date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
  return iso + " " + time + " node " + std::to_string(node) + ": " + text;
}

void Write(const std::string& text) {
  platform::System& system = platform::Current();
  const std::string line =
      FormatLine(system.Date(), system.TimeOfDay(), DoorSession.nodeNumber, text) + "\n";
  int number = 0;
  try {
    number = platform::files::FreeFile();
    platform::files::OpenAppend(number, platform::files::Resolve(kFileName));
    platform::files::Print(number, line);
    platform::files::Close(number);
  } catch (const platform::RunTimeError&) {
    if (number != 0 && platform::files::IsOpen(number)) {
      try {
        platform::files::Close(number);
      } catch (const platform::RunTimeError&) {
      }
    }
  }
}

}  // namespace session_log
