#include "tests/harness/door_directory.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;

DoorDirectory::DoorDirectory() {
  char pattern[] = "/tmp/lampwright-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

DoorDirectory::~DoorDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void DoorDirectory::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(PathOf(name), std::ios::binary) << bytes;
}

std::string DoorDirectory::ReadFile(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool DoorDirectory::Exists(const std::string& name) const { return fs::exists(PathOf(name)); }

void DoorDirectory::CopyFixture(const std::string& fixture, const std::string& name) const {
  fs::copy_file(fs::path(LAMPWRIGHT_FIXTURES) / fixture, PathOf(name),
                fs::copy_options::overwrite_existing);
}

bool DoorDirectory::CopyKingJamesBooks() const {
  const fs::path books = LAMPWRIGHT_BOOKS_DIR;
  for (int n = 1; n <= 66; ++n) {
    if (!fs::exists(books / std::to_string(n))) return false;
  }
  for (int n = 1; n <= 66; ++n) {
    fs::copy_file(books / std::to_string(n), PathOf(std::to_string(n)),
                  fs::copy_options::overwrite_existing);
  }
  return true;
}

bool DoorDirectory::CopyKingJamesSet() const {
  const fs::path index = fs::path(LAMPWRIGHT_BOOKS_DIR) / "lampwright.idx";
  if (!fs::exists(index) || !CopyKingJamesBooks()) return false;
  fs::copy_file(index, PathOf("lampwright.idx"), fs::copy_options::overwrite_existing);
  return true;
}

std::string DoorDirectory::BuildBooks(const std::string& module, const std::string& folder) const {
#ifndef LAMPWRIGHT_BOOKS_BINARY
  (void)module;
  (void)folder;
  return "the book builder is not built (no SWORD)";
#else
  const std::string out = folder.empty() ? Path() : PathOf(folder);
  const std::string build = std::string(LAMPWRIGHT_BOOKS_BINARY) + " --module " + module +
                            " --out '" + out + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0 || !fs::exists(fs::path(out) / "lampwright.idx")) {
    return "the module " + module + " is not installed";
  }
  return "";
#endif
}

std::string DoorDirectory::FakeLine(int book, int line) {
  char text[96];
  std::snprintf(text, sizeof text, "Book %d line %d", book, line);
  std::string record = text;
  record.resize(80, ' ');
  return record;
}

void DoorDirectory::WriteFakeBooks(int lines) const {
  for (int book = 1; book <= 66; ++book) {
    std::string bytes;
    for (int line = 1; line <= lines; ++line) bytes += FakeLine(book, line);
    WriteFile(std::to_string(book), bytes);
  }
}

std::string DoorDirectory::WriteConfig(const std::string& dropFile,
                                       const std::string& bbsName) const {
  // Drop-file path, BBS name, sysop's first and last name; CR LF as on DOS.
  WriteFile("READER.CFG", PathOf(dropFile) + "\r\n" + bbsName + "\r\n" + "Sam\r\n" + "Sysop\r\n");
  return PathOf("READER.CFG");
}

std::string DropFileLine(const std::string& text, int line) {
  std::istringstream in(text);
  std::string value;
  for (int n = 1; n <= line; ++n) {
    if (!std::getline(in, value)) return "<missing>";
  }
  if (!value.empty() && value.back() == '\r') value.pop_back();
  return value;
}

}  // namespace e2e
