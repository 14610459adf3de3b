// The terminal's answers to the start-up probe, any bytes: the tail kept of
// them, however they arrive in pieces, is the last bytes of the whole; the
// reports found there parse, and what the door sends to clean up is only
// cursor positions and blanks.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "startup/terminal_probe.h"

namespace {

int FuzzProbe(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const size_t piece = input.Byte() % 64 + 1;
  const std::string bytes = input.Rest();

  std::string kept;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    terminal_probe::KeepTail(kept, bytes.substr(at, piece));
    if (kept.size() > terminal_probe::kAnswerTail) fuzz::Fail("the tail grew past its bound");
  }
  const size_t from =
      bytes.size() > terminal_probe::kAnswerTail ? bytes.size() - terminal_probe::kAnswerTail : 0;
  if (kept != bytes.substr(from)) fuzz::Fail("the tail is not the last bytes that came");

  const auto reports = terminal_probe::CursorReports(kept);
  for (const auto& report : reports) {
    if (report.row < 0 || report.column < 0 || report.row > 100000 || report.column > 100000) {
      fuzz::Fail("a report out of range");
    }
  }
  terminal_probe::DecodesUtf8(reports);
  const std::string cleanup = terminal_probe::Cleanup(reports, "\x1b");
  if (cleanup.find_first_not_of("\x1b[0123456789;H ") != std::string::npos) {
    fuzz::Fail("the clean-up sends more than positions and blanks");
  }
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("probe", FuzzProbe)
