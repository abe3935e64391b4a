// Anti-moire printing of simulation pictures: the picture is resampled to
// device pixels on worker threads, tile by tile, and copied 1:1 onto the
// printer, so that the printer's own scaling never beats against the weave.
// Picture files larger than the memory budget are printed in passes of rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/DibImage.h"

// What the print paths draw on: a 32-bit picture copied 1:1 at (x, y), in
// the device pixels of the page's drawing origin.
class TPrintCanvas {
public:
  virtual ~TPrintCanvas() = default;
  virtual void DrawImage32(const TDibImage& image, int x, int y) = 0;
  // The printer's own scaling of a picture into destination (no
  // anti-moire); by default a draft resampling copied 1:1.
  virtual void StretchImage32(const TDibImage& image, TDibRect destination);
  // A solid rectangle; colour 0xRRGGBB.
  virtual void FillRect(TDibRect rect, std::uint32_t colour);
};

// The bands of one resampling call; more would only queue on the workers.
inline constexpr int MaxPrintResampleBands = 64;

// Stretches srcRect of src into dstRect of dst on `bands` worker threads
// (capped); the pixels are the same for every band count.
void ResampleBitmap32Banded(const TDibImage& src, TDibImage& dst, TDibRect srcRect, int bands, bool highQuality,
                            TDibRect dstRect);

// One tile of the destination and the source rectangle it is resampled from.
struct TResampledTile {
  TDibRect Destination;
  TDibRect Source;
  bool operator==(const TResampledTile&) const = default;
};
// Tiles of tile x tile device pixels from the destination's top-left corner,
// column by column; the last column and row are narrower.
std::vector<TResampledTile> ResampledTileLayout(TDibRect destination, int sourceWidth, int sourceHeight, int tile);

struct TResamplePrintOptions {
  int Bands = 1;             // PrintResampleThreads
  bool VeryHighQuality = false;
};

// Anti-moire drawing of a whole 32-bit picture into destination (tile 1024
// for every caller). False, with the message shown, for an empty source.
bool DrawBitmapInResampledTiles(TPrintCanvas& canvas, const TDibImage& source, TDibRect destination, int tile,
                                const TResamplePrintOptions& options);

// How a picture file of width x height is printed within budget bytes.
struct TPrintPassPlan {
  bool Whole = false;          // loaded and drawn at once
  std::int64_t RowsPerPass = 0;  // r
  std::int64_t Passes = 0;       // P
  std::int64_t LeftoverRows = 0; // L, the picture's top rows
};
// P = ceil(H / r0) passes of r = H div P rows, so that no pass holds more
// than the budget; a budget below one row still prints one row a pass.
TPrintPassPlan PlanPrintPasses(std::int64_t width, std::int64_t height, std::uint64_t budget);

// The pass budget: without checkMemory 100,000,000 bytes; with it the free
// memory less the reserve (at most 1,000,000,000), or the free memory when
// the reserve takes it all.
std::uint64_t PrintMemoryBudget(bool checkMemory, std::int64_t reserveMegabytes, std::uint64_t freeBytes);
// The available physical memory of the data module's memory snapshot,
// refreshed. The largest allocatable block and the working-set trim of
// other systems have no meaning under an overcommitting virtual memory, so
// the free memory alone is the measure.
std::uint64_t AvailablePhysicalBytes();
// [Simulation] "Memoire" of the reserve file in the per-user settings
// folder; 128 when the file or the key is missing or not a number.
std::int64_t ReadPrintMemoryReserve(const std::string& settingsFolder);

struct TPassPrintOptions : TResamplePrintOptions {
  std::uint64_t Budget = 100'000'000;
};
// Statistics of one file print, for tests and the benchmark.
struct TPassPrintResult {
  bool Printed = false;
  TPrintPassPlan Plan;
  std::uint64_t LargestPassBytes = 0;
};
// Prints a 32-bit strip file (bottom-up rows) into destination. A missing,
// truncated or other file is refused with "Cannot find the bitmap to print".
TPassPrintResult PrintBmpFileInPasses(const std::string& fileName, TDibRect destination, TPrintCanvas& canvas,
                                      const TPassPrintOptions& options);

// The band printer of picture files: bands of at most bandBytes of rows
// (at least one row), each scaled by the printer into its share of
// destination. False, with nothing more drawn, when the file cannot be read.
bool PrintBmpFileInBands(const std::string& fileName, TDibRect destination, TPrintCanvas& canvas,
                         std::uint64_t bandBytes);

// The print path of the 3D simulation object, by the two settings
// "Reduce memory needs" and "Resample Print outputs".
struct TSimulationPictureOptions {
  bool ReduceMemory = true;
  bool ResampleOutputs = false;
  TPassPrintOptions Pass;
  std::uint64_t BandBytes = 6'400'000;
  bool UseBackground = false;
  std::uint32_t Background = 0xFFFFFF;  // 0xRRGGBB
};
enum class TSimulationPictureOutcome {
  Printed,
  NoFile,      // "Fichier Haute Résolution non trouvé": the background only
  Failed,      // shown; the rest of the page prints
  AbortJob,    // the band printer failed: the print job is to be aborted
};
TSimulationPictureOutcome PrintSimulationPicture(const std::string& fileName, TDibRect rect, TPrintCanvas& canvas,
                                                 const TSimulationPictureOptions& options);

// The largest rectangle of the picture's proportions that fits the page,
// centred on it, and the file printed there.
TDibRect CentredPrintRectangle(double width, double height, int pageWidth, int pageHeight);
TPassPrintResult PrintSimulationFileCentred(const std::string& fileName, TPrintCanvas& canvas, double width,
                                            double height, int pageWidth, int pageHeight,
                                            const TPassPrintOptions& options);

// The page grid of a multi-page print: columns x rows sheets of the usable
// page, and the picture's offset on it.
struct TPrintPageGrid {
  int Width = 0, Height = 0;  // picture in printer pixels
  int Columns = 0, Rows = 0;
  int OffsetX = 0, OffsetY = 0;
  // Where the picture lies on the sheet of column c and row r (1-based).
  TDibRect SheetPlacement(int column, int row, int usableWidth, int usableHeight) const;
};
TPrintPageGrid PlanPrintPageGrid(double widthInches, double heightInches, double dpiX, double dpiY,
                                 int usableWidth, int usableHeight, bool centre);

// The print area of the page with footer, in millimetres from the page's
// top-left corner (set by the print area dialog); an empty area is the
// whole usable page.
struct TSimulationPrintArea {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool IsEmpty() const { return !(Right > Left) || !(Bottom > Top); }
};
TSimulationPrintArea& SimulationPrintArea();
