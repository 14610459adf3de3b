// A whole book file: the book's text in code page 437, laid out for the
// door's screen as 80-byte records, written so that it is never seen half
// written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/book_layout.h"
#include "tools/book_text.h"

namespace books {

/// Encodes the book's titles and verse texts to code page 437 in place;
/// characters left out for want of any form are appended to `unknown`.
void EncodeBook(Book* book, std::u32string* unknown);

/// The bytes of the book file of an encoded book, with chapters headed in
/// `language`; `places` (when given) receives where each chapter and verse
/// begins. A book without any text gets a single line saying that
/// `moduleName` does not carry it.
std::string BookFileBytes(const Book& book, bool psalter, const std::string& moduleName,
                          std::vector<ChapterLines>* places = nullptr,
                          std::string_view language = "en");

/// Writes `bytes` to `path` through a temporary file in the same directory
/// renamed over it. On failure returns false with `*error` set, and neither
/// the old file nor a temporary one is left changed or behind.
bool WriteBookFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace books
