// PCBOARD.SYS, the 128-byte binary drop file, with the caller's record in the
// BBS user file that PCBOARD.DAT names: read at start, both records written
// back in place at exit.
#include "dropfiles/dropfiles.h"
#include "dropfiles/formats.h"
#include "dropfiles/pcboard_common.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session.h"

namespace files = platform::files;

void ReadPcboardSys() {
  platform::ErrorLocation scope(kLocReadPcboardSys);
  DoorSessionRecord& s = DoorSession;
  s.dropFileKind = kDropPcboardSys;
  RequireDropFile(s.dropFilePath, kLocReadPcboardSys);
  s.pcboardSysRecord = pcboard::ReadRecord(s.dropFilePath, pcboard::kSysRecordLength, 1);
  pcboard::TakeSpeedsOrEnd(s.pcboardSysRecord);
  pcboard::TakeSharedSysFields(s.pcboardSysRecord);
  pcboard::TakeOwnSysFields(s.pcboardSysRecord);

  ReadPcboardDat();
  s.pcboardUserRecord =
      pcboard::ReadRecord(s.usersFilePath, pcboard::kUserRecordLength, s.userRecord);
  pcboard::TakeUserFields(s.pcboardUserRecord);
}

void WritePcboardSys() {
  platform::ErrorLocation scope(kLocWritePcboardSys);
  const DoorSessionRecord& s = DoorSession;
  // Both records are made and checked before either file is touched.
  const pcboard::Record user = pcboard::UserRecordToWrite();
  const pcboard::Record sys = pcboard::SysRecordToWrite(true);
  // Both files must take the write before the first one changes.
  files::CheckWritable(s.usersFilePath);
  files::CheckWritable(s.dropFilePath);
  pcboard::WriteRecord(s.usersFilePath, s.userRecord, user);
  pcboard::WriteRecord(s.dropFilePath, 1, sys);
}
