// An installed Bible module of the SWORD library, read book by book into
// clean UTF-8 text: each verse's OSIS source is prepared, rendered plain by
// the module's own filters, and cleaned (see verse_cleaner.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/book_text.h"

namespace sword {
class SWMgr;
class SWModule;
class VerseKey;
}  // namespace sword

namespace books {

class BibleModule {
 public:
  ~BibleModule();
  BibleModule(const BibleModule&) = delete;
  BibleModule& operator=(const BibleModule&) = delete;

  /// Opens the installed module `name`; null with `*error` set when there is
  /// no such module or it holds no Bible text.
  static std::unique_ptr<BibleModule> Open(const std::string& name, std::string* error);

  /// Names of the installed Bible text modules, sorted.
  static std::vector<std::string> InstalledBibles();

  const std::string& name() const { return name_; }
  /// The module's description ("King James Version (1769) ..."), UTF-8.
  std::string Description() const;
  /// The module's language code ("en", "es"); "" when it names none.
  std::string Language() const;

  /// The book `osis`'s names in the module's language from SWORD's locale
  /// (UTF-8): its title ("" for an English module, whose names the door
  /// knows) and the locale's abbreviations of it.
  void LocalNames(std::string_view osis, std::string* title,
                  std::vector<std::string>* aliases) const;

  /// True when the module's versification has the OSIS book `osis`.
  bool HasBook(std::string_view osis) const;

  /// The book `osis`: each chapter of the module's versification that holds
  /// text, each with its verses that hold text, cleaned. Empty when the
  /// module does not carry the book.
  Book ReadBook(std::string_view osis);

  /// One verse, cleaned; its text is empty when the module has none there.
  Verse ReadVerse(std::string_view osis, int chapter, int verse);

  /// Blanks put so far where added words were glued to a neighbour.
  int PartedWords() const { return partedWords_; }

 private:
  BibleModule(std::string name, std::unique_ptr<sword::SWMgr> manager, sword::SWModule* module);
  // Points the module's key at a verse of the book with versification index
  // `book` (0-based, both testaments counted together).
  void Seek(int book, int chapter, int verse);
  int BookIndex(std::string_view osis) const;
  Verse CurrentVerse(int number);
  // Titles of a chapter's heading entry, cleaned.
  std::vector<std::string> ChapterTitles(int book, int chapter);

  std::string name_;
  std::unique_ptr<sword::SWMgr> manager_;
  sword::SWModule* module_;  // owned by manager_
  sword::VerseKey* key_;     // the module's own key
  int partedWords_ = 0;
};

}  // namespace books
