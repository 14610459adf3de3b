// SFDOORS.DAT as a board might write it, or garble it. Its port is a number of
// its own, taken as it stands.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzSfdoors(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(
      data, size, {.path = "SFDOORS.DAT", .files = {"SFDOORS.DAT"}, .portFromName = false});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("sfdoors", FuzzSfdoors)
