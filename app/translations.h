// The translations a board offers and where their book files are: each is a
// folder of the 66 book files (with the builder's index of chapters and
// verses beside them), named in lampwright.ini. Without translations in the
// settings the door reads the book files of its own directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace translations {

/// Where a chapter or verse begins: its first line in the book file (1-based).
/// A chapter's heading has verse 0.
struct VersePlace {
  int32_t line = 0;
  int16_t chapter = 0;
  int16_t verse = 0;
};

/// The chapters and verses of one book, in line order; empty when the book
/// file has no index beside it.
struct BookIndex {
  std::vector<VersePlace> places;
  std::string title;                 // the book's name in the translation's language, "" none
  std::vector<std::string> aliases;  // its abbreviations there (upper case)

  bool Empty() const { return places.empty(); }
  /// The chapter heading or verse that line `line` belongs to: the last place
  /// at or above it; null above the first place.
  const VersePlace* At(int32_t line) const;
  /// The first line of chapter `chapter` (its heading), verse 0, or of that
  /// verse; 0 when the book has no such chapter or verse.
  int32_t LineOf(int chapter, int verse) const;
  /// How many chapters the book has.
  int Chapters() const;
};

struct Translation {
  std::string folder;    // as the settings name it; "" for the door's directory
  std::string name;      // the module's description from the index, else the folder
  std::string language;  // the module's language code ("en", "es"), "" unknown
  std::string module;    // the module's short name, else the folder
};

/// The translations offered, in the settings' order, leaving out (and
/// logging) those whose folder is missing or holds no book files; one entry
/// with folder "" when the settings name none that can be read.
const std::vector<Translation>& Offered();
/// The translation in force (0-based into Offered()); 0 until Choose.
int Chosen();
/// The translation in force itself.
const Translation& InForce();
/// Makes translation `index` the one in force; an index out of range is
/// ignored. Returns whether it was taken.
bool Choose(int index);
/// Finds a translation by its folder or module name; -1 when none matches.
int Find(const std::string& nameOrFolder);

/// The path of book file `number` ("1" to "66") of the translation in force:
/// the name itself in the door's directory, else "folder/number". Every
/// lookup of a book file goes through here.
std::string BookFilePath(const std::string& number);

/// The index of book `book` (1 to 66) of the translation in force, read once
/// per translation; empty when there is no index or it cannot be read.
const BookIndex& IndexOf(int book);

/// The index file's name in a folder of book files.
inline constexpr const char* kIndexFileName = "lampwright.idx";

/// Parses an index file: the translation's details into `about` (when not
/// null) and the 66 books' places into `books` (indexes 1 to 66 used).
/// Returns false for a text that is not an index.
bool ParseIndex(const std::string& text, Translation* about, std::vector<BookIndex>* books);

/// Forgets the offered list and the cached indexes (the settings changed).
void Reset();

}  // namespace translations
