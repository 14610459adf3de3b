#include "tools/book_layout.h"

#include <algorithm>

namespace books {
namespace {

int Digits(int number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

std::string RightAligned(int number, int width) {
  std::string text = std::to_string(number);
  return std::string(std::max(0, width - static_cast<int>(text.size())), ' ') + text;
}

std::string Centred(std::string_view text) {
  int pad = std::max(0, (kLineWidth - static_cast<int>(text.size())) / 2);
  return std::string(pad, ' ') + std::string(text);
}

}  // namespace

std::vector<std::string> WrapWords(std::string_view text, std::string_view firstPrefix, int indent,
                                   int width) {
  std::vector<std::string> lines;
  std::string line(firstPrefix);
  size_t start = line.size();  // where the words of the current line begin
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      bool empty = line.size() == start;
      size_t needed = word.size() + (empty ? 0 : 1);
      if (line.size() + needed <= static_cast<size_t>(width)) {
        if (!empty) line.push_back(' ');
        line.append(word);
        word = {};
      } else if (empty) {
        // Wider than the whole text column: the only word ever split.
        size_t room = std::max(1, width - static_cast<int>(line.size()));
        line.append(word.substr(0, room));
        word.remove_prefix(std::min(room, word.size()));
        lines.push_back(std::move(line));
        line.assign(indent, ' ');
        start = line.size();
      } else {
        lines.push_back(std::move(line));
        line.assign(indent, ' ');
        start = line.size();
      }
    }
  }
  if (line.size() > start || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

namespace {

// The words for "Chapter" and "Psalm" by language, in code page 437 ("\xa1"
// is the i with acute accent). Languages without a row are headed in English.
struct HeadingWords {
  std::string_view language;
  std::string_view chapter;
  std::string_view psalm;
};
constexpr HeadingWords kHeadingWords[] = {
    {"en", "Chapter", "Psalm"},   {"es", "Cap\xa1tulo", "Salmo"}, {"pt", "Cap\xa1tulo", "Salmo"},
    {"fr", "Chapitre", "Psaume"}, {"de", "Kapitel", "Psalm"},     {"it", "Capitolo", "Salmo"},
    {"nl", "Hoofdstuk", "Psalm"},
};

}  // namespace

std::string ChapterHeading(int chapter, bool psalter, std::string_view language) {
  // "es-ES" and "es" are both Spanish.
  const std::string_view base = language.substr(0, language.find_first_of("-_"));
  const HeadingWords* words = &kHeadingWords[0];
  for (const HeadingWords& row : kHeadingWords) {
    if (row.language == base) words = &row;
  }
  return std::string(psalter ? words->psalm : words->chapter) + " " + std::to_string(chapter);
}

std::vector<std::string> LayOutBook(const Book& book, bool psalter,
                                    std::vector<ChapterLines>* places, std::string_view language) {
  std::vector<std::string> lines;
  if (places) places->clear();
  for (const Chapter& chapter : book) {
    if (!lines.empty()) lines.emplace_back();
    lines.push_back(Centred(ChapterHeading(chapter.number, psalter, language)));
    ChapterLines* place = nullptr;
    if (places) {
      places->push_back(ChapterLines{chapter.number, static_cast<int>(lines.size()), {}});
      place = &places->back();
    }
    int numberWidth = 1;
    for (const Verse& verse : chapter.verses) {
      numberWidth = std::max(numberWidth, Digits(verse.number));
    }
    int indent = numberWidth + 1;
    for (const Verse& verse : chapter.verses) {
      for (const std::string& title : verse.titles) {
        for (std::string& line : WrapWords(title, std::string(indent, ' '), indent)) {
          lines.push_back(std::move(line));
        }
      }
      if (place) place->verses.emplace_back(verse.number, static_cast<int>(lines.size()) + 1);
      std::string prefix = RightAligned(verse.number, numberWidth) + " ";
      for (std::string& line : WrapWords(verse.text, prefix, indent)) {
        lines.push_back(std::move(line));
      }
      for (const std::string& subscription : verse.subscriptions) {
        for (std::string& line : WrapWords(subscription, std::string(indent, ' '), indent)) {
          lines.push_back(std::move(line));
        }
      }
    }
  }
  return lines;
}

std::string BookRecords(const std::vector<std::string>& lines) {
  std::string records;
  records.reserve(lines.size() * kLineWidth);
  for (const std::string& line : lines) {
    std::string record = line.substr(0, kLineWidth);
    record.resize(kLineWidth, ' ');
    records.append(record);
  }
  return records;
}

}  // namespace books
