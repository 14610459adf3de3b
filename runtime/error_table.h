// The run-time errors: every number a failure can carry, with the message the
// sysop reads on the error screen, and every location number that says where
// a failure arose. Both end up in sysops' logs (GHOUSE.ERR), so none ever
// changes its meaning.
#pragma once

#include <string>

/// A run-time error's number (the first number of a GHOUSE.ERR line).
enum RunTimeErrorNumber : int {
  kNextWithoutFor = 1,
  kSyntaxError = 2,
  kReturnWithoutGosub = 3,
  kOutOfData = 4,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kForWithoutNext = 26,
  kWhileWithoutWend = 29,
  kWendWithoutWhile = 30,
  kFieldOverflow = 50,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

/// The message of an error number ("Undefined error" for unknown numbers).
std::string ErrorMessageTable(int number);

/// Location numbers: the second number of a GHOUSE.ERR line, saying where a
/// failure arose. A step names its location with `platform::ErrorLocation
/// scope(kLoc...)`; a RunTimeError raised without a location takes the
/// innermost one in force, and kLocNone when none is.
enum ErrorLocationNumber : int {
  kLocNone = 0,

  // Start-up (StartSession), by the step that was running.
  kLocReadCommandLine = 6,
  kLocReadConfiguration = 9,
  kLocDropFileSelection = 10,  // also the writer dispatch at exit
  kLocCommonRules = 11,
  kLocStatusLines = 12,
  kLocOpenPort = 14,
  kLocDetectTerminal = 15,

  // Drop-file readers, one tag each (RequireDropFile passes the same tag), and
  // each writer as its reader's tag + 1.
  kLocReadCallinfo = 20,
  kLocWriteCallinfo = 21,
  kLocReadDoorSys = 30,
  kLocWriteDoorSys = 31,
  kLocReadDorinfo = 40,
  kLocWriteDorinfo = 41,
  kLocReadGtuser = 45,      // read only: GTUSER.BBS is never written back
  kLocReadPcboardSys = 50,  // PCBOARD.SYS, PCBOARD.DAT and the user file
  kLocWritePcboardSys = 51,
  kLocReadUsersSys = 60,
  kLocWriteUsersSys = 61,
  kLocReadTribbs = 73,
  kLocWriteTribbs = 74,
  kLocReadUserinfo = 75,
  kLocWriteUserinfo = 76,
  kLocReadSfdoors = 120,
  kLocWriteSfdoors = 121,
  kLocReadDoor32Sys = 130,  // read only, like GTUSER.BBS

  // The door's other modules, one fixed number each.
  kLocOutput = 200,     // DisplayText, NewLine, ClearScreen, ClearToEndOfLine
  kLocInput = 210,      // GetInput, PollKey, PressEnter and the sysop keys
  kLocTimeouts = 211,   // CheckTimeouts, the idle port reset, CarrierLost
  kLocChatShell = 212,  // SysopChat, DosShell
  kLocViewer = 220,     // the reader: catalogue, book viewer, search
  kLocExit = 230,       // ExitDoor outside the drop-file writer
};
