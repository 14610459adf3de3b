// One reader and one writer per drop-file format.
#pragma once

#include <cstdint>
#include <string>

void ReadPcboardSys();
void WritePcboardSys();
void ReadUsersSys();
void WriteUsersSys();
void ReadDoorSys();
void WriteDoorSys();
void ReadCallinfo();
void WriteCallinfo();
void ReadDorinfo();
void WriteDorinfo();
void ReadSfdoors();
void WriteSfdoors();
void ReadUserinfo();
void WriteUserinfo();
void ReadGtuser();
void ReadTribbs();
void WriteTribbs();
void ReadDoor32Sys();

/// 11 June 1993 is 34130: days since 31 December 1899, from "YYMMDD".
int32_t DayNumber(const std::string& yymmdd);
