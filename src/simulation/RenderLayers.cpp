/*
 * Sizes and clears the run-index image and sets the bounds of a crossing view, raising negative
 * sizes to 0.
 */
#include "simulation/RenderLayers.h"

#include <algorithm>

void TIndexImage::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, NoYarnIndex);
}

void TIndexImage::FillNone() { std::fill(pixels_.begin(), pixels_.end(), NoYarnIndex); }

// Null cells give a view of 0 rows and 0 columns whatever sizes come with them. The pick count is
// at least 1.
TCrossingView::TCrossingView(const std::uint8_t* cells, std::int64_t rows, std::int64_t columns, std::int64_t firstPick,
                             std::int64_t firstEnd, std::int32_t pegPlanPicks)
    : cells_(cells),
      rows_(cells ? std::max<std::int64_t>(rows, 0) : 0),
      columns_(cells ? std::max<std::int64_t>(columns, 0) : 0),
      firstPick_(firstPick),
      firstEnd_(firstEnd),
      pegPlanPicks_(std::max(pegPlanPicks, 1)) {}
