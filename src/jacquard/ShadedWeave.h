// A shaded weave turns one base weave into a ramp of shade levels: each grey
// of a design cell picks how many extra warp points the weave gets there. The
// threshold pattern is the smooth alternative, one threshold a weave cell.
// Weave cells: 0 warp up, 255 weft up; greys 0 black to 255 white.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TDibImage;
class TZDataBitMap;

// Chooses the threshold pattern over the levels for every shaded weave
// ([Jacquard] "ShadedMethod" = 1).
extern bool ShadedMethodSmooth;

// Count entries: 0, 2, 4, ... then 1, 3, 5, ...
void SpreadOrder(std::vector<std::int32_t>& seq, int count);

class TPattern {
public:
  void Build(const TDibImage& weave);
  // 255 (weft up) once grey reaches the cell's threshold, else 0.
  std::uint8_t GetPoint(std::int64_t x, std::int64_t y, std::uint8_t grey) const;
  // As GetPoint at x and y already wrapped (0 <= column < Width, 0 <= row < Height).
  std::uint8_t PointAt(int column, int row, std::uint8_t grey) const;
  int Width = 0, Height = 0;
  std::vector<double> Thresholds;     // Height x Width, rows from the top
  std::vector<std::uint8_t> Marks;    // 1 on the weave's warp points
};

class TShadedWeave {
public:
  TShadedWeave();
  ~TShadedWeave();
  TShadedWeave(const TShadedWeave&) = delete;
  TShadedWeave& operator=(const TShadedWeave&) = delete;

  // From an 8-bit base weave; reads ShadedMethodSmooth once, here. False, with
  // no levels, for a weave whose levels ShadedWeaveFits refuses.
  bool Build(const TDibImage& weave);
  // The weave cell for design column x, row y and the grey; 0 is warp up.
  std::uint8_t GetPoint(std::int64_t x, std::int64_t y, std::uint8_t grey) const;
  // As GetPoint at x and y already wrapped (0 <= column < Width, 0 <= row < Height),
  // for loops that step through the weave instead of dividing a cell.
  std::uint8_t PointAt(int column, int row, std::uint8_t grey) const;

  std::unique_ptr<TDibImage> LevelImage;
  std::int32_t Width = 0, Height = 0;
  std::int32_t LevelCount = 0;
  // Levels stacked top to bottom; set before Build.
  bool Vertical = false;

private:
  void BuildHorizontal(const TDibImage& weave);
  void BuildVertical(const TDibImage& weave);
  bool smooth_ = false;
  TPattern pattern_;
};

// Target: a map on a private temporary file, every source pixel a factorX x factorY
// block; the source's palette and format (8-bit bytes, others 3-byte pixels).
// The level picture grows with the cube of the weave's side: past a limit it
// is refused rather than overflowing its sizes or the memory. Always true with
// the threshold pattern (ShadedMethodSmooth).
bool ShadedWeaveFits(const TDibImage& weave, bool vertical);

void ScaleDataBitmapBlocks(const TZDataBitMap& source, std::shared_ptr<TZDataBitMap>& target, int factorX,
                           int factorY);
