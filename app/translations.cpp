#include "app/translations.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "machine/installed_paths.h"
#include "platform/cp437.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session_log.h"
#include "session/settings.h"

namespace translations {

namespace {

constexpr const char* kIndexMagic = "lampwright-index 1";
constexpr int kBooks = 66;
// An index of the whole Bible is some 300 KB; a file far larger is not one.
constexpr size_t kLargestIndex = 8 * 1024 * 1024;

struct State {
  bool loaded = false;
  std::vector<Translation> offered;
  int chosen = 0;
  // The books' indexes of the translation in force, read on first use.
  int indexedTranslation = -1;
  std::vector<BookIndex> books;
};

State& Library() {
  static State state;
  return state;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder + "/" + name;
}

// The index file's text, "" when it is missing or unreadable.
std::string ReadIndexFile(const std::string& folder) {
  const std::string path = platform::files::Resolve(InFolder(folder, kIndexFileName));
  if (!platform::files::CanOpenForReading(path)) return "";
  try {
    return platform::files::ReadAll(path, kLargestIndex);
  } catch (const platform::RunTimeError& e) {
    if (e.number() == kOutOfStringSpace) {
      session_log::Write(path + ": too large for an index of chapters and verses, not used");
      return "";
    }
    session_log::Write(path + ": cannot be read (error " + std::to_string(e.number()) +
                       "), chapters and verses not known");
    return "";
  }
}

// The index's first lines, up to its first book: the translation's details,
// without reading the whole index for a list of names.
std::string ReadIndexHeader(const std::string& folder) {
  const std::string path = platform::files::Resolve(InFolder(folder, kIndexFileName));
  if (!platform::files::CanOpenForReading(path)) return "";
  std::string header;
  const int file = platform::files::FreeFile();
  try {
    platform::files::OpenInput(file, path);
    for (int n = 0; n < 8 && !platform::files::Eof(file); ++n) {
      const std::string line = platform::files::LineInput(file);
      if (line.rfind("book ", 0) == 0) break;
      header += line + "\n";
    }
  } catch (const platform::RunTimeError&) {
    header.clear();
  }
  if (platform::files::IsOpen(file)) platform::files::Close(file);
  return header;
}

// The book sets the package ships, in the order they are offered.
constexpr const char* kShippedSets[] = {"engKJV2006eb", "engWEB2015eb"};

bool AnyBookFile(const std::string& folder) {
  for (int book = 1; book <= kBooks; ++book) {
    if (platform::files::Exists(InFolder(folder, std::to_string(book)))) {
      return true;
    }
  }
  return false;
}

bool HoldsBookFiles(const std::string& folder) {
  return platform::files::Exists(InFolder(folder, kIndexFileName)) || AnyBookFile(folder);
}

// With no translations named: the door's directory, or when it holds no
// book files the sets installed with the program.
std::vector<std::string> DefaultFolders() {
  if (!HoldsBookFiles("")) {
    std::vector<std::string> shipped;
    const std::string& data = installed::ForThisProgram().dataFolder;
    for (const char* set : kShippedSets) {
      const std::string folder = data + "/" + set;
      if (!data.empty() && platform::files::Exists(InFolder(folder, kIndexFileName))) {
        shipped.push_back(folder);
      }
    }
    if (!shipped.empty()) return shipped;
  }
  return {""};
}

// Why the settings' translation `folder` cannot be read: its folder is
// missing or holds none of the book files; "" when it can.
std::string Unreadable(const std::string& folder) {
  try {
    if (!platform::files::Exists(folder)) {
      return "its folder " + session_log::PathForLog(folder) + " is missing";
    }
    if (AnyBookFile(folder)) return "";
  } catch (const platform::RunTimeError&) {
    return "its folder " + folder + " cannot be found";
  }
  return "its folder " + session_log::PathForLog(folder) + " holds no book files";
}

void LoadOffered(State& state) {
  state.loaded = true;
  state.offered.clear();
  std::vector<std::string> folders;
  for (const std::string& folder : settings::Current().translations) {
    const std::string why = Unreadable(folder);
    if (why.empty()) {
      folders.push_back(folder);
    } else {
      session_log::Write("translation " + folder + " is not offered: " + why);
    }
  }
  // None named, or none of them readable: the defaults.
  if (folders.empty()) folders = DefaultFolders();
  for (const std::string& folder : folders) {
    Translation t;
    t.folder = folder;
    ParseIndex(ReadIndexHeader(folder), &t, nullptr);
    if (t.module.empty()) t.module = folder;
    if (t.name.empty()) t.name = t.module.empty() ? "Bible" : t.module;
    state.offered.push_back(t);
  }
  if (state.chosen >= static_cast<int>(state.offered.size())) state.chosen = 0;
}

State& Loaded() {
  State& state = Library();
  if (!state.loaded) LoadOffered(state);
  return state;
}

// "v:line" into its two numbers; false when it is not that form.
bool VerseAndLine(const std::string& item, int* verse, int* line) {
  const size_t colon = item.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size()) return false;
  char* end = nullptr;
  const long v = std::strtol(item.c_str(), &end, 10);
  if (end != item.c_str() + colon) return false;
  const long l = std::strtol(item.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || v < 1 || v > 32000 || l < 1) return false;
  *verse = static_cast<int>(v);
  *line = static_cast<int>(l);
  return true;
}

}  // namespace

const VersePlace* BookIndex::At(int32_t line) const {
  auto after = std::upper_bound(places.begin(), places.end(), line,
                                [](int32_t l, const VersePlace& p) { return l < p.line; });
  if (after == places.begin()) return nullptr;
  return &*(after - 1);
}

int32_t BookIndex::LineOf(int chapter, int verse) const {
  for (const VersePlace& p : places) {
    if (p.chapter == chapter && p.verse == verse) return p.line;
  }
  return 0;
}

int BookIndex::Chapters() const {
  int chapters = 0;
  for (const VersePlace& p : places) {
    if (p.verse == 0) ++chapters;
  }
  return chapters;
}

bool ParseIndex(const std::string& text, Translation* about, std::vector<BookIndex>* books) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kIndexMagic) return false;
  if (books) books->assign(kBooks + 1, BookIndex{});
  int book = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = platform::HarmlessText(line);  // its names are shown to the caller
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "module" || word == "name" || word == "language") {
      if (about) {
        if (word == "module") about->module = rest;
        if (word == "name") about->name = rest;
        if (word == "language") about->language = rest;
      }
      continue;
    }
    if (word == "title" || word == "alias") {
      // "title 43 Juan", "alias 43 JN": the book's names in the translation.
      if (!books) continue;
      const size_t gap = rest.find(' ');
      const int number = std::atoi(rest.substr(0, gap).c_str());
      if (number < 1 || number > kBooks || gap == std::string::npos) continue;
      BookIndex& named = (*books)[static_cast<size_t>(number)];
      if (word == "title") named.title = rest.substr(gap + 1);
      if (word == "alias") named.aliases.push_back(rest.substr(gap + 1));
      continue;
    }
    if (!books) {
      if (word == "book") break;  // the header is all a caller of this wants
      continue;
    }
    if (word == "book") {
      book = std::atoi(rest.c_str());
      if (book < 1 || book > kBooks) book = 0;
      continue;
    }
    if (book == 0 || word.empty()) continue;
    // "chapter headingLine verse:line verse:line ..."
    std::istringstream items(line);
    int chapter = 0, heading = 0;
    if (!(items >> chapter >> heading) || chapter < 1 || chapter > 32000 || heading < 1) continue;
    BookIndex& index = (*books)[static_cast<size_t>(book)];
    index.places.push_back({heading, static_cast<int16_t>(chapter), 0});
    std::string item;
    while (items >> item) {
      int verse = 0, first = 0;
      if (VerseAndLine(item, &verse, &first)) {
        index.places.push_back({first, static_cast<int16_t>(chapter), static_cast<int16_t>(verse)});
      }
    }
  }
  if (books) {
    for (BookIndex& index : *books) {
      std::stable_sort(index.places.begin(), index.places.end(),
                       [](const VersePlace& a, const VersePlace& b) { return a.line < b.line; });
    }
  }
  return true;
}

const std::vector<Translation>& Offered() { return Loaded().offered; }

int Chosen() { return Loaded().chosen; }

const Translation& InForce() { return Offered()[static_cast<size_t>(Chosen())]; }

bool Choose(int index) {
  State& state = Loaded();
  if (index < 0 || index >= static_cast<int>(state.offered.size())) return false;
  state.chosen = index;
  return true;
}

int Find(const std::string& nameOrFolder) {
  const std::vector<Translation>& offered = Offered();
  for (size_t i = 0; i < offered.size(); ++i) {
    if (offered[i].folder == nameOrFolder || offered[i].module == nameOrFolder) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string BookFilePath(const std::string& number) {
  const State& state = Loaded();
  return InFolder(state.offered[static_cast<size_t>(state.chosen)].folder, number);
}

const BookIndex& IndexOf(int book) {
  static const BookIndex kNone;
  State& state = Loaded();
  if (state.indexedTranslation != state.chosen) {
    state.indexedTranslation = state.chosen;
    state.books.clear();
    const std::string text = ReadIndexFile(state.offered[static_cast<size_t>(state.chosen)].folder);
    if (!text.empty() && !ParseIndex(text, nullptr, &state.books)) {
      session_log::Write(
          InFolder(state.offered[static_cast<size_t>(state.chosen)].folder, kIndexFileName) +
          ": not an index of chapters and verses, not used");
      state.books.clear();
    }
  }
  if (book < 1 || static_cast<size_t>(book) >= state.books.size()) return kNone;
  return state.books[static_cast<size_t>(book)];
}

void Reset() { Library() = State{}; }

}  // namespace translations
