// lampwright-books: writes the door's 66 book files "1" to "66" from an
// installed SWORD Bible module. The door itself never links the Bible
// library; it only reads these files.
//
//   lampwright-books [--module NAME] [--out DIR]
//
// Progress goes to standard error, one line a book. The exit status is 0
// when all 66 files were written, 1 on any failure (2 for a bad option).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "tools/bible_module.h"
#include "tools/book_file.h"
#include "tools/osis_books.h"

namespace {

constexpr const char* kDefaultModule = "engKJV2006eb";

constexpr const char* kUsage =
    "usage: lampwright-books [--module NAME] [--out DIR]\n"
    "Writes the book files 1 to 66 of the Lampwright door from a SWORD Bible module.\n"
    "  --module NAME  the module to read (default engKJV2006eb, the King James Version)\n"
    "  --out DIR      the directory to write to, made when missing (default .)\n";

struct Options {
  std::string module = kDefaultModule;
  std::string out = ".";
};

// Reads the options; returns false after printing why when they are wrong.
bool ParseOptions(int argc, char** argv, Options* options, bool* help) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return true;
    }
    std::string* value = arg == "--module" ? &options->module
                         : arg == "--out"  ? &options->out
                                           : nullptr;
    if (!value) {
      std::fprintf(stderr, "lampwright-books: unknown option %s\n%s", arg.c_str(), kUsage);
      return false;
    }
    if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
      std::fprintf(stderr, "lampwright-books: %s needs a value\n%s", arg.c_str(), kUsage);
      return false;
    }
    *value = argv[++i];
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
  std::fprintf(stderr, "%zu characters without a code page 437 form were left out:%s\n",
               unknown.size(), examples.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, &options, &help)) return 2;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  std::string error;
  std::unique_ptr<books::BibleModule> module = books::BibleModule::Open(options.module, &error);
  if (!module) {
    ReportMissingModule(error);
    return 1;
  }
  std::error_code failure;
  std::filesystem::create_directories(options.out, failure);
  if (failure) {
    std::fprintf(stderr, "lampwright-books: cannot make %s: %s\n", options.out.c_str(),
                 failure.message().c_str());
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  std::fprintf(stderr, "Writing the book files from %s into %s\n", options.module.c_str(),
               options.out.c_str());
  std::u32string unknown;
  long verses = 0, chapters = 0;
  for (const books::OsisBook& entry : books::kOsisBooks) {
    books::Book book = module->ReadBook(entry.osis);
    books::EncodeBook(&book, &unknown);
    long bookVerses = 0;
    for (const books::Chapter& chapter : book) bookVerses += chapter.verses.size();
    std::fprintf(stderr, "%.*s %d/66 ... %zu chapters, %ld verses%s\n",
                 static_cast<int>(entry.name.size()), entry.name.data(), entry.number, book.size(),
                 bookVerses, book.empty() ? " (not in this module)" : "");
    chapters += book.size();
    verses += bookVerses;
    std::string path = (std::filesystem::path(options.out) / std::to_string(entry.number)).string();
    if (!books::WriteBookFile(path, books::BookFileBytes(book, entry.psalter, options.module),
                              &error)) {
      std::fprintf(stderr, "lampwright-books: %s\n", error.c_str());
      return 1;
    }
  }
  ReportUnknown(unknown);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "66 book files written: %ld verses in %ld chapters (%.1f s)\n", verses,
               chapters, seconds);
  return 0;
}
