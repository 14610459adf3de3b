#include "machine/installed_paths.h"

#include <unistd.h>

#include <climits>

namespace installed {

Paths ForProgram(const std::string& program) {
  Paths paths;
  if (program.empty() || program[0] != '/') return paths;
  const size_t slash = program.rfind('/');
  const std::string bin = program.substr(0, slash);
  if (bin.empty()) return paths;
  const std::string prefix = bin.substr(0, bin.rfind('/'));
  paths.dataFolder = prefix + "/share/lampwright";
  const bool usr = prefix.size() >= 4 && prefix.compare(prefix.size() - 4, 4, "/usr") == 0;
  const std::string root = usr ? prefix.substr(0, prefix.size() - 4) : prefix;
  paths.settingsFile = root + "/etc/lampwright/lampwright.ini";
  return paths;
}

const Paths& ForThisProgram() {
  static const Paths paths = [] {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return Paths{};
    return ForProgram(std::string(buffer, static_cast<size_t>(length)));
  }();
  return paths;
}

}  // namespace installed
