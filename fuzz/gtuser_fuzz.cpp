// GTUSER.BBS, the one line of fields between blanks, as a board might write it
// or garble it. It is never written back; the configuration lines with its
// port and node are the config target's.
#include "dropfiles/formats.h"
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzGtuser(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(
      data, size,
      {.path = "GTUSER.BBS", .files = {"GTUSER.BBS"}, .read = ReadGtuser, .writesBack = false});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("gtuser", FuzzGtuser)
