// The marks of the long floats over the card view: built for the cells the
// view shows, then laid over them, magnified with the view, at the opacity
// of the form's blend bar.
#pragma once

#include <QImage>

#include "jacquard/FloatSearch.h"

class QPainter;

class TFloatOverlay {
 public:
  // The marks of a view of vw x vh cells whose first end is e0 and lowest
  // pick p0, for the limits hl (along ends) and wl (along picks).
  void Draw(const TFloatCard& card, const TFloatFilter& filter, int e0, int p0, int vw, int vh, int hl, int wl);
  void Clear() { image_ = QImage(); }
  bool Shown() const { return !image_.isNull(); }
  // One pixel per view cell, row 0 the view's top row.
  const QImage& Image() const { return image_; }

  // Lays the marks over cells of scale pixels from the painter's origin;
  // opacity 0 to 255 (0 leaves the cells alone, 255 shows the marks alone).
  void Paint(QPainter& p, int scale, int opacity) const;

 private:
  QImage image_;
};
