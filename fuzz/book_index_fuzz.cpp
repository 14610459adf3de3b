// lampwright.idx with any text: the input is the index, then "\n--\n" and
// pairs of bytes (the first 32) asked of every book as chapter and verse. Whatever the
// index says, a chapter or verse is found at a line the index names, or not
// at all, and the place of any line is at or above it.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/translations.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"

namespace {

void ExpectSoundBook(const translations::BookIndex& index, std::string_view asks) {
  if (index.Chapters() < 0) fuzz::Fail("a negative chapter count");
  const std::set<int32_t> lines = [&index] {
    std::set<int32_t> named;
    for (const translations::VersePlace& place : index.places) named.insert(place.line);
    return named;
  }();
  for (size_t i = 0; i + 1 < asks.size() && i < 64; i += 2) {
    const int chapter = static_cast<unsigned char>(asks[i]);
    const int verse = static_cast<unsigned char>(asks[i + 1]) % 200;
    const int32_t line = index.LineOf(chapter, verse);
    if (line == 0) continue;
    if (lines.count(line) == 0)
      fuzz::Fail("Go to found line " + std::to_string(line) + ", which no place names");
    const translations::VersePlace* at = index.At(line);
    if (at == nullptr || at->line > line) fuzz::Fail("the place of a line is below it");
  }
  for (const translations::VersePlace& place : index.places) {
    const translations::VersePlace* at = index.At(place.line);
    if (at == nullptr || at->line > place.line) fuzz::Fail("the place of a named line is below it");
  }
}

int FuzzBookIndex(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string text(fuzz::Part(input, 0));
  const std::string_view asks = fuzz::Part(input, 1);
  translations::Translation about;
  std::vector<translations::BookIndex> books;
  if (!translations::ParseIndex(text, &about, &books)) return 0;
  for (const translations::BookIndex& index : books) ExpectSoundBook(index, asks);
  // The header alone, as the list of translations reads it, is an index too.
  translations::Translation header;
  if (!translations::ParseIndex(text, &header, nullptr)) fuzz::Fail("the header alone is none");
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("book_index", FuzzBookIndex)
