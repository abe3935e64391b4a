// Small shared routines of the data module: temporary names and the user's
// folders, copies and masks of 32-bit pictures, the byte coding of CIELAB
// used by the simulation buffers, the program's resource pictures, the
// mixer image, the pile-tuft bitmap, ruler ticks and blob texts. 32-bit
// pictures are 32-bit TDibImage objects; alpha is the top byte of a pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ParamYarnImage.h"
#include "imaging/ZTypes.h"

class TDataSet;
class TDibImage;
class TZBitmap;
class TZDataBitMap;

// L* x 2.55 and a* (or b*) + 128, rounded half to even and held to 0..255.
int LabLToByte(long double L);
int LabABToByte(long double ab);

// A new empty file "ZQF-" + GUID + ".tmp" (or "ZQF" + GUID + ".fmp") made
// exclusively in the private temporary folder. Throws EFileError when
// none can be made.
std::string MakeTempFileName();
std::string MakeTempFmpFileName();

// The user's folders, with trailing slash.
std::string GetAppDataFolder();
std::string GetDocumentsFolder();
// The folder the program is installed under; "<unknown>" when not found.
std::string GetProgramFilesFolder();

// Copies a 32-bit picture's pixels into another, re-made at its size and row
// order. False (target untouched) when the source is not 32-bit.
bool Bitmap32ToDib(const TDibImage& bitmap, TDibImage& dib);
bool DibToBitmap32(const TDibImage& dib, TDibImage& bitmap);
// Alpha 200 (the background mark) becomes 0, every other alpha 255.
void BackgroundAlphaToMask(TDibImage& bitmap);
// Removes the rows at the top that hold no opaque pixel (alpha not 0).
void TrimTransparentTopRows(TDibImage& bitmap);
// The background pixel takes the foreground when that one is not
// transparent (value above $FFFFFF).
void CombineOpaquePixels(std::uint32_t foreground, std::uint32_t& background, std::uint32_t masterAlpha);

// Random(n) of the program: 0..n-1, 0 when n < 1.
using TRandomFunc = std::function<int(int)>;
// Draws a pile shape (the simulation's cardinal spline through the points,
// three shades of the colour) on the bitmap at the offset.
using TPileShapeDrawer = std::function<void(TDibImage& bitmap, const std::vector<TPoint>& points, int splineSteps,
                                            const TLabBytes& colour, int lightnessDelta, int outlineWidth,
                                            int offsetX, int offsetY)>;
// One randomised pile tuft: sized, drawn by drawer, its empty top rows trimmed.
void BuildPileShapeBitmap(int width, int height, int lightnessDelta, int widthVariation, int heightVariation,
                          int outlineWidth, const TLabBytes& colour, TDibImage& bitmap, const TRandomFunc& random,
                          const TPileShapeDrawer& drawer);

// An 8-bit data bitmap as wide as the source is high: pixel (x, y) of the
// result is pixel (y, x) of the 8-bit source, palette kept.
std::unique_ptr<TZDataBitMap> TransposeToDataBitmap(const TZBitmap& source);

// The program's resource pictures (resources/pictures/<name>.png or .bmp).
// Throw EFileError when the picture is missing or cannot be read.
void LoadPngResourceToBitmap32(const std::string& name, TDibImage& bitmap);
void LoadImageResourceToZBitmap(const std::string& name, TZBitmap& raster);
void LoadDibResource(const std::string& name, TDibImage& dib);
std::string ResourcePicturePath(const std::string& name, const std::string& extension);

// The 20 entries of the system's default palette.
const std::vector<TPalEntry>& SystemPaletteEntries();
// 17 x 16 pixels, 8-bit, 17 colours: row 15 - i holds two pixels of colour
// i and then the background colour (entry 16).
void ResetMixerImage(TZBitmap& mixer);
TPalEntry MixerBackgroundColour();

// The ticks of a ruler as lines (inclusive end points); kind 0 long,
// 1 middle, 2 short. Every tenth tick is long, every fifth middle.
struct TRulerTick {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Kind = 0;
  friend bool operator==(const TRulerTick&, const TRulerTick&) = default;
};
std::vector<TRulerTick> HorizontalRulerTicks(int width, int height, bool fromBottom, int count);
std::vector<TRulerTick> VerticalRulerTicks(int width, int height, bool fromLeft, int count);

// The lines as one text (each line ended by CR LF) into a blob field of
// the current record, which must be in edit or insert mode.
void SaveStringsToBlobField(const std::vector<std::string>& lines, TDataSet& table, int field);
std::vector<std::string> LoadStringsFromBlobField(const TDataSet& table, int field);
// The lines of a text as a memo takes them: split at LF, a CR before it
// dropped, no empty line after a final line end.
std::vector<std::string> TextLines(const std::string& text);
// The lines as one text, each ended by CR LF.
std::string LinesText(const std::vector<std::string>& lines);
