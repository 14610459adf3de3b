// The classic style, byte for byte: a code-page-437 ANSI caller who presses
// digits, searches, asks for help and leaves gets exactly the bytes of the
// recorded session in tests/fixtures/classic_session.bin. That recording was
// made with the door as it was before the reader's additions (the modern
// style, Go to, the whole-Bible search, bookmarks and translations), so
// anything new that leaks into the default screens shows here.
//
// LAMPWRIGHT_RECORD_CLASSIC=path writes the bytes received to `path` instead
// of comparing them (to record the fixture again on purpose).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/harness/door_run.h"
#include "tests/harness/started.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(LAMPWRIGHT_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Where two byte strings first differ, with some context, readable.
std::string FirstDifference(const std::string& want, const std::string& got) {
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  auto show = [&](const std::string& s) {
    std::string out;
    const size_t from = at > 40 ? at - 40 : 0;
    for (size_t i = from; i < s.size() && i < at + 40; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c < 32 || c > 126) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  };
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(want.size()) +
         " (got " + std::to_string(got.size()) + ")\n want: " + show(want) +
         "\n got:  " + show(got);
}

// The start-up exchange the recording begins with: the cursor-position
// request. By default the door asks in the same request whether the terminal
// decodes UTF-8 (a probe character between two requests, its cells blanked and
// the cursor put back at once): that is the one difference for this caller,
// whose cursor starts at row 1, column 1. A settings file that says the
// terminal speaks code page 437 leaves the recorded request as it was.
const std::string kRecordedRequest = "\x1b[6n";
const std::string kRequestWithUtf8Question = "\x1b[6n\xc3\xa9\x1b[6n\x1b[1;1H  \x1b[1;1H";

struct Charset {
  const char* name;
  const char* settings;  // lampwright.ini, "" for none
  const std::string& request;
};
void PrintTo(const Charset& c, std::ostream* out) { *out << c.name; }

class ClassicStyle : public ::testing::TestWithParam<Charset> {};

TEST_P(ClassicStyle, ADigitCallerGetsTheRecordedBytes) {
  e2e::DoorRunOptions options;
  options.bookLines = 100;
  e2e::DoorRun run(options);
  if (*GetParam().settings != '\0') run.Dir().WriteFile("lampwright.ini", GetParam().settings);
  ASSERT_TRUE(Started(run));
  e2e::CallerTerminal& c = run.Caller();
  auto quiet = [&] { run.WaitUntilQuiet(milliseconds(150)); };
  auto at = [&](const char* prompt) { return run.WaitForPrompt(prompt, seconds(5)); };

  // Each key waits for the screen it leads to, so the bytes do not depend on
  // how fast the caller types.
  quiet();
  c.Send("40\r");
  ASSERT_TRUE(at(e2e::kViewerPrompt)) << run.Diagnostics();
  for (const char* key : {"3", "3", "2", "8", "9", "3", "3", "3", "3", "2", "9", "x"}) {
    quiet();
    c.Send(key);
  }
  quiet();
  c.Send("s");
  ASSERT_TRUE(c.WaitForText("SEARCH FOR: ")) << run.Diagnostics();
  c.Send("line 7\r");
  quiet();
  ASSERT_TRUE(at(e2e::kViewerPrompt)) << run.Diagnostics();
  c.Send("s");
  ASSERT_TRUE(c.WaitForText("SEARCH FOR: ")) << run.Diagnostics();
  c.Send("nowhere\r");
  ASSERT_TRUE(c.WaitForText("SEARCH FOR nowhere FAILED")) << run.Diagnostics();
  ASSERT_TRUE(at(e2e::kViewerPrompt)) << run.Diagnostics();
  quiet();
  c.Send("h");
  ASSERT_TRUE(c.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  quiet();
  c.Send("\r");
  ASSERT_TRUE(at(e2e::kMenuPrompt)) << run.Diagnostics();
  quiet();
  c.Send("07\r");
  quiet();
  ASSERT_TRUE(at(e2e::kMenuPrompt)) << run.Diagnostics();
  c.Send("h\r");
  ASSERT_TRUE(c.WaitForText("Press <ENTER> to Continue")) << run.Diagnostics();
  quiet();
  c.Send("\r");
  ASSERT_TRUE(at(e2e::kMenuPrompt)) << run.Diagnostics();
  quiet();
  c.Send("19\r");
  ASSERT_TRUE(at(e2e::kViewerPrompt)) << run.Diagnostics();
  quiet();
  c.Send("q");
  ASSERT_TRUE(at(e2e::kMenuPrompt)) << run.Diagnostics();
  quiet();
  c.Send("e\r");
  ASSERT_EQ(run.WaitForExit(seconds(10)), 0) << run.Diagnostics();
  c.Pump(milliseconds(50));

  // Recorded from the run whose request is the recording's own.
  const char* record = std::getenv("LAMPWRIGHT_RECORD_CLASSIC");
  if (record != nullptr && &GetParam().request == &kRecordedRequest) {
    std::ofstream(record, std::ios::binary) << c.Received();
    GTEST_SKIP() << "recorded " << c.Received().size() << " bytes to " << record;
  }
  std::string want = ReadFixture("classic_session.bin");
  ASSERT_FALSE(want.empty()) << "tests/fixtures/classic_session.bin is missing";
  ASSERT_EQ(want.rfind(kRecordedRequest, 0), 0u);
  want.replace(0, kRecordedRequest.size(), GetParam().request);
  EXPECT_TRUE(c.Received() == want) << FirstDifference(want, c.Received());
  EXPECT_EQ(run.AfterExitFaults(), "");
}

INSTANTIATE_TEST_SUITE_P(Charsets, ClassicStyle,
                         ::testing::Values(Charset{"Learned", "", kRequestWithUtf8Question},
                                           Charset{"ForcedCp437", "[lampwright]\ncharset = cp437\n",
                                                   kRecordedRequest}),
                         [](const ::testing::TestParamInfo<Charset>& p) { return p.param.name; });

}  // namespace
