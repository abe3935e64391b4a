// The picture of a virtual yarn, generated from its record: a strip 20 rows
// high covering one colour cycle, with slanted bands for the twist, in
// byte-encoded Lab pixels (L, a, b, alpha), and the drawing routines it is
// painted with. Column positions wrap round the picture's width: the
// picture is one repeat of the yarn. Row 0 is the top row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "document/ParamYarnImage.h"

struct TYarnContext;

// Widest picture the generator makes before the irregular lengths.
inline constexpr int MaxVirtualYarnWidth = 262144;
// Widest picture the irregular lengths make.
inline constexpr int MaxIrregularYarnWidth = 60000;
// Colours the drawing tables hold.
inline constexpr int YarnDrawColourCount = 32;

// A packed colour: L, a, b, alpha.
using TYarnColour = std::array<std::uint8_t, 4>;
// Light (L + the shade amount), the colour, dark (L - the shade amount).
using TYarnTones = std::array<TYarnColour, 3>;

// What the generator fills before any routine draws, and the routines' work
// tables. One value per picture being built.
struct TYarnDrawState {
  int ColourCount = 0;
  std::array<int, YarnDrawColourCount> Weights{};
  std::array<TYarnTones, YarnDrawColourCount> Palette{};
  int ShadeAmount = 0;
  // Weight vectors along a speckled yarn, ColourCount entries each.
  std::vector<std::vector<int>> CombinationRows;
  // The current combination row as running totals of its weights: entry k of
  // the weighted list is the colour whose end first passes k. Kept as totals,
  // not repeated entries, so that a long speckled yarn does not rebuild a
  // list of thousands of colours for every column block.
  std::vector<int> WeightedEnds;
  TLabBytes MeanColour{};
  // The same seed gives the same picture: a yarn looks the same every time
  // its fabric is opened.
  std::mt19937 Generator{20u};

  // Uniform in 0..n-1; 0 when n < 1.
  int Random(int n);
  int CombinationRowCount() const { return int(CombinationRows.size()); }
  int WeightedCount() const { return WeightedEnds.empty() ? 0 : WeightedEnds.back(); }
  // Entry k (0..WeightedCount()-1) of the weighted list.
  const TYarnTones& WeightedTones(int k) const;
  // Palette entry i (clamped to the table) and its tones.
  const TYarnTones& Tones(int i) const;
};

// Byte 0 plus or minus s, within 0..255; the other bytes kept.
TYarnColour YarnLighten(TYarnColour c, int s);
TYarnColour YarnDarken(TYarnColour c, int s);
// The tones of a colour: light, itself, dark, all opaque.
TYarnTones YarnTonesOf(const TLabBytes& lab, int shadeAmount);

// Shading across the yarn: row y gains (10 - y) x amount / 10 (integer
// division); shiny rebuilds the 20 rows from the top row, lightest in the
// middle. Byte 0 only.
void YarnShadeRows(TDibImage& picture, int amount, bool shiny);
// Lightens opaque pixels by a sine along the repeat: the ends stay.
void YarnPrewashLighten(TDibImage& picture, int percent);
// The mean of the opaque pixels (each byte rounded; 0, 0, 0 without any)
// when there are several colours or the type is above 1, else the first
// colour. Kept in MeanColour too.
TLabBytes YarnAverageColor(const TDibImage& picture, TYarnDrawState& state, int colourCount, int yarnType);
// A slanted band of the three tones of a colour, lit from one side.
void YarnDrawTripleBand(TDibImage& picture, const TYarnDrawState& state, int x, int width, int height, int colourIndex,
                        float slope);
// The same pattern applied relatively to a band already drawn; mode 2
// leaves its middle rows.
void YarnShadeBandEdges(TDibImage& picture, const TYarnDrawState& state, int x, int width, int height, int mode,
                        float slope);
// Squares of random colours of the weighted list, four times finer than cellSize.
void YarnDrawSpeckle(TDibImage& picture, TYarnDrawState& state, int x, int width, int cellSize);
// Count slanted one-pixel lines; a colour runs for run + 1 lines (the first for run).
void YarnDrawRandomStripes(TDibImage& picture, TYarnDrawState& state, int x, int count, int height, int run,
                           float slope);
// Blocks 0 .. blocks - 1 of block columns each, block j at column j x block
// with the weighted colours of combination row j: the picture and the state
// YarnBuildWeightedColors and YarnDrawRandomStripes block after block give.
void YarnDrawRandomStripeBlocks(TDibImage& picture, TYarnDrawState& state, int blocks, int block, int height, int run,
                                float slope);
// A slanted band graded from one colour to another.
void YarnDrawGradientBand(TDibImage& picture, const TYarnDrawState& state, int x, int width, int height,
                          int fromIndex, int toIndex, float slope);
// The same straight, lightened in its top quarter and darkened in its bottom one.
void YarnDrawGradientRows(TDibImage& picture, const TYarnDrawState& state, int x, int width, int fromIndex,
                          int toIndex, int height);
// A straight band of one colour's tones.
void YarnDrawToneRows(TDibImage& picture, const TYarnDrawState& state, int x, int width, int colourIndex, int height);
// Step of steps from one colour to another, opaque; steps 0 gives from.
TYarnColour YarnBlendColor(TYarnColour from, TYarnColour to, int step, int steps);
void YarnMirror(TDibImage& picture);
// Replaces the picture by count copies side by side, each stretched by a
// random length varying by variation percent; count falls until the whole
// fits in MaxIrregularYarnWidth. Below two copies the picture is kept.
void YarnIrregularLengths(std::shared_ptr<TDibImage>& picture, TYarnDrawState& state, int variation, int& count);
// The weight rows along a speckled yarn, one colour's weight running down to
// 1 and back, count rows a step; 20 rows of the base weights for count <= 0.
int YarnBuildColorCombinations(TYarnDrawState& state, int count);
void YarnBuildWeightedColors(TYarnDrawState& state, int row);

// Replaces picture by the generated one (32-bit, 20 rows); the record gets
// its Nm, CountText, Twist (0 becomes 100), BandFirstRow and BandLastRow.
// state ends with the palette and the mean colour is not yet taken.
void GenerateVirtualYarnPicture(TParamYarnImage& record, std::shared_ptr<TDibImage>& picture, TYarnDrawState& state,
                                bool shiny = false, bool useDiskMemory = false);
void GenerateVirtualYarnPicture(TParamYarnImage& record, std::shared_ptr<TDibImage>& picture, bool shiny = false,
                                bool useDiskMemory = false);
// Generates the pictures of a virtual yarn, its display colour, the split
// and (with CompressYarnImages) the swap files. Colour gets the display colour.
// The generator works on a copy: the record gets its pictures, DisplayLab,
// Nm and CountText, and keeps every stored field as it was.
bool BuildVirtualYarnImages(TParamYarnImage& record, TColor& colour, const TYarnContext& context);
// The designer's preview: a new picture and its 32-bit copy, nothing else
// of the record changes.
void RebuildVirtualYarnPreview(TParamYarnImage& record, bool shiny = false);

// Target := source, then each pixel with probability chance/20 takes the
// source pixel up to radius rows and columns away (clamped to the picture).
void ScatterDibPixels(const TDibImage& source, TDibImage& target, int radius, int chance, std::mt19937& random);
// The same on a 32-bit bitmap in place, from a copy taken first, with the
// program's Random(n).
void ScatterBitmapPixels(TDibImage& bitmap, int radius, int chance, const std::function<int(int)>& random);
