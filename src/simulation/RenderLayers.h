// What the renderer's drawing and crossing steps share: the yarn-slot coding
// of the pixels' fourth byte, the index images that say which end or pick is
// seen at a pixel, and a read-only view of the crossing matrix.
#pragma once

#include <cstdint>
#include <vector>

class TDibImage;

// Fourth byte of a simulation pixel. Every one of the 32 colour slots of each
// direction keeps its own code, so warp 16 can never read as weft 0.
inline constexpr std::uint8_t WarpSlotCount = 32;
inline constexpr std::uint8_t WarpSlotAlpha(int colour) { return static_cast<std::uint8_t>(colour & 31); }
inline constexpr std::uint8_t WeftSlotAlpha(int colour) { return static_cast<std::uint8_t>(32 + (colour & 31)); }
// Yarn pixels carry a slot below 64; background alpha is 200 or 255.
inline constexpr bool IsYarnAlpha(std::uint8_t a) { return a < 64; }
inline constexpr bool IsWarpAlpha(std::uint8_t a) { return a < 32; }
inline constexpr bool IsWeftAlpha(std::uint8_t a) { return a >= 32 && a < 64; }

// End and pick numbers of the fabric, 32 bits wide so that no number can
// alias "none" or wrap, whatever the start end and pick of the run.
inline constexpr std::uint32_t NoYarnIndex = 0xFFFFFFFFu;

class TIndexImage {
public:
  TIndexImage() = default;
  TIndexImage(int width, int height) { SetSize(width, height); }
  // Every index becomes NoYarnIndex.
  void SetSize(int width, int height);
  void FillNone();
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::uint32_t At(int x, int y) const { return Row(y)[x]; }

private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// One drawing layer: a 32-bit Lab picture and its index image of equal size.
struct TYarnLayer {
  TDibImage* Colour = nullptr;
  TIndexImage* Index = nullptr;
  bool Valid() const;
};

// M(p, e) for absolute pick p and end e: non-zero when the weft lies over
// the warp. Rows beyond the stored ones read 0 (warp on top).
class TCrossingView {
public:
  TCrossingView() = default;
  // rows x columns bytes, row-major; firstPick and firstEnd are the numbers
  // of row 0 and column 0.
  TCrossingView(const std::uint8_t* cells, std::int64_t rows, std::int64_t columns, std::int64_t firstPick = 0,
                std::int64_t firstEnd = 0, std::int32_t pegPlanPicks = 1);
  std::uint8_t At(std::int64_t pick, std::int64_t end) const {
    const std::int64_t r = pick - firstPick_, c = end - firstEnd_;
    if (r < 0 || r >= rows_ || c < 0 || c >= columns_) return 0;
    return cells_[r * columns_ + c];
  }
  // The row of pick p, or nullptr outside.
  const std::uint8_t* RowOf(std::int64_t pick) const {
    const std::int64_t r = pick - firstPick_;
    return (r < 0 || r >= rows_) ? nullptr : cells_ + r * columns_;
  }
  std::int64_t FirstEnd() const { return firstEnd_; }
  std::int64_t Columns() const { return columns_; }
  // The pick below p: one weave repeat later for the first row, so that it
  // has a predecessor.
  std::int64_t PickBelow(std::int64_t pick) const { return pick - 1 < firstPick_ ? pick - 1 + pegPlanPicks_ : pick - 1; }
  // The end left of e, e itself at the first column.
  std::int64_t EndLeft(std::int64_t end) const { return end - 1 < firstEnd_ ? firstEnd_ : end - 1; }

private:
  const std::uint8_t* cells_ = nullptr;
  std::int64_t rows_ = 0, columns_ = 0, firstPick_ = 0, firstEnd_ = 0;
  std::int32_t pegPlanPicks_ = 1;
};
