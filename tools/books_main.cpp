// lampwright-books: writes the door's 66 book files "1" to "66" from an
// installed SWORD Bible module, with the index of chapters and verses beside
// them. The door itself never links the Bible library; it only reads these
// files.
//
//   lampwright-books [--module NAME]... [--out DIR] [--quiet]
//   lampwright-books --list
//
// One module is written into DIR itself; several are written side by side,
// each into DIR/NAME, the folders lampwright.ini's translations key names.
// Each set is built in a staging folder first and put in place only when
// every file of it is written (a translation's own folder is swapped in
// whole; into the door's directory the files are moved one by one), so a
// build that fails half way (a full disk) leaves the previous set as it was.
//
// Progress goes to standard error, one line a module (--quiet: only
// failures). The exit status is 0 when all files were written, 1 on any
// failure (2 for a bad option).
#include <fcntl.h>  // AT_FDCWD
#include <stdio.h>  // renameat2, RENAME_EXCHANGE

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/search_file.h"
#include "tools/bible_module.h"
#include "tools/book_file.h"
#include "tools/book_index.h"
#include "tools/cp437_encode.h"
#include "tools/osis_books.h"

namespace {

constexpr const char* kDefaultModule = "engKJV2006eb";

constexpr const char* kUsage =
    "usage: lampwright-books [--module NAME]... [--out DIR] [--quiet]\n"
    "       lampwright-books --list | --help | -h | --version\n"
    "Writes the book files 1 to 66 of the Lampwright door from a SWORD Bible module.\n"
    "  --module NAME  the module to read (default engKJV2006eb, the King James Version);\n"
    "                 given more than once, each module goes into DIR/NAME\n"
    "  --out DIR      the directory to write to, made when missing (default .)\n"
    "  --quiet        print nothing but failures\n"
    "  --list         list the installed SWORD Bible modules, the names --module takes\n";

// The staging folder inside the target, on the same file system, so that
// moving its files into place is a rename each.
constexpr const char* kStagingName = ".lampwright-books.new";

struct Options {
  std::vector<std::string> modules;
  std::string out = ".";
  bool quiet = false;
  bool list = false;
};

// Reads the options; returns false after printing why when they are wrong.
bool ParseOptions(int argc, char** argv, Options* options, bool* help) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return true;
    }
    if (arg == "--quiet" || arg == "--list") {
      (arg == "--quiet" ? options->quiet : options->list) = true;
      continue;
    }
    std::string module;
    std::string* value = arg == "--module" ? &module : arg == "--out" ? &options->out : nullptr;
    if (!value) {
      std::fprintf(stderr, "lampwright-books: unknown option %s\n%s", arg.c_str(), kUsage);
      return false;
    }
    if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
      std::fprintf(stderr, "lampwright-books: %s needs a value\n%s", arg.c_str(), kUsage);
      return false;
    }
    *value = argv[++i];
    if (value == &module) options->modules.push_back(module);
  }
  if (options->modules.empty()) options->modules.push_back(kDefaultModule);
  return true;
}

std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

namespace fs = std::filesystem;

// Moves every file of `staging` into `target` (a rename each, replacing the
// file of the same name) and removes `staging`.
bool MoveIntoPlace(const fs::path& staging, const fs::path& target, std::string* error) {
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(staging, failure)) {
    fs::rename(entry.path(), target / entry.path().filename(), failure);
    if (failure) {
      *error = "cannot move " + entry.path().string() + " into " + target.string() + ": " +
               failure.message();
      return false;
    }
  }
  if (failure) {
    *error = "cannot read " + staging.string() + ": " + failure.message();
    return false;
  }
  fs::remove(staging, failure);
  return true;
}

// Puts the folder `staging` where the folder `target` is in one step (the
// two are exchanged, then the old set is removed); a target not there yet is
// simply renamed to.
bool SwapFolders(const fs::path& staging, const fs::path& target, std::string* error) {
  std::error_code failure;
  if (!fs::exists(target)) {
    fs::rename(staging, target, failure);
  } else if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    failure = std::error_code(errno, std::generic_category());
  } else {
    fs::remove_all(staging, failure);  // now the previous set
    failure.clear();                   // a leftover old set is harmless
  }
  if (failure) {
    *error = "cannot put " + staging.string() + " in place of " + target.string() + ": " +
             failure.message();
    return false;
  }
  return true;
}

void ReportUnknown(const std::u32string& unknown);

// Writes the set of one module into `target`; false after saying why. A
// folder of its own (`ownFolder`, one of several translations) is built
// beside it and swapped in whole; any other folder (the door's directory,
// which holds more than book files) gets the set's files moved in one by
// one once all of them are written.
bool BuildSet(books::BibleModule& module, const fs::path& target, bool ownFolder, bool quiet) {
  std::error_code failure;
  fs::create_directories(ownFolder ? target.parent_path() : target, failure);
  if (failure) {
    std::fprintf(stderr, "lampwright-books: cannot make %s: %s\n", target.string().c_str(),
                 failure.message().c_str());
    return false;
  }
  const fs::path staging = ownFolder
                               ? target.parent_path() / ("." + target.filename().string() + ".new")
                               : target / kStagingName;
  fs::remove_all(staging, failure);  // left by a build that was cut off
  fs::create_directories(staging, failure);
  if (failure) {
    std::fprintf(stderr, "lampwright-books: cannot make %s: %s\n", staging.string().c_str(),
                 failure.message().c_str());
    return false;
  }
  auto fail = [&](const std::string& error) {
    std::fprintf(stderr, "lampwright-books: %s\n", error.c_str());
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    std::fprintf(stderr, "The files in %s were left as they were.\n", target.string().c_str());
    return false;
  };

  auto start = std::chrono::steady_clock::now();
  const std::string language = module.Language();
  std::u32string unknown;
  std::string absent;  // the books the module does not have
  std::string error;
  long verses = 0, chapters = 0;
  std::vector<books::IndexedBook> index;
  std::vector<search_file::BookForSearch> searched;
  for (const books::OsisBook& entry : books::kOsisBooks) {
    books::Book book = module.ReadBook(entry.osis);
    books::EncodeBook(&book, &unknown);
    for (const books::Chapter& chapter : book) verses += chapter.verses.size();
    if (book.empty()) absent += (absent.empty() ? "" : ", ") + std::string(entry.name);
    chapters += book.size();
    books::IndexedBook indexed;
    indexed.number = entry.number;
    module.LocalNames(entry.osis, &indexed.title, &indexed.aliases);
    indexed.title = books::EncodeCp437(indexed.title);
    for (std::string& alias : indexed.aliases) alias = books::EncodeCp437(alias);
    const std::string bytes =
        books::BookFileBytes(book, entry.psalter, module.name(), &indexed.chapters, language);
    searched.push_back({entry.number, bytes, books::IndexPlaces(indexed.chapters)});
    index.push_back(std::move(indexed));
    if (!books::WriteBookFile((staging / std::to_string(entry.number)).string(), bytes, &error)) {
      return fail(error);
    }
  }
  std::u32string ignored;
  const std::string text = books::IndexText(
      module.name(), books::EncodeCp437(module.Description(), &ignored), language, index);
  if (!books::WriteBookFile((staging / books::kIndexFileName).string(), text, &error)) {
    return fail(error);
  }
  if (!books::WriteBookFile((staging / search_file::kFileName).string(),
                            search_file::Build(searched), &error)) {
    return fail(error);
  }
  if (!(ownFolder ? SwapFolders(staging, target, &error)
                  : MoveIntoPlace(staging, target, &error))) {
    return fail(error);
  }
  if (quiet) return true;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%s: 66 book files written into %s, %s in %s (%.1f s)\n",
               module.name().c_str(), target.string().c_str(),
               Plural(verses, "verse", "verses").c_str(),
               Plural(chapters, "chapter", "chapters").c_str(), seconds);
  if (!absent.empty()) {
    std::fprintf(stderr, "  Not in this module (their files say so to the caller): %s\n",
                 absent.c_str());
  }
  ReportUnknown(unknown);
  if (module.PartedWords() > 0) {
    std::fprintf(stderr,
                 "  In %s the module ran a word the translators added (set in italics in "
                 "printed Bibles) into the next word; a blank was put between them.\n",
                 Plural(module.PartedWords(), "place", "places").c_str());
  }
  return true;
}

void ReportMissingModule(const std::string& error) {
  std::fprintf(stderr, "lampwright-books: %s\n", error.c_str());
  std::vector<std::string> installed = books::BibleModule::InstalledBibles();
  if (installed.empty()) {
    std::fprintf(stderr,
                 "No Bible module is installed (Debian: apt-get install sword-text-kjv).\n");
    return;
  }
  std::string list;
  for (const std::string& name : installed) list += (list.empty() ? "" : ", ") + name;
  std::fprintf(stderr, "Installed Bible modules: %s\n", list.c_str());
}

// Names the characters that were left out, a few of them as examples.
void ReportUnknown(const std::u32string& unknown) {
  if (unknown.empty()) return;
  std::set<char32_t> distinct(unknown.begin(), unknown.end());
  std::string examples;
  int shown = 0;
  for (char32_t c : distinct) {
    if (shown++ == 8) {
      examples += " ...";
      break;
    }
    char code[16];
    std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(c));
    examples += code;
  }
  std::fprintf(stderr,
               "  %zu characters the callers' screens cannot show (no code page 437 form) were "
               "left out:%s\n",
               unknown.size(), examples.c_str());
}

// Every installed Bible module with its description, one a line, on
// standard output.
int ListModules() {
  const std::vector<std::string> installed = books::BibleModule::InstalledBibles();
  if (installed.empty()) {
    std::fprintf(stderr,
                 "No Bible module is installed (Debian: apt-get install sword-text-kjv).\n");
    return 1;
  }
  for (const std::string& name : installed) {
    std::string error;
    std::unique_ptr<books::BibleModule> module = books::BibleModule::Open(name, &error);
    std::printf("%-16s %s\n", name.c_str(), module ? module->Description().c_str() : "");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--version") {
    std::puts("Lampwright 1.0");
    return 0;
  }
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, &options, &help)) return 2;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.list) return ListModules();
  // Every module must be there before any set is written.
  std::vector<std::unique_ptr<books::BibleModule>> modules;
  for (const std::string& name : options.modules) {
    std::string error;
    modules.push_back(books::BibleModule::Open(name, &error));
    if (!modules.back()) {
      ReportMissingModule(error);
      return 1;
    }
  }
  const bool sideBySide = modules.size() > 1;
  for (const auto& module : modules) {
    const fs::path target =
        sideBySide ? fs::path(options.out) / module->name() : fs::path(options.out);
    if (!BuildSet(*module, target, sideBySide, options.quiet)) return 1;
  }
  return 0;
}
