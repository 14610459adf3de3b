// The search file the book builder writes beside a set's index: the set's
// verses as text and folded (platform/search_fold.h), a word index (each
// folded word with the verses that hold it) and the book files folded to
// upper case for the in-book search. The door maps it read-only, so every
// node reads the same pages and a search keeps nothing of its own.
//
// Layout (little-endian): the Header, then its sections at the offsets it
// names. A verse's text is followed by a line feed, so no word or phrase
// runs from one verse into the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/search_query.h"

namespace search_file {

inline constexpr const char* kFileName = "lampwright.sdx";
inline constexpr char kMagic[8] = {'L', 'W', 'S', 'D', 'X', '1', '\n', '\0'};

struct Header {
  char magic[8];
  uint32_t fileBytes;
  uint32_t verseCount;
  uint32_t wordCount;
  uint32_t postingCount;
  uint32_t textBytes;    // the verses' texts; the folded texts are as long
  uint32_t wordBytes;    // the words' letters
  uint32_t recordBytes;  // the book files, folded to upper case
  uint32_t versesAt, textAt, foldedAt, wordsAt, wordTextAt, postingsAt, recordsAt;
  uint32_t bookFirstVerse[68];  // book b's verses are [b] to [b + 1] - 1; [67] = verseCount
  uint32_t bookRecordsAt[67];   // where book b's records start in the records
  uint32_t bookBytes[67];       // the size of book file b
};

struct Verse {
  uint32_t text;  // where its text starts in the texts
  uint32_t firstLine;
  uint16_t lines;
  uint16_t chapter;
  uint16_t verse;  // 0: a psalm's title
  uint8_t book;
  uint8_t unused;
};

struct Word {
  uint32_t text;      // where its letters start
  uint32_t postings;  // its first verse number in the postings
  uint32_t count;     // how many verses hold it
  uint16_t length;
  uint16_t unused;
};

/// A file mapped read-only: a regular file opened without following a
/// symbolic link, its size checked before it is mapped.
class FileMap {
 public:
  ~FileMap();
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;
  /// Null with `*why` set when it cannot be, or is larger than `largest`.
  static std::unique_ptr<FileMap> Open(const std::string& path, size_t largest, std::string* why);
  std::string_view Bytes() const { return {base_, size_}; }

 private:
  FileMap() = default;
  const char* base_ = nullptr;
  size_t size_ = 0;
};

/// A search file opened read-only: every part checked against its size.
class Mapped {
 public:
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;

  /// Maps the file at `path`; null with `*why` set when it is missing or no
  /// search file.
  static std::unique_ptr<Mapped> Open(const std::string& path, std::string* why);
  /// The same checks on bytes in memory (kept by the caller).
  static std::unique_ptr<Mapped> FromBytes(std::string_view bytes, std::string* why);

  const Header& header() const { return *header_; }
  uint32_t VerseCount() const { return header_->verseCount; }
  const Verse& VerseAt(uint32_t n) const { return verses_[n]; }
  std::string_view Text(uint32_t n) const;
  std::string_view Folded(uint32_t n) const;
  /// Book `book`'s file folded by Cp437Upper; empty when `bookBytes` (the
  /// open file's size) is not the size it was built from.
  std::string_view Records(int book, int64_t bookBytes) const;
  /// The verses that hold `word` (folded), in Bible order, in the file.
  std::span<const uint32_t> Postings(std::string_view word) const;
  /// The verses that hold a word starting with `prefix`, in Bible order.
  std::vector<uint32_t> PrefixPostings(std::string_view prefix) const;
  /// The verses whose folded text holds `letters`, from `first` to `last` - 1.
  std::vector<uint32_t> Inside(std::string_view letters, uint32_t first, uint32_t last) const;

 private:
  Mapped() = default;
  bool Check(std::string* why);
  std::string_view WordText(const Word& word) const;

  std::unique_ptr<FileMap> map_;
  const char* base_ = nullptr;
  size_t size_ = 0;
  const Header* header_ = nullptr;
  const Verse* verses_ = nullptr;
  const Word* words_ = nullptr;
  const uint32_t* postings_ = nullptr;
};

/// One book for the writer: its number, its file's bytes, its places.
struct BookForSearch {
  int number = 0;
  std::string bytes;
  std::vector<translations::VersePlace> places;
};

/// The bytes of a search file of `books` (numbers 1 to 66 in order; a book
/// missing from the list has no verses).
std::string Build(const std::vector<BookForSearch>& books);

}  // namespace search_file
