// The 66 books of the door's catalogue and their OSIS names, the names a
// SWORD Bible module gives its books. Books a module carries beyond these
// (the deuterocanon of some translations) have no number here.
#pragma once

#include <array>
#include <string_view>

namespace books {

struct OsisBook {
  int number;             // catalogue number, also the name of the book file
  std::string_view osis;  // OSIS book name, e.g. "Gen"
  std::string_view name;  // name as the viewer's title bar shows it
  bool psalter;           // chapters are psalms: headed "Psalm n", not "Chapter n"
};

/// The 66 books in catalogue order (entry i holds book i + 1).
extern const std::array<OsisBook, 66> kOsisBooks;

/// Catalogue number (1 to 66) of an OSIS book name, or 0 when the book has no
/// number here (deuterocanon, unknown names).
int BookNumberOfOsis(std::string_view osis);

}  // namespace books
