// The rows the reader's screens share: the title bar on row 1 and the
// questions on row 23, in the two looks the screens use.
#include <string>

#include "app/reader.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "runtime/clock.h"

std::string CentredBar(std::string text) {
  if (text.size() > 80) text.resize(80);
  std::string bar((80 - text.size()) / 2, ' ');
  bar += text;
  bar.resize(80, ' ');
  return bar;
}

void DrawScreenTitle(const std::string& text) {
  DisplayText(CentredBar(text), {.fg = kBrightWhite, .bg = kRed, .row = 1, .column = 1});
}

void SayOnPromptRow(const std::string& text, int seconds) {
  ClearToEndOfLine(kPromptRow, 1, kBlack);  // nothing of the prompt stays beside a shorter text
  DisplayText(text.substr(0, 79), {.fg = kBrightWhite, .bg = kRed, .row = kPromptRow, .column = 1});
  WaitSecondsOrTyping(seconds);
  ClearToEndOfLine(kPromptRow, 1, kBlack);  // the prompt comes back on a clean row
}

void SayInViewer(const std::string& text) {
  SayOnPromptRow(text, 1);
  ReaderState.promptShown = false;
}

std::string AskInViewer(const std::string& prompt, int maxLength, int seconds) {
  return GetInput({.maxLength = maxLength,
                   .timeoutSeconds = seconds,
                   .echoFg = kBlue,
                   .echoBg = kWhite,
                   .prompt = prompt,
                   .promptFg = kRed,
                   .promptBg = kWhite,
                   .row = kPromptRow,
                   .column = 1,
                   .echo = true});
}

std::string AskInMenu(const std::string& prompt, int maxLength, int seconds) {
  return GetInput({.maxLength = maxLength,
                   .timeoutSeconds = seconds,
                   .echoFg = kBrightWhite,
                   .prompt = prompt,
                   .promptFg = kRed,
                   .row = kPromptRow,
                   .column = 1,
                   .echo = true});
}
