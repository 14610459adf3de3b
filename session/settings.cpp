// lampwright.ini through libinih: the keys are a table, each with the one
// function that takes its value apart.
#include "session/settings.h"

#include <ini.h>

#include "machine/installed_paths.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"

namespace settings {

namespace {

constexpr const char* kSection = "lampwright";
// A settings file is a few lines; anything larger is not one.
constexpr int64_t kLargestFile = 64 * 1024;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Each setter returns false when the value is not one the key takes.
using Setter = bool (*)(Settings&, const std::string& value);

bool SetStyle(Settings& s, const std::string& value) {
  const std::string v = ToLower(value);
  if (v == "classic")
    s.style = Style::kClassic;
  else if (v == "modern")
    s.style = Style::kModern;
  else
    return false;
  return true;
}

bool SetCharset(Settings& s, const std::string& value) {
  const std::string v = ToLower(value);
  if (v == "auto")
    s.charset = Charset::kAuto;
  else if (v == "cp437")
    s.charset = Charset::kCp437;
  else if (v == "utf8" || v == "utf-8")
    s.charset = Charset::kUtf8;
  else
    return false;
  return true;
}

bool SetTranslations(Settings& s, const std::string& value) {
  s.translations.clear();
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    const std::string item = Trim(value.substr(start, comma - start));
    if (!item.empty()) s.translations.push_back(item);
    start = comma + 1;
  }
  return true;
}

bool SetText(std::string Settings::*field, Settings& s, const std::string& value) {
  s.*field = value;
  return true;
}

bool SetBookmarks(Settings& s, const std::string& v) {
  return !v.empty() && SetText(&Settings::bookmarks, s, v);
}
bool SetLog(Settings& s, const std::string& v) {
  return !v.empty() && SetText(&Settings::log, s, v);
}
bool SetPlan(Settings& s, const std::string& v) {
  return !v.empty() && SetText(&Settings::plan, s, v);
}
bool SetBoardName(Settings& s, const std::string& v) { return SetText(&Settings::boardName, s, v); }
bool SetSysopFirst(Settings& s, const std::string& v) {
  return SetText(&Settings::sysopFirstName, s, v);
}
bool SetSysopLast(Settings& s, const std::string& v) {
  return SetText(&Settings::sysopLastName, s, v);
}
bool SetRuntime(Settings& s, const std::string& v) { return SetText(&Settings::runtime, s, v); }
bool SetGuest(Settings& s, const std::string& v) { return SetText(&Settings::guest, s, v); }

// The file being read, as its problem lines name it.
struct Reading {
  Settings settings;
  std::string fileName = kFileName;
};

struct Key {
  const char* name;
  Setter set;
};

constexpr Key kKeys[] = {
    {"style", SetStyle},
    {"charset", SetCharset},
    {"translations", SetTranslations},
    {"bookmarks", SetBookmarks},
    {"log", SetLog},
    {"plan", SetPlan},
    {"board_name", SetBoardName},
    {"sysop_first_name", SetSysopFirst},
    {"sysop_last_name", SetSysopLast},
    {"runtime", SetRuntime},
    {"guest", SetGuest},
};

int OnValue(void* user, const char* section, const char* name, const char* value) {
  auto& reading = *static_cast<Reading*>(user);
  Settings& s = reading.settings;
  const std::string where = reading.fileName + ": ";
  if (ToLower(section) != kSection) {
    s.problems.push_back(where + "[" + section + "] " + name + " ignored (not in [" + kSection +
                         "])");
    return 1;
  }
  const std::string key = ToLower(name);
  for (const Key& k : kKeys) {
    if (key != k.name) continue;
    if (!k.set(s, Trim(value))) {
      s.problems.push_back(where + "bad value \"" + value + "\" for " + k.name +
                           ", the default is used");
    }
    return 1;
  }
  s.problems.push_back(where + "unknown key \"" + name + "\" ignored");
  return 1;
}

}  // namespace

Settings Parse(const std::string& text, const std::string& fileName) {
  Reading reading;
  reading.fileName = fileName;
  const int line = ini_parse_string(text.c_str(), OnValue, &reading);
  if (line > 0) {
    reading.settings.problems.push_back(fileName + ": line " + std::to_string(line) +
                                        " is not a setting, ignored");
  }
  return reading.settings;
}

namespace {

Settings LoadFrom(const std::string& path, const std::string& fileName) {
  try {
    return Parse(platform::files::ReadAll(path, kLargestFile), fileName);
  } catch (const platform::RunTimeError& e) {
    if (e.number() == kOutOfStringSpace) {
      Settings s;
      s.problems.push_back(fileName + ": larger than a settings file, ignored");
      return s;
    }
    Settings s;
    s.problems.push_back(fileName + ": cannot be read (error " + std::to_string(e.number()) +
                         "), the defaults are used");
    return s;
  }
}

}  // namespace

namespace {

// A book set made in the door's directory itself (lampwright-books --out .,
// the way a board's door directory has been set up by hand): its index, or
// the first book of either testament.
bool HoldsItsOwnBooks() {
  for (const char* name : {"lampwright.idx", "1", "40"}) {
    if (platform::files::Exists(name)) return true;  // Exists resolves the name itself
  }
  return false;
}

}  // namespace

Settings Load() {
  // CanOpenForReading resolves the name itself: a missing file is looked for
  // once, not twice.
  if (platform::files::CanOpenForReading(kFileName)) {
    return LoadFrom(platform::files::Resolve(kFileName), kFileName);
  }
  // A board's own door directory keeps everything in itself, as it always
  // has. An installed door run in a directory of its own without settings
  // or books takes the package's, which name its places for the database,
  // log and sockets.
  if (HoldsItsOwnBooks()) return Settings{};
  const std::string& shared = installed::ForThisProgram().settingsFile;
  if (!shared.empty() && platform::files::CanOpenForReading(shared)) {
    return LoadFrom(shared, shared);
  }
  return Settings{};
}

namespace {
Settings& InForce() {
  static Settings settings;
  return settings;
}
}  // namespace

const Settings& Current() { return InForce(); }

void Install(Settings settings) { InForce() = std::move(settings); }

bool IsGuest(const std::string& userName) {
  const std::string guest = Trim(InForce().guest);
  return !guest.empty() && ToLower(Trim(userName)) == ToLower(guest);
}

}  // namespace settings
