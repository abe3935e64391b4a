/*
 * Draw turns the marks of the visible cells into an image of one pixel per cell, and Paint
 * stretches that image over the magnified card view at the given opacity.
 */
#include "jacquard/ui/FloatOverlay.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

void TFloatOverlay::Draw(const TFloatCard& card, const TFloatFilter& filter, int e0, int p0, int vw, int vh, int hl,
                         int wl) {
  image_ = QImage();
  if (!card.HoldsData() || vw <= 0 || vh <= 0) return;
  const std::vector<std::uint32_t> marks = BuildFloatMarks(card, filter, e0, p0, vw, vh, hl, wl);
  image_ = QImage(vw, vh, QImage::Format_ARGB32);
  for (int y = 0; y < vh; ++y)
    std::memcpy(image_.scanLine(y), marks.data() + std::size_t(y) * std::size_t(vw), std::size_t(vw) * 4);
}

void TFloatOverlay::Paint(QPainter& p, int scale, int opacity) const {
  if (image_.isNull() || scale <= 0 || opacity <= 0) return;
  p.save();
  // Without smoothing a mark keeps its hard edges: at scale 8 one pixel becomes an 8 x 8 square.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setOpacity(std::min(opacity, 255) / 255.0);
  p.drawImage(QRect(0, 0, image_.width() * scale, image_.height() * scale), image_);
  p.restore();
}
