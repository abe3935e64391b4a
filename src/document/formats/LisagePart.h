// The lisage of a jacquard fabric as one part: the version, then a zlib part
// with the fabric kind, the layer counts, the check and number tables of the
// lisage grid, the compound-weave flags, the weave of every design colour,
// warp layer and lat, and the selvedge weaves. Embedded in the fabric file
// after the point paper and stored alone as a lisage file. Versions 1 to 7
// are read with their layouts; version 8 is written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/FabricDocument.h"

class TBinaryReader;
class TBinaryWriter;

inline constexpr std::int32_t LisagePartVersion = 8;

struct TLisagePart {
  std::int32_t Version = 0;
  std::int32_t ColoursRead = 0;  // 32 before version 5, else 256
  std::int32_t JacquardFabricKind = 0;
  std::int32_t JacquardWarpLayers = 1;
  std::int32_t JacquardWeftLayers = 1;
  std::array<std::array<std::uint8_t, LisageLayers>, MaxDesignColours> LisageWeftChecks{};
  std::array<std::array<std::uint8_t, LisageLayers>, MaxDesignColours> LisageWarpChecks{};
  std::array<std::array<std::int32_t, LisageLayers>, MaxDesignColours> LisageWeftNumbers{};
  std::array<std::array<std::int32_t, LisageLayers>, MaxDesignColours> LisageWarpNumbers{};
  std::array<bool, MaxDesignColours> CompoundWeaveColours{};
  // The cells that hold a weave; a part has few of the 65536.
  struct TCell {
    int Colour = 0, WarpLayer = 0, Lat = 0;
    std::shared_ptr<TDibImage> Weave;
    std::string Name;
    std::uint8_t ShadeMark = 0, ShadeValue = 0;
  };
  std::vector<TCell> Cells;
  std::array<std::shared_ptr<TDibImage>, 16> SelvedgeWeaves;
  TFabricDocument::TLegacyLisage LegacyLisageTables;
};

void WriteLisagePart(TBinaryWriter& w, const TFabricDocument& doc);
// Throws ERefusedValue (key IDS_1288) for a newer version and EStreamError
// for a part cut short or out of range.
void ReadLisagePart(TBinaryReader& r, TLisagePart& part);
// Replaces the colours the part carries, the flags and the selvedge weaves.
void ApplyLisage(TFabricDocument& doc, TLisagePart&& part);
