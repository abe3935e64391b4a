// The one open fabric: sequences, drafting, denting, peg plan and weave,
// selvedges, colours and colourways with their yarns, technical values, texts
// and the jacquard point paper. A plain value: TDM owns the open one, readers
// fill a fresh one and swap it in. A new document holds the start-up values.
//
// Every sequence has 50000 entries and a repeat R beside it; entries R..49999
// always hold the repeat continued (TDM's repetition refills them after each
// edit), so an end or pick below 50000 can be read without a modulo.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/FabricTypes.h"
#include "document/ParamYarnImage.h"

class TDibImage;
class TZDataBitMap;
class TZBitmap;

struct TFabricDocument {
  // A document with the start-up values; colourSeed draws the 16 start colours.
  TFabricDocument();
  explicit TFabricDocument(std::uint32_t colourSeed, const TColourToLab& toLab = SrgbToLabBytes);

  // Counts and repeats.
  std::int32_t ShaftCount = 4;
  std::int32_t PegPlanPicks = 4;
  std::int32_t DraftingRepeat = 4;
  std::int32_t DentingRepeat = 4;
  std::int32_t WarpRepeat = 1;
  std::int32_t WeftRepeat = 1;
  std::int32_t RegulatorRepeat = 1;
  std::int32_t DensityRepeat = 1;
  std::int32_t PileHeightRepeat = 0;
  std::int32_t TowelPickFlagsRepeat = 0;
  std::int32_t TowelPickEndsRepeat = 0;
  std::int32_t SelvedgeWeaveRepeat = 1;
  std::int32_t TotalEnds = 4480;
  std::int32_t BodyEnds = 0;
  std::int32_t LeftSelvedgeEnds = 0;
  std::int32_t RightSelvedgeEnds = 0;
  std::int32_t SelvedgeEndsPerDent = 2;
  std::int32_t ReedDents = 2198;
  std::int32_t WarpColourCount = 1;
  std::int32_t WeftColourCount = 1;
  std::int32_t ColourwayCount = 0;
  std::int32_t CurrentColourway = 0;
  std::int32_t WarpColourway = 0;
  std::int32_t WeftColourway = 0;

  // Per body end.
  TByteSequence WarpSequence{0};
  TIntSequence Drafting{0};   // shaft, -1 = on no shaft
  TByteSequence Denting{0};   // dent parity 0/1; 2 and above pass repetition unchanged
  TIntSequence MissDents{0};  // empty dents after the end

  // Per pick.
  TByteSequence WeftSequence{0};  // 255 = no weft
  TByteSequence RegulatorSequence{0};
  TByteSequence PickRegulatorValues{0};
  TByteSequence DensitySequence{0};
  TByteSequence PileHeightSequence{0};
  TByteSequence TowelPickFlags{0};
  TByteSequence TowelPickEnds{0};
  TByteSequence SelvedgeWeaveSequence{0};

  // Weave.
  bool JacquardMode = false;
  TMatrix PegPlan;      // [PegPlanPicks][ShaftCount], dobby only
  TMatrix WeaveMatrix;  // [PegPlanPicks][DraftingRepeat]

  // Selvedges, one entry per selvedge end.
  std::array<std::uint8_t, MaxSelvedgeEnds> LeftSelvedgeDenting{};
  std::array<std::uint8_t, MaxSelvedgeEnds> RightSelvedgeDenting{};
  std::array<std::uint8_t, MaxSelvedgeEnds> LeftSelvedgeColours{};
  std::array<std::uint8_t, MaxSelvedgeEnds> RightSelvedgeColours{};
  std::array<std::int32_t, MaxSelvedgeEnds> LeftSelvedgeDrafting{};
  std::array<std::int32_t, MaxSelvedgeEnds> RightSelvedgeDrafting{};

  // Colours, colourways and yarns.
  std::array<TColor, MaxColourSlots> WarpColours{};
  std::array<TColor, MaxColourSlots> WeftColours{};
  std::array<std::array<TColor, MaxColourSlots>, MaxColourways> ColourwayWarpColours{};
  std::array<std::array<TColor, MaxColourSlots>, MaxColourways> ColourwayWeftColours{};
  std::array<std::uint8_t, MaxColourSlots> WarpBeams{};
  std::array<bool, MaxColourSlots> CrinkleWarpColours{};
  std::array<bool, MaxColourSlots> CrinkleWeftColours{};
  TLazyHeapArray<std::array<std::string, MaxColourSlots>, MaxColourways> WarpYarnFiles;
  TLazyHeapArray<std::array<std::string, MaxColourSlots>, MaxColourways> WeftYarnFiles;
  // 256 records per colourway stay addressable, but only those written are held.
  THeapArray<TSparseArray<TParamYarnImage, MaxYarnSlots>, MaxColourways> WarpYarnParams;
  THeapArray<TSparseArray<TParamYarnImage, MaxYarnSlots>, MaxColourways> WeftYarnParams;
  std::string YarnFolder;
  std::string YarnSubFolder;
  std::array<std::string, MaxColourways> ColourwayWarpNames;
  std::array<std::string, MaxColourways> ColourwayWeftNames;
  // [weft colourway][warp colourway]
  TLazyHeapArray<std::array<std::string, MaxColourways>, MaxColourways> BlanketCellNames;
  std::array<std::array<std::uint8_t, 5>, MaxColourways> ColourwayCareCodes{};
  std::array<std::string, MaxColourways> ColourwayBarcodes;
  std::array<std::string, 256> ColourLetters;

  // Technical values.
  long double ReedSpace = 170;
  long double ReedNumber = 12.93L;
  long double RawWidth = 160;
  long double FinishedWidth = 155;
  long double WarpDensity = 28;
  long double WarpFinishedDensity = 28.9L;
  std::array<long double, DensityIndexCount> WeftDensities{};
  std::array<long double, DensityIndexCount> WeftFinishedDensities{};
  long double WeftFinishedDensity = 20;
  std::array<long double, DensityIndexCount> PileHeights{};
  long double SeparatorPercent = 0;
  long double WeftWaste = 5;
  long double Shrinkage = 0;
  long double FinishedLength = 100;
  std::array<long double, BeamCount> BeamWarpLoss{};
  std::array<long double, BeamCount> BeamWeavingIn{};
  std::array<long double, BeamCount> BeamWarpWaste{};
  std::array<long double, BeamCount> BeamWarpLength{};

  // Texts, dates and costs. ArticleTexts is used from index 1 to 10.
  std::string WeaveName;
  std::string DesignName;
  std::array<std::string, ArticleTextCount + 1> ArticleTexts;
  std::string DraftingName;
  std::string CompositionText;
  std::string QualityText;
  std::string FinishingText;
  std::string CustomerText;
  std::string CardName;
  std::vector<std::string> WarpingMemo;
  std::vector<std::string> DraftingMemo;
  std::vector<std::string> WeavingMemo;
  std::vector<std::string> FinishingMemo;
  double DeliveryDate = 0;  // days since 30 December 1899
  // Coefficient (Single) and amount (currency, x 10000) of each cost.
  float WeavingCostCoeff = 1, WarpingCostCoeff = 1, DyingCostCoeff = 1;
  float DraftingCostCoeff = 1, VisitingCostCoeff = 1, FinishingCostCoeff = 1;
  std::int64_t WeavingCost = 0, WarpingCost = 0, DyingCost = 0;
  std::int64_t DraftingCost = 0, VisitingCost = 0, FinishingCost = 0;

  // Towel (terry) fabric.
  bool TowelMode = false;
  TMatrix TowelPileMarks;  // [PegPlanPicks][DraftingRepeat], built by the reader

  // Jacquard point paper.
  std::int32_t JacquardFabricKind = 0;  // 0 damask, 1 complex, 2 shaded, 3 photo-realistic, 4 colour shade
  std::shared_ptr<TZDataBitMap> DesignImage;
  std::int32_t DesignColourCount = 0;
  std::shared_ptr<TZDataBitMap> DesignPickStrip;
  std::shared_ptr<TZDataBitMap> DesignEndStrip;
  std::shared_ptr<TZDataBitMap> TowelLayerImage;
  std::int32_t JacquardWarpLayers = 1;
  std::int32_t JacquardWeftLayers = 1;
  std::int32_t WarpPriority = 0;
  std::int32_t WeftPriority = 0;
  std::array<std::array<std::int32_t, MaxJacquardLayers>, MaxDesignColours> DesignColourWarpPatterns{};
  std::array<std::array<std::int32_t, MaxJacquardLayers>, MaxDesignColours> DesignColourWeftPatterns{};
  std::array<std::int32_t, MaxDesignColours> DesignColourWarpPatternLengths{};
  std::array<std::int32_t, MaxDesignColours> DesignColourWeftPatternLengths{};
  std::shared_ptr<TZDataBitMap> FinalWeaveMap;
  // The card's companions, made by the card generation beside FinalWeaveMap.
  std::shared_ptr<TZDataBitMap> FinalWeavePickStrip;  // 9 (15 towel) columns x card picks
  std::shared_ptr<TZDataBitMap> FinalWeaveEndStrip;   // card ends x 4 rows
  std::shared_ptr<TZDataBitMap> FinalSelvedgeMap;     // widest selvedge weave x card picks
  std::shared_ptr<TZDataBitMap> FinalDesignPreview;   // design colour of each card cell
  bool FinalWeaveApplied = false;
  std::array<std::shared_ptr<TDibImage>, 16> SelvedgeWeaves;
  std::shared_ptr<TZBitmap> MixerImage;
  // [design colour][warp layer][lat]
  TLazyHeapArray<std::array<std::array<std::shared_ptr<TDibImage>, LisageLayers>, LisageLayers>, MaxDesignColours>
      JacquardCellWeaves;

  // The rest of the point paper: strips, lats and the separated layer.
  std::array<std::uint8_t, 8> DesignReservedWords{};
  std::vector<TRGBQuad> SeparationPalette;
  std::vector<std::vector<std::uint16_t>> SeparationPixels;  // [column][line]
  std::int32_t EndStripRows = 10;
  std::int32_t PickStripLats = 10;
  std::array<std::uint8_t, LisageLayers> WarpLayerFlags{};
  std::array<std::uint8_t, LisageLayers> LatFlags{};
  std::array<std::uint8_t, LisageLayers> LatRegulatorFlags{};
  bool AutoSequenceReplication = true;
  std::shared_ptr<TZDataBitMap> WarpColourUsageMap;
  std::shared_ptr<TZDataBitMap> WeftColourUsageMap;
  std::vector<std::vector<std::int32_t>> LatTable;  // per design line, bottom line first
  std::vector<std::int32_t> DesignPickPatternNumbers;
  std::vector<std::int32_t> DesignEndPatternNumbers;
  std::vector<std::array<std::uint8_t, MaxJacquardLayers>> TowelLayerRows;
  std::vector<std::int32_t> LegacyLatNumbers;
  std::int32_t LegacyLatCount = 0;

  // The lisage: per design colour and layer the checks and numbers of the
  // jacquard form's grid, the names of the cell weaves and their shades. The
  // numbers are the grid's links, which card generation follows: per lat (warp)
  // code the lat (warp) of the cell weaves serving it, 0-based, as read.
  std::array<std::array<std::uint8_t, LisageLayers>, MaxDesignColours> LisageWeftChecks{};
  std::array<std::array<std::uint8_t, LisageLayers>, MaxDesignColours> LisageWarpChecks{};
  std::array<std::array<std::int32_t, LisageLayers>, MaxDesignColours> LisageWeftNumbers{};
  std::array<std::array<std::int32_t, LisageLayers>, MaxDesignColours> LisageWarpNumbers{};
  std::array<bool, MaxDesignColours> CompoundWeaveColours{};
  TLazyHeapArray<std::array<std::array<std::string, LisageLayers>, LisageLayers>, MaxDesignColours> JacquardCellWeaveNames;
  THeapArray<std::array<std::array<std::uint8_t, LisageLayers>, LisageLayers>, MaxDesignColours> LisageShadeMarks;
  THeapArray<std::array<std::array<std::uint8_t, LisageLayers>, LisageLayers>, MaxDesignColours> LisageShadeValues;
  // The tables of the first lisage layout, kept as read.
  struct TLegacyLisage {
    std::array<std::array<std::uint8_t, 16>, 10> Checks{};
    std::array<std::int32_t, 10> Counts{};
    std::array<std::int32_t, 10> Values{};
    std::array<std::vector<std::int32_t>, 10> Lists;
    std::int32_t Extra = 0;
    std::vector<std::int32_t> Numbers;
    std::array<std::array<std::uint8_t, 16>, 32> Rows{};
  } LegacyLisageTables;

  // File identity.
  std::string FabricFileName;
  std::string FabricFilePath;

  // Colour slot of body end k: the sequence runs over the whole width, left
  // selvedge first, unless the selvedges take their own colours.
  std::uint8_t WarpSlotOfBodyEnd(std::int64_t k, bool independentSelvedges) const;
  // The weave point (0 = raised) of any end and pick, from WeaveMatrix.
  std::uint8_t WeavePoint(std::int64_t end, std::int64_t pick) const;
  // Point of the peg plan, 1 (lowered) for a shaft outside the plan.
  std::uint8_t PegPoint(std::int64_t pick, std::int64_t shaft) const;

  // Draws the 16 start colours and gives every colourway's first 16 yarns them.
  void SetStartColours(std::uint32_t seed, const TColourToLab& toLab = SrgbToLabBytes);
  // Every colour slot, colourway table and yarn back to the start values.
  void ResetPalette(std::uint32_t seed, const TColourToLab& toLab = SrgbToLabBytes);
};

// Entry i of a sequence with repeat R, for any i >= 0: direct below 50000,
// through the repeat above (the tail holds the repeat continued).
template <class Seq>
inline auto SequenceAt(const Seq& s, std::int64_t i, std::int32_t repeat) -> typename Seq::value_type {
  if (i >= 0 && i < MaxSequenceEntries) return s[std::size_t(i)];
  if (repeat < 1 || i < 0) return s[0];
  return s[std::size_t(i % std::min(repeat, MaxSequenceEntries))];
}

// Entry i of Denting for any i >= 0: past 50000 the copies of an
// alternating repeat are inverted every other time, as the refill writes them.
std::uint8_t DentingAt(const TByteSequence& denting, std::int32_t repeat, std::int64_t i);
inline std::uint8_t DentingAt(const TFabricDocument& doc, std::int64_t i) {
  return DentingAt(doc.Denting, doc.DentingRepeat, i);
}
