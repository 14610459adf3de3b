// One reader and one writer per drop-file format, each pair defined in the
// format's own file (named beside it).
#pragma once

#include <cstdint>
#include <string>

void ReadPcboardSys();  // pcboard_sys.cpp
void WritePcboardSys();
void ReadUsersSys();  // users_sys.cpp
void WriteUsersSys();
void ReadDoorSys();  // door_sys.cpp
void WriteDoorSys();
void ReadCallinfo();  // callinfo.cpp
void WriteCallinfo();
void ReadDorinfo();  // dorinfo.cpp
void WriteDorinfo();
void ReadSfdoors();  // sfdoors.cpp
void WriteSfdoors();
void ReadUserinfo();  // userinfo.cpp
void WriteUserinfo();
void ReadGtuser();  // gtuser.cpp
void ReadTribbs();  // tribbs_sys.cpp
void WriteTribbs();
void ReadDoor32Sys();  // door32_sys.cpp

/// users_sys.cpp: 11 June 1993 is 34130: days since 31 December 1899, from "YYMMDD".
int32_t DayNumber(const std::string& yymmdd);
