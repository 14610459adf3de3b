// CALLINFO.BBS as a board might write it, or garble it.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzCallinfo(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size, {"CALLINFO.BBS", {"CALLINFO.BBS"}});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("callinfo", FuzzCallinfo)
