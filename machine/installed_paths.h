// Where an installed door finds the files its package put beside it: the
// settings in /etc and the shipped book sets in /usr/share. Both follow the
// program's own place (bin/ under a prefix), so a tree unpacked anywhere
// finds its own files, and /usr/local/bin/lampwright its /usr/local ones.
#pragma once

#include <string>

namespace installed {

struct Paths {
  /// The system-wide settings file, read when the door's directory has none.
  std::string settingsFile;
  /// The folder of the shipped book sets, one folder each.
  std::string dataFolder;
};

/// The paths for a program at `program` (an absolute path): PREFIX/bin/x
/// gives PREFIX/share/lampwright and PREFIX/etc/lampwright, except that the
/// prefix /usr (anywhere, as in ROOT/usr) keeps its settings in ROOT/etc.
/// Empty paths when `program` is not in a folder under a prefix.
Paths ForProgram(const std::string& program);

/// The paths for this running program (from /proc/self/exe).
const Paths& ForThisProgram();

}  // namespace installed
