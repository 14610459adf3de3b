#include "app/reference.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/search_fold.h"

namespace reference {

namespace {

// Each book's English names: the full name first, then the abbreviations
// readers commonly write (compared without blanks and full stops).
constexpr std::array<std::string_view, 67> kEnglish = {
    "",
    "Genesis Gen Ge Gn",
    "Exodus Ex Exo Exod",
    "Leviticus Lev Le Lv",
    "Numbers Num Nu Nm Nb",
    "Deuteronomy Deut Deu Dt De",
    "Joshua Josh Jos Jsh",
    "Judges Judg Jdg Jg Jdgs",
    "Ruth Rth Ru",
    "1Samuel 1Sam 1Sa 1Sm 1S",
    "2Samuel 2Sam 2Sa 2Sm 2S",
    "1Kings 1Kgs 1Ki 1Kg 1K",
    "2Kings 2Kgs 2Ki 2Kg 2K",
    "1Chronicles 1Chron 1Chr 1Ch",
    "2Chronicles 2Chron 2Chr 2Ch",
    "Ezra Ezr",
    "Nehemiah Neh Ne",
    "Esther Esth Est Es",
    "Job Jb",
    "Psalms Psalm Ps Psa Pss Psm Pslm",
    "Proverbs Prov Pro Prv Pr",
    "Ecclesiastes Eccles Eccl Ecc Ec Qoh",
    "SongOfSolomon Song SongOfSongs Canticles Cant SOS Sng SS",
    "Isaiah Isa Is",
    "Jeremiah Jer Je Jr",
    "Lamentations Lam La",
    "Ezekiel Ezek Eze Ezk",
    "Daniel Dan Da Dn",
    "Hosea Hos Ho",
    "Joel Jl",
    "Amos Am",
    "Obadiah Obad Ob",
    "Jonah Jnh Jon",
    "Micah Mic Mc",
    "Nahum Nah Na",
    "Habakkuk Hab Hb",
    "Zephaniah Zeph Zep Zp",
    "Haggai Hag Hg",
    "Zechariah Zech Zec Zc",
    "Malachi Mal Ml",
    "Matthew Matt Mat Mt",
    "Mark Mrk Mar Mk Mr",
    "Luke Luk Lk",
    "John Jhn Joh Jn",
    "Acts Act Ac",
    "Romans Rom Ro Rm",
    "1Corinthians 1Cor 1Co",
    "2Corinthians 2Cor 2Co",
    "Galatians Gal Ga",
    "Ephesians Eph Ephes",
    "Philippians Phil Php Pp",
    "Colossians Col",
    "1Thessalonians 1Thess 1Thes 1Th",
    "2Thessalonians 2Thess 2Thes 2Th",
    "1Timothy 1Tim 1Ti",
    "2Timothy 2Tim 2Ti",
    "Titus Tit",
    "Philemon Philem Phlm Phm",
    "Hebrews Heb",
    "James Jas Jm",
    "1Peter 1Pet 1Pe 1Pt 1P",
    "2Peter 2Pet 2Pe 2Pt 2P",
    "1John 1Jn 1Jhn 1Joh 1Jo 1J",
    "2John 2Jn 2Jhn 2Joh 2Jo 2J",
    "3John 3Jn 3Jhn 3Joh 3Jo 3J",
    "Jude Jud Jd",
    "Revelation TheRevelation Rev Re Rv Apocalypse Apoc",
};

constexpr int kOneChapterBooks[] = {31, 57, 63, 64, 65};

// A name as it is compared: folded, without blanks and full stops, a
// leading I, II or III before a blank read as a number.
std::string Key(std::string_view name) {
  std::string folded = platform::SearchFolded(name);
  size_t start = folded.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  folded.erase(0, start);
  for (const auto& [roman, digit] :
       {std::pair<std::string_view, char>{"III ", '3'}, {"II ", '2'}, {"I ", '1'}}) {
    if (folded.compare(0, roman.size(), roman) == 0) {
      folded.replace(0, roman.size(), 1, digit);
      break;
    }
  }
  std::string key;
  for (char c : folded) {
    if (platform::IsWordByte(static_cast<unsigned char>(c))) key += c;
  }
  return key;
}

// Calls `each(book, key, isFullName)` for every name, the translation's
// own first, then the English ones; stops when it returns true.
template <typename Each>
void ForEachName(const BookNames& names, Each each) {
  for (size_t book = 1; book < names.size() && book <= 66; ++book) {
    for (const std::string& name : names[book]) {
      if (each(static_cast<int>(book), Key(name), true)) return;
    }
  }
  for (int book = 1; book <= 66; ++book) {
    std::string_view list = kEnglish[static_cast<size_t>(book)];
    bool first = true;
    while (!list.empty()) {
      const size_t blank = list.find(' ');
      if (each(book, Key(list.substr(0, blank)), first)) return;
      first = false;
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
}

// A number of one to three digits at `text`'s start, moving past it; -1
// when there is none.
int TakeNumber(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && n < 4 && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
  if (n == 0 || n > 3) return -1;
  int value = 0;
  for (size_t i = 0; i < n; ++i) value = value * 10 + (text[i] - '0');
  text.remove_prefix(n);
  return value;
}

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

bool TakeSeparator(std::string_view& text) {
  if (text.empty() || (text.front() != ':' && text.front() != '.')) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool OneChapterBook(int book) {
  for (int b : kOneChapterBooks) {
    if (b == book) return true;
  }
  return false;
}

int FindBook(std::string_view name, const BookNames& names) {
  const std::string key = Key(name);
  if (key.empty()) return 0;
  int found = 0;
  ForEachName(names, [&](int book, const std::string& candidate, bool) {
    if (candidate == key) found = book;
    return found != 0;
  });
  if (found != 0 || key.size() < 2) return found;
  // The start of a full name: "Gene", "Matth", "Salm"; the first in Bible
  // order when several books share it.
  int best = 0;
  ForEachName(names, [&](int book, const std::string& candidate, bool full) {
    if (full && candidate.compare(0, key.size(), key) == 0 && (best == 0 || book < best)) {
      best = book;
    }
    return false;
  });
  return best;
}

bool ParseChapterVerse(std::string_view text, int book, bool oneChapter, Range* range) {
  SkipBlanks(text);
  Range r;
  r.book = book;
  const int first = TakeNumber(text);
  if (first < 1) return false;
  int verse = 0;
  const bool hasVerse = TakeSeparator(text);
  if (hasVerse && (verse = TakeNumber(text)) < 1) return false;
  int endChapter = 0, endVerse = 0;
  SkipBlanks(text);
  if (!text.empty() && text.front() == '-') {
    text.remove_prefix(1);
    SkipBlanks(text);
    const int second = TakeNumber(text);
    if (second < 1) return false;
    if (TakeSeparator(text)) {
      endChapter = second;
      if ((endVerse = TakeNumber(text)) < 1) return false;
    } else if (hasVerse) {
      endVerse = second;
    } else {
      endChapter = second;
    }
  }
  SkipBlanks(text);
  if (!text.empty()) return false;
  // In a book of one chapter bare numbers past 1 are verses: "Jude 5".
  if (oneChapter && !hasVerse && endVerse == 0 && (first > 1 || endChapter > 1)) {
    r.chapter = 1;
    r.verse = first;
    r.endChapter = 1;
    r.endVerse = endChapter != 0 ? endChapter : first;
  } else {
    r.chapter = first;
    r.verse = verse;
    r.endChapter = endChapter != 0 ? endChapter : first;
    r.endVerse = endChapter != 0 ? endVerse : (endVerse != 0 ? endVerse : verse);
  }
  if (r.endChapter < r.chapter) return false;
  if (r.endChapter == r.chapter && r.verse > 0 && r.endVerse < r.verse) return false;
  *range = r;
  return true;
}

Parsed Parse(std::string_view text, const BookNames& names) {
  Parsed parsed;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  SkipBlanks(text);
  // The name runs to its last letter; the numbers follow.
  size_t end = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char folded = platform::SearchFoldByte(static_cast<unsigned char>(text[i]));
    if (platform::IsWordByte(folded) && !(folded >= '0' && folded <= '9')) end = i + 1;
  }
  if (end == 0) return parsed;
  parsed.name = std::string(text.substr(0, end));
  const int book = FindBook(parsed.name, names);
  if (book == 0) {
    parsed.kind = Kind::kNoSuchBook;
    return parsed;
  }
  std::string_view rest = text.substr(end);
  parsed.range.book = book;
  if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);  // "1 Cor. 13"
  SkipBlanks(rest);
  if (rest.empty()) {
    parsed.kind = Kind::kReference;
    return parsed;
  }
  parsed.kind = ParseChapterVerse(rest, book, OneChapterBook(book), &parsed.range)
                    ? Kind::kReference
                    : Kind::kBadNumbers;
  return parsed;
}

namespace {

// The line of chapter:verse (verse 0 its heading) in `index`, 0 none.
int32_t LineIn(const translations::BookIndex& index, int chapter, int verse) {
  for (const translations::VersePlace& p : index.places) {
    if (p.chapter == chapter && p.verse == verse) return p.line;
  }
  return 0;
}

}  // namespace

bool LinesOf(const Range& range, const translations::BookIndex& index, int32_t lineCount,
             int32_t* first, int32_t* last) {
  if (range.chapter == 0) {
    *first = 1;
    *last = lineCount;
    return lineCount > 0;
  }
  // The first verse: the chapter's verse 1 for a whole chapter.
  int32_t start = LineIn(index, range.chapter, range.verse == 0 ? 1 : range.verse);
  if (start == 0 && range.verse == 0) start = LineIn(index, range.chapter, 0);
  if (start == 0) return false;
  // The end: the line before the first place past the range.
  const int endChapter = range.endChapter == 0 ? range.chapter : range.endChapter;
  if (LineIn(index, endChapter, range.endVerse) == 0) return false;
  int32_t stop = lineCount + 1;
  for (const translations::VersePlace& p : index.places) {
    const bool past = p.chapter > endChapter ||
                      (p.chapter == endChapter && range.endVerse != 0 && p.verse > range.endVerse);
    if (past && p.line > start) {
      stop = p.line;
      break;
    }
  }
  *first = start;
  *last = std::max(start, stop - 1);
  return true;
}

}  // namespace reference
