#include "session/configuration.h"

#include <string>
#include <string_view>

#include "platform/system.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace {

namespace files = platform::files;

// The configuration file stays open from start-up until the main program
// closes all files, so the GTUSER.BBS reader can take lines 5 and 6 from it.
int g_configFile = 0;

// The names start-up replaces in configuration line 1, in this order, and
// the environment variables that replace them.
struct ConfigName {
  std::string_view name;
  const char* variable;
};
constexpr ConfigName kConfigNames[] = {
    {"%PCBDRIVE%", "PCBDRIVE"},
    {"%PCBDIR%", "PCBDIR"},
    {"%PCBNODE%", "PCBNODE"},
    {"%WCNODEID%", "WCNODEID"},
};

}  // namespace

std::string DropFilePath(const std::string& written) {
  const std::string upper = ReplaceConfigNames(ToUpper(written));
  const std::string asWritten = ReplaceConfigNames(written);
  if (asWritten != upper && files::ExistsAsSpelled(asWritten)) return asWritten;
  return upper;
}

void ReadConfiguration() {
  platform::ErrorLocation scope(kLocReadConfiguration);
  g_configFile = files::FreeFile();
  files::OpenTextInput(g_configFile, DoorSession.configPath);
  DoorSession.dropFilePath = DropFilePath(Trim(files::LineInput(g_configFile)));
  DoorSession.bbsName = Trim(files::LineInput(g_configFile));
  DoorSession.sysopFirstName = Trim(files::LineInput(g_configFile));
  DoorSession.sysopLastName = Trim(files::LineInput(g_configFile));
  DoorSession.sysopName = DoorSession.sysopFirstName + " " + DoorSession.sysopLastName;
}

int ConfigFileNumber() { return g_configFile; }

std::string ReplaceConfigNames(const std::string& line) {
  std::string result = line;
  for (const ConfigName& name : kConfigNames) {
    const size_t at = result.find(name.name);
    if (at == std::string::npos) continue;
    result.replace(at, name.name.size(), platform::Current().GetEnv(name.variable));
  }
  return result;
}
