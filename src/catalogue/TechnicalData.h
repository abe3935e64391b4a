// The figures of the technical data form ("Données Techniques"): reed width,
// finished dents, weft densities per density index with the regulator picks
// left out, beam warp lengths, the selvedge denting, the unit captions, and
// the OK that writes the form's values back into the fabric in a fixed order.
// Everything is in base units: centimetres, per centimetre, percent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/FabricTypes.h"

class TDM;
struct TFabricDocument;

inline constexpr int DataFormIndices = 16;  // density indices and beams

// Message keys of the form's captions for the [Units] settings of "Vexa.ini";
// none for a value outside the tables.
struct TWidthCaptionKeys {
  std::string Reed, Raw, Finished;
};
struct TDensityCaptionKeys {
  std::string Reed, GreyEnds, FinishedEnds, LoomPicks, FinishedPicks, GridHeader;
};
struct TLengthCaptionKeys {
  std::string Length, Loss;
};
std::optional<TWidthCaptionKeys> WidthCaptionKeys(long long unit);
std::optional<TDensityCaptionKeys> DensityCaptionKeys(long long unit);
std::optional<TLengthCaptionKeys> LengthCaptionKeys(long long unit);

// A number typed in the user's locale (blanks around allowed); none when the
// text is empty or no number.
std::optional<long double> ParseFormNumber(const std::string& text, char decimalSeparator);
// The shortest decimal text of the value, at most 15 significant digits.
std::string GeneralNumberText(long double value, char decimalSeparator);
// Fixed-point text with the given decimals.
std::string FixedNumberText(long double value, int decimals, char decimalSeparator);

// round(100 x dents / reed number) / 100; none for a reed number of 0.
std::optional<long double> ReedWidthOf(std::int32_t dents, long double reedNumber);
// round(100 x reed width x reed number / finished width) / 100; none for a finished width of 0.
std::optional<long double> FinishedDentsOf(long double reedWidth, long double reedNumber, long double finishedWidth);

// The picks of one repeat span: the larger of the density and regulator repeats.
std::int32_t DensityPickSpan(const TFabricDocument& doc);
std::int32_t CountPicksOfDensity(const TFabricDocument& doc, int index);
// density and shrinkage as the form reads them: none when their text is no
// number. Regulator picks add picks without adding length.
long double FinishedWeftDensity(const TFabricDocument& doc, int index, std::optional<long double> density,
                                std::optional<long double> shrinkage);
// finished[i]: the finished density of index i (0 when none).
long double MeanFinishedWeftDensity(const TFabricDocument& doc, const std::array<long double, DataFormIndices>& finished);
// A beam's warp length; 0 when a text was no number or a percentage is 100.
long double BeamLengthOf(long double finishedLength, std::optional<long double> weavingIn, bool lossIsNumber,
                         std::optional<long double> waste, long double shrinkage, long double workLoss);

// Dents of n ends alternating 0 and 1 over both selvedge dentings; nothing for n below 1.
void ApplySelvedgeDenting(TFabricDocument& doc, std::int32_t endsPerDent);

// Everything the form holds when OK is pressed, as its controls give it.
struct TDataFormEntries {
  long double LoomPicks = 0;  // Ed_duites
  long double ReedNumber = 0;
  long double SeparatorPercent = 0, RawWidth = 0, FinishedWidth = 0;
  std::int32_t TotalEnds = 0, SelvedgeEndsPerDent = 0, LeftSelvedgeEnds = 0, RightSelvedgeEnds = 0;
  // Column 1 of the density grid, rows 1..16.
  std::array<std::string, DataFormIndices> DensityCells;
  std::array<long double, DataFormIndices> WorkDensities{}, WorkBeamLengths{}, WorkBeamLosses{};
  // Rows 1..4 of the beam grid, per beam.
  std::array<std::array<std::string, 4>, DataFormIndices> BeamCells;
  long double WeftWaste = 0, FinishedLength = 0, WarpFinishedDensity = 0, WarpDensity = 0;
  long double WeftFinishedDensity = 0, Shrinkage = 0;
  double DeliveryDate = 0;
  std::string WeaveName, DesignName, CardName, QualityText, FinishingText, CustomerText, DraftingName;
  // Warping, drafting, weaving, visiting, dying, finishing.
  std::array<float, 6> CostCoeffs{1, 1, 1, 1, 1, 1};
  std::array<long double, 6> CostAmounts{};
  // Warping, drafting, weaving, finishing.
  std::array<std::vector<std::string>, 4> Memos;
  std::array<std::string, ArticleTextCount> Texts;  // Text1..Text10
};

struct TDataFormOkResult {
  // False when the body ends were below 1: TotalEnds was raised and the rest
  // of the form was not written.
  bool Written = true;
  std::int32_t RaisedTotalEnds = 0;
};
// The OK sequence, up to the layout of the technical section.
TDataFormOkResult ApplyDataFormEntries(TDM& dm, const TDataFormEntries& entries, char decimalSeparator);
