// The point paper of a jacquard fabric as one self-contained part: the
// "MECFILEFORMAT" head with the design size and version, then a zlib part
// holding the design raster, the separated layer, the layer flags, the
// colour-usage maps, the pick and end strips with the lat table and pattern
// numbers, and the towel layer. The same part is embedded in the fabric file
// and stored alone as a point-paper file. Parts of versions 1 to 10 are read
// with their conversions; version 11 is written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/FabricDocument.h"
#include "imaging/ZTypes.h"

class TBinaryReader;
class TBinaryWriter;

inline constexpr std::int32_t MecPartVersion = 11;

// What a point-paper part carries, read aside and moved into the document
// only once the whole part was read.
struct TPointPaperPart {
  std::int32_t Version = 0;
  std::int32_t DesignColourCount = 0;
  std::array<std::uint8_t, 8> DesignReservedWords{};
  std::shared_ptr<TZDataBitMap> DesignImage;
  std::vector<TRGBQuad> SeparationPalette;
  std::vector<std::vector<std::uint16_t>> SeparationPixels;
  std::int32_t JacquardWarpLayers = 1;
  std::int32_t JacquardWeftLayers = 1;
  std::int32_t EndStripRows = 10;
  std::int32_t PickStripLats = 10;
  std::array<std::uint8_t, LisageLayers> WarpLayerFlags{};
  std::array<std::uint8_t, LisageLayers> LatFlags{};
  std::array<std::uint8_t, LisageLayers> LatRegulatorFlags{};
  bool AutoSequenceReplication = true;
  bool HasLayers = false;  // version 1 carries no layers, strips or towel
  std::shared_ptr<TZDataBitMap> WarpColourUsageMap;
  std::shared_ptr<TZDataBitMap> WeftColourUsageMap;
  std::shared_ptr<TZDataBitMap> DesignPickStrip;
  std::shared_ptr<TZDataBitMap> DesignEndStrip;
  std::vector<std::vector<std::int32_t>> LatTable;
  std::vector<std::int32_t> DesignPickPatternNumbers;
  std::vector<std::int32_t> DesignEndPatternNumbers;
  bool TowelMode = false;
  std::shared_ptr<TZDataBitMap> TowelLayerImage;
  std::vector<std::array<std::uint8_t, MaxJacquardLayers>> TowelLayerRows;
  std::vector<std::int32_t> LegacyLatNumbers;
  std::int32_t LegacyLatCount = 0;
};

// The lat codes of one pick-strip row (row 0 on top): the bytes before the
// first 255, at most the width minus 2; 0 without a strip.
std::int32_t StripLatCount(const TZBitmap* pickStrip, int row);
// One row per design line, bottom line first: the strip bytes minus 200.
std::vector<std::vector<std::int32_t>> BuildLatTable(const TZBitmap* pickStrip);

// The fixed colour of strip code 230 + k (k below 16), as a colour-table entry.
TPalEntry StripMarkColour(int k);

// Nothing when the design holds no data.
void WriteMecPart(TBinaryWriter& w, const TFabricDocument& doc);
// False, with nothing read past the head, when the head is not a point-paper
// head. Throws ERefusedValue (key IDS_1284) for a newer version and
// EStreamError for a part cut short or out of range. The strip palettes take
// the document's active colours.
bool ReadMecPart(TBinaryReader& r, TPointPaperPart& part, const TFabricDocument& doc);
// Moves a part that was read whole into the document.
void ApplyPointPaper(TFabricDocument& doc, TPointPaperPart&& part);
