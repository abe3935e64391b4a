// A card of the fabric document written as rows from the top, '1' weft up
// (255) and '0' warp up (34), with the warp code of each end and the weft
// code of each row (-1: an empty pick); and main-window hooks that keep
// what the float panel and dialog tell the status bar.
#pragma once

#include <QColor>
#include <QImage>
#include <QListWidget>
#include <string>
#include <utility>
#include <vector>

#include "../JacquardFixture.h"
#include "document/FabricDocument.h"
#include "document/MainWindowHooks.h"

namespace floatfix {

inline void SetCard(TFabricDocument& d, const std::vector<std::string>& rows, std::vector<int> warp = {},
                    std::vector<int> weft = {}) {
  const int w = int(rows[0].size()), h = int(rows.size());
  warp.resize(std::size_t(w), 0);
  weft.resize(std::size_t(h), 0);
  d.FinalWeaveMap = jacfix::Map8(w, h, 256, 0);
  d.FinalWeavePickStrip = jacfix::Map8(9, h, 256, 255);
  d.FinalWeaveEndStrip = jacfix::Map8(w, 4, 256, 255);
  for (int r = 0; r < h; ++r) {
    for (int e = 0; e < w; ++e) d.FinalWeaveMap->SetByte(e, r, rows[std::size_t(r)][std::size_t(e)] == '1' ? 255 : 34);
    const int code = weft[std::size_t(r)];
    d.FinalWeavePickStrip->SetByte(0, r, std::uint8_t(code < 0 ? 253 : 16 + code));
  }
  for (int e = 0; e < w; ++e) d.FinalWeaveEndStrip->SetByte(e, 0, std::uint8_t(warp[std::size_t(e)]));
}

inline std::string CardRow(const TFabricDocument& d, int r) {
  std::string s;
  for (int e = 0; e < d.FinalWeaveMap->Width(); ++e) s += d.FinalWeaveMap->GetByte(e, r) == 255 ? '1' : '0';
  return s;
}

// Plain weave: no float either way.
inline std::vector<std::string> Plain(int w, int h) {
  std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '0'));
  for (int r = 0; r < h; ++r)
    for (int e = 0; e < w; ++e) rows[std::size_t(r)][std::size_t(e)] = (e + r) % 2 ? '0' : '1';
  return rows;
}

struct TStatusHooks : IMainWindowHooks {
  std::vector<std::pair<int, std::string>> Texts;
  std::vector<std::pair<int, int>> Progress;
  int ColourBoxRepaints = 0;
  void SetStatusText(int panel, const std::string& text) override { Texts.emplace_back(panel, text); }
  void SetStatusProgress(int position, int max) override { Progress.emplace_back(position, max); }
  void RepaintColourBox() override { ++ColourBoxRepaints; }
};

// Pixels of colour in the row of a list as a grab of window shows it: the
// swatch its delegate paints.
inline int SwatchPixels(const QImage& shot, QWidget& window, QListWidget& list, int row, const QColor& colour) {
  const QRect r = list.visualItemRect(list.item(row));
  const QPoint at = list.viewport()->mapTo(&window, r.topLeft());
  int n = 0;
  for (int y = at.y(); y < at.y() + r.height(); ++y)
    for (int x = at.x(); x < at.x() + r.width(); ++x) n += shot.pixelColor(x, y) == colour;
  return n;
}

}  // namespace floatfix
