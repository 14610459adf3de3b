// The command tail. On Linux a path routinely holds the switches' letters
// (/usr/local/..., /srv/fdoors/...), so "LOCAL" and "/FD" count only as whole
// words, and the interrupt number comes from the first word after the path
// that starts with "/" (or from IRQ when a word names "%IRQ%").
#include "session/command_line.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"
#include "runtime/conversions.h"
#include "session/session.h"

namespace {

// The drop file and node of the "-D dropfile -N node" form; empty and 0 in
// the configuration file's form.
std::string g_commandLineDropFile;
int16_t g_commandLineNode = 0;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

std::string ReadCommandTail() {
  std::string tail = platform::Current().CommandTail();
  tail = tail.substr(0, tail.find_first_of(std::string("\r\0", 2)));
  return ToUpper(TrimLeft(tail));
}

void ReadCommandLine() {
  const std::string tail = ReadCommandTail();
  DoorSession.commandTail = tail;
  g_commandLineDropFile.clear();
  g_commandLineNode = 0;
  std::vector<std::string> words = Words(tail);
  if (!words.empty() && words[0] == "-D") {
    // The form Linux boards use: "-D dropfile [-N node]", no configuration
    // file. The words it takes are removed, so "/FD" and an interrupt word
    // are found among the rest as in the configuration file's form.
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
      if ((words[i] == "-D" || words[i] == "-N") && i + 1 < words.size()) {
        if (words[i] == "-D") {
          g_commandLineDropFile = words[i + 1];
        } else {
          g_commandLineNode = TextToInt16(words[i + 1]);
        }
        ++i;
        continue;
      }
      rest.push_back(words[i]);
    }
    words = rest;
    words.insert(words.begin(), std::string());
  }
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i].find("%IRQ%") != std::string::npos) {
      DoorSession.irqNumber = TextToInt16(platform::Current().GetEnv("IRQ"));
      break;
    }
    if (words[i][0] == '/') {
      DoorSession.irqNumber = TextToInt16(words[i].substr(1, 2));
      break;
    }
  }
  if (TailHasWord(tail, "/FD")) DoorSession.useFossil = 1;
  DoorSession.configPath = words.empty() ? std::string() : words[0];
}

std::string CommandLineDropFile() { return g_commandLineDropFile; }

int16_t CommandLineNode() { return g_commandLineNode; }

bool TailHasWord(const std::string& tail, const std::string& word) {
  for (const std::string& each : Words(tail)) {
    if (each == word) return true;
  }
  return false;
}
