// The symbols are drawn in the manner of ISO 3758 in a 30 x 25 pixel cell:
// a tub, a triangle, an iron, a circle and a square holding a circle, with
// the temperatures, dots, bars and crosses of each index. Curves are short
// straight runs, since the drawing items have no paths.
#include "reports/CareSymbols.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double LineWidth = 1.2;
// The symbols' bold 8-pixel figures: a pixel is a millimetre in the cell's
// units (tenths), and a font size is in tenths of a point.
constexpr double FontPixels = 8;

struct TSymbolPen {
  std::vector<TDisplayItem>& Items;
  std::int32_t X0, Y0;

  std::int32_t U(double px) const { return std::int32_t(std::lround(px * CareSymbolUnits)); }
  void Line(double x1, double y1, double x2, double y2) {
    Items.push_back(DisplayLine(X0 + U(x1), Y0 + U(y1), X0 + U(x2), Y0 + U(y2), U(LineWidth)));
  }
  void Polyline(std::initializer_list<std::array<double, 2>> points, bool closed = false) {
    const std::array<double, 2>* last = nullptr;
    for (const auto& p : points) {
      if (last) Line((*last)[0], (*last)[1], p[0], p[1]);
      last = &p;
    }
    if (closed && last) Line((*last)[0], (*last)[1], points.begin()[0][0], points.begin()[0][1]);
  }
  void Ellipse(double x, double y, double w, double h, bool filled = false) {
    TDisplayItem e = DisplayRect(X0 + U(x), Y0 + U(y), U(w), U(h), filled ? 0 : U(LineWidth),
                                 filled ? std::optional<TReportColor>(ReportBlack) : std::nullopt);
    e.Kind = TDisplayKind::Ellipse;
    Items.push_back(e);
  }
  void Rect(double x, double y, double w, double h) {
    Items.push_back(DisplayRect(X0 + U(x), Y0 + U(y), U(w), U(h), U(LineWidth), std::nullopt));
  }
  // Text centred in the box, across and up and down.
  void Text(double x, double y, double w, double h, const char* text) {
    if (!*text) return;
    TDisplayFont f;
    f.Bold = true;
    f.Size = std::int32_t(std::lround(FontPixels * CareSymbolUnits * 720.0 / 254.0));
    const double lineHeight = FontPixels * 1.15;
    Items.push_back(DisplayText(X0 + U(x), Y0 + U(y + (h - lineHeight) / 2), U(w), U(lineHeight), text, f,
                                TTextAlign::Centre));
  }
  void Cross() {
    Line(3, 2, 27, 23);
    Line(27, 2, 3, 23);
  }
  void Bars(int count, double y) {
    for (int i = 0; i < count; ++i) Line(6, y + 2.0 * i, 24, y + 2.0 * i);
  }
  void Dots(int count, double cx, double cy) {
    for (int i = 0; i < count; ++i) Ellipse(cx + (i - (count - 1) / 2.0) * 5 - 1.2, cy - 1.2, 2.4, 2.4, true);
  }
  // The upper half of the ellipse in the box, as short runs.
  void UpperArc(double x, double y, double w, double h) {
    constexpr int Steps = 8;
    const double cx = x + w / 2, cy = y + h / 2;
    for (int s = 0; s < Steps; ++s) {
      const double a = std::numbers::pi * s / Steps, b = std::numbers::pi * (s + 1) / Steps;
      Line(cx + w / 2 * std::cos(a), cy - h / 2 * std::sin(a), cx + w / 2 * std::cos(b), cy - h / 2 * std::sin(b));
    }
  }
};

constexpr int SymbolCounts[] = {12, 3, 4, 9, 3};

}  // namespace

int CareSymbolCount(int kind) { return kind >= 0 && kind < int(std::size(SymbolCounts)) ? SymbolCounts[kind] : 0; }

std::vector<TDisplayItem> CareSymbolItems(int kind, int index, std::int32_t x, std::int32_t y) {
  std::vector<TDisplayItem> items;
  if (index < 0 || index >= CareSymbolCount(kind)) return items;
  TSymbolPen p{items, x, y};
  switch (kind) {
    case 0: {
      static const char* temps[] = {"95", "95", "60", "60", "40", "40", "40", "30", "30", "30", "", ""};
      static const int bars[] = {0, 1, 0, 1, 0, 1, 2, 0, 1, 2, 0, 0};
      p.Polyline({{2, 6}, {6, 19}, {24, 19}, {28, 6}});
      p.Line(4, 9, 26, 9);
      // Hand wash: a hand in the tub.
      if (index == 10) p.UpperArc(10, 3, 10, 8);
      else p.Text(6, 9, 18, 10, temps[index]);
      p.Bars(bars[index], 21);
      if (index == 11) p.Cross();
      break;
    }
    case 1:
      p.Polyline({{15, 2}, {28, 22}, {2, 22}}, true);
      if (index == 1) {
        p.Line(12, 20, 17, 10);
        p.Line(16, 20, 21, 12);
      }
      if (index == 2) p.Cross();
      break;
    case 2: {
      // The iron's handle side is a curve from (10, 8) through (4, 10) to (3, 20).
      p.Polyline({{3, 20}, {27, 20}, {25, 8}, {10, 8}});
      constexpr int Steps = 6;
      for (int s = 0; s < Steps; ++s) {
        auto at = [](double t, double a, double b, double c) { return (1 - t) * (1 - t) * a + 2 * (1 - t) * t * b + t * t * c; };
        const double t0 = double(s) / Steps, t1 = double(s + 1) / Steps;
        p.Line(at(t0, 10, 4, 3), at(t0, 8, 10, 20), at(t1, 10, 4, 3), at(t1, 8, 10, 20));
      }
      p.Line(25, 8, 28, 5);
      if (index < 3) p.Dots(3 - index, 16, 15);
      if (index == 3) p.Cross();
      break;
    }
    case 3: {
      static const char* letters[] = {"P", "P", "A", "F", "", "W", "W", "W", "W"};
      static const int bars[] = {0, 1, 0, 1, 0, 0, 1, 2, 0};
      p.Ellipse(6, 1, 18, 18);
      p.Text(6, 1, 18, 18, letters[index]);
      p.Bars(bars[index], 21);
      if (index == 4 || index == 8) p.Cross();
      break;
    }
    default:
      p.Rect(4, 1, 22, 21);
      p.Ellipse(7, 3, 16, 16);
      if (index < 2) p.Dots(2 - index, 15, 11);
      if (index == 2) p.Cross();
      break;
  }
  return items;
}
