// One book's text as the builder carries it from the Bible module to the
// book file: chapters of numbered verses, each verse with the canonical titles
// that stand before it (psalm superscriptions). Text is UTF-8 as read from the
// module, then code page 437 once encoded.
#pragma once

#include <string>
#include <vector>

namespace books {

struct Verse {
  int number = 0;
  std::vector<std::string> titles;
  std::string text;
  std::vector<std::string> subscriptions = {};  // after the verse (an epistle's closing note)
};

struct Chapter {
  int number = 0;
  std::vector<Verse> verses;
};

using Book = std::vector<Chapter>;

}  // namespace books
