// Every reader on files that are not drop files at all: each either reads
// something or ends through the error trap with its own tag; none crashes,
// and a writer after it writes what the session holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "dropfiles/format_testing.h"
#include "dropfiles/formats.h"
#include "dropfiles/pcboard_testing.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace {

struct Format {
  const char* name;
  void (*read)();
  void (*write)();  // null: not written back
  int tag;
  int16_t kind;
};
const Format kTextFormats[] = {
    {"DOOR.SYS", ReadDoorSys, WriteDoorSys, 30, kDropDoorSys},
    {"DORINFO1.DEF", ReadDorinfo, WriteDorinfo, 40, kDropDorinfo},
    {"CALLINFO.BBS", ReadCallinfo, WriteCallinfo, 20, kDropCallinfo},
    {"SFDOORS.DAT", ReadSfdoors, WriteSfdoors, 120, kDropSfdoors},
    {"TRIBBS.SYS", ReadTribbs, WriteTribbs, 73, kDropTribbs},
    {"USERINFO.DAT", ReadUserinfo, WriteUserinfo, 75, kDropUserinfo},
    {"GTUSER.BBS", ReadGtuser, nullptr, 45, kDropGtuser},
    {"DOOR32.SYS", ReadDoor32Sys, nullptr, 130, kDropDoor32},
};
const Format kPcboardSys = {"PCBOARD.SYS", ReadPcboardSys, WritePcboardSys, 50, kDropPcboardSys};

std::string Garbage(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  // Bytes of every kind, with line ends and digits more often than chance.
  const std::string favoured = "\r\n\r\n0123456789 ,:;-/.\xFF";
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    const unsigned pick = random() % 4;
    bytes += pick == 0 ? favoured[random() % favoured.size()] : static_cast<char>(random() % 256);
  }
  return bytes;
}

std::string Log(const MemoryDoor& door) {
  return door.FileThere("GHOUSE.ERR") ? door.ReadFile("GHOUSE.ERR") : "";
}

TEST(DropFileGarbage, AMissingFileIsLoggedAtTheReadersTagWithItsKindSet) {
  std::vector<Format> formats(std::begin(kTextFormats), std::end(kTextFormats));
  formats.push_back(kPcboardSys);
  for (const Format& format : formats) {
    MemoryDoor door;
    DoorSession.dropFilePath = format.name;
    EXPECT_TRUE(door.Run(format.read)) << format.name;
    EXPECT_EQ(DoorSession.dropFileKind, format.kind) << format.name;  // set before the check
    EXPECT_NE(
        Log(door).find("Gatehouse: ERROR #  53  in Line " + std::to_string(format.tag) + "  ON "),
        std::string::npos)
        << format.name << ": " << Log(door);
  }
}

TEST(DropFileGarbage, NumbersTooWideForEveryFieldEndWithOverflowAtTheReadersTag) {
  // Just past the 16-bit range either way, and far past every range.
  for (const char* number : {"32768", "-32769", "99999999999999999999"}) {
    // Twelve numbers a line, so GTUSER.BBS's blank-separated fields get them
    // too.
    std::string line;
    for (int count = 0; count < 12; ++count) line += std::string(number) + " ";
    std::string text;
    for (int count = 0; count < 60; ++count) text += line + "\r\n";
    for (const Format& format : kTextFormats) {
      MemoryDoor door;
      door.WriteFile(format.name, text);
      DoorSession.dropFilePath = format.name;
      EXPECT_TRUE(door.Run(format.read)) << format.name << " " << number;
      EXPECT_NE(Log(door).find("ERROR #  6  in Line " + std::to_string(format.tag) + "  ON "),
                std::string::npos)
          << format.name << " " << number << ": " << Log(door);
    }
  }
}

TEST(DropFileGarbage, RandomBytesNeverCrashATextReaderOrItsWriter) {
  for (const Format& format : kTextFormats) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      MemoryDoor door;
      door.WriteFile(format.name, Garbage(seed, seed * 37));
      DoorSession.dropFilePath = format.name;
      const bool ended = door.Run([&format] {
        format.read();
        if (format.write != nullptr) format.write();
      });
      if (ended) {
        // Only the reader's or its writer's tag.
        const std::string log = Log(door);
        const bool reader =
            log.find(" in Line " + std::to_string(format.tag) + " ") != std::string::npos;
        const bool writer =
            log.find(" in Line " + std::to_string(format.tag + 1) + " ") != std::string::npos;
        EXPECT_TRUE(reader || writer) << format.name << " seed " << seed << ": " << log;
      }
    }
  }
}

TEST(DropFileGarbage, BinaryRecordsOfGarbageEndThroughTheTrap) {
  // Random PCBOARD.SYS bytes give some speed; the user record they name is
  // then past the end of a one-record user file, or record 0 or below.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    MemoryDoor door;
    std::string sys = Garbage(seed, 128);
    sys.replace(18, 5, "2400 ");
    door.WriteFile("PCBOARD.SYS", sys);
    door.WriteFile("PCBOARD.DAT", pcboard_testing::PcboardDat("USERS"));
    door.WriteFile("USERS", pcboard_testing::UserFile(1));
    DoorSession.dropFilePath = "PCBOARD.SYS";
    const bool ended = door.Run([] {
      ReadPcboardSys();
      DoorSession.securityLevel = 0;  // whatever the record said fits a byte
      WritePcboardSys();
    });
    if (ended) {
      const std::string log = Log(door);
      EXPECT_TRUE(log.find("ERROR #  62  in Line 50 ") != std::string::npos ||
                  log.find("ERROR #  63  in Line 50 ") != std::string::npos)
          << seed << ": " << log;
    }
  }
}

}  // namespace
