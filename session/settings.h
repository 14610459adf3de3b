// Lampwright's own settings: the optional lampwright.ini in the door's
// directory, else the installed one (/etc/lampwright/lampwright.ini). The configuration file of the
// board stays as it is; everything the door adds is set here. A missing file means every default;
// an unknown key or a bad value is one line in `problems` and the default.
#pragma once

#include <string>
#include <vector>

namespace settings {

/// The screens and keys: classic (the original screens, byte for byte) or
/// modern (the same door with the newer screens).
enum class Style { kClassic, kModern };

/// How the caller's terminal decodes text: learned at start-up, or forced.
enum class Charset { kAuto, kCp437, kUtf8 };

struct Settings {
  Style style = Style::kClassic;
  Charset charset = Charset::kAuto;
  /// Folders (in the door's directory, or paths) each holding a set of book
  /// files, in the order the caller is offered them. Empty: the door's
  /// directory itself.
  std::vector<std::string> translations;
  /// The bookmarks database, relative to the door's directory.
  std::string bookmarks = "lampwright.db";
  /// The session log, relative to the door's directory.
  std::string log = "lampwright.log";
  /// The reading plan file: a name looked for in the door's plans/ folder,
  /// then in the installed plans folder; a name with a "/" is a path.
  std::string plan = "one-year.plan";
  /// For drop files that do not name them (the -D command-line form).
  std::string boardName;
  std::string sysopFirstName;
  std::string sysopLastName;
  /// The folder of the nodes' console sockets, for the door and for
  /// `lampwright console`; empty: $XDG_RUNTIME_DIR/lampwright, else run/ in
  /// the door's directory.
  std::string runtime;
  /// The name every caller of a public door shares: such a caller gets no
  /// bookmark and no remembered translation. Empty: no caller is a guest.
  std::string guest = "Guest";
  /// One readable line per unknown key, bad value or unreadable file.
  std::vector<std::string> problems;
};

/// The settings file's name, found in any case in the door's directory.
inline constexpr const char* kFileName = "lampwright.ini";

/// Settings from the text of an INI file (the [lampwright] section); the
/// problem lines name the file as `fileName`.
Settings Parse(const std::string& text, const std::string& fileName = kFileName);
/// Reads lampwright.ini from the door's (current) directory; when it has
/// none and holds no book set of its own either, the installed settings
/// file beside the program (for /usr/bin, /etc/lampwright/lampwright.ini);
/// else the defaults. Never throws: an unreadable file is a problem line.
Settings Load();

/// The settings in force for this session (the defaults until Install).
const Settings& Current();
/// Makes `settings` the ones in force.
void Install(Settings settings);

/// Whether `userName` is the guest name of the settings in force (letters of
/// either case, blanks around it ignored).
bool IsGuest(const std::string& userName);

}  // namespace settings
