// The buttons of the picture views' layer tool bars within a window that show
// letters for want of a glyph, one "hint (letters)" a line, for a test that
// expects every layer and command of a form to have its picture.
#pragma once

#include <QWidget>
#include <string>

#include "imaging/zview/ui/ZLayerToolbar.h"

inline int ShownLayerButtons(const QWidget& window) {
  int n = 0;
  for (const TLayerToolButton* b : window.findChildren<TLayerToolButton*>()) n += !b->isHidden();
  return n;
}

inline std::string LayerButtonsWithoutGlyph(const QWidget& window) {
  std::string missing;
  for (const TLayerToolButton* b : window.findChildren<TLayerToolButton*>())
    if (!b->isHidden() && b->icon().isNull())
      missing += b->toolTip().toStdString() + " (" + b->text().toStdString() + ")\n";
  return missing;
}
