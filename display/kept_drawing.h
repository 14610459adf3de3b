// A screen drawn the same way again and again (the classic catalogue, drawn
// anew after each question's time-out) is drawn once; after that the caller
// is sent the same bytes and the local screen gets the same image back, as
// long as everything the drawing depends on is as it was: the session's
// terminal and display settings, the cursor, and the local screen it starts
// from.
#pragma once

#include <optional>
#include <string>

#include "platform/local_screen.h"

class KeptDrawing {
 public:
  /// Runs `draw`, or repeats what it did from the same start. `draw` may
  /// depend on nothing else that changes: it writes constant text through
  /// DisplayText and NewLine.
  void Draw(void (*draw)());

 private:
  // What DisplayText reads of the session besides its text.
  struct Settings {
    int16_t ansiTerminal = 0;
    int16_t ansiColor = 0;
    int16_t localDisplayOn = 0;
    int16_t localMode = 0;
    int16_t markupOffOnce = 0;
    int16_t cursorRow = 0;
    int16_t cursorColumn = 0;
    bool afterLoneCr = false;
    std::string escape;
    std::string lineEnd;
    bool operator==(const Settings&) const = default;
  };
  static Settings Now();

  bool kept_ = false;
  Settings before_;
  std::optional<platform::LocalScreen::Image> screenBefore_;
  std::optional<platform::LocalScreen::Image> screenAfter_;
  std::string sent_;
  Settings after_;
};
