// USERS.SYS with the PCBOARD.SYS, PCBOARD.DAT and user file of its board: the
// input is USERS.SYS, then after each "\n--\n" PCBOARD.SYS, PCBOARD.DAT and
// the user file, stored under the name line 29 of PCBOARD.DAT gives.
#include "fuzz/drop_file_fuzzing.h"
#include "fuzz/fuzz_target.h"

namespace {

int FuzzUsersSys(const uint8_t* data, size_t size) {
  return fuzz::FuzzDropFile(data, size,
                            {.path = "USERS.SYS",
                             .files = {"USERS.SYS", "PCBOARD.SYS", "PCBOARD.DAT"},
                             .silentEnds = true,
                             .writerMayFail = true,
                             .pcboardUserFile = true});
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("users_sys", FuzzUsersSys)
