// Checks a rendered picture against the yarn colours it must show: the middle
// of the picture, cut into 3 x 3 regions, must show each colour in every
// region. A black, empty or one-coloured picture fails; shading does not,
// since a lit yarn keeps its colour's hue.
#pragma once

#include <QColor>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

// True when the pixel is lit and points the way of the colour in RGB.
inline bool ShowsColour(const QColor& pixel, const QColor& colour) {
  const double p[3] = {double(pixel.red()), double(pixel.green()), double(pixel.blue())};
  const double c[3] = {double(colour.red()), double(colour.green()), double(colour.blue())};
  const double pn = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double cn = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (pn < 40 || cn <= 0) return false;
  return (p[0] * c[0] + p[1] * c[1] + p[2] * c[2]) / (pn * cn) > 0.97;
}

// The regions ("row,column: colour") that lack one of the colours.
inline std::vector<std::string> RegionsMissingYarnColours(const QImage& frame, const QColor& first, const QColor& second,
                                                          double share = 0.03) {
  std::vector<std::string> missing;
  if (frame.isNull()) return {"no picture"};
  const int x0 = frame.width() / 5, y0 = frame.height() / 5;
  const int w = frame.width() * 3 / 5 / 3, h = frame.height() * 3 / 5 / 3;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int n = 0, a = 0, b = 0;
      for (int y = y0 + r * h; y < y0 + (r + 1) * h; y += 2)
        for (int x = x0 + c * w; x < x0 + (c + 1) * w; x += 2, ++n) {
          const QColor p = frame.pixelColor(x, y);
          a += ShowsColour(p, first);
          b += ShowsColour(p, second);
        }
      const std::string at = std::to_string(r) + "," + std::to_string(c) + ": ";
      if (n == 0 || a < n * share) missing.push_back(at + first.name().toStdString());
      if (n == 0 || b < n * share) missing.push_back(at + second.name().toStdString());
    }
  return missing;
}
