// The finishing effects of the band renderer that lighten, whiten or scatter
// the pixels of a finished band: washed-out look, economic print, felting,
// crinkle, pressure and shading.
// Each has a routine over a slice of rows (what one worker runs) and a band
// driver that cuts the band into slices on the pool; the random tables are
// drawn once per run and every row starts its cursors at a place set by its
// picture row, so a picture does not depend on the worker count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TBandWorkerPool;
class TDibImage;
struct TBandEffects;

// The triangle above the diagonal from the picture's top-left corner (column
// 0, row 0) to its bottom-right one (column width - 1, row diagonalHeight).
struct TEffectTriangle {
  std::int64_t ZoneTop = 0;         // picture row of the band's first row
  std::int64_t DiagonalHeight = 0;  // TotalHeightPx
};

// Shared by every worker of a run; read-only while the workers run.
struct TDelavageTable {
  std::int32_t Intensity = -1;  // the intensity the values were drawn for
  std::vector<std::uint8_t> Values;  // 65536 values Random(Trunc(intensity x 2.55))
};
struct TFeltingTables {
  std::int32_t Radius = -1;
  std::vector<std::int32_t> Displacement;  // 65536 values Random(2 x radius)
  std::vector<std::uint8_t> Chance;        // 1000 values Random(20)
};

// Draws the tables from random(n) in 0..n-1.
void DrawDelavageTable(TDelavageTable& table, int intensity, const std::function<int(int)>& random);
void DrawFeltingTables(TFeltingTables& tables, int radius, const std::function<int(int)>& random);

// Washable flags per slot (warp colours 0..31, weft colours 32..63); null
// lightens every pixel of the triangle, the background too.
using TWashableSlots = std::array<bool, 64>;

void DelavageRows(TDibImage& band, const TDelavageTable& table, const TEffectTriangle& tri,
                  const TWashableSlots* washable, int firstRow, int lastRow);
// Washable yarns only.
void ApplyDelavage(TDibImage& band, const TDelavageTable& table, const TEffectTriangle& tri,
                   const TWashableSlots& washable, TBandWorkerPool& pool);
// Every pixel of the triangle.
void ApplyDelavageAll(TDibImage& band, const TDelavageTable& table, const TEffectTriangle& tri,
                      TBandWorkerPool& pool);

void EconomicRows(TDibImage& band, const TEffectTriangle& tri, int firstRow, int lastRow);
void ApplyEconomic(TDibImage& band, const TEffectTriangle& tri, TBandWorkerPool& pool);

// The band copied into work on the pool, or into spare when work is larger
// than the band (the partial zone); null when neither can hold it.
const TDibImage* BandWorkCopy(const TDibImage& band, TDibImage& work, TDibImage& spare, TBandWorkerPool& pool);

// Reads work (a copy of the band of the same size), writes rows of band.
void FeutrageRows(TDibImage& band, const TDibImage& work, const TFeltingTables& tables, int chance,
                  std::int64_t zoneTop, int firstRow, int lastRow);
// Copies the band into work, then scatters the band's pixels. False (and
// nothing done) when work cannot hold the copy.
bool ApplyFeutrage(TDibImage& band, TDibImage& work, const TFeltingTables& tables, int chance, std::int64_t zoneTop,
                   TBandWorkerPool& pool);

// A grey picture pressed into the lightness of every pixel (background too):
// picture row Round((zoneTop + y) x ScaleY) and column Round(x x ScaleX),
// both wrapped; levels above Mean lighten, below darken, by Intensity x 82 /
// 8192 a level. Without a usable 8-bit picture nothing changes.
struct TGreyRelief {
  const TDibImage* Picture = nullptr;
  std::int64_t Mean = 0;
  double ScaleX = 1, ScaleY = 1;
  std::int32_t Intensity = 0;
};
inline constexpr std::int64_t ShadingNeutralLevel = 170;

void GreyReliefRows(TDibImage& band, const TGreyRelief& relief, std::int64_t zoneTop, int firstRow, int lastRow);
void ApplyPressure(TDibImage& band, const TGreyRelief& relief, std::int64_t zoneTop, TBandWorkerPool& pool);
// The fibre texture at one texture pixel a band pixel around grey 170.
void ApplyOmbrage(TDibImage& band, const TDibImage* texture, int intensity, std::int64_t zoneTop,
                  TBandWorkerPool& pool);

// A tiled Lab motif blended onto the yarns of the flagged slots (every pixel
// in towel mode): picture row Round((zoneTop + y) x ScaleY) and column
// Round(x x ScaleX), both wrapped. Motif pixels of alpha 20 or less never
// print; the rest blend by (Alpha + 1) x their alpha / 256 and leave alpha 0.
struct TOverPrint {
  const TDibImage* Picture = nullptr;
  double ScaleX = 1, ScaleY = 1;
  std::int32_t Alpha = 250;
  std::array<bool, 64> Slots{};  // warp colours 0..31, weft colours 32..63
  bool TowelMode = false;
};
void SurimpressionRows(TDibImage& band, const TOverPrint& overPrint, std::int64_t zoneTop, int firstRow, int lastRow);
void ApplySurimpression(TDibImage& band, const TOverPrint& overPrint, std::int64_t zoneTop, TBandWorkerPool& pool);

// Sine waves of lightness down the ends (warp) or along the picks (weft) of
// the flagged colours, on the calling thread. ColourBytes gives the colour
// of each end (or pick) run index the index layer holds; ColumnRandom the
// percentages that vary the frequency from one crinkled stripe to the next.
struct TCrinkle {
  std::array<bool, 32> Colours{};
  std::int32_t Undulation = 8;  // percent
  std::int32_t Relief = 25;     // lightness steps
  const std::vector<std::uint8_t>* ColourBytes = nullptr;
  const std::vector<std::uint8_t>* ColumnRandom = nullptr;
};
void ApplyCrinkleWarp(TDibImage& band, const TDibImage& warpIndex, const TCrinkle& crinkle, std::int64_t zoneTop);
void ApplyCrinkleWeft(TDibImage& band, const TDibImage& weftIndex, const TCrinkle& crinkle);

// Puts the effects above into the band renderer's steps.
void InstallFinishingEffects(TBandEffects& effects);
