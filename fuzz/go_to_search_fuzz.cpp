// The viewer's Go to and search answers, any text: the input is the index
// beside the book files, then "\n--\n" and the Go to answer, then "\n--\n"
// and the search text, on a book of 50 lines. Go to gives a line of the book,
// 0 for a place the book has not, or -1 for an answer that is no place; a
// search finds a line of the book that holds the text, or none.
#include <string>
#include <string_view>

#include "app/reader.h"
#include "app/translations.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr int kBookLines = 50;  // fuzz::SmallBook's

int FuzzGoToSearch(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string answer(fuzz::Part(input, 1));
  const std::string needle(fuzz::Part(input, 2));
  fuzz::FuzzDoor& door = fuzz::FuzzDoor::Get();
  door.Begin();
  door.WriteFile("1", fuzz::SmallBook());
  door.WriteFile(translations::kIndexFileName, fuzz::Part(input, 0));
  translations::Reset();
  ReaderState = ReaderStateRecord{};
  int32_t line = 0;
  int32_t hit = 0;
  door.Run([&] {
    LoadBookFile("1");
    line = GoToLine(answer);
    if (!needle.empty()) hit = FindInBook(SearchFold(needle), 1);
  });
  if (line < -1) fuzz::Fail("Go to gave line " + std::to_string(line));
  if (hit < 0 || hit > kBookLines) fuzz::Fail("a search hit outside the book");
  door.Run([&] {
    if (hit > 0 && SearchFold(BookLine(hit)).find(SearchFold(needle)) == std::string::npos) {
      fuzz::Fail("a search hit on a line without the text");
    }
  });
  door.LoggedErrors();
  door.Finish();
  translations::Reset();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("go_to_search", FuzzGoToSearch)
