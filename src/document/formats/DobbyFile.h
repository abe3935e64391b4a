// The dobby file (".dob", "DOBFILEFORMAT", version 1): a reduced fabric of
// two preview pictures, the warp and weft colour sequences with their
// colours and the drawdown of the drafting repeat. The reader fills a
// TDobbyFile, a second fabric beside the open one, from which the dobby
// import form copies a sequence.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/FabricDocument.h"
#include "platform/BinaryStream.h"

class TDibImage;

inline constexpr std::string_view DobbySignature = "DOBFILEFORMAT";
inline constexpr std::int32_t DobbyFileVersion = 1;
inline constexpr const char* NotADobbyFileText = "This is not a dobby file !";
inline constexpr const char* NewerDobbyFileText =
    "Ce fchier a été créé avec une version plus récente du logiciel, il est donc impossible de l'ouvrir !";

class TDobbyFile {
public:
  std::int32_t DobWarpRepeat = 0;
  TByteSequence DobWarpSequence{0};
  std::int32_t DobWeftRepeat = 0;
  TByteSequence DobWeftSequence{0};
  std::int32_t DobDraftingRepeat = 0;
  std::int32_t DobPegPlanPicks = 0;
  TMatrix DobPegPlan;  // [DobDraftingRepeat][DobPegPlanPicks]
  std::int32_t DobWarpColourCount = 0;
  std::int32_t DobWeftColourCount = 0;
  std::array<TColor, MaxColourSlots> DobWarpColours{};
  std::array<TColor, MaxColourSlots> DobWeftColours{};

  // The file: head, the two pictures (complete .bmp files), sequences, the
  // drawdown (row per end of the drafting repeat, point per pick, 0 = raised)
  // and the colour lists of count + 1 entries.
  static TBytes Write(const TFabricDocument& d, const TDibImage& thumbnail, const TDibImage& preview);
  // Throws ERefusedValue with the text to show (no key), EStreamError for a short file.
  static TDobbyFile Read(std::span<const std::uint8_t> bytes);
};
