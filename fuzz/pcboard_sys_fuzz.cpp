// PCBOARD.SYS with PCBOARD.DAT and the PCBoard user file: the input is the
// 128-byte PCBOARD.SYS, "\n--\n", PCBOARD.DAT, "\n--\n", then the user file,
// stored under the name line 29 of PCBOARD.DAT gives.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzPcboardSys(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size,
                            {.path = "PCBOARD.SYS",
                             .files = {"PCBOARD.SYS", "PCBOARD.DAT"},
                             .silentEnds = true,
                             .pcboardUserFile = true});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("pcboard_sys", FuzzPcboardSys)
