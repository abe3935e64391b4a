// The picture of a virtual yarn, generated from its record: a strip 20 rows
// high covering one colour cycle, with slanted bands for the twist, in
// byte-encoded Lab pixels (L, a, b, alpha). The drawing steps (bands,
// stripes, speckle, gradients, shading, irregular lengths) are simple ones
// of our own until the simulation brings its yarn drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "document/ParamYarnImage.h"

struct TYarnContext;

// Widest picture the generator makes.
inline constexpr int MaxVirtualYarnWidth = 8192;

// Replaces picture by the generated one (32-bit, 20 rows); the record gets
// its Nm, CountText, Twist (0 becomes 100), BandFirstRow and BandLastRow.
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
// Mean L, a, b of the opaque pixels; false when there are none.
bool YarnAverageColor(const TDibImage& picture, TLabBytes& lab);
