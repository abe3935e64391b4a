// The program file ".DAT" of the Stäubli Delta drawing-in machines: a
// fixed-width text header, one 2-byte entry per end of the drafting
// notation (shaft, dent step, beam) and a table of repeat groups. The
// entries come from the grouped drafting notation of the whole warp, so a
// repeated group is listed once with its repeat count.
#pragma once

#include <cstdint>
#include <string>

#include "platform/BinaryStream.h"

class TDM;

inline constexpr int DeltaHeaderBytes = 230;
inline constexpr int DeltaMaxEntries = 6000;
inline constexpr int DeltaMaxGroups = 200;
inline constexpr int DeltaFileBytes = DeltaHeaderBytes + 2 * DeltaMaxEntries + 8 * DeltaMaxGroups;

struct TDeltaOptions {
  bool DoubleHeddles = false;
  std::string DropWire1 = "1234", DropWire2 = "1234";
  int SelvedgePosition = 0;  // 0 reed side, 1 warp side
  int LeaseControl = 0;      // 0 none, 1 with, 2 external
  std::string ShaftAdvance = "2";
  std::string MaxSpeed = "140";
  std::string UserName;
  std::string WebAddress;
};

// "PROG0" before the chosen file's name, in its folder.
std::string DeltaFileName(const std::string& chosen);
// The whole file for the program name of `fileName` (as written). Throws
// ERefusedValue for nested repeats or a warp beyond the file's tables.
TBytes BuildDeltaFile(TDM& dm, const std::string& fileName, const TDeltaOptions& options);
// Writes DeltaFileName(chosen); false after the message.
bool WriteDeltaFile(const std::string& chosen, TDM& dm, const TDeltaOptions& options);
