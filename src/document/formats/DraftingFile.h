// The drafting file (".dft", "DFTFILEFORMAT", version 3, read from 1): the
// shaft of each end, the denting and the empty dents of the drafting repeat.
// The same bytes are the Data blob of a drafting-library record. A read
// parses into a TDraftingFile and is taken into the document whole.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "document/FabricDocument.h"
#include "platform/BinaryStream.h"

inline constexpr std::string_view DraftingSignature = "DFTFILEFORMAT";
inline constexpr std::int32_t DraftingFileVersion = 3;
// Shafts of a dobby: the heddle table's size.
inline constexpr std::int32_t MaxDraftingShafts = 256;

class TDraftingFile {
public:
  std::int32_t Version = DraftingFileVersion;
  std::int32_t ShaftCount = 0;
  std::vector<std::int32_t> Drafting;  // one shaft per end of the repeat, -1 = none
  std::vector<std::uint8_t> Denting;   // one entry per end of the denting repeat
  std::vector<std::int32_t> MissDents; // version 3: one per end of the drafting repeat
  std::vector<std::uint8_t> OldMissDents;  // version 2: the per-dent list

  static TBytes Write(const TFabricDocument& d);
  // Throws ERefusedValue: key IDS_1454 for another kind of file, no key
  // for a newer version (the text says so) or a damaged file.
  static TDraftingFile Read(std::span<const std::uint8_t> bytes);
};

// Text of the refusal of a newer drafting file.
inline constexpr const char* NewerDraftingFileText = "This drafting file was made with a newer version of the program.";
