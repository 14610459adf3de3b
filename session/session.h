// The one session record every routine of the door reads and writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// Which drop-file format the session came from.
enum DropFileKindValue : int16_t {
  kDropNone = 0,
  kDropPcboardSys = 1,
  kDropUsersSys = 2,
  kDropDoorSys = 3,
  kDropCallinfo = 4,
  kDropUnused5 = 5,
  kDropDorinfo = 6,
  kDropSfdoors = 7,
  kDropUserinfo = 8,
  kDropGtuser = 9,
  kDropTribbs = 10,
  kDropDoor32 = 11,
};

/// Values a drop-file reader keeps only so its writer can put them back
/// unchanged. Only one format is read per session, so one block serves all:
/// text lines and numbers keyed by the format's line number.
struct KeptValues {
  std::map<int, std::string> text;
  std::map<int, int32_t> number;
  /// Lines of a second text file read beside the drop file (USERINFO.DAT
  /// next to its DOOR.SYS, PCBOARD.DAT next to PCBOARD.SYS).
  std::map<int, std::string> extraText;
};

struct DoorSessionRecord {
  std::string aliasName;
  int32_t downloadLimitBytes = 0;
  std::string connectSpeed;
  std::string lockedSpeed;
  std::string bbsName;
  std::string dropFileBbsName;
  std::string birthDate;
  int16_t callerAlarm = 0;  // -1/0
  std::string city;
  int16_t comPort = 0;
  std::string conferences;
  int16_t localDisplayOn = 0;  // -1/0
  int32_t downloads = 0;
  int16_t errorCorrected = 0;  // nonzero = error-corrected
  std::string productId;
  std::string expertMode;
  std::string expirationDate;
  std::string firstName;
  int16_t useFossil = 0;     // 1/0
  int16_t ansiTerminal = 0;  // -1/0
  std::string homePhone;
  int16_t irqNumber = 0;
  std::string lastCallDate;
  std::string lastScanDate;
  int32_t securityLevel = 0;
  int16_t localMode = 0;  // 1/0
  std::string logonTime;
  int16_t logonMinute = 0;
  int16_t ansiColor = 0;  // -1/0
  std::string userName;
  int16_t nodeNumber = 0;
  int16_t pageBell = 0;  // -1/0
  int16_t pageLength = 0;
  std::string configPath;
  std::string password;
  std::string pcboardDatPath;
  int16_t usersSysVersion = 0;
  int16_t printerOn = 0;  // -1/0
  std::string productName;
  std::string protocol;
  std::string inputText;
  std::string dropFilePath;
  int16_t isSysop = 0;  // 1/0
  std::string sysopFirstName;
  std::string sysopFlag;
  std::string sysopLastName;
  std::string sysopName;
  int16_t dropFileKind = kDropNone;
  int16_t minutesLeft = 0;
  int16_t nowMinute = 0;
  int16_t inactivityLimit = 0;
  int16_t timesOn = 0;
  int16_t minutesUsed = 0;
  int32_t uploads = 0;
  std::string comment;
  int16_t userRecord = 0;
  std::string usersFilePath;
  std::string productVersion;
  std::string dataPhone;
  int16_t minutesUsedToday = 0;
  int16_t helpLineShown = 0;  // 1/0
  int16_t chatActive = 0;     // 1/0
  std::string comPortName;
  std::string lineEnd;
  int16_t lastKeyCode = 0;
  int16_t minutesInDoor = 0;
  int16_t newlineOffOnce = 0;  // 1/0
  std::string escape;
  std::string graphicsMode;
  int32_t lastKeyTime = 0;
  int16_t minutesLeftAtStart = 0;
  std::string lastName;
  int16_t doorStartMinute = 0;
  int16_t fossilStatus = 0;
  int16_t sysopTimeAdjust = 0;
  int16_t markupOffOnce = 0;  // 1/0
  int16_t cursorRow = 0;
  int16_t cursorColumn = 0;

  /// The command tail as start-up read it (upper case); the exit routine
  /// tests it for "LOCAL" again.
  std::string commandTail;

  KeptValues kept;

  // Whole-record buffers of the binary formats, each exactly its record's size.
  std::vector<uint8_t> pcboardSysRecord;   // 128 bytes
  std::vector<uint8_t> pcboardUserRecord;  // 400 bytes
  std::vector<uint8_t> usersSysRecord;     // 258 or 285 bytes
};

/// The one instance for the whole run.
extern DoorSessionRecord DoorSession;

/// Puts every field back to its program-start value (0 or empty); tests use it
/// to begin each case from a fresh record.
void ResetDoorSession();
