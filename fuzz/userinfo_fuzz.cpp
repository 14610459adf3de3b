// USERINFO.DAT with the DOOR.SYS beside it: the input is DOOR.SYS, "\n--\n",
// then USERINFO.DAT.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzUserinfo(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size, {"USERINFO.DAT", {"DOOR.SYS", "USERINFO.DAT"}});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("userinfo", FuzzUserinfo)
