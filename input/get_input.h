// The input routine and the one-key poll.
#pragma once

#include <cstdint>
#include <string>

#include "display/colors.h"

/// KeyCode of a key text: first character's code + 256 x the second's.
int KeyCode(const std::string& key);

/// The housekeeping of a key loop's pass, the same in the input routine and
/// in the viewer: the carrier-loss signal, the time-limit and inactivity
/// checks (which end the door with their messages), the status lines'
/// refresh at every half minute and the carrier test.
class KeyLoopChecks {
 public:
  /// `idlePortReset`: whether the idle port reset runs in this loop (at the
  /// prompts; the viewer's loop leaves it out, so a caller reading a page is
  /// never made to wait for it).
  explicit KeyLoopChecks(bool idlePortReset = true) : idlePortReset_(idlePortReset) {}
  void Run();
  /// Seconds from now (1 or more) to the clock second at which Run would next
  /// act if no key came: what a wait between keys sleeps until, so that the
  /// checks act at the same seconds as if they ran every second.
  int32_t SecondsToNextAction() const;

 private:
  bool idlePortReset_;
  // The half minute (seconds since midnight / 30) whose refresh has run; -1
  // before the first pass.
  int32_t refreshedHalfMinute_ = -1;
};

/// Reads an answer from the caller and the local keyboard, with echo,
/// editing, word wrap and the sysop's keys, and returns it ("-1" after the
/// call's own time-out). The answer stays in DoorSession.inputText too.
std::string GetInput(int maxLength, int32_t timeoutSeconds, int echoFg, int echoBg, int autoReturn,
                     const std::string& prompt, int promptFg, int promptBg, int row, int column,
                     int echo);

/// GetInput's arguments by name: `GetInput({.maxLength = 2, .timeoutSeconds
/// = 60, .echoFg = kBrightWhite, .prompt = "Book? ", .promptFg = kRed,
/// .row = 23, .column = 1, .echo = true})`. What a call leaves out is 0 or
/// empty.
struct InputOptions {
  int maxLength = 0;           // 0: no limit
  int32_t timeoutSeconds = 0;  // 0: no time-out of its own (the answer is "-1" after one)
  int echoFg = kBlack;
  int echoBg = kBlack;
  int autoReturn = 0;  // 1: a full answer ends by itself; 0: a full field rings the bell
  std::string prompt = "";
  int promptFg = kBlack;
  int promptBg = kBlack;
  int row = 0;  // 0: where the cursor is
  int column = 0;
  int echo = 0;  // 1: the typed answer is shown
};
inline std::string GetInput(const InputOptions& o) {
  return GetInput(o.maxLength, o.timeoutSeconds, o.echoFg, o.echoBg, o.autoReturn, o.prompt,
                  o.promptFg, o.promptBg, o.row, o.column, o.echo);
}

/// Acts on `key` of the sysop's keyboard (the local one or an attached
/// console) as the input routine does, for a loop that reads its keys itself:
/// a key is activity, ordinary characters do nothing. After a chat or a
/// shell `repaint` redraws the caller's screen (null: the saved image); true
/// then, as the caller's screen was drawn anew.
bool ServeSysopKey(const std::string& key, void (*repaint)());

/// Returns at most one waiting key (empty when none waits), also left in
/// DoorSession.inputText.
std::string PollKey();

/// Waits until the caller's line or the local keyboard has something, or the
/// clock second `seconds` from now begins (sooner when a begun key sequence
/// must be decided), so key loops never spin.
void WaitForKey(int32_t seconds);

/// Holds a message for `seconds` or until the caller or the sysop types,
/// whichever comes first; the key stays unread for the prompt that follows,
/// so a caller who types ahead is not held at every message.
void WaitSecondsOrTyping(int seconds);
