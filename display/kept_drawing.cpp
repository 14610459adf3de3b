#include "display/kept_drawing.h"

#include "platform/system.h"
#include "runtime/error_table.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"

namespace {

// The copy of what is sent lasts for the drawing only, however it ends.
class CopySent {
 public:
  explicit CopySent(std::string& copy) { PortCopySentTo(&copy); }
  ~CopySent() { PortCopySentTo(nullptr); }
  CopySent(const CopySent&) = delete;
  CopySent& operator=(const CopySent&) = delete;
};

}  // namespace

KeptDrawing::Settings KeptDrawing::Now() {
  const DoorSessionRecord& s = DoorSession;
  return {.ansiTerminal = s.ansiTerminal,
          .ansiColor = s.ansiColor,
          .localDisplayOn = s.localDisplayOn,
          .localMode = s.localMode,
          .markupOffOnce = s.markupOffOnce,
          .cursorRow = s.cursorRow,
          .cursorColumn = s.cursorColumn,
          .afterLoneCr = s.inputText == "\r",
          .escape = s.escape,
          .lineEnd = s.lineEnd};
}

void KeptDrawing::Draw(void (*draw)()) {
  platform::LocalScreen& screen = platform::Current().Screen();
  if (kept_ && Now() == before_ && screen.Shows(*screenBefore_)) {
    platform::ErrorLocation scope(kLocOutput);
    screen.PutBack(*screenAfter_);
    DoorSessionRecord& s = DoorSession;
    s.cursorRow = after_.cursorRow;
    s.cursorColumn = after_.cursorColumn;
    s.markupOffOnce = after_.markupOffOnce;
    if (s.localMode == 0) {
      PortSend(sent_);
      PortHonourCarrierSignal();
    }
    return;
  }
  kept_ = false;
  before_ = Now();
  screenBefore_ = screen.Keep();
  const int bells = screen.Bells();
  sent_.clear();
  {
    const CopySent copy(sent_);
    draw();
  }
  after_ = Now();
  screenAfter_ = screen.Keep();
  // A drawing that rang the local bell is drawn again next time.
  kept_ = screenBefore_ && screenAfter_ && screen.Bells() == bells;
}
