// The reader's questions on row 23, in the two looks its screens use.
#include <string>

#include "app/reader.h"
#include "display/colors.h"
#include "input/get_input.h"

void AskInViewer(const std::string& prompt, int maxLength, int seconds) {
  GetInput({.maxLength = maxLength,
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

void AskInMenu(const std::string& prompt, int maxLength, int seconds) {
  GetInput({.maxLength = maxLength,
            .timeoutSeconds = seconds,
            .echoFg = kBrightWhite,
            .prompt = prompt,
            .promptFg = kRed,
            .row = kPromptRow,
            .column = 1,
            .echo = true});
}
