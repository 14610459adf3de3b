// DOOR32.SYS as a board might write it, or garble it. It is never written back;
// the handle it names is only looked at.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzDoor32Sys(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size,
                            {.path = "DOOR32.SYS", .files = {"DOOR32.SYS"}, .writesBack = false});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("door32_sys", FuzzDoor32Sys)
