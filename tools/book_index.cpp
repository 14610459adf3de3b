#include "tools/book_index.h"

#include <algorithm>

namespace books {

namespace {

std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

std::vector<translations::VersePlace> IndexPlaces(const std::vector<ChapterLines>& chapters) {
  std::vector<translations::VersePlace> places;
  for (const ChapterLines& chapter : chapters) {
    places.push_back({chapter.heading, static_cast<int16_t>(chapter.chapter), 0});
    for (const auto& [verse, line] : chapter.verses) {
      places.push_back({line, static_cast<int16_t>(chapter.chapter), static_cast<int16_t>(verse)});
    }
  }
  std::stable_sort(places.begin(), places.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  return places;
}

std::string IndexText(const std::string& module, const std::string& name,
                      const std::string& language, const std::vector<IndexedBook>& books) {
  std::string text = "lampwright-index 1\n";
  text += "module " + OneLine(module) + "\n";
  text += "name " + OneLine(name) + "\n";
  text += "language " + OneLine(language) + "\n";
  for (const IndexedBook& book : books) {
    const std::string number = std::to_string(book.number) + " ";
    if (!book.title.empty()) text += "title " + number + OneLine(book.title) + "\n";
    for (const std::string& alias : book.aliases) text += "alias " + number + OneLine(alias) + "\n";
  }
  for (const IndexedBook& book : books) {
    text += "book " + std::to_string(book.number) + "\n";
    for (const ChapterLines& chapter : book.chapters) {
      text += std::to_string(chapter.chapter) + " " + std::to_string(chapter.heading);
      for (const auto& [verse, line] : chapter.verses) {
        text += " " + std::to_string(verse) + ":" + std::to_string(line);
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace books
