// Small helpers that the point-paper window's three source files share: the
// middle (JacquardF.cpp), the card side (JacquardFCard.cpp) and the lisage
// side (JacquardFLisage.cpp). Internal to those files; nothing else includes it.
#pragma once

#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "imaging/ZDataBitMap.h"
#include "jacquard/PointPaperViews.h"
#include "jacquard/WeaveThumbnail.h"
#include "jacquard/HoldsPicture.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

namespace jacquardform {

// The red lines among the navy grid lines of the views and strips.
inline constexpr QRgb GridLineRed = 0xFFFF0000;

// The rows of a 32-bit picture for the core cell painters; empty for a null picture.
inline TArgbRows ArgbRowsOf(QImage& img) {
  TArgbRows r;
  if (img.isNull()) return r;
  r.Bits = reinterpret_cast<std::uint32_t*>(img.bits());
  r.Stride = img.bytesPerLine() / 4;
  r.Width = img.width();
  r.Height = img.height();
  return r;
}

// The item chosen in the ribbon's combo box of that name; 0 without a ribbon.
inline int RibbonComboIndex(const char* name) {
  if (!MainForm || !MainForm->Ribbon()) return 0;
  auto* combo = qobject_cast<QComboBox*>(MainForm->Ribbon()->Control(name));
  return combo ? std::max(0, combo->currentIndex()) : 0;
}

// A weave thumbnail as a picture to draw in a grid cell; null for an empty one.
inline QImage ThumbnailPicture(const TWeaveThumbnail& t) {
  if (t.Empty()) return {};
  QImage img(t.Width, t.Height, QImage::Format_RGB32);
  for (int y = 0; y < t.Height; ++y)
    std::copy_n(t.Pixels.data() + std::size_t(y) * std::size_t(t.Width), t.Width, reinterpret_cast<QRgb*>(img.scanLine(y)));
  return img;
}

// Runs the closure when a dock is closed by its title button, so that the
// action that shows the dock can be unchecked.
class TDockCloseWatch : public QObject {
public:
  TDockCloseWatch(QDockWidget* dock, std::function<void()> closed) : QObject(dock), closed_(std::move(closed)) {
    dock->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Close && closed_) closed_();
    return false;
  }

private:
  std::function<void()> closed_;
};

}  // namespace jacquardform
