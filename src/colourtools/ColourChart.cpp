// Chart arithmetic as the painted charts, the code entry and the nearest-
// cell search share it. Computed cells are Trunc(value + 0.5) of Extended
// values, held here in double.
#include "colourtools/ColourChart.h"

#include <cctype>
#include <cmath>
#include <numbers>

#include "colour/CMProfile.h"

namespace {

// Truncation goes towards zero, so negative values are not rounded to the nearest: 2.5 gives 3,
// but -3.2 becomes -2.7 and then -2. Replacing this with std::round would change the a and b of
// many cells.
int ChartTruncHalf(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

int ChartLetterIndex(char ch) {
  for (int i = 0; i < 16; ++i)
    if (ChartCodeLetters[i] == ch) return i;
  return -1;
}

}  // namespace

TLabBytes TChartLab::Bytes() const {
  return {EncodeLabL(static_cast<float>(L)), EncodeLabAB(static_cast<float>(A)), EncodeLabAB(static_cast<float>(B))};
}

int ChartRowCount(double spinValue) {
  // A value that is not finite or lies out of range gives the default, not the nearest limit. The
  // range is tested on the double, before the cast to int could overflow.
  if (!std::isfinite(spinValue)) return ChartRowsDefault;
  const double n = std::nearbyint(spinValue);
  return n < ChartRowsMinimum || n > ChartRowsMaximum ? ChartRowsDefault : static_cast<int>(n);
}

int ChartCellSize(int rows) { return rows > 0 ? ChartAreaSize / rows : ChartAreaSize; }

int StandardHueAngle(int listIndex) { return listIndex >= 1 && listIndex <= 360 ? listIndex : 0; }

TChartLab GreyChartCell(int n, int row, int column) {
  // Lightness falls evenly along the rows: for n = 16 the first cell is 255 * 100 / 255 = 100 and
  // the last is 0. n must be at least 2, or the divisor is zero.
  const double L = double(n * (n - row) - column - 1) * 100.0 / double(n * n - 1);
  return {ChartTruncHalf(L), 0, 0};
}

TChartLab StandardHueCell(int n, int hue, int row, int column) {
  const double h = hue * std::numbers::pi / 180.0;
  // For n = 12 lightness runs from 92 in row 0 to 8 in row 11, and chroma from 10.6 to 127, so the
  // page leaves out white, black and the grey axis.
  const double L = double(n - row) * 100.0 / double(n + 1);
  const double C = double(column + 1) * 127.0 / double(n);
  return {ChartTruncHalf(L), ChartTruncHalf(std::cos(h) * C), ChartTruncHalf(std::sin(h) * C)};
}

TChartLab StandardThumbnailCell(int hue, int row, int column) {
  const double h = hue * std::numbers::pi / 180.0;
  // Unlike the full page, the thumbnail starts at white and grey: row 0 has L 100, column 0 has no
  // chroma and column 25 reaches 127.
  const double L = double(26 - row) * 100.0 / 26.0;
  const double C = double(column) * 127.0 / 25.0;
  return {ChartTruncHalf(L), ChartTruncHalf(std::cos(h) * C), ChartTruncHalf(std::sin(h) * C)};
}

std::optional<TChartCell> CellUnderPointer(int x, int y, int cellSize, int rows) {
  // Negative positions are refused before dividing, since -5 / 20 is 0 and would hit the first
  // cell.
  if (x < 0 || y < 0 || cellSize <= 0) return std::nullopt;
  TChartCell c{x / cellSize, y / cellSize};
  if (c.Column >= rows || c.Row >= rows) return std::nullopt;
  return c;
}

TLabBytes ChartFileCell(std::span<const std::uint8_t> chart, int page, int row, int column) {
  // A page takes 256 cells of 3 bytes. Page 2, row 1, column 3 starts at 1536 + 19 * 3 = 1593. A
  // negative page gives a meaningless offset here, which the next test rejects before it is used.
  const std::size_t at = std::size_t(page) * 768 + std::size_t(row * 16 + column) * 3;
  if (page < 0 || row < 0 || row > 15 || column < 0 || column > 15 || at + 3 > chart.size()) return {};
  return {chart[at], chart[at + 1], chart[at + 2]};
}

std::string ChartCode(int page, int column, int row) {
  if (column < 0 || column > 15 || row < 0 || row > 15) return {};
  // Column letter first, then row letter, the order in which ParseChartCode reads them. The page
  // is written as given.
  return std::to_string(page) + ChartCodeLetters[column] + ChartCodeLetters[row];
}

TChartCodeEntry ParseChartCode(const std::string& text) {
  TChartCodeEntry e;
  if (text.empty()) return e;
  std::string t = text;
  for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (t.size() < 3) {
    e.Kind = TChartCodeEntry::Unreadable;
    return e;
  }
  // The last two characters are the column and row letters; what stands before them is the page
  // with an optional sign.
  const std::string pagePart = t.substr(0, t.size() - 2);
  std::size_t digits = pagePart[0] == '+' || pagePart[0] == '-' ? 1 : 0;
  // The limit of nine characters keeps std::stoi from overflowing, and a sign without digits is
  // refused.
  if (digits == pagePart.size() || pagePart.find_first_not_of("0123456789", digits) != std::string::npos ||
      pagePart.size() > 9) {
    e.Kind = TChartCodeEntry::Unreadable;
    return e;
  }
  const int page = std::stoi(pagePart);
  e.Column = ChartLetterIndex(t[t.size() - 2]);
  e.Row = ChartLetterIndex(t[t.size() - 1]);
  if (page < 1 || page > 62 || e.Column < 0 || e.Row < 0) {
    e.Kind = TChartCodeEntry::WrongValue;
    return e;
  }
  e.Kind = TChartCodeEntry::Valid;
  // Codes count pages from 1, the chart functions from 0.
  e.Page = page - 1;
  return e;
}

namespace {

// The grey page as the chart codes name it: 16 rows, whatever the screen shows.
TLabBytes CodedGreyCell(int column, int row) {
  // The same values as GreyChartCell with n = 16: row 1, column 0 is 239 * 100 / 255 = 93.7, so L
  // 94.
  const double L = double(255 - 16 * row - column) * 100.0 / 255.0;
  return TChartLab{ChartTruncHalf(L), 0, 0}.Bytes();
}

}  // namespace

TLabBytes SelectChartCellBytes(int page, int column, int row, std::span<const std::uint8_t> chart) {
  // Pages 60 and up are grey even when a chart file is loaded.
  if (page > 59) return CodedGreyCell(column, row);
  if (chart.size() >= ChartFileBytes) return ChartFileCell(chart, page, row, column);
  return StandardHueCell(ChartRowsDefault, page * 6, row, column).Bytes();
}

std::optional<TChartPosition> FindNearestChartCell(float L, float a, float b, bool inGamutOnly,
                                                   const TCMProfile* printer, std::span<const std::uint8_t> chart) {
  // Without a printer profile that converts Lab to RGB the gamut wish is ignored and the search
  // covers every cell.
  const bool filter = inGamutOnly && printer && printer->HasLabToRGB();
  std::optional<TChartPosition> best;
  float bestDE = 0;
  auto consider = [&](const TLabBytes& cell, const TChartPosition& at) {
    if (filter && !printer->IsLabBytesInGamut(cell[0], cell[1], cell[2])) return;
    const float de =
        TCMProfile::DeltaE2000(DecodeLabL(cell[0]), DecodeLabAB(cell[1]), DecodeLabAB(cell[2]), L, a, b, 1, 1, 1);
    // The strict comparison lets the first cell met win a tie. If the filter rejects all cells,
    // best stays empty.
    if (!best || de < bestDE) {
      best = at;
      bestDE = de;
    }
  };
  if (chart.size() >= ChartFileBytes) {
    for (int i = 0; i < ChartFilePages * ChartPageCells; ++i) {
      const TLabBytes cell{chart[3 * i], chart[3 * i + 1], chart[3 * i + 2]};
      // Positions are page, column, row: cell 293 is page 1, column 5, row 2.
      consider(cell, {i / 256, i % 16, (i % 256) / 16});
    }
    return best;
  }
  for (int p = 0; p < 60; ++p)
    for (int c = 0; c < 12; ++c)
      for (int r = 0; r < 12; ++r) consider(StandardHueCell(12, p * 6, r, c).Bytes(), {p, c, r});
  // The code found is typed back into the code entry, which reads page 61 as
  // the 16-row grey chart: the search takes the greys of that chart.
  for (int c = 0; c < 16; ++c)
    for (int r = 0; r < 16; ++r) consider(CodedGreyCell(c, r), {60, c, r});
  return best;
}

std::vector<std::uint8_t> MakeColourChartBytes(const TCMProfile& printer) {
  std::vector<std::uint8_t> out(ChartFileBytes);
  auto encode = [](double L, double C, double h) {
    return TLabBytes{EncodeLabL(static_cast<float>(L)), EncodeLabAB(static_cast<float>(std::cos(h) * C)),
                     EncodeLabAB(static_cast<float>(std::sin(h) * C))};
  };
  auto inside = [&](const TLabBytes& c) { return printer.IsLabBytesInGamut(c[0], c[1], c[2]); };
  for (int p = 0; p < ChartFilePages; ++p) {
    const double h = p * 6 * std::numbers::pi / 180.0;
    for (int q = 0; q < 16; ++q) {
      // Sixteen rows from L 95 down to 5, in steps of 6.
      double L = 95.0 - q * 90.0 / 15.0;
      // The most chroma the printer reproduces here, by whole steps.
      double maxC = 0;
      while (maxC < 150 && inside(encode(L, maxC + 1, h))) maxC += 1;
      for (int e = 0; e < 16; ++e) {
        // The chroma found is split evenly: a maxC of 80 gives 5, 10 and so on up to 80.
        double C = maxC * (e + 1) / 16.0;
        TLabBytes cell = encode(L, C, h);
        // A cell between grey and maxC can still fall outside, since maxC was tested in whole
        // steps; chroma then shrinks by halves until the cell fits or is grey.
        while (!inside(cell) && C > 0) {
          C = std::max(0.0, C - 0.5);
          cell = encode(L, C, h);
        }
        // A printer whose greys fall outside: move towards mid-grey.
        for (double l = L; !inside(cell) && std::abs(l - 50) > 0.5; l += (l < 50 ? 1 : -1)) cell = encode(l, 0, h);
        const std::size_t at = std::size_t(p) * 768 + std::size_t(q * 16 + e) * 3;
        // The last cell tried is stored even if no step was inside the gamut, so every position
        // gets a value.
        out[at] = cell[0];
        out[at + 1] = cell[1];
        out[at + 2] = cell[2];
      }
    }
  }
  return out;
}
