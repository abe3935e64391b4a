// The loom set-up that a harness-code file (".hns") keeps under the code's
// name: shafts, ends, selvedges, drafting, denting and empty dents.
// Layout: int32 version 2, uint32 checksum of the body, then the body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/BinaryStream.h"

inline constexpr std::int32_t HarnessFileVersion = 2;

struct THarnessCode {
  std::int32_t ShaftCount = 0;
  std::int32_t TotalEnds = 0;
  long double ReedNumber = 0;
  std::vector<std::int32_t> Drafting;   // DraftingRepeat entries
  std::vector<std::uint8_t> Denting;    // DentingRepeat entries
  std::vector<std::int32_t> MissDents;  // DraftingRepeat entries
  std::vector<std::int32_t> LeftSelvedgeDrafting;
  std::vector<std::uint8_t> LeftSelvedgeDenting;
  std::vector<std::int32_t> RightSelvedgeDrafting;
  std::vector<std::uint8_t> RightSelvedgeDenting;
};

// Reads a whole harness file held in memory. Refuses (ERefusedValue) a
// newer version, a checksum that doesn't match and counts outside the
// document's tables; a short file is an EStreamError.
THarnessCode ParseHarnessFile(const TBytes& bytes);
