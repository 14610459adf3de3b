// A book file of any bytes (the 80-byte record layout the builder writes,
// or anything in its place): the caller opens it, pages through it, goes to
// its end and back, searches it and leaves. The door reads it without
// crashing, and whatever error it meets is a well-formed log line. (The
// records' bytes reach the caller as they are, so a book file's own escape
// sequences are not held against the door here.)
#include <string>
#include <string_view>

#include "app/reader.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "session/session.h"

namespace {

// Genesis, then the viewer's page and line keys, its end and its top, a
// search for "the", and out.
constexpr const char* kKeys[] = {"1\r", "3", "3",     "2",  "1", "9",  "7",
                                 "8",   "S", "the\r", "\r", "q", "E\r"};

int FuzzBookFile(const uint8_t* data, size_t size) {
  fuzz::FuzzDoor& door = fuzz::FuzzDoor::Get();
  platform::MemorySystem& system = door.BeginCallerSession();
  door.WriteFile("1", std::string_view(reinterpret_cast<const char*>(data), size));
  double at = 5.0;  // after the terminal detection
  for (const char* key : kKeys) {
    system.CallerSends(key, at);
    at += 0.5;
  }
  system.HangUp(at + 30.0);
  if (door.Run(RunReader) == fuzz::End::kReturned) fuzz::Fail("the reader returned");
  door.LoggedErrors();  // each line well formed
  door.Finish();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("book_file", FuzzBookFile)
