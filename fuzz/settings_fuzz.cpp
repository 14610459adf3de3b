// lampwright.ini with any text: the parser never throws, every key keeps a
// value it takes (a bookmarks path is never empty), each problem is one line,
// and the same text gives the same settings.
#include <string>

#include "fuzz/fuzz_target.h"
#include "session/settings.h"

namespace {

int FuzzSettings(const uint8_t* data, size_t size) {
  // libinih reads up to a NUL, as it would from a file.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const settings::Settings s = settings::Parse(text);
  if (s.bookmarks.empty()) fuzz::Fail("an empty bookmarks path");
  if (s.style != settings::Style::kClassic && s.style != settings::Style::kModern) {
    fuzz::Fail("a style the door has not");
  }
  for (const std::string& problem : s.problems) {
    if (problem.find('\n') != std::string::npos) fuzz::Fail("a problem of more than one line");
  }
  for (const std::string& folder : s.translations) {
    if (folder.empty() || folder.front() == ' ' || folder.back() == ' ') {
      fuzz::Fail("a translation folder with blanks around it: \"" + folder + "\"");
    }
  }
  const settings::Settings again = settings::Parse(text);
  if (again.runtime != s.runtime || again.translations != s.translations ||
      again.problems != s.problems) {
    fuzz::Fail("the same text gave other settings");
  }
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("settings", FuzzSettings)
