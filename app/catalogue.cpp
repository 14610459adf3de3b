// The reader's entry and its main loop: the start sequence, the catalogue of
// the 66 books, the book names and the help screen.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bookmarks.h"
#include "app/reader.h"
#include "app/reading_plan.h"
#include "app/reference.h"
#include "app/todays_reading.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "door/shutdown.h"
#include "input/get_input.h"
#include "input/prompts.h"
#include "platform/system.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/files.h"
#include "runtime/listings.h"
#include "session/minutes.h"
#include "session/session.h"
#include "session/session_log.h"
#include "session/settings.h"
#include "startup/startup.h"

ReaderStateRecord ReaderState;

namespace {

// The book catalogue: number text to the name the viewer's title bar shows.
// The catalogue screen below spells book 66 "Revelation".
struct Book {
  std::string_view number;
  std::string_view name;
};
constexpr std::array<Book, 66> kBooks = {{
    {"1", "Genesis"},
    {"2", "Exodus"},
    {"3", "Leviticus"},
    {"4", "Numbers"},
    {"5", "Deuteronomy"},
    {"6", "Joshua"},
    {"7", "Judges"},
    {"8", "Ruth"},
    {"9", "1 Samuel"},
    {"10", "2 Samuel"},
    {"11", "1 Kings"},
    {"12", "2 Kings"},
    {"13", "1 Chronicles"},
    {"14", "2 Chronicles"},
    {"15", "Ezra"},
    {"16", "Nehemiah"},
    {"17", "Esther"},
    {"18", "Job"},
    {"19", "Psalms"},
    {"20", "Proverbs"},
    {"21", "Ecclesiastes"},
    {"22", "Song Of Solomon"},
    {"23", "Isaiah"},
    {"24", "Jeremiah"},
    {"25", "Lamentations"},
    {"26", "Ezekiel"},
    {"27", "Daniel"},
    {"28", "Hosea"},
    {"29", "Joel"},
    {"30", "Amos"},
    {"31", "Obadiah"},
    {"32", "Jonah"},
    {"33", "Micah"},
    {"34", "Nahum"},
    {"35", "Habakkuk"},
    {"36", "Zephaniah"},
    {"37", "Haggai"},
    {"38", "Zechariah"},
    {"39", "Malachi"},
    {"40", "Matthew"},
    {"41", "Mark"},
    {"42", "Luke"},
    {"43", "John"},
    {"44", "Acts"},
    {"45", "Romans"},
    {"46", "1 Corinthians"},
    {"47", "2 Corinthians"},
    {"48", "Galatians"},
    {"49", "Ephesians"},
    {"50", "Philippians"},
    {"51", "Colossians"},
    {"52", "1 Thessalonians"},
    {"53", "2 Thessalonians"},
    {"54", "1 Timothy"},
    {"55", "2 Timothy"},
    {"56", "Titus"},
    {"57", "Philemon"},
    {"58", "Hebrews"},
    {"59", "James"},
    {"60", "1 Peter"},
    {"61", "2 Peter"},
    {"62", "1 John"},
    {"63", "2 John"},
    {"64", "3 John"},
    {"65", "Jude"},
    {"66", "The Revelation"},
}};

// The catalogue screen's book lines; each "}" pair shows a book number in
// bright white on the yellow line. The trailing blanks belong to the lines.
constexpr std::array<std::string_view, 10> kOldTestament = {
    "}1.}  Genesis        }11.}  1 Kings           }21.}  Ecclesiastes      }31.}  Obadiah",
    "}2.}  Exodus         }12.}  2 Kings           }22.}  Song Of Solomon   }32.}  Jonah",
    "}3.}  Leviticus      }13.}  1 Chronicles      }23.}  Isaiah            }33.}  Micah",
    "}4.}  Numbers        }14.}  2 Chronicles      }24.}  Jeremiah          }34.}  Nahum",
    "}5.}  Deuteronomy    }15.}  Ezra              }25.}  Lamentations      }35.}  Habakkuk",
    "}6.}  Joshua         }16.}  Nehemiah          }26.}  Ezekiel           }36.}  Zephaniah",
    "}7.}  Judges         }17.}  Esther            }27.}  Daniel            }37.}  Haggai",
    "}8.}  Ruth           }18.}  Job               }28.}  Hosea             }38.}  Zechariah",
    "}9.}  1 Samuel       }19.}  Psalms            }29.}  Joel              }39.}  Malachi",
    "}10.} 2 Samuel       }20.}  Proverbs          }30.}  Amos                              ",
};
constexpr std::array<std::string_view, 7> kNewTestament = {
    "}40.} Matthew        }47.}  2 Corinthians     }54.}  1 Timothy         }61.}  2 Peter",
    "}41.} Mark           }48.}  Galatians         }55.}  2 Timothy         }62.}  1 John",
    "}42.} Luke           }49.}  Ephesians         }56.}  Titus             }63.}  2 John",
    "}43.} John           }50.}  Philippians       }57.}  Philemon          }64.}  3 John",
    "}44.} Acts           }51.}  Colossians        }58.}  Hebrews           }65.}  Jude",
    "}45.} Romans         }52.}  1 Thessalonians   }59.}  James             }66.}  Revelation",
    "}46.} 1 Corinthians  }53.}  2 Thessalonians   }60.}  1 Peter ",
};
constexpr int kOldTestamentRow = 3;
constexpr int kNewTestamentRow = 15;

constexpr std::string_view kMenuPrompt =
    "Enter Number Of Book To Read, 'H' For Help, Or 'E' To Exit Door  ";
constexpr int kChoiceLength = 3;
constexpr int kChoiceSeconds = 90;

// Each help line is 80 characters, so centring leaves it at column 1.
constexpr std::string_view kHelpWarning =
    "            Num Lock MUST be ON for Lampwright to operate properly!             ";
constexpr std::array<std::string_view, 6> kHelpLines = {
    "       You may select a book of the bible to read from the main menu.           ",
    "       After selecting the book to read you can use the Number Pad keys         ",
    "       to scroll through the text. Up arrow or 8 will scroll up one line.       ",
    "       Down arrow or 2 will scroll down one line. Page Up or 9 will scroll      ",
    "       up one page. Page Down or 3 will scroll down one page. The S key         ",
    "       will allow you to search for a text string of up to 35 characters.       ",
};
constexpr int kHelpFirstRow = 14;

// The modern style's help: every key of both screens, in words.
constexpr std::string_view kModernHelpTitle = "Lampwright help";
constexpr std::array<std::string_view, 19> kModernHelpLines = {
    "At the catalogue:",
    "  1 to 66    read that book               S   search the whole Bible",
    "  C          continue where you left off  T   choose a translation",
    "  R          today's reading of the plan  H   this help     E   leave the door",
    "  A reference opens at its verse: John 3:16, jn 3:16, Ps 23:1-3, 1 Cor 13",
    "In a book:",
    "  Up or 8    one line up                  Down or 2   one line down",
    "  PgUp or 9  one page up                  PgDn, 3 or Space  one page down",
    "  Home or 7  the first page               End or 1    the last page",
    "  G          go to a chapter or a verse: 23, or 23:4, or a reference",
    "  S          search this book for up to 35 characters (case is ignored)",
    "  N          the next hit of the last search (after a search of the whole",
    "             Bible: the next verse in its list, in this book or a later one)",
    "  H          this help, then back to the same page",
    "  Q          back to the catalogue, which remembers the page for C",
    "  P          the next translation under this one, verse by verse, and back",
    "",
    "The title bar shows the book and the chapter:verse of the top line, and",
    "when the last page is reached. A search hit is highlighted on its page.",
};
constexpr int kModernHelpFirstRow = 3;

// 26 blanks, "name version", blanks up to 78 characters: centring a
// 78-character text puts it at column 1, so the bar covers columns 1 to 78.
std::string CatalogueTitle() {
  std::string title =
      std::string(26, ' ') + DoorSession.productName + " " + DoorSession.productVersion;
  if (title.size() < 78) title.resize(78, ' ');
  return title;
}

void DrawCatalogue() {
  DisplayText(
      CatalogueTitle(),
      {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = 1, .center = true, .markup = true});
  DisplayText("OLD TESTAMENT", {.fg = kBrightWhite, .row = 2, .column = 1, .center = true});
  for (size_t i = 0; i < kOldTestament.size(); ++i) {
    DisplayText(std::string(kOldTestament[i]), {.fg = kYellow,
                                                .row = kOldTestamentRow + static_cast<int>(i),
                                                .column = 1,
                                                .newLine = true,
                                                .markup = true});
  }
  DisplayText("NEW TESTAMENT", {.fg = kBrightWhite, .row = 14, .column = 1, .center = true});
  for (size_t i = 0; i < kNewTestament.size(); ++i) {
    DisplayText(std::string(kNewTestament[i]), {.fg = kYellow,
                                                .row = kNewTestamentRow + static_cast<int>(i),
                                                .column = 1,
                                                .newLine = true,
                                                .markup = true});
  }
}

// The modern catalogue prompt names the keys that apply to this caller.
std::string ModernMenuPrompt() {
  std::string prompt = "Book 1-66, S=Search";
  const translations::Translation& t = translations::InForce();
  if (bookmarks::Find(Trim(DoorSession.userName), t.module)) prompt += ", C=Continue";
  if (translations::Offered().size() > 1) prompt += ", T=Translation";
  if (!reading_plan::FindPlanFile(settings::Current().plan).empty()) prompt += ", R=Plan";
  prompt += ", H=Help, E=Exit: ";
  // A row with every key leaves little room for a typed reference
  // ("1 Cor 13:4-7"): the keys are then named more briefly.
  if (prompt.size() > 79 - 12) {
    const size_t keys = std::string("Book 1-66, S=Search").size();
    for (size_t at; (at = prompt.find(", ", keys)) != std::string::npos;)
      prompt.replace(at, 2, " ");
  }
  return prompt;
}

// Why the modern catalogue refuses `choice`, "" when it takes it (a key, a
// book's number, a reference it has, the time-out, an empty entry).
std::string RefusedChoice(const std::string& choice) {
  const std::string text = Trim(choice);
  const std::string letter = ToUpper(text);
  if (text.empty() || choice == "-1" || letter == "E" || letter == "H" || letter == "S" ||
      letter == "C" || letter == "T" || letter == "R") {
    return "";
  }
  std::string name;
  if (LookUpBookName(choice, name)) return "";
  const reference::Parsed parsed = reference::Parse(text, BookNamesInForce());
  switch (parsed.kind) {
    case reference::Kind::kReference: {
      if (parsed.range.chapter == 0) return "";
      int32_t first = 0, last = 0;
      if (translations::IndexOf(parsed.range.book).Empty()) {
        return "These book files have no index of chapters and verses: type the book's number";
      }
      if (reference::LinesOf(parsed.range, translations::IndexOf(parsed.range.book), INT32_MAX - 1,
                             &first, &last)) {
        return "";
      }
      return BookNameOf(parsed.range.book) + " has no" + text.substr(parsed.name.size());
    }
    case reference::Kind::kNoSuchBook:
      return "No book called " + parsed.name;
    case reference::Kind::kBadNumbers:
      return "Type a reference such as John 3:16, Ps 23:1-3 or Matt 1:7-2:6";
    case reference::Kind::kNotReference:
      break;
  }
  return "Type a book's number (1-66), its name, or a reference such as John 3:16";
}

// The modern catalogue: the books in the translation's own names, and the
// translation in use in the title bar.
void DrawModernCatalogue() {
  std::string title = DoorSession.productName + " " + DoorSession.productVersion + "  -  " +
                      translations::InForce().name;
  DrawScreenTitle(title.substr(0, 80));
  // Four columns of 20: the number in bright white, the name in yellow.
  auto drawTestament = [](const char* heading, int headingRow, int firstBook, int lastBook,
                          int rows) {
    DisplayText(heading, {.fg = kBrightWhite, .row = headingRow, .column = 1, .center = true});
    for (int r = 0; r < rows; ++r) {
      int column = 1;
      for (int book = firstBook + r; book <= lastBook; book += rows, column += 20) {
        std::string number = std::to_string(book) + ".";
        number.resize(4, ' ');
        std::string name = BookNameOf(book);
        name.resize(15, ' ');
        DisplayText(number, {.fg = kBrightWhite, .row = headingRow + 1 + r, .column = column});
        DisplayText(name, {.fg = kYellow, .row = headingRow + 1 + r, .column = column + 4});
      }
    }
  };
  drawTestament("OLD TESTAMENT", 2, 1, 39, 10);
  drawTestament("NEW TESTAMENT", 14, 40, 66, 7);
}

// The translation the caller chose on an earlier call, when the board still
// offers it.
void RestoreTranslation() {
  if (translations::Offered().size() < 2) return;
  const int index = translations::Find(bookmarks::FindTranslation(Trim(DoorSession.userName)));
  if (index >= 0) translations::Choose(index);
}

}  // namespace

namespace {

// The listing of `lampwright console`: the caller, where they are, the
// minutes they have left.
std::string DescribeSession() {
  const std::string where = DoorSession.chatActive == 1  ? "chat with the sysop"
                            : ReaderState.screen.empty() ? "starting"
                                                         : ReaderState.screen;
  // Headless, the minutes are not refreshed every minute: they are counted
  // for the listing.
  return DoorSession.userName + "\t" + where + "\t" + std::to_string(MinutesLeftNow());
}

// A caller's session serves its sysop console on the node's socket.
void ServeTheConsole() {
  if (DoorSession.localMode == 1) return;
  const std::string problem = platform::Current().ServeConsole(
      DoorSession.nodeNumber, settings::Current().runtime, DescribeSession);
  if (!problem.empty()) session_log::Write("no console socket: " + problem);
}

}  // namespace

void RunReader() {
  DoorSession.productName = "Lampwright";
  DoorSession.productId = "LW";
  DoorSession.productVersion = "1.0";
  {
    // Start-up looks for many names in few directories: each is listed at
    // most once until the first catalogue.
    platform::files::listings::Kept listings;
    StartSession();
    platform::files::CloseAll();
    ServeTheConsole();
    DetectTerminal();
    RestoreTranslation();
    std::vector<std::string> numbers;
    for (const Book& book : kBooks) numbers.emplace_back(book.number);
    LogMissingBooks(numbers);
  }
  ClearScreen(kBlack);
  platform::files::CloseAll();
  // Every way back from the viewer and the help screen returns here, so a
  // long session never grows the stack. The door ends inside (ExitDoor).
  for (;;) Catalogue();
}

void Catalogue() {
  platform::files::CloseAll();  // closes a book the viewer left open
  ReaderState.screen = "catalogue";
  ReaderState.markFirst = ReaderState.markLast = 0;
  ClearScreen(kBlack);
  if (ModernStyle()) {
    DrawModernCatalogue();
  } else {
    ReaderState.catalogue.Draw(DrawCatalogue);
  }
  const std::string prompt = ModernStyle() ? ModernMenuPrompt() : std::string(kMenuPrompt);
  // The modern style takes a whole reference ("1 Cor 13:4-7") in what the
  // row leaves; the classic field stays three characters long.
  const int length =
      ModernStyle() ? std::max(kChoiceLength, 79 - static_cast<int>(prompt.size())) : kChoiceLength;
  std::string choice;
  for (;;) {
    // The modern catalogue stays still: the answer's line end would scroll it.
    if (ModernStyle()) DoorSession.newlineOffOnce = 1;
    choice = AskInMenu(prompt, length, kChoiceSeconds);
    if (!ModernStyle()) break;
    // A text that is no choice is answered in one line over the prompt's
    // row, and the catalogue stays.
    const std::string why = RefusedChoice(choice);
    if (why.empty()) break;
    SayOnPromptRow(why, 2);
  }
  ClearScreen(kBlack);
  const std::string letter = ToUpper(choice);
  if (letter == "E") {
    session_log::NoteEnd("the caller chose E");
    ExitDoor("Y");
  }
  if (letter == "H") {
    ShowHelp();
    return;
  }
  if (letter == "S") {
    SearchBibleScreen();
    return;
  }
  if (letter == "C") {
    ContinueReading();
    return;
  }
  if (letter == "T") {
    ChooseTranslation();
    return;
  }
  if (letter == "R") {
    todays_reading::Open();
    return;
  }
  if (LookUpBookName(choice, ReaderState.bookName)) {
    OpenBook(choice, BookNameOf(std::atoi(choice.c_str())));
    return;
  }
  // A reference ("John 3:16", "Ps 23:1-3") opens at its first verse.
  if (choice != "-1") {
    const reference::Parsed parsed = reference::Parse(choice, BookNamesInForce());
    if (parsed.kind == reference::Kind::kReference) OpenReference(parsed.range);
  }
  // Anything else, the time-out's "-1" included, redraws the catalogue.
}

bool OpenReference(const reference::Range& range) {
  const translations::BookIndex& index = translations::IndexOf(range.book);
  int32_t first = 1, last = 0;
  if (range.chapter != 0 && !reference::LinesOf(range, index, INT32_MAX - 1, &first, &last)) {
    return false;
  }
  ReaderState.hitLine = 0;
  ReaderState.markFirst = range.chapter == 0 ? 0 : first;
  ReaderState.markLast = range.chapter == 0 ? 0 : last;
  OpenBookAt(std::to_string(range.book), BookNameOf(range.book), first);
  return true;
}

bool LookUpBookName(const std::string& number, std::string& bookName) {
  // Matched as typed: "7" is a book, "07" and " 7" are not.
  for (const Book& book : kBooks) {
    if (number == book.number) {
      bookName = std::string(book.name);
      return true;
    }
  }
  return false;
}

void ContinueReading() {
  const translations::Translation& t = translations::InForce();
  const std::optional<bookmarks::Place> place =
      bookmarks::Find(Trim(DoorSession.userName), t.module);
  if (!place) return;  // nothing kept yet: the catalogue again
  ReaderState.hitLine = 0;
  OpenBookAt(std::to_string(place->book), BookNameOf(place->book), place->topLine);
}

void ChooseTranslation() {
  ShownScreen shown("choosing a translation");
  const std::vector<translations::Translation>& offered = translations::Offered();
  if (offered.size() < 2) return;
  DrawScreenTitle("Translations");
  for (size_t i = 0; i < offered.size() && i < 19; ++i) {
    std::string line = std::to_string(i + 1) + ". " + offered[i].name;
    if (static_cast<int>(i) == translations::Chosen()) line += "  (in use)";
    if (line.size() > 79) line.resize(79);
    DisplayText(line, {.fg = kYellow, .row = 3 + static_cast<int>(i), .column = 1});
  }
  const std::string answer = Trim(AskInMenu(
      "Number of the translation to read, Enter to keep the one in use: ", 2, kChoiceSeconds));
  if (answer.empty() || answer.find_first_not_of("0123456789") != std::string::npos) return;
  const int index = std::atoi(answer.c_str()) - 1;
  if (index == translations::Chosen() || !translations::Choose(index)) return;
  BibleHits.clear();  // its lines belong to the other translation's files
  ReaderState.searched = false;
  bookmarks::SaveTranslation(Trim(DoorSession.userName),
                             offered[static_cast<size_t>(index)].module);
}

namespace {

void ShowModernHelp() {
  ClearScreen(kBlack);
  DrawScreenTitle(std::string(kModernHelpTitle));
  for (size_t i = 0; i < kModernHelpLines.size(); ++i) {
    std::string line(kModernHelpLines[i]);
    line.resize(79, ' ');
    DisplayText(line, {.fg = kBrightWhite,
                       .bg = kBlue,
                       .row = kModernHelpFirstRow + static_cast<int>(i),
                       .column = 1});
  }
  PressEnter();
}

}  // namespace

void ShowHelp() {
  ShownScreen shown("help screen");
  if (ModernStyle()) {
    ShowModernHelp();
    return;
  }
  ClearScreen(kBlack);
  DisplayText(std::string(kHelpWarning), {.fg = kBrightWhite,
                                          .bg = kBlue,
                                          .blink = true,
                                          .row = 1,
                                          .column = 1,
                                          .newLine = true,
                                          .center = true,
                                          .markup = true});
  for (size_t i = 0; i < kHelpLines.size(); ++i) {
    DisplayText(std::string(kHelpLines[i]), {.fg = kBrightWhite,
                                             .bg = kBlue,
                                             .row = kHelpFirstRow + static_cast<int>(i),
                                             .column = 1,
                                             .newLine = true,
                                             .center = true,
                                             .markup = true});
  }
  PressEnter();
  // The caller lands in the catalogue, also when help was asked for in a book.
}
