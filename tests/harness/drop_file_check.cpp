#include "tests/harness/drop_file_check.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace e2e {

namespace fs = std::filesystem;

DropFileLines SplitDropFile(const std::string& text) {
  DropFileLines result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      result.lines.push_back(text.substr(start));
      result.whole = false;  // the last line lost its line end
      break;
    }
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) result.whole = false;
    result.lines.push_back(line);
    start = end + 2;
  }
  return result;
}

std::string FixtureWriteBackFault(const std::string& written,
                                  const std::set<std::string>& minutesLeft) {
  std::ifstream in(std::string(LAMPWRIGHT_FIXTURES) + "/door.sys", std::ios::binary);
  const std::string fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> expected = SplitDropFile(fixture).lines;
  expected[16] = "06-11-93";  // line 17: the date is kept with dashes

  const DropFileLines got = SplitDropFile(written);
  if (!got.whole) return "not every line ends in CR LF:\n" + written;
  if (got.lines.size() != expected.size()) {
    return std::to_string(got.lines.size()) + " lines instead of " +
           std::to_string(expected.size()) + ":\n" + written;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    if (i == 18) {
      if (minutesLeft.count(got.lines[i]) == 0) {
        return "line 19 (minutes left) is \"" + got.lines[i] + "\"";
      }
    } else if (got.lines[i] != expected[i]) {
      return "line " + number + " is \"" + got.lines[i] + "\" instead of \"" + expected[i] + "\"";
    }
  }
  return "";
}

std::vector<std::string> TemporaryFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 7 && name[0] == '.' && name[name.size() - 7] == '.') names.push_back(name);
  }
  return names;
}

}  // namespace e2e
