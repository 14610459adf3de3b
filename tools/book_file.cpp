#include "tools/book_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/book_layout.h"
#include "tools/cp437_encode.h"

namespace books {

void EncodeBook(Book* book, std::u32string* unknown) {
  for (Chapter& chapter : *book) {
    for (Verse& verse : chapter.verses) {
      for (std::string& title : verse.titles) title = EncodeCp437(title, unknown);
      verse.text = EncodeCp437(verse.text, unknown);
      for (std::string& subscription : verse.subscriptions) {
        subscription = EncodeCp437(subscription, unknown);
      }
    }
  }
}

std::string BookFileBytes(const Book& book, bool psalter, const std::string& moduleName,
                          std::vector<ChapterLines>* places, std::string_view language) {
  if (places) places->clear();
  if (book.empty()) {
    // An empty file would show the caller a blank book; say why instead.
    return BookRecords(
        WrapWords(EncodeCp437("This book is not in the Bible module " + moduleName + "."), "", 0));
  }
  return BookRecords(LayOutBook(book, psalter, places, language));
}

bool WriteBookFile(const std::string& path, const std::string& bytes, std::string* error) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
      *error = "cannot write " + temporary + ": " + std::strerror(errno);
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code failure;
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    *error = "cannot rename " + temporary + " to " + path + ": " + failure.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace books
