// DOOR.SYS as a board might write it, or garble it.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzDoorSys(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size, {"DOOR.SYS", {"DOOR.SYS"}});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("door_sys", FuzzDoorSys)
