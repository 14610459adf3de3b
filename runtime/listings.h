// The directory listings that the case-blind search of a name makes, kept
// while start-up runs: start-up looks for the settings, the configuration
// file, the drop file, the log, the book index and every book, most of them
// in one directory, and each miss would list that directory again. Outside
// a Kept scope nothing is kept and every question goes to the disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::files::listings {

/// While one lives, each directory is listed once and its listing answered
/// from memory; when the last one goes, every kept listing is forgotten.
/// The door's own new files are added as it creates them (NoteCreated);
/// a file another program makes meanwhile is found once the scope ends.
class Kept {
 public:
  Kept();
  ~Kept();
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
};

/// Whether the entry `path` names is there, from the kept listing of its
/// directory; none when no listing of that directory is kept (or `path`
/// ends in a slash, which the entry alone cannot answer).
std::optional<bool> Holds(const std::string& path);

/// The entries of `directory`, sorted by byte value: the kept listing, else
/// listed now (and kept inside a Kept scope). None when it cannot be listed.
std::optional<std::vector<std::string>> Of(const std::string& directory);

/// Says the door has just created `path` (or renamed a file to it), so that
/// a kept listing stays true; other kept listings, which may name the same
/// directory by another path, are forgotten.
void NoteCreated(const std::string& path);

}  // namespace platform::files::listings
