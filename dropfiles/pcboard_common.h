// What PCBOARD.SYS and USERS.SYS share: the 128-byte PCBOARD.SYS record, the
// 400-byte record of the BBS user file, PCBOARD.DAT, and the fixed-field
// access to binary records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// usersFilePath from line 29 of PCBOARD.DAT (PCBDAT, else beside the drop
/// file as dropFileKind says); the file must hold 119 lines.
void ReadPcboardDat();

namespace pcboard {

using Record = std::vector<uint8_t>;

constexpr int kSysRecordLength = 128;
constexpr int kUserRecordLength = 400;

// --- Binary records --------------------------------------------------------
/// Record `record` (1-based) of `path`, which must exist (53) and hold the
/// whole record (62); record 0 or below is 63. Nothing is created.
Record ReadRecord(const std::string& path, int recordLength, int32_t record);
/// Writes `data` as record `record` in place: the other records of a file
/// other nodes share are never touched, and the file is never truncated.
void WriteRecord(const std::string& path, int32_t record, const Record& data);

/// The `size` bytes at `offset` as text.
std::string Bytes(const Record& data, int offset, int size);
/// The field with every NUL turned into a blank, trimmed at both ends.
std::string NulCleaned(const Record& data, int offset, int size);
/// Stores `value` cut or padded with `pad` to `size` bytes. A field that
/// already reads as `value` (NULs as blanks, trimmed) keeps its bytes, so the
/// door hands back exactly what the board wrote when nothing changed.
void PutText(Record& data, int offset, int size, const std::string& value, char pad = ' ');
int16_t Get16(const Record& data, int offset);
void Put16(Record& data, int offset, int16_t value);
uint8_t GetByte(const Record& data, int offset);
/// The character whose code is `value`: outside 0 to 255 it cannot be
/// stored, run-time error 5.
void PutByteValue(Record& data, int offset, int32_t value);

// --- PCBOARD.SYS -------------------------------------------------------------
/// Ends the program silently when the connect speed at offset 18 is empty
/// (the board had no caller); otherwise takes both speeds.
void TakeSpeedsOrEnd(const Record& sys);
/// The fields both kinds take from PCBOARD.SYS besides the speeds: the flags,
/// the sysop flag, graphics, user record and sysop, first name, logon time,
/// download allowance, minutes left, node and port.
void TakeSharedSysFields(const Record& sys);
/// The fields only the PCBOARD.SYS kind takes: password, full name and the
/// kept text at offset 80.
void TakeOwnSysFields(const Record& sys);
/// The PCBOARD.SYS record to write back: the record read at start with the
/// flags, sysop flag, graphics, minutes used and left and the download
/// allowance stored; `keptAt80` also stores the kept text of offset 80.
/// Throws before anything is written when a value does not fit.
Record SysRecordToWrite(bool keptAt80);

// --- The user record ----------------------------------------------------------
/// Every field of the user record into the session (PCBOARD.SYS kind).
void TakeUserFields(const Record& user);
/// Only the three dates (USERS.SYS kind).
void TakeUserDates(const Record& user);
/// The user record to write back, checked whole before any file is touched
/// (a security level or page length above 255 is run-time error 5).
Record UserRecordToWrite();

}  // namespace pcboard
