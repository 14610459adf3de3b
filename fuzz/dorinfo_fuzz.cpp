// DORINFO3.DEF (node 3 from the name) as a board might write it, or garble it.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzDorinfo(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size, {"DORINFO3.DEF", {"DORINFO3.DEF"}});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("dorinfo", FuzzDorinfo)
