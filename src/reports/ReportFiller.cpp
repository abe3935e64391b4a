/*
 * Turns the open weaving document into the pictures and texts of a report's objects, just before
 * each object is printed. TReportFiller::BeforePrint first sets the document's colourways (and,
 * for several fabrics, the loaded fabric) from the current record, then finds the object's type
 * and calls its drawing function. A drawing function returns a TCadPicture, a frame in tenths of a
 * millimetre plus a list of display items, and several pictures are then reframed by
 * CadFitToContent. Peg plan and drafting pictures share one path: a notation text is read into
 * events, and WalkCadNotation places rows and brackets from them. Some functions change the
 * document while they draw, so reversals are undone by scope objects, and the colourways must be
 * set before a drawing starts.
 */
#include "reports/ReportFiller.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "document/DM.h"
#include "document/DMServices.h"
#include "document/SequenceText.h"
#include "platform/UserInterface.h"
#include "reports/CareSymbols.h"
#include "reports/NotationTexts.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRun.h"
#include "reports/ReportValues.h"
#include "reports/SheetBlocks.h"

namespace {

constexpr TReportColor CadRed = 0xFF0000, CadBlue = 0x0000FF, CadYellow = 0xFFFF00, CadSilver = 0xC0C0C0,
                       CadNavy = 0x000080;

// Puts red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the layout of the constants
// above: red 255, green 128, blue 0 gives 0xFF8000. Colours taken from the document must pass
// through here before they are compared or mixed with report colours.
TReportColor CadFromTColor(TColor c) {
  return (TReportColor(RedOf(c)) << 16) | (TReportColor(GreenOf(c)) << 8) | TReportColor(BlueOf(c));
}

// Beam colours for beams 1 and above (beam 0 is black).
TReportColor CadBeamColour(int beam) {
  static constexpr TReportColor colours[] = {ReportBlack, 0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x808000,
                                             0x008080, 0x800080};
  // The table holds eight colours and the index wraps, so beam 8 takes entry 0, black again, and
  // beam 9 takes red. The sixteen boxes of the legend in DrawDraftingGrid therefore show the same
  // eight colours twice. Zero and negative beams are black.
  return beam <= 0 ? ReportBlack : colours[std::size_t(beam) % std::size(colours)];
}

// Appends display items to a picture it refers to but does not own, so the picture must outlive
// the canvas. A copy of a canvas writes into the same picture with a font of its own, which is how
// one smaller text is written without touching the font of the rest. Coordinates are tenths of a
// millimetre, font sizes tenths of a point.
struct TCadCanvas {
  TCadPicture& P;
  TDisplayFont Font;
  void Rect(int x1, int y1, int x2, int y2, std::optional<TReportColor> fill, TReportColor pen = ReportBlack,
            int penWidth = 1) {
    // The two corners may come in either order, since the item is built from the smaller
    // coordinates and the absolute differences. An empty fill leaves the rectangle as an outline,
    // which the table cells rely on.
    P.Items.push_back(DisplayRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1), penWidth,
                                  fill, pen));
  }
  void Line(int x1, int y1, int x2, int y2, TReportColor pen = ReportBlack) {
    P.Items.push_back(DisplayLine(x1, y1, x2, y2, 1, pen));
  }
  // Text with its top-left corner at (x, y).
  void Text(int x, int y, const std::string& text, TReportColor colour = ReportBlack) {
    P.Items.push_back(TextItem(x, y, text, colour));
  }
  TDisplayItem TextItem(int x, int y, const std::string& text, TReportColor colour) const {
    TDisplayFont f = Font;
    f.Color = colour;
    // The box is one unit wider than the rounded measure, so that rounding down cannot leave it
    // narrower than its text. TextWidth leaves this unit out, because it serves centring and
    // comparing with a room.
    const int w = int(std::lround(MeasureReportText(text, f) * 10 / ReportUnitsPerMm)) + 1;
    const int h = int(std::lround(ReportLineHeight(f) * 10 / ReportUnitsPerMm));
    return DisplayText(x, y, w, h, text, f);
  }
  int TextWidth(const std::string& text) const {
    return int(std::lround(MeasureReportText(text, Font) * 10 / ReportUnitsPerMm));
  }
  int TextHeight() const { return int(std::lround(ReportLineHeight(Font) * 10 / ReportUnitsPerMm)); }
  // Text centred in the cell.
  void CentredText(int x1, int y1, int x2, int y2, const std::string& text, TReportColor colour = ReportBlack) {
    // The margin turns negative for a text larger than the cell, which then sticks out equally on
    // both sides. Callers that must stay inside the cell shrink the font with FittedTo first.
    Text(x1 + (x2 - x1 - TextWidth(text)) / 2, y1 + (y2 - y1 - TextHeight()) / 2, text, colour);
  }
  // This canvas with its font made smaller for a text wider than room (or
  // taller than height), down to a point: as a table writes a long text in
  // its cell rather than over its neighbours.
  TCadCanvas FittedTo(int room, const std::string& text, int height = INT_MAX) const {
    TCadCanvas fit{P, Font};
    const int width = fit.TextWidth(text), lineHeight = fit.TextHeight();
    // A first estimate by proportion: size 80 measuring 300 in a room of 200 gives 80 * 200 / 300
    // = 53. The product is taken in 64 bits, and the floor is 10, one point; a text too wide even
    // at that size stays at it and runs past the room.
    if (width > room && width > 0) fit.Font.Size = std::max(10, int(std::int64_t(fit.Font.Size) * room / width));
    // The height's own estimate starts from the canvas's original size, and the smaller of the two
    // results wins. With the default height of INT_MAX this step and the height test of the loop
    // below have no effect.
    if (lineHeight > height && lineHeight > 0)
      fit.Font.Size = std::max(10, std::min(fit.Font.Size, int(std::int64_t(Font.Size) * height / lineHeight)));
    // The measure is not quite proportional to the size: down until it fits.
    while (fit.Font.Size > 10 && (fit.TextWidth(text) > room || fit.TextHeight() > height)) --fit.Font.Size;
    return fit;
  }
};

// Counts in whole points and stores tenths. The lower bound matters for small zooms: callers pass
// zoom * 12 / 10 - 2, which is -1 for zoom 1 and becomes one point, size 10, while zoom 10 gives
// 10 points, size 100.
TDisplayFont CadPointFont(int points) {
  TDisplayFont f;
  f.Size = std::max(points, 1) * 10;
  return f;
}

// Call this once W and H have their final values. CadFitToContent recognises the ground by its
// place at (0, 0) and its size equal to the frame; a ground laid for another size would count as
// drawing.
void CadWhiteBackground(TCadPicture& p) { p.Items.push_back(DisplayRect(0, 0, p.W, p.H, 1, ReportWhite, ReportWhite)); }

// A notation text read back: rows, and groups that open with a count and close.
struct TCadNotationEvent {
  enum Kind { Row, Open, Close } What = Row;
  std::string Token;  // Row: "<k>"; Open: the count
  int Index = -1;     // Row: k - 1, -1 for none
};

// One scan from left to right. Digits gather in count until a bracket uses them, and another
// character drops them, so "3(<1><2>)" gives Open with "3", two rows and Close, while a space
// between the 3 and the bracket would leave the group without its count. Brackets are not matched
// here; WalkCadNotation deals with unbalanced ones.
std::vector<TCadNotationEvent> ReadCadNotation(const std::string& text) {
  std::vector<TCadNotationEvent> out;
  std::string count;
  // Fetched once: a long notation has a token per pick.
  const std::string none = LangText("IDS_1187");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '<') {
      const std::size_t close = text.find('>', i);
      // A "<" that is not closed ends the reading. The events found up to there are kept.
      if (close == std::string::npos) break;
      std::string token = text.substr(i, close - i + 1);
      const int index = ParseNotationIndexToken(token, none);
      out.push_back({TCadNotationEvent::Row, std::move(token), index});
      i = close;
      count.clear();
    } else if (ch >= '0' && ch <= '9') {
      count += ch;
    } else if (ch == '(') {
      out.push_back({TCadNotationEvent::Open, count});
      count.clear();
    } else if (ch == ')') {
      out.push_back({TCadNotationEvent::Close, {}});
      count.clear();
    } else {
      count.clear();
    }
  }
  return out;
}

// Counts the row events, including those with index -1 that the drawing callbacks refuse to place.
// As a size for the layout it is therefore an upper limit on the rows drawn.
std::size_t CadRowCount(const std::vector<TCadNotationEvent>& events) {
  return std::size_t(std::count_if(events.begin(), events.end(), [](auto& e) { return e.What == TCadNotationEvent::Row; }));
}

// Walks a notation's rows and groups: onRow(index, placed) draws a row and
// says whether it was placed; onGroup(first, last, count, inner) draws a
// group that holds placed rows. In the peg plan a close before any row
// leaves its group open.
template <class OnGroup, class OnRow>
void WalkCadNotation(const std::vector<TCadNotationEvent>& events, bool keepOpenBeforeRows, OnGroup&& onGroup,
                     OnRow&& onRow) {
  struct TGroup {
    int Start;
    std::string Count;
  };
  // Start is the number of rows placed when the group opened, which is also the position of the
  // group's first row. The vector works as a stack, so a close belongs to the group opened last.
  std::vector<TGroup> open;
  int placed = 0;
  for (const auto& ev : events) {
    if (ev.What == TCadNotationEvent::Open) {
      open.push_back({placed, ev.Token});
      continue;
    }
    if (ev.What == TCadNotationEvent::Close) {
      // A close without an open group is skipped. With keepOpenBeforeRows, a close met before the
      // first placed row is skipped as well, so its group stays on the stack and a later close
      // ends it.
      if (open.empty() || (keepOpenBeforeRows && placed == 0)) continue;
      const TGroup g = open.back();
      open.pop_back();
      // A group without placed rows draws nothing. Whether it is inner is judged after the pop: in
      // "2(3(<1>)<2>)" the first close still finds the group of 2 open and is inner, the second
      // finds an empty stack and is the outer one. Groups still open when the events end get no
      // bracket.
      if (g.Start <= placed - 1) onGroup(g.Start, placed - 1, g.Count, !open.empty());
      continue;
    }
    // A refused row takes no position, so the rows after it close up and the group limits stay in
    // step with what was drawn.
    if (onRow(ev.Index, placed)) ++placed;
  }
}

// Reads a repeating sequence at position i, for instance position 7 of a repeat of 5 at entry 2.
// The clamp turns a repeat of 0 into 1, which avoids a division by zero, and keeps the index
// inside the array; i itself must not be negative.
int CadSlot(const TByteSequence& seq, std::int64_t i, std::int32_t repeat) {
  return seq[std::size_t(i % std::clamp(repeat, 1, MaxSequenceEntries))];
}

// The picture's frame made its drawing's extent, so that the object scales
// the whole drawing into its box: neither cut at the box nor lost in a
// corner of it. A frame of at least minW x minH is only ever scaled down
// (texts keep their size in a box that holds them). The white ground is
// laid under the new frame.
void CadFitToContent(TCadPicture& p, std::int32_t minW = 0, std::int32_t minH = 0) {
  // The ground is left out of the extent, or it would hold the frame at its old size. The test
  // reads p.W and p.H, so these must keep their old values until the last item has been handled.
  auto ground = [&](const TDisplayItem& i) {
    return i.Kind == TDisplayKind::Rect && i.Filled && i.Fill == ReportWhite && i.Pen == ReportWhite && i.X == 0 &&
           i.Y == 0 && i.W == p.W && i.H == p.H;
  };
  std::int64_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
  for (const auto& i : p.Items) {
    if (ground(i)) continue;
    // Both ends of an item are compared, as an item whose W or H is negative reaches left of or
    // above its start.
    x1 = std::min<std::int64_t>(x1, std::min(i.X, i.X + i.W)), x2 = std::max<std::int64_t>(x2, std::max(i.X, i.X + i.W));
    y1 = std::min<std::int64_t>(y1, std::min(i.Y, i.Y + i.H)), y2 = std::max<std::int64_t>(y2, std::max(i.Y, i.Y + i.H));
  }
  // With no items besides the ground, or a drawing without width or height such as one level line,
  // there is no extent to scale to, and the picture keeps its frame.
  if (x2 <= x1 || y2 <= y1) return;
  // The larger of extent and minimum is taken for each direction alone: a drawing of 300 x 50 with
  // a minimum of 1000 x 40 gets a frame of 1000 x 50, with the drawing moved to its top-left
  // corner.
  const std::int32_t w = std::max(std::int32_t(x2 - x1), minW), h = std::max(std::int32_t(y2 - y1), minH);
  for (auto& i : p.Items) {
    if (ground(i)) {
      i.W = w, i.H = h;
      continue;
    }
    i.X = std::int32_t(i.X - x1), i.Y = std::int32_t(i.Y - y1);
  }
  // Set last, because the ground test in the loop above still compares with the old frame.
  p.W = w, p.H = h;
}

}  // namespace

// Splits n rows into columns of e rows so that the whole comes nearest to the box's height to
// width ratio. With 10 rows, 5 cells a column and a square box, e = 10 gives 10 / 5 = 2 and e = 9
// gives two columns and 9 / 10 = 0.9, the nearest to 1. The search runs down from n and replaces
// the best by a strictly better one, so a tie keeps the taller column. Its time grows with n.
int FitRowsToAspect(int n, int columnCells, double height, double width) {
  // Without rows or a box width there is no ratio to aim at, and one column holds them. The result
  // is at least 1, so callers may divide by it.
  if (n < 1 || width <= 0) return std::max(n, 1);
  const double aspect = height / width;
  int best = n;
  double bestDiff = -1;
  for (int e = n; e >= 1; --e) {
    // The number of columns is rounded up, so a last column that is partly filled counts with its
    // full width.
    const double g = double(columnCells) * ((n + e - 1) / e);
    const double diff = std::abs(double(e) / g - aspect);
    if (bestDiff < 0 || diff < bestDiff) bestDiff = diff, best = e;
  }
  return best;
}

// The same search with the axes exchanged: n threads run across and the bands stack downwards, so
// the result is the number of threads in a band.
int FitColumnsToAspect(int n, int bandCells, double width, double height) {
  return FitRowsToAspect(n, bandCells, width, height);
}

std::string PatternLengthText(long double threads, long double densityPerCm) {
  // Threads divided by threads per centimetre give centimetres, and the factor 100 makes that
  // tenths of a millimetre: 125 threads at 30 per cm give 416.7, rounded to 417 and written
  // "41.7". The tenth is left out when it is zero, so 40 threads at 20 per cm give "20". A missing
  // density or a length that rounds to nothing gives "0.1".
  long double v = densityPerCm > 0 ? std::nearbyint(threads * 100 / densityPerCm) : 0;
  if (v < 1) v = 1;
  const long long tenths = (long long)v;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

TCadPicture DrawWeavePicture(const TDM& dm, const TCadWeaveObject& object) {
  const auto& d = dm.Doc();
  TCadPicture p{object.FrameWidth(), object.FrameHeight(), {}};
  const int c = 2 * std::max(object.Zoom, 1);
  const int shafts = std::max(d.ShaftCount, 0), picks = std::max(d.PegPlanPicks, 1);
  // A column is the shafts plus one empty cell wide and K picks high. When the frame is lower than
  // one cell, nothing can be placed and the picture stays empty, without even its ground.
  const int W = c * (shafts + 1), K = p.H / c;
  if (K < 1) return p;
  CadWhiteBackground(p);
  TCadCanvas canvas{p, CadPointFont(object.Zoom * 12 / 10 - 2)};
  std::vector<TReportColor> fills(static_cast<std::size_t>(shafts));
  int row = K, x = 0;
  for (int pick = 0; pick < d.PegPlanPicks; ++pick) {
    // Picks climb from the bottom row K to row 1, then go on in the next column to the right.
    // Columns are not held to the frame's width; BeforePrint refits the frame to what was drawn.
    if (row < 1) row = K, x += W;
    if (pick % 10 == 0) {
      canvas.Line(x, row * c, x + c, row * c);
      // The number hangs below the pick's lower line, so it is left out at the foot of the frame,
      // where less than a further cell remains.
      if (row * c < p.H - c) canvas.Text(x, row * c, std::to_string(pick));
    }
    for (int s = 0; s < shafts; ++s) {
      // q is the cell in which shaft s is shown. The setting and the object's Reverse each mirror
      // it once, so together they cancel: with 8 shafts, shaft 0 goes to cell 7 and then back to
      // cell 0.
      int q = dm.Settings.FirstShaftAtRight ? shafts - s - 1 : s;
      if (object.Reverse) q = shafts - q - 1;
      fills[std::size_t(q)] = d.PegPoint(pick % picks, s) == 0 ? ReportBlack : ReportWhite;
    }
    // One item carries the whole pick as a row of cells, so the list grows with the picks and not
    // with picks times shafts.
    if (shafts > 0) p.Items.push_back(DisplayCells(x, (row - 1) * c, c, c, fills, 1));
    --row;
  }
  return p;
}

TCadPicture DrawPegPlanPicture(const TDM& dm, const TCadPegPlanObject& object) {
  const auto& d = dm.Doc();
  const int c = 2 * std::max(object.Zoom, 1);
  const int S = std::max(d.ShaftCount, 0), picks = std::max(d.PegPlanPicks, 1);
  int rows = d.PegPlanPicks;
  // Yarn colours repeat with the weft sequence, which may be longer than the peg plan. The
  // notation then covers the longer of the two, and the peg plan is read again from its start
  // through k % picks.
  if (object.ShowYarnColor && !object.OnlyRepeat) rows = std::max(d.PegPlanPicks, d.WeftRepeat);
  const auto events = ReadCadNotation(BuildPegPlanNotation(dm, rows, object.ShowYarnColor, object.NewStyle));
  const int N = int(CadRowCount(events));
  // L counts the two empty cells at the left plus the optional colour and density columns. With
  // both shown L is 4: colour in cell 2, regulator in 3, density in 4 and the first shaft in cell
  // L + 2 = 6. Shaft positions, bracket positions and the column width W derive from L, so a
  // further column has to be counted here.
  const int L = 2 + (object.ShowDensities ? 1 : 0) + (object.ShowYarnColor ? 1 : 0);
  // Leaves seven cells to the right of the last shaft, of which the outer bracket takes three and
  // its label may use the other four.
  const int W = c * (S + 11) + c * (L - 2);
  TCadPicture p{object.FrameWidth(), object.FrameHeight(), {}};
  if (object.AutoSize) {
    const int e = FitRowsToAspect(N, W / c, object.Box.H, object.Box.W);
    p.W = (W / c) * ((N + e - 1) / e) * c;
    p.H = e * c;
  }
  // The rows that fit in a column. It is the divisor of the position helpers below, so the return
  // for less than one row also guards them from dividing by zero.
  const int K = p.H / c;
  if (K < 1) return p;
  // Items are large: growing the list pick by pick would copy them over and over.
  p.Items.reserve(std::size_t(N) * 6 + std::size_t(N / K + 1) * std::size_t(2 * S + 8) + 64);
  std::vector<TReportColor> fills(static_cast<std::size_t>(S));
  CadWhiteBackground(p);
  TCadCanvas canvas{p, CadPointFont(object.Zoom * 12 / 10 - 2)};
  const int colourX = 2 * c, regulatorX = (2 + (object.ShowYarnColor ? 1 : 0)) * c, densityX = L * c;
  auto shaftX = [&](int s) { return (L + 2 + s) * c; };
  // A row's position gives its column by division and its height in the column by remainder,
  // counted from the bottom. With K = 20 and c = 10, row 23 stands in the second column with its
  // bottom at (20 - 3) * 10 = 170 and its top at 160.
  auto colLeft = [&](int row) { return (row / K) * W; };
  auto rowBottom = [&](int row) { return (K - row % K) * c; };
  auto rowTop = [&](int row) { return (K - row % K - 1) * c; };

  // Draws the bracket of rows s to e to the right of the shafts, blue and one cell out for an
  // inner group, red and three cells out for an outer one, so that nested brackets do not cover
  // each other.
  auto group = [&](int s, int e, const std::string& count, bool inner) {
    const TReportColor colour = inner ? CadBlue : CadRed;
    const int shaftsRight = (L + 2 + S) * c, offset = inner ? c : 3 * c;
    const int x0 = colLeft(s), lineX = x0 + shaftsRight + offset;
    const std::string label = count + " x";
    canvas.Line(x0 + shaftsRight, rowBottom(s), lineX, rowBottom(s), colour);
    if (s / K == e / K) {
      canvas.Line(lineX, rowBottom(s), lineX, rowTop(e), colour);
      canvas.Line(lineX, rowTop(e), x0 + shaftsRight, rowTop(e), colour);
      canvas.Text(lineX + 2, (rowBottom(s) + rowTop(e) - canvas.TextHeight()) / 2, label, colour);
    } else {
      // A group that runs over a column's end is drawn as two open halves: from its first row up
      // to the top of that column, and from the foot of the last column up to its last row, where
      // the label stands. Columns between the two carry no line.
      canvas.Line(lineX, rowBottom(s), lineX, 0, colour);
      const int xe = colLeft(e), lineXe = xe + shaftsRight + offset;
      canvas.Line(xe + shaftsRight, rowTop(e), lineXe, rowTop(e), colour);
      canvas.Line(lineXe, rowTop(e), lineXe, K * c, colour);
      canvas.Text(lineXe + 2, rowTop(e), label, colour);
    }
  };
  auto placeRow = [&](int k, int row) {
    // An index of -1 stands for no pick. Returning false tells WalkCadNotation that the position
    // stays free for the next row.
    if (k < 0) return false;
    const int x0 = colLeft(row), y1 = rowTop(row), y2 = rowBottom(row);
    // Rows climb, so remainder 0 is the first row of a column and the moment to draw its header.
    // The header lies one cell below K * c, outside the frame set above, and comes into the
    // picture when BeforePrint refits the frame.
    if (row % K == 0) {
      // The column's header, below its bottom row.
      const int hy1 = K * c, hy2 = hy1 + c;
      if (object.ShowYarnColor) {
        canvas.Rect(x0 + colourX, hy1, x0 + colourX + c, hy2, std::nullopt);
        canvas.CentredText(x0 + colourX, hy1, x0 + colourX + c, hy2, "C");
      }
      canvas.Rect(x0 + regulatorX, hy1, x0 + regulatorX + c, hy2, std::nullopt);
      canvas.CentredText(x0 + regulatorX, hy1, x0 + regulatorX + c, hy2, "R");
      if (object.ShowDensities) {
        canvas.Rect(x0 + densityX, hy1, x0 + densityX + c, hy2, std::nullopt);
        canvas.CentredText(x0 + densityX, hy1, x0 + densityX + c, hy2, "D");
      }
      for (int s = 0; s < S; ++s) {
        canvas.Rect(x0 + shaftX(s), hy1, x0 + shaftX(s) + c, hy2, std::nullopt);
        canvas.CentredText(x0 + shaftX(s), hy1, x0 + shaftX(s) + c, hy2, std::to_string(s + 1));
      }
    }
    // Slot 255 marks a pick without weft. Its shaft cells are left white whatever the peg plan
    // holds, and it gets no yarn colour or letter.
    const int weft = CadSlot(d.WeftSequence, k, d.WeftRepeat);
    // The pick's shafts as one row of cells: a long peg plan stays a small list.
    for (int s = 0; s < S; ++s) fills[std::size_t(s)] = d.PegPoint(k % picks, s) != 0 || weft == 255 ? ReportWhite : ReportBlack;
    if (S > 0) p.Items.push_back(DisplayCells(x0 + shaftX(0), y1, c, y2 - y1, fills, 1));
    const bool regulated = CadSlot(d.RegulatorSequence, k, d.RegulatorRepeat) != 0;
    canvas.Rect(x0 + regulatorX, y1, x0 + regulatorX + c, y2, regulated ? CadRed : ReportWhite);
    if (object.ShowYarnColor && weft != 255) {
      canvas.Rect(x0 + colourX, y1, x0 + colourX + c, y2, CadFromTColor(dm.GetWeftYarnColor(d.WeftColourway, weft)));
      canvas.CentredText(x0 + colourX, y1, x0 + colourX + c, y2, d.ColourLetters[std::size_t(weft)]);
    }
    if (object.ShowDensities) {
      canvas.Rect(x0 + densityX, y1, x0 + densityX + c, y2, std::nullopt);
      canvas.CentredText(x0 + densityX, y1, x0 + densityX + c, y2,
                         std::to_string(CadSlot(d.DensitySequence, k, d.DensityRepeat) + 1));
    }
    return true;
  };
  WalkCadNotation(events, true, group, placeRow);
  return p;
}

namespace {

// Both drafting pictures draw the repeated drafting, reversed when the
// object asks; the reversal is undone when the picture is drawn.
struct TCadDraftingState {
  // Prepares the drafting in the document for as long as the object lives. The four repeats run
  // before the reversal, which then works on repeated data. They stay in the document afterwards;
  // the destructor takes back the reversal alone.
  TDM& Dm;
  bool Reversed;
  // Reverse is ignored when the last threads are asked for, since that drawing already runs from
  // the far end of the warp.
  TCadDraftingState(TDM& dm, const TCadDraftingObject& object) : Dm(dm), Reversed(object.Reverse && !object.LastThreads) {
    dm.RepeatDrafting();
    dm.RepeatWarpSequence();
    dm.RepeatDenting();
    dm.RepeatMissDents();
    if (Reversed) {
      dm.ReverseWarpColours();
      dm.ReverseDraftingAndDenting();
    }
  }
  // A copy would run the destructor twice and so reverse the document once too often.
  TCadDraftingState(const TCadDraftingState&) = delete;
  TCadDraftingState& operator=(const TCadDraftingState&) = delete;
  ~TCadDraftingState() {
    if (!Reversed) return;
    Dm.ReverseWarpColours();
    Dm.ReverseDraftingAndDenting();
  }
};

}  // namespace

TCadPicture DrawDraftingPicture(TDM& dm, const TCadDraftingObject& object) {
  auto& d = dm.Doc();
  const TCadDraftingState state(dm, object);

  const int c = 2 * std::max(object.Zoom, 1);
  const int S = std::max(d.ShaftCount, 0);
  int T = object.NeedleLoom ? d.TotalEnds
          : object.OnlyRepeat ? d.DraftingRepeat
                              : std::max(d.DraftingRepeat, d.WarpRepeat);
  T = std::max(T, 1);
  int drawn = T;
  // The last threads show the ends left over after whole repeats, followed by one repeat. With
  // 1030 ends, a right selvedge of 40 and T = 200, the rest is 990 % 200 + 40 = 230 and 430
  // threads are drawn; without selvedges it is 1030 % 200 = 30, so 230.
  if (object.LastThreads && T != d.TotalEnds) {
    const int o = object.PrintSelvedges ? (d.TotalEnds - d.RightSelvedgeEnds) % T + d.RightSelvedgeEnds : d.TotalEnds % T;
    drawn = o + T;
  }
  d.BodyEnds = d.TotalEnds - d.LeftSelvedgeEnds - d.RightSelvedgeEnds;
  const TDraftingNotation notation =
      BuildDraftingNotation(dm, drawn, object.ShowYarnColor, object.LastThreads, object.PrintSelvedges, true);
  const auto events = ReadCadNotation(notation.Text);
  const int N = int(CadRowCount(events));
  // v is the row of the first shaft in a band, counted in cells: 3 when a colour row stands above,
  // else 1. The dent row lies at v + S + 1 and the brackets begin at v + S + 2, so the band height
  // B, which leaves room for brackets and labels, has to grow with them.
  const int v = object.ShowYarnColor ? 3 : 1;
  const int B = c * (S + 11) + (object.ShowYarnColor ? c : 0);
  TCadPicture p{object.FrameWidth(), object.FrameHeight(), {}};
  if (object.AutoSize) {
    const int j = FitColumnsToAspect(N, B / c, object.Box.W, object.Box.H);
    p.W = j * c;
    p.H = ((N + j - 1) / j) * B;
  }
  // Threads per band, and the divisor of the helpers below. A frame narrower than one cell returns
  // before it is used.
  const int J = p.W / c;
  if (J < 1) return p;
  p.Items.reserve(std::size_t(N) * std::size_t(S + 3) + 64);
  CadWhiteBackground(p);
  TCadCanvas canvas{p, CadPointFont(object.Zoom * 12 / 10 - 2)};
  // The last threads are laid from right to left, so thread 0 is in cell J - 1 there and in cell 0
  // otherwise. The group brackets mirror their ends by the same rule.
  auto threadLeft = [&](int t) { return object.LastThreads ? (J - t % J - 1) * c : (t % J) * c; };
  auto bandTop = [&](int t) { return (t / J) * B; };

  auto group = [&](int s, int e, const std::string& count, bool inner) {
    const TReportColor colour = inner ? CadBlue : CadRed;
    const std::string label = count + " x";
    const int y1 = bandTop(s) + (v + 2 + S) * c, y2 = y1 + (inner ? c : 3 * c);
    const int xs = object.LastThreads ? (J - s % J) * c + 1 : (s % J) * c + 1;
    const int xe = object.LastThreads ? (J - e % J - 1) * c - 1 : (e % J + 1) * c - 1;
    canvas.Line(xs, y1, xs, y2, colour);
    if (s / J == e / J) {
      canvas.Line(xs, y2, xe, y2, colour);
      canvas.Line(xe, y2, xe, y1, colour);
      canvas.Text((xs + xe - canvas.TextWidth(label)) / 2, y2 + 2, label, colour);
    } else {
      // A group that continues in a later band gets two open halves: one from its first thread to
      // the edge the band runs towards, one from the opposite edge to its last thread. The edges
      // exchange when the threads run from right to left.
      canvas.Line(xs, y2, object.LastThreads ? 0 : J * c, y2, colour);
      const int e1 = bandTop(e) + (v + 2 + S) * c, e2 = e1 + (inner ? c : 3 * c);
      canvas.Line(xe, e1, xe, e2, colour);
      canvas.Line(xe, e2, object.LastThreads ? J * c : 0, e2, colour);
      canvas.Text(xs + canvas.TextWidth(label), y2 + 2, label, colour);
    }
  };
  auto placeThread = [&](int k, int t) {
    // An index the notation has no thread for is refused, so the arrays read below stay in range
    // and the thread's cell remains free.
    if (k < 0 || std::size_t(k) >= notation.Shafts.size()) return false;
    const int x = threadLeft(t), y0 = bandTop(t);
    const int slot = notation.Colours[std::size_t(k)], shaft = notation.Shafts[std::size_t(k)];
    const bool selvedge = notation.SelvedgeFlags[std::size_t(k)] != 0;
    if (object.ShowYarnColor)
      canvas.Rect(x, y0 + c, x + c, y0 + 2 * c, CadFromTColor(dm.GetWarpYarnColor(d.WarpColourway, slot)));
    for (int l = 0; l < S; ++l) {
      const int m = dm.Settings.FirstShaftAtTop ? l : S - l - 1;
      TReportColor fill = selvedge ? CadSilver : ReportWhite;
      // The drafted shaft takes the colour of the yarn's beam. The slot is clamped because it
      // indexes the beam table.
      if (l == shaft) fill = CadBeamColour(d.WarpBeams[std::size_t(std::clamp(slot, 0, MaxColourSlots - 1))]);
      canvas.Rect(x, y0 + (v + m) * c, x + c, y0 + (v + m + 1) * c, fill);
    }
    const int dy = y0 + (v + S + 1) * c;
    canvas.Rect(x, dy, x + c, dy + c, notation.DentValues[std::size_t(k)] != 0 ? CadSilver : CadNavy);
    return true;
  };
  WalkCadNotation(events, false, group, placeThread);
  return p;
}

namespace {

// The outcome of FitPatchName: a canvas with the chosen font, writing into the same picture, and
// the lines to write one below the other.
struct TCadPatchName {
  TCadCanvas Canvas;
  std::vector<std::string> Lines;
  bool Cut = false;  // the last line ends in an ellipsis
};

// A patch's name in room x height: on one line at its own size while it
// fits, smaller down to legible, then on more lines from the largest size
// that holds them; where none does and belowLegible allows, on one line
// smaller still, down to two thirds of legible, then on more lines down to
// that; and at legible what still cannot fit cut with an ellipsis. A name
// whole but small says more on a sheet than a cut one. A name that fits on
// one line is written as a table's cell writes it.
TCadPatchName FitPatchName(const TCadCanvas& canvas, const std::string& name, int room, int height, int legible,
                           bool belowLegible = true) {
  const TCadPatchName line{canvas.FittedTo(room, name, height), {name}};
  // No line of the patch's font may stand taller than the patch.
  const int tallest = canvas.FittedTo(INT_MAX, name, height).Font.Size;
  // The wanted size is lowered to what is possible at all. A font that is already smaller than
  // legible, or a patch too low for it, must not force a wrap at a size the patch cannot hold.
  legible = std::min({legible, canvas.Font.Size, tallest});
  if (line.Canvas.Font.Size >= legible) return line;
  // Back from tenths of a millimetre to the report units that the wrapping functions measure in,
  // the reverse of the conversion in TextWidth.
  const double units = room * ReportUnitsPerMm / 10;
  auto fits = [&](const TCadPatchName& f) {
    for (const auto& l : f.Lines)
      if (f.Canvas.TextWidth(l) > room) return false;
    return f.Canvas.TextHeight() * int(f.Lines.size()) <= height;
  };
  TCadPatchName fit = line;
  // Tries the sizes from large to small and leaves the first one that fits, with its lines, in
  // fit. After a failure fit holds the last attempt and a size below the range, so the code that
  // goes on must set both again.
  const auto wrapped = [&](int from, int to) {
    for (fit.Canvas.Font.Size = from; fit.Canvas.Font.Size >= to; --fit.Canvas.Font.Size) {
      fit.Lines = WrapReportLine(name, fit.Canvas.Font, units, false);
      if (fits(fit)) return true;
    }
    return false;
  };
  if (wrapped(tallest, legible)) return fit;
  // With legible at 60 this goes down to 40. The order matters: a single line at 40 or more is
  // preferred to several lines in the sizes below legible.
  const int smallest = belowLegible ? std::max(1, legible * 2 / 3) : legible;
  if (line.Canvas.Font.Size >= smallest) return line;
  if (wrapped(legible - 1, smallest)) return fit;
  fit.Canvas.Font.Size = legible;
  fit.Lines = WrapReportLine(name, fit.Canvas.Font, units, true);
  // The lines that fit in the height, at least one, so that a patch lower than a line still shows
  // the start of its name.
  const std::size_t most = std::size_t(std::max(1, height / std::max(fit.Canvas.TextHeight(), 1)));
  if (fit.Lines.size() > most) {
    // The last line that shows takes the rest of the name, as far as it goes.
    std::size_t at = 0;
    // Finds the kept lines again in the name, one after the other, to learn where the last visible
    // line starts. For "aaa bbb ccc ddd" on four lines with room for two, at is 3 after "aaa" and
    // then 4, so the second line becomes "bbb ccc ddd", cut to the width. The min with the name's
    // size covers a line that is not found.
    for (std::size_t k = 0; k + 1 < most; ++k) at = std::min(name.find(fit.Lines[k], at), name.size()) + fit.Lines[k].size();
    at = std::min(name.find(fit.Lines[most - 1], at), name.size());
    fit.Lines.resize(most);
    fit.Lines.back() = CutReportText(name.substr(at), fit.Canvas.Font, units);
    fit.Cut = true;
  }
  return fit;
}

// The pattern's rows laid out in columns; Full once no column is left.
struct TCadPatternLayout {
  // The writing position of the pattern's rows: a column at X0, a row number, and the extra room
  // that rows of several lines took above. Row says how many 40-unit steps down; Shift adds what
  // does not fit that grid.
  TCadCanvas& Canvas;
  int Y = 0, MaxRows = 0, ColumnWidth = 1, Width = 0;
  int X0 = 0, Row = 0;
  // A row written on more lines takes room below its own: Shift is what
  // the column's rows so far took, Pending what the row just written
  // takes, LastGrow what the row before the current one took.
  int Shift = 0, Pending = 0, LastGrow = 0;
  bool Full = false;
  // With Y = 80, row 3 and 40 units taken by earlier rows, the row stands at 80 + 120 + 40 = 240.
  int RowY() const { return Y + 40 * Row + Shift; }
  // The rows the room taken below rows stands for, rounded up.
  int Spill() const { return (Shift + 39) / 40; }
  // The current row's taken room moves what follows down.
  void Settle() {
    // Room asked for by the row just written counts from the next row on, so the row itself keeps
    // its place. LastGrow remembers that room, and the bracket lines reach back over it to the row
    // before.
    Shift += Pending;
    LastGrow = Pending;
    Pending = 0;
  }
  // Moves to the next row; false once the drawing is full.
  bool NextRow() {
    if (Full) return false;
    Settle();
    ++Row;
    // A row past the column's end goes to row 1 of the next column, where no room has been taken
    // yet. The taken room counts in whole rows here, so 45 units shorten the column by two.
    while (Row + Spill() > MaxRows) {
      X0 += ColumnWidth;
      Row = 1;
      Shift = LastGrow = 0;
      // A column has to fit the frame with its whole width. The first one that does not sets Full,
      // and the layout places nothing more.
      if (X0 > Width - ColumnWidth) {
        Full = true;
        return false;
      }
      // With room for at least one row, row 1 fits the fresh column. With none, the loop goes on
      // through the columns until Full is set, and it ends because ColumnWidth is at least 1.
      if (MaxRows >= 1) break;
    }
    return true;
  }
  // A group opening on a column's last line would have its bracket there
  // and its rows in the next column: the next column starts before it.
  void KeepGroupWithItsRows() {
    Settle();
    if (Full || Row + 1 + Spill() <= MaxRows) return;
    // NextRow lands on row 1 of the new column. Stepping back to row 0 lets the opening bracket
    // hang there and leaves row 1 to the group's first letter.
    if (NextRow()) --Row;
  }
};

// The scale a pattern's frame is printed at in box: its drawing's extent,
// at least the box's frame, laid into the box as the object lays it.
double CadPatternPrintScale(const TCadPicture& p, const TReportRect& box, const TPictureLayout& layout) {
  // Works on a copy, since the fit would change the picture whose layout is still being judged.
  TCadPicture fitted = p;
  CadFitToContent(fitted, ReportUnitsToMm(box.W) * 10, ReportUnitsToMm(box.H) * 10);
  const TReportRect placed = LayoutCadPicture(fitted, box, layout);
  // The placed height, converted to tenths of a millimetre, over the frame's height: a frame of
  // 1000 laid 50 mm high prints at 500 / 1000 = 0.5. When there is no height to compare, the scale
  // is taken as 1.
  return placed.H > 0 && fitted.H > 0 ? placed.H * 10 / ReportUnitsPerMm / fitted.H : 1;
}

}  // namespace

// Lays the pattern out, looks for rows that would run into the next column, and lays it out again
// with more room below them, up to eight times; then it writes those rows smaller or on several
// lines. overflow reports that rows found no column. printBox is the box the picture is printed in
// when object is a taller copy made for the layout, so that legibility is judged at the real
// scale.
TCadPicture DrawPatternPicture(TDM& dm, const TCadPatternObject& object, const std::string& sequenceText,
                               bool* overflow, const TReportRect* printBox) {
  auto& d = dm.Doc();
  const bool weft = object.Pattern == TCadPatternType::Weft;
  const bool reversed = !weft && object.ReverseWarpPattern;
  // The reversed text is built here and stored nowhere: the article keeps its own.
  std::string text = sequenceText;
  if (reversed) {
    dm.ReverseWarpColours();
    text = ReverseSequenceText(sequenceText, d.ColourLetters);
  }
  // Takes the colour reversal back on leaving the function, also when a text or colour lookup
  // throws. It is declared after the reversal and before the first use of the sequence.
  struct TCadUndoWarp {
    TDM& Dm;
    bool On;
    ~TCadUndoWarp() {
      if (On) Dm.ReverseWarpColours();
    }
  } undo{dm, reversed};

  const int colourCount = std::clamp(weft ? d.WeftColourCount : d.WarpColourCount, 0, MaxColourSlots);
  const int repeat = std::clamp(weft ? d.WeftRepeat : d.WarpRepeat, 1, MaxSequenceEntries);
  const TByteSequence& seq = weft ? d.WeftSequence : d.WarpSequence;
  const int colourway = weft ? d.WeftColourway : d.WarpColourway;
  const long double density = weft ? d.WeftFinishedDensity : d.WarpFinishedDensity;
  const bool mm = object.PatternUnit == TCadPatternUnit::Mm;
  auto colourOf = [&](int slot) {
    return CadFromTColor(weft ? dm.GetWeftYarnColor(colourway, slot) : dm.GetWarpYarnColor(colourway, slot));
  };
  auto nameOf = [&](int slot) {
    return weft ? GetWeftYarnDisplayName(dm, colourway, slot) : GetWarpYarnDisplayName(dm, colourway, slot);
  };
  auto beamOf = [&](int slot) { return int(d.WarpBeams[std::size_t(std::clamp(slot, 0, MaxColourSlots - 1))]); };
  auto textColour = [&](int slot) { return weft ? ReportBlack : CadBeamColour(beamOf(slot)); };
  // A count of threads is written as it is, or as a length through the finished density when the
  // object asks for millimetres.
  auto countText = [&](long double n) { return mm ? PatternLengthText(n, density) : std::to_string((long long)n); };

  // One counter for each value a byte can hold, so a slot outside the colour table still has a
  // place to count. In the weft, 255 means no pick and is counted apart for its own header line.
  std::vector<int> inRepeat(256, 0);
  int noPicks = 0;
  for (int i = 0; i < repeat; ++i) {
    const int s = seq[std::size_t(i)];
    if (weft && s == 255) ++noPicks;
    else ++inRepeat[std::size_t(s)];
  }
  const int left = std::max(d.LeftSelvedgeEnds, 0), right = std::max(d.RightSelvedgeEnds, 0);
  // The ends that the warp repeat has to cover. Independent selvedges have threads of their own
  // and are taken off; the lower bound keeps selvedges wider than the warp from giving a negative
  // count.
  const std::int64_t E = std::max<std::int64_t>(
      dm.Settings.IndependentSelvedges ? std::int64_t(d.TotalEnds) - left - right : d.TotalEnds, 0);

  // Each row's text, its number and the column it starts, to be kept clear
  // of the next column; also the brackets' lines and counts and the column
  // they stand left of, to be kept clear of the rows of the column before.
  struct TRowText {
    std::size_t Item;
    int X0;
    std::size_t Number = 0;
  };
  struct TPatternPass {
    TCadPicture P;
    std::vector<TRowText> Rows, Brackets;
    int ColumnWidth = 1, ColumnHeight = 0, LastColumn = 0;
    bool Full = false;
  };
  // One layout of the picture where the rows numbered in grown take that
  // much room below their own.
  auto layOut = [&](const std::map<std::size_t, int>& grown) {
    TPatternPass pass{TCadPicture{object.FrameWidth(), object.FrameHeight(), {}}, {}, {}};
    TCadPicture& p = pass.P;
    TCadCanvas canvas{p, CadPointFont(8)};
    int Y = 0;
    if (object.ShowHeader) {
      // The yarns in use, one line each.
      const TSlotCounts counts = CountThreadsOfSlots(d, dm.Settings.IndependentSelvedges);
      int line = 0;
      for (int i = 0; i < colourCount; ++i) {
        if (!(weft ? counts.WeftUsed(i) : counts.WarpUsed(i))) continue;
        const std::string letter = d.ColourLetters[std::size_t(i)];
        const int at = 50 * line++;
        if (weft) {
          canvas.Text(150, at,
                      LangTextWith("SheetWeftYarnCaption", {letter}) + " " + nameOf(i) + "     " + std::to_string(inRepeat[std::size_t(i)]) +
                          LangText("IDS_771"));
        } else {
          std::int64_t whole = 0;
          // Counts the ends of this slot over the whole warp as far as the stored sequence
          // reaches. For a wider warp the next step estimates it in proportion instead: 30 ends in
          // a repeat of 100 with 5000 ends in all give 1500.
          for (std::int64_t e = 0; e < std::int64_t(d.TotalEnds) && e < MaxSequenceEntries; ++e)
            if (d.WarpSequence[std::size_t(e)] == i) ++whole;
          if (d.TotalEnds > MaxSequenceEntries) whole = std::int64_t(inRepeat[std::size_t(i)]) * d.TotalEnds / repeat;
          canvas.Text(150, at,
                      LangTextWith("SheetWarpYarnCaption", {letter}) + " " + nameOf(i) + "     " + std::to_string(inRepeat[std::size_t(i)]) +
                          LangText("IDS_320") + "  |  " + std::to_string(whole) + LangText("IDS_322") +
                          std::to_string(beamOf(i) + 1),
                      textColour(i));
        }
        canvas.Rect(25, at, 125, at + 45, colourOf(i), ReportBlack);
      }
      // Rows start 30 below the header's lines, which are 50 apart. The no-pick line of a weft
      // takes one more such line, hence 80.
      Y = 50 * line + 30;
      if (weft && noPicks > 0) {
        canvas.Text(150, 50 * line, LangText("IDS_772") + std::to_string(noPicks) + LangText("IDS_771"));
        canvas.Rect(25, 50 * line, 75, 50 * line + 45, CadRed);
        canvas.Rect(75, 50 * line, 125, 50 * line + 45, CadYellow);
        Y = 50 * line + 80;
      }
    }

    TCadPatternLayout lay{canvas};
    lay.Y = Y;
    lay.Width = p.W;
    lay.ColumnWidth = std::max(p.W / std::max(object.NBColumn, 1), 1);
    std::vector<TRowText>& rowTexts = pass.Rows;
    std::vector<TRowText>& bracketItems = pass.Brackets;
    // Notes the item's index before the line is appended, with the column the bracket stands
    // beside. roomOf uses both later to keep the rows of the column before clear of it.
    auto bracketLine = [&](int x1, int y1, int x2, int y2, TReportColor colour) {
      bracketItems.push_back({p.Items.size(), lay.X0});
      canvas.Line(x1, y1, x2, y2, colour);
    };
    auto drawRow = [&](long double count, int slot) {
      const int y = lay.RowY(), x0 = lay.X0;
      const bool none = weft && slot == 255;
      std::string row = countText(count) + (mm ? " mm " : " ") + (none ? std::string() : d.ColourLetters[std::size_t(slot)]);
      if (!object.DontShowName) row += "   " + (none ? LangText("IDS_781") : nameOf(slot));
      if (none) {
        canvas.Rect(x0, y, x0 + 40, y + 36, CadRed);
        canvas.Rect(x0 + 40, y, x0 + 80, y + 36, CadYellow);
      } else {
        canvas.Rect(x0, y, x0 + 80, y + 36, colourOf(slot));
      }
      const std::size_t number = rowTexts.size();
      // The number counts rows in writing order. The sequence read is the same in each layout, so
      // the number still names the same row after a new layout and serves as the key of grown and
      // wrapped.
      rowTexts.push_back({p.Items.size(), x0, number});
      canvas.Text(x0 + 100, y, row, none ? ReportBlack : textColour(slot));
      // The room goes to Pending, so the row is written at its normal place and the rows below it
      // move down.
      if (const auto g = grown.find(number); g != grown.end()) lay.Pending = g->second;
    };

    // Repeat mode: the sequence text read token by token, groups as brackets.
    auto listText = [&](const std::string& source) {
      std::string upper = source;
      for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      // Weft letters are looked up among 256 slots, warp letters among 16. Empty letters are left
      // out, as they would match at any position.
      const int letterCount = weft ? 256 : 16;
      std::vector<std::pair<std::string, int>> letters;
      for (int i = 0; i < letterCount; ++i) {
        std::string l = d.ColourLetters[std::size_t(i)];
        for (char& ch : l) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (!l.empty()) letters.emplace_back(l, i);
      }
      struct TOpen {
        int Depth;
        int Rows = 0;
      };
      std::vector<TOpen> open;
      std::size_t pos = 0;
      while (pos < upper.size()) {
        std::size_t end = pos;
        int slot = -1;
        char kind = 0;
        // Moves end forward to the next bracket or to the last character of a colour letter. What
        // lies between pos and that token is its count.
        for (; end < upper.size() && kind == 0; ++end) {
          const char ch = upper[end];
          if (ch == '(' || ch == ')') {
            kind = ch;
            break;
          }
          for (auto& [l, i] : letters) {
            // A letter may have several characters, so it is compared with the text that ends at
            // this position. The last condition keeps the match from reaching back into the token
            // before.
            if (end + 1 >= l.size() && upper.compare(end + 1 - l.size(), l.size(), l) == 0 && end + 1 - l.size() >= pos) {
              kind = 'L', slot = i;
              break;
            }
          }
          if (kind) break;
        }
        if (kind == 0) break;
        // The text before the letter or bracket, from which the digits are taken: "12A" gives "12"
        // and a row of 12, and "A" alone gives 0, which is then set to 1.
        const std::string before =
            upper.substr(pos, (kind == 'L' ? end + 1 - d.ColourLetters[std::size_t(slot)].size() : end) - pos);
        pos = end + 1;
        if (kind == 'L') {
          // Once the drawing is full the letters are still read, so that the brackets keep their
          // nesting, but nothing more is drawn.
          if (!lay.NextRow()) continue;
          long double n = 0;
          for (char ch : before)
            if (ch >= '0' && ch <= '9') n = n * 10 + (ch - '0');
          if (n == 0) n = 1;
          drawRow(n, slot);
          // Open groups continue their line beside every row after their first.
          for (std::size_t g = 0; g < open.size(); ++g) {
            // The group's first row is skipped since the opening bracket already reaches down
            // beside it. From the second row on, the line starts LastGrow above the row, which
            // closes the gap that a row of several lines left.
            if (open[g].Rows++ == 0) continue;
            // Depth 1 runs 45 left of the column and deeper groups 25 left, the same places the
            // opening and closing brackets reach through m = 20 or 0.
            const int x = open[g].Depth == 1 ? lay.X0 - 45 : lay.X0 - 25;
            bracketLine(x, lay.RowY() - lay.LastGrow, x, lay.RowY() + 20, open[g].Depth == 1 ? object.BracketColor : ReportBlack);
          }
        } else if (kind == '(') {
          const int depth = int(open.size()) + 1;
          open.push_back({depth, 0});
          lay.KeepGroupWithItsRows();
          if (lay.Full) continue;
          const int m = depth == 1 ? 20 : 0, y = lay.RowY(), x0 = lay.X0;
          const TReportColor colour = depth == 1 ? object.BracketColor : ReportBlack;
          // y is still the row above the group's first one, so y + 60 is 20 below the top of the
          // row to come, about the middle of its patch. From there the line goes 40 down to meet
          // the next row's piece.
          bracketLine(x0 - m - 2, y + 60, x0 - m - 25, y + 60, colour);
          bracketLine(x0 - m - 25, y + 60, x0 - m - 25, y + 100, colour);
          std::string count;
          for (char ch : before)
            if (ch >= '0' && ch <= '9') count += ch;
          bracketItems.push_back({p.Items.size(), x0});
          canvas.Text(x0 - m - 100, weft ? y + 40 + 2 * m : y + 80 - 2 * m, count, colour);
        } else {
          if (open.empty()) continue;
          const int depth = open.back().Depth;
          // Removed from the stack even when the drawing is full, so that later groups find the
          // right depth.
          open.pop_back();
          if (lay.Full) continue;
          const int m = depth == 1 ? 20 : 0, y = lay.RowY(), x0 = lay.X0;
          const TReportColor colour = depth == 1 ? object.BracketColor : ReportBlack;
          // Reaches from 20 above the row, or more where the row before took extra room, down to
          // the middle of the group's last row, where the short stroke closes it.
          bracketLine(x0 - m - 25, y - 20 - lay.LastGrow, x0 - m - 25, y + 20, colour);
          bracketLine(x0 - m - 25, y + 20, x0 - m - 2, y + 20, colour);
        }
      }
    };

    if (object.ShowRepeat) {
      lay.MaxRows = (p.H - Y) / 40;
      lay.X0 = 100;
      // One above the first row, since NextRow steps before a row is written and the first one
      // must land on row 0. A group that opens the text hangs its bracket from row -1, which puts
      // its stroke at Y + 20, beside row 0.
      lay.Row = -1;
      listText(text);
    } else {
      // Without brackets the rows run from 1 to MaxRows. With 400 units free that is 400 / 40 - 1
      // = 9 rows, the last one from 360 to 400.
      lay.MaxRows = (p.H - Y) / 40 - 1;
      lay.Row = 0;
      // Neighbouring equal slots become one row with their number: the sequence 0, 0, 0, 1 gives a
      // row of 3 and a row of 1. Without a free column the loop stops, and the layout reports
      // itself as full.
      for (int i = 0; i < repeat;) {
        int j = i;
        while (j < repeat && seq[std::size_t(j)] == seq[std::size_t(i)]) ++j;
        if (!lay.NextRow()) break;
        drawRow(j - i, seq[std::size_t(i)]);
        i = j;
      }
    }

    if (!lay.Full) {
      lay.Settle();
      const int x0 = lay.X0;
      int y = lay.RowY();
      if (weft) {
        canvas.Line(x0, y + 50, x0 + 200, y + 50);
        canvas.Text(x0, y + 60, mm ? PatternLengthText(repeat, density) + " mm" : std::to_string(repeat) + LangText("IDS_342"));
      } else {
        int ends0 = 0, ends1 = 0;
        // Ends on beam 0 are counted in ends0 and those on the other beams together in ends1,
        // which the second, red total shows.
        for (int i = 0; i < repeat; ++i) (beamOf(seq[std::size_t(i)]) == 0 ? ends0 : ends1) += 1;
        const std::int64_t n = E / repeat;
        auto repeatTotal = [&](int ends) {
          return mm ? PatternLengthText(ends, density) + " mm x " + std::to_string(n)
                    : std::to_string(ends) + LangText("IDS_326") + std::to_string(n);
        };
        std::string extra;
        if (object.ShowExtraYarns) extra = BuildExtraWarpSequenceText(dm);
        const bool listed = extra.size() > 1;
        std::int64_t e0 = n * ends0, e1 = n * ends1;
        // The ends beyond the last whole repeat are shared out by walking the start of the
        // sequence. With a repeat of 100, 60 of them on beam 0, and 1030 ends, beam 0 has 10 * 60
        // plus its share of the first 30 threads.
        for (std::int64_t i = 0; i < E % repeat; ++i) (beamOf(seq[std::size_t(i)]) == 0 ? e0 : e1) += 1;
        const std::string u = LangText("IDS_320");
        auto wholeTotal = [&](std::int64_t all, int perRepeat, bool withExtra) {
          // What the beam holds beyond its whole repeats. A beam without ends in the repeat has no
          // repeats, so its whole count is the rest, and the remainder by zero is avoided.
          const std::int64_t rest = perRepeat > 0 ? all % perRepeat : all;
          if (!withExtra)
            return mm ? " = " + PatternLengthText(all, density) + " mm" : LangText("IDS_331") + std::to_string(all) + u;
          return mm ? " + " + PatternLengthText(rest, density) + " mm = " + PatternLengthText(all, density) + " mm"
                    : " + " + std::to_string(rest) + u + " = " + std::to_string(all) + u;
        };
        // The first beam's totals keep above their line, clear of the second beam's.
        auto firstBeamTotal = [&](int x, int y, const std::string& text) {
          // The second beam's totals begin 320 to the right, so the first beam's are shrunk to the
          // 300 units of their line, and only when there is a second beam.
          TCadCanvas fit = ends1 > 0 ? canvas.FittedTo(300, text) : canvas;
          fit.Text(x, y, text);
        };
        canvas.Line(x0, y + 50, x0 + 300, y + 50);
        firstBeamTotal(x0, y + 60, repeatTotal(ends0));
        if (ends1 > 0) {
          canvas.Line(x0 + 320, y + 50, x0 + 550, y + 50, CadRed);
          canvas.Text(x0 + 320, y + 60, repeatTotal(ends1), CadRed);
        }
        // Steps over the line and text of the totals per repeat, so that the extra yarns or the
        // whole totals start below them.
        lay.Row += 2;
        if (listed) listText(extra);
        if (!lay.Full) {
          // The extra yarns may have gone on in the next column: the totals follow them there.
          const int x = lay.X0;
          y = lay.RowY();
          canvas.Line(x, y + 50, x + 300, y + 50);
          firstBeamTotal(x, y + 60, wholeTotal(e0, ends0, listed));
          if (ends1 > 0) {
            canvas.Line(x + 320, y + 50, x + 550, y + 50, CadRed);
            canvas.Text(x + 320, y + 60, wholeTotal(e1, ends1, true), CadRed);
          }
        }
      }
    }
    pass.ColumnWidth = lay.ColumnWidth;
    pass.ColumnHeight = p.H - Y;
    pass.LastColumn = lay.X0;
    // The rightmost column in which something was written. Its rows have no neighbour to the right
    // and may use the rest of the frame, so the width checks pass them over.
    for (const auto* list : {&rowTexts, &bracketItems})
      for (const TRowText& r : *list) pass.LastColumn = std::max(pass.LastColumn, r.X0);
    pass.Full = lay.Full;
    return pass;
  };

  // A row wider than its column, with a column after it, is written smaller
  // rather than over the next column's patches and rows, and rather than
  // into the brackets of the next column's groups beside it; the last
  // column's rows have the frame's room, which the object scales into its
  // box. Smaller only down to what is still read as printed: below that
  // the row goes on over more lines, taking the room below it they need,
  // and only where the column cannot hold them is it smaller still.
  const TReportRect box = printBox ? *printBox : object.Box;
  std::map<std::size_t, int> grown;
  TPatternPass pass = layOut(grown);
  // The room of a row's text beside the next column: its lines and slot
  // for a row that takes more lines.
  auto roomOf = [&](const TPatternPass& at, const TRowText& r, int height) {
    const TDisplayItem& item = at.P.Items[r.Item];
    // A row's text starts 100 right of its column and keeps 10 clear of the next one, so a column
    // of 300 leaves 190.
    int room = at.ColumnWidth - 110;
    for (const TRowText& b : at.Brackets) {
      const TDisplayItem& bracket = at.P.Items[b.Item];
      // A bracket of the next column narrows the room when it overlaps the row's height, as
      // brackets reach left into the column before. The smaller and larger of its ends are
      // compared because lines may run upwards.
      const bool beside = b.X0 == r.X0 + at.ColumnWidth && std::min(bracket.Y, bracket.Y + bracket.H) < item.Y + height &&
                          std::max(bracket.Y, bracket.Y + bracket.H) >= item.Y;
      if (beside) room = std::min(room, std::min(bracket.X, bracket.X + bracket.W) - 10 - (r.X0 + 100));
    }
    return std::max(room, 1);
  };
  const int smallest = TReportMemo::MemoLegibleSize * 2 / 3;
  auto legibleIn = [&](const TPatternPass& at) {
    // Turns a size on paper into a size in the drawing: if smallest were 40 and the picture
    // printed at 0.8, the drawing would need 50. The tiny subtraction keeps an exact quotient from
    // being rounded up, and 80 is the size the rows are written in to begin with.
    return std::min(80, int(std::ceil(smallest / CadPatternPrintScale(at.P, box, object.Layout) - 1e-9)));
  };
  // The rows written on more lines; grown holds the room below their own
  // that the layout gives them.
  std::set<std::size_t> wrapped;
  auto slotOf = [&](const TRowText& r, const TDisplayItem& item) {
    if (!wrapped.count(r.Number)) return item.H;
    const auto g = grown.find(r.Number);
    return 40 + (g == grown.end() ? 0 : g->second);
  };
  // The layout again while a row too long for its room is found to need
  // more lines, or more room for them; each time only more room is given,
  // and none that would leave rows without a column.
  for (int round = 0; round < 8; ++round) {
    // Starts from the room already given and only raises it, so the rounds cannot swing back and
    // forth between two layouts.
    std::map<std::size_t, int> more = grown;
    const int legible = legibleIn(pass);
    for (const TRowText& r : pass.Rows) {
      const TDisplayItem& item = pass.P.Items[r.Item];
      const TCadCanvas canvas{pass.P, CadPointFont(8)};
      const int room = roomOf(pass, r, slotOf(r, item));
      if (r.X0 >= pass.LastColumn || canvas.TextWidth(item.Text) <= room) continue;
      // A row that still prints legibly on one line needs no further lines and is shrunk at the
      // end. From here on the others count as wrapped, and slotOf gives them their full slot.
      if (canvas.FittedTo(room, item.Text).Font.Size >= legible) continue;
      wrapped.insert(r.Number);
      TCadCanvas small = canvas;
      small.Font.Size = legible;
      const double units = room * ReportUnitsPerMm / 10;
      auto lines = WrapReportLine(item.Text, small.Font, units, false);
      if (std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return small.TextWidth(l) > room; }))
        lines = WrapReportLine(item.Text, small.Font, units, true);
      // What the lines need beyond the row's own 40 units: three lines of 21 make 63 and ask for
      // 23 more. The upper limit is the column less that row, since a row cannot reach into the
      // next column.
      const int need = std::clamp(small.TextHeight() * int(lines.size()) - 40, 0, std::max(pass.ColumnHeight - 40, 0));
      if (need > 0 && need > more[r.Number]) more[r.Number] = need;
    }
    // Looking a row up in more creates an entry of 0. Without removing these, the comparison with
    // grown could differ although no room was added.
    std::erase_if(more, [](const auto& g) { return g.second == 0; });
    if (more == grown) break;
    TPatternPass next = layOut(more);
    // A layout that loses rows for the sake of larger text is dropped, and pass and grown keep
    // their last matching state. A row marked as wrapped that then lacks room is caught below,
    // where a cut text goes back to one line.
    if (next.Full && !pass.Full) break;
    pass = std::move(next);
    grown = std::move(more);
  }
  TCadPicture& p = pass.P;
  const int legible = legibleIn(pass);
  const TCadCanvas canvas{p, CadPointFont(8)};
  for (const TRowText& r : pass.Rows) {
    // A copy, not a reference: appending further lines may move the items in memory. The row's
    // index stays valid because those lines are added at the end.
    const TDisplayItem item = p.Items[r.Item];
    const int room = roomOf(pass, r, slotOf(r, item));
    if (r.X0 >= pass.LastColumn || canvas.TextWidth(item.Text) <= room) continue;
    if (!wrapped.count(r.Number)) {
      p.Items[r.Item] = canvas.FittedTo(room, item.Text).TextItem(item.X, item.Y, item.Text, item.Font.Color);
      continue;
    }
    // Sizes below legible are not tried on several lines here. If the text would have to be cut,
    // the row is written on one smaller line instead.
    const TCadPatchName fit = FitPatchName(canvas, item.Text, room, slotOf(r, item), legible, false);
    // A row's count and yarn say more whole and small than cut: where the
    // column has no room for its lines it stays on one line, smaller.
    if (fit.Cut) {
      p.Items[r.Item] = canvas.FittedTo(room, item.Text).TextItem(item.X, item.Y, item.Text, item.Font.Color);
      continue;
    }
    const int lineHeight = fit.Canvas.TextHeight();
    for (std::size_t k = 0; k < fit.Lines.size(); ++k) {
      const TDisplayItem line = fit.Canvas.TextItem(item.X, item.Y + lineHeight * int(k), fit.Lines[k], item.Font.Color);
      // The first line takes the place of the original item and the others are appended, so the
      // indexes of the rows not yet handled still point to their items.
      if (k == 0) p.Items[r.Item] = line;
      else p.Items.push_back(line);
    }
  }
  if (overflow) *overflow = pass.Full;
  return p;
}

TCadPicture DrawPalettePicture(TDM& dm, const TCadPaletteObject& object) {
  auto& d = dm.Doc();
  TCadPicture p{1000, 40, {}};
  // The yarns in use only, in slot order.
  const TSlotCounts counts = CountThreadsOfSlots(d, dm.Settings.IndependentSelvedges);
  std::vector<int> slots;
  for (int i = 0; i < std::clamp(object.Weft ? d.WeftColourCount : d.WarpColourCount, 0, MaxColourSlots); ++i)
    if (object.Weft ? counts.WeftUsed(i) : counts.WarpUsed(i)) slots.push_back(i);
  const int n = int(slots.size());
  // In the small mode the width is set by the number of colours the strip is meant for, so patches
  // keep one size however few yarns are in use; otherwise the yarns share the width.
  const int divisor = object.SmallRectangleMode ? object.NBColorMax : n;
  // Nothing to lay out: no colours, or no room for any.
  if (n < 1 || divisor < 1) return p;
  const int colourway = object.Weft ? d.WeftColourway : d.WarpColourway;
  TCadCanvas canvas{p, object.Font};
  auto nameOf = [&](int slot) {
    return object.Weft ? GetWeftYarnDisplayName(dm, colourway, slot) : GetWarpYarnDisplayName(dm, colourway, slot);
  };
  // A name below its patch has a row of its own in the frame.
  if (object.ShowYarnName && object.TextBelowPatch) p.H = 80;
  // Whole units, so the strip may end a little short of 1000: seven yarns get 142 each, 994 in
  // all.
  const int w = 1000 / divisor;
  for (int i = 0; i < n; ++i) {
    const int slot = slots[std::size_t(i)];
    const TColor c = object.Weft ? dm.GetWeftYarnColor(colourway, slot) : dm.GetWarpYarnColor(colourway, slot);
    canvas.Rect(i * w, 0, (i + 1) * w, 40, CadFromTColor(c), ReportBlack);
  }
  if (!object.ShowYarnName) return p;
  // The size a name is still read easily at as the object prints the strip,
  // unless the palette's own font or its patch is smaller.
  const TReportRect placed = LayoutCadPicture(p, object.Box, object.Layout);
  // The placed height over the frame's height, as in CadPatternPrintScale. It is taken after p.H
  // is settled, because the extra row for names changes the scale at which the strip is printed.
  const double textScale = placed.H > 0 ? placed.H * 10 / ReportUnitsPerMm / p.H : 1;
  const int legible = int(std::ceil(TReportMemo::MemoLegibleSize / textScale - 1e-9));
  for (int i = 0; i < n; ++i) {
    const int slot = slots[std::size_t(i)];
    const TColor c = object.Weft ? dm.GetWeftYarnColor(colourway, slot) : dm.GetWarpYarnColor(colourway, slot);
    // On the patch itself the name takes the complement of the yarn's colour, so a white patch
    // gets black text. Below the patch it stands on the paper and stays black.
    const TReportColor colour = object.AutomaticFontColor && !object.TextBelowPatch
                                    ? CadFromTColor(RGBColor(255 - RedOf(c), 255 - GreenOf(c), 255 - BlueOf(c)))
                                    : ReportBlack;
    // The name keeps inside its patch, a margin on either side.
    const TCadPatchName name = FitPatchName(canvas, nameOf(slot), w - 10, 40, legible);
    const int lineHeight = name.Canvas.TextHeight();
    // Centres the block of lines in its 40 units, in the patch or below it: two lines of 14 start
    // at (40 - 28) / 2 = 6.
    const int y = (object.TextBelowPatch ? 40 : 0) + (40 - lineHeight * int(name.Lines.size())) / 2;
    TDisplayFont f = name.Canvas.Font;
    f.Color = colour;
    // The box stops at the patch's edge.
    for (std::size_t k = 0; k < name.Lines.size(); ++k)
      p.Items.push_back(DisplayText(i * w + 5, y + lineHeight * int(k), std::max(w - 5, 1), lineHeight, name.Lines[k], f));
  }
  return p;
}

TCadPicture DrawRulerPicture(const TCadRulerObject& object) {
  TCadPicture p{object.FrameWidth(), object.FrameHeight(), {}};
  if (p.W <= 0 || p.H <= 0) return p;
  const bool vertical =
      object.Orientation == TCadRulerOrientation::Vertical || object.Orientation == TCadRulerOrientation::VerticalFlipped;
  // The frame is in tenths of a millimetre, so a tenth of its length, passed last, is the length
  // in whole millimetres.
  const auto ticks = vertical ? VerticalRulerTicks(p.W, p.H, object.Orientation == TCadRulerOrientation::VerticalFlipped, p.H / 10)
                              : HorizontalRulerTicks(p.W, p.H, object.Orientation == TCadRulerOrientation::HorizontalMirrored,
                                                     p.W / 10);
  for (const auto& t : ticks) p.Items.push_back(DisplayLine(t.X1, t.Y1, t.X2, t.Y2, 1));
  return p;
}

namespace {

// The technical diagram's canvas: its rectangles and ellipses as items.
class TCadDiagramCanvas : public IDiagramCanvas {
public:
  // Lets the document draw its technical diagram into a picture: the calls that would paint become
  // display items. The brush colour holds until it is set again, as on a painting canvas, and
  // starts as white. The picture is referred to and must outlive the canvas.
  explicit TCadDiagramCanvas(TCadPicture& p) : p_(p) {}
  void SetBrushColor(TColor colour) override { brush_ = CadFromTColor(colour); }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    p_.Items.push_back(DisplayRect(x1, y1, x2 - x1, y2 - y1, 1, brush_));
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    TDisplayItem item = DisplayRect(x1, y1, x2 - x1, y2 - y1, 1, brush_);
    item.Kind = TDisplayKind::Ellipse;
    p_.Items.push_back(item);
  }

private:
  TCadPicture& p_;
  TReportColor brush_ = ReportWhite;
};

}  // namespace

TCadPicture DrawDrawDownPicture(TDM& dm, const TCadDrawDownObject& object) {
  TCadPicture p{object.FrameWidth(), object.FrameHeight(), {}};
  TCadDiagramCanvas canvas(p);
  dm.DrawTechnicalDiagram(canvas, object.Zoom, object.OnlyWeave, object.ShowWeaveInColor);
  return p;
}

TCadPicture DrawPerformanceCodePicture(TCadPerformanceCode code) {
  // A round badge 90 across with a pictogram of our own, the code's name
  // below it: what the code means, in no one else's drawing.
  TCadPicture p{140, 150, {}};
  TCadCanvas canvas{p, CadPointFont(4)};
  auto ellipse = [&](int x, int y, int w, int h, std::optional<TReportColor> fill, TReportColor pen = ReportBlack) {
    TDisplayItem e = DisplayRect(x, y, w, h, 1, fill, pen);
    e.Kind = TDisplayKind::Ellipse;
    p.Items.push_back(e);
  };
  auto arrow = [&](int x1, int y1, int x2, int y2) {
    canvas.Line(x1, y1, x2, y2);
    // Heads of 8 units, at 45 degrees to the shaft.
    const double dx = x2 - x1, dy = y2 - y1, len = std::max(std::hypot(dx, dy), 1.0);
    const double ux = dx / len * 8, uy = dy / len * 8;
    canvas.Line(x2, y2, int(std::lround(x2 - ux + uy)), int(std::lround(y2 - uy - ux)));
    canvas.Line(x2, y2, int(std::lround(x2 - ux - uy)), int(std::lround(y2 - uy + ux)));
  };
  auto both = [&](int x1, int y1, int x2, int y2) {
    arrow(x1, y1, x2, y2);
    arrow(x2, y2, x1, y1);
  };
  auto drop = [&](int cx, int top, bool filled) {
    canvas.Line(cx, top, cx - 9, top + 16, CadBlue);
    canvas.Line(cx, top, cx + 9, top + 16, CadBlue);
    ellipse(cx - 10, top + 10, 20, 16, filled ? std::optional<TReportColor>(CadBlue) : std::nullopt, CadBlue);
  };
  auto wave = [&](int x, int y, int w) {
    // Strokes of 10 units that go alternately from -5 to +5 and back, so each begins where the one
    // before ended. A width of 50 gives five strokes; a rest under 10 is not drawn.
    for (int i = 0; i + 10 <= w; i += 10) canvas.Line(x + i, y + (i / 10 % 2 ? 5 : -5), x + i + 10, y + (i / 10 % 2 ? -5 : 5));
  };
  auto sun = [&](int cx, int cy) {
    ellipse(cx - 10, cy - 10, 20, 20, CadYellow);
    for (int k = 0; k < 8; ++k) {
      const double a = k * 3.14159265358979 / 4;
      canvas.Line(int(std::lround(cx + 14 * std::cos(a))), int(std::lround(cy + 14 * std::sin(a))),
                  int(std::lround(cx + 20 * std::cos(a))), int(std::lround(cy + 20 * std::sin(a))));
    }
  };
  auto crossOut = [&] { canvas.Line(40, 20, 100, 80, CadRed); };
  ellipse(25, 5, 90, 90, std::nullopt);
  const int cx = 70, cy = 50;
  // The ring is drawn before the switch and the name after it, so a value without a case still
  // gives a badge with a name. Later strokes lie on top of earlier ones, as crossOut does when
  // called after its pictogram.
  switch (code) {
    case TCadPerformanceCode::MonoStretch: both(40, cy, 100, cy); break;
    case TCadPerformanceCode::BiStretch:
      both(40, cy, 100, cy);
      both(cx, 20, cx, 80);
      break;
    case TCadPerformanceCode::EasyCare:
      canvas.Line(45, 50, 62, 68);
      canvas.Line(62, 68, 95, 30);
      break;
    case TCadPerformanceCode::FastDrying:
      sun(cx, 35);
      wave(45, 72, 50);
      break;
    case TCadPerformanceCode::WaterRepellent:
      drop(cx, 20, false);
      canvas.Line(40, 62, 100, 62);
      arrow(cx + 10, 58, 95, 40);
      break;
    case TCadPerformanceCode::WaterProof:
      drop(cx, 20, true);
      canvas.Rect(40, 60, 100, 68, ReportBlack);
      break;
    case TCadPerformanceCode::BreathableWaterproof:
      drop(cx, 18, true);
      canvas.Rect(40, 54, 100, 60, ReportBlack);
      arrow(55, 85, 55, 64);
      arrow(85, 85, 85, 64);
      break;
    case TCadPerformanceCode::Breathing:
      for (int x : {50, 70, 90}) arrow(x, 80, x, 25);
      break;
    case TCadPerformanceCode::Coating:
      canvas.Rect(40, 38, 100, 48, ReportBlack);
      canvas.Rect(40, 50, 100, 62, std::nullopt);
      break;
    case TCadPerformanceCode::Membrane:
      canvas.Rect(40, 32, 100, 42, std::nullopt);
      for (int x = 40; x < 100; x += 12) canvas.Line(x, 50, x + 7, 50);
      canvas.Rect(40, 58, 100, 68, std::nullopt);
      break;
    case TCadPerformanceCode::MultiLayer:
      for (int y : {28, 44, 60}) canvas.Rect(40, y, 100, y + 12, std::nullopt);
      break;
    case TCadPerformanceCode::DoubleFace:
      canvas.Rect(40, 30, 68, 70, ReportBlack);
      canvas.Rect(72, 30, 100, 70, std::nullopt);
      break;
    case TCadPerformanceCode::Climatic:
      canvas.Rect(65, 20, 75, 62, std::nullopt);
      ellipse(60, 58, 20, 20, CadRed);
      canvas.Rect(67, 40, 73, 62, CadRed, CadRed);
      break;
    case TCadPerformanceCode::Thermal:
      for (int y : {35, 50, 65}) wave(45, y, 50);
      break;
    case TCadPerformanceCode::Fleece:
      for (int y : {32, 50, 68})
        for (int x = 42; x <= 90; x += 12) ellipse(x, y - 5, 10, 10, std::nullopt);
      break;
    case TCadPerformanceCode::StainResistance:
      ellipse(48, 32, 44, 34, CadSilver);
      crossOut();
      break;
    case TCadPerformanceCode::AntiUV:
      sun(cx, cy);
      crossOut();
      break;
    case TCadPerformanceCode::AntiBacterial:
      for (auto [x, y] : {std::pair{52, 36}, {78, 34}, {64, 56}, {86, 62}, {48, 64}}) ellipse(x, y, 9, 9, ReportBlack);
      crossOut();
      break;
    case TCadPerformanceCode::HighResistance:
      canvas.Line(45, 25, 95, 25);
      canvas.Line(95, 25, 95, 55);
      canvas.Line(95, 55, cx, 80);
      canvas.Line(cx, 80, 45, 55);
      canvas.Line(45, 55, 45, 25);
      break;
    case TCadPerformanceCode::Reflecting:
      canvas.Line(cx, 25, 95, 70);
      canvas.Line(95, 70, 45, 70);
      canvas.Line(45, 70, cx, 25);
      arrow(cx, 55, 40, 30);
      arrow(cx, 55, 100, 30);
      break;
  }
  std::string name = CadPerformanceCodeName(code);
  std::replace(name.begin(), name.end(), '_', ' ');
  canvas.CentredText(0, 100, 140, 130, name);
  return p;
}

namespace {

// A listing's rich text from its Article blob; nothing when the report has none.
void CadLoadListing(TReportRichText& listing, TReportContext& context, const std::string& field) {
  // Emptied before the fetch, because the same object is printed for several records: when the
  // bytes cannot be read, it must not show the listing of the record before.
  listing.Field.clear();
  listing.Rtf.clear();
  listing.Literal = true;
  try {
    const auto bytes = context.FieldBytes(field);
    listing.Rtf.assign(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    // A report without the Article table lists nothing.
  }
}

std::optional<long double> CadNumber(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  // Reads the number at the start of the text with a decimal point, whatever the locale. An empty
  // text, one that begins with a blank, a number out of range and an infinite one give no value;
  // characters after the number are ignored.
  const auto r = std::from_chars(text.data(), end, v);
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "Consumption" of the yarn records of the report's colourway, by slot.
std::vector<std::optional<long double>> CadRecordWeights(TReportContext& context, const char* name, const std::string& var) {
  std::vector<std::optional<long double>> out;
  const auto it = context.DataSets.find(name);
  if (it == context.DataSets.end() || !it->second) return out;
  IReportDataSet& ds = *it->second;
  if (!ds.HasField("Consumption") || !ds.HasField("YarnNumber")) return out;
  // The layout may stand in a band over these very records: put its record back.
  const IReportDataSet::TPlace place = ds.Place();
  if (!var.empty() && ds.HasField("VarNumber")) ds.SetLink("VarNumber", var);
  else ds.SetLink({}, {});
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const auto slot = CadNumber(ds.Text("YarnNumber"));
    if (!slot || *slot < 0 || *slot >= MaxColourSlots) continue;
    const std::size_t i = std::size_t(*slot);
    // The yarn number is used as the slot index, and the vector grows as far as the highest one
    // met. Slots without a record stay empty, which prints no weight, unlike a recorded 0. For two
    // records of one slot the later one counts.
    if (out.size() <= i) out.resize(i + 1);
    out[i] = CadNumber(ds.Text("Consumption"));
  }
  // The records were walked to their end and perhaps linked differently. Without this step the
  // band that prints these records would take itself to be finished.
  ds.Restore(place);
  return out;
}

}  // namespace

namespace {

// A several-fabrics record shows its job's fabric and colourway: the fabric
// is loaded when it is not the one the last record loaded.
bool CadTakeMultiFabricJob(TDM& dm, TReportRun& run, TReportContext& context) {
  // Runs for every object of a several-fabrics report, so the fabric is loaded only when it
  // differs from the one noted in the run. On false the document may still hold an earlier fabric.
  std::string item;
  try {
    item = context.Evaluate("MultiFabric.ItemIndex");
  } catch (const std::exception&) {
    return false;
  }
  if (item.empty()) return false;  // past the last record
  const long long i = std::strtoll(item.c_str(), nullptr, 10);
  if (i < 0 || i >= (long long)run.MultiFabricJobs.size()) return false;
  const TMultiFabricPrint& job = run.MultiFabricJobs[std::size_t(i)];
  if (job.FabricFile != run.ReportLoadedFabric) {
    // The name is noted after the load has succeeded, so a fabric that failed is tried again for
    // the next object.
    if (!dm.LoadFabricFile(job.FabricFile)) return false;
    run.ReportLoadedFabric = job.FabricFile;
  }
  auto& d = dm.Doc();
  if (job.Colourway >= 0 && job.Colourway < MaxColourways) d.CurrentColourway = d.WarpColourway = d.WeftColourway = job.Colourway;
  return true;
}

}  // namespace

// Sets the record's colourways first, then tries the object types one after the other. The first
// cast that succeeds decides, so a type derived from another one in this chain would have to stand
// before it. Objects of other types are left as they are.
void TReportFiller::BeforePrint(TReportObject& object, TReportContext& context) {
  const bool multiFabric = Run && Run->MultiFabricPrinting;
  if (multiFabric) CadTakeMultiFabricJob(dm_, *Run, context);
  // Taken after the load, which swaps the document.
  auto& d = dm_.Doc();
  // The record's table: a several-fabrics record is not in Article.
  const std::string record = multiFabric ? "MultiFabric." : "Article.";
  // The report's colourway: the Article record's variant; a blanket
  // record's crossing gives the warp and weft colourways.
  bool blanket = false;
  try {
    // In a several-fabrics report the job has already set the colourway, so the Article record is
    // not asked. A variant that is no number makes stoi throw, and the catch below keeps the open
    // colourway.
    const std::string var = multiFabric ? std::string() : context.Evaluate("Article.VarNumber");
    if (!var.empty()) {
      const int v = std::stoi(var);
      if (v >= 0 && v < MaxColourways) d.CurrentColourway = d.WarpColourway = d.WeftColourway = v;
      // Comes after the plain variant and overrides it for warp and weft: a blanket record's
      // number names a crossing, and its cell holds the two colourways that cross. Pictures below
      // read these two values.
      if (const auto cell = Run ? Run->BlanketCell(v) : std::nullopt) {
        blanket = true;
        d.WarpColourway = cell->first;
        d.WeftColourway = cell->second;
      }
    }
  } catch (const std::exception&) {
    // A report without the Article table keeps the open colourway.
  }
  // Reads a field of the current record and gives an empty text when the table or the field is
  // unknown, so that callers can fall back on texts built from the document.
  auto field = [&](const char* name) {
    try {
      return context.Evaluate(record + name);
    } catch (const std::exception&) {
      return std::string();
    }
  };
  if (auto* o = dynamic_cast<TCadPaletteObject*>(&object)) {
    o->Picture = DrawPalettePicture(dm_, *o);
  } else if (auto* o = dynamic_cast<TCadDataGridObject*>(&object)) {
    o->Picture = DrawDataGridPicture(dm_, *o);
  } else if (auto* o = dynamic_cast<TCadDrawDownObject*>(&object)) {
    // A jacquard document has no shaft drawing, so the shaft pictures here and below keep what
    // they held.
    if (!d.JacquardMode) o->Picture = DrawDrawDownPicture(dm_, *o), CadFitToContent(o->Picture);
  } else if (auto* o = dynamic_cast<TCadWeaveObject*>(&object)) {
    if (!d.JacquardMode) o->Picture = DrawWeavePicture(dm_, *o), CadFitToContent(o->Picture);
  } else if (auto* o = dynamic_cast<TCadPegPlanObject*>(&object)) {
    if (!d.JacquardMode) o->Picture = DrawPegPlanPicture(dm_, *o), CadFitToContent(o->Picture);
  } else if (auto* o = dynamic_cast<TCadDraftingObject*>(&object)) {
    if (!d.JacquardMode) {
      o->Picture = o->NewStyle ? DrawDraftingPicture(dm_, *o) : DrawDraftingGrid(dm_, *o);
      CadFitToContent(o->Picture);
    }
  } else if (auto* o = dynamic_cast<TCadPatternObject*>(&object)) {
    bool overflow = false;
    const bool weft = o->Pattern == TCadPatternType::Weft;
    std::string text = field(weft ? "WeftPattern" : "WarpPattern");
    if (text.empty()) text = weft ? BuildWeftRepeatText(dm_) : BuildWarpRepeatText(dm_);
    o->Picture = DrawPatternPicture(dm_, *o, text, &overflow);
    // A sequence too long for the box is laid out on a taller frame, which
    // the box then holds scaled down, rather than cut.
    TCadPatternObject taller = *o;
    // Each round makes the frame half as high again, up to about 130 times after twelve. The real
    // box goes along as the printing box, so the text size is judged at the scale it will have on
    // paper, and the object's own Box is not changed.
    for (int k = 0; overflow && k < 12; ++k) {
      taller.Box.H *= 1.5;
      o->Picture = DrawPatternPicture(dm_, taller, text, &overflow, &o->Box);
    }
    // The original frame is the minimum, so a short pattern is not blown up to fill the box and a
    // tall one is scaled down.
    CadFitToContent(o->Picture, o->FrameWidth(), o->FrameHeight());
    if (overflow) ShowLangMessage("IDS_345");
  } else if (auto* o = dynamic_cast<TCadSequenceTextObject*>(&object)) {
    switch (o->YarnType) {
      // Warp and weft leave an expression such as [Article."WarpPattern"] for the memo to fill
      // from the record, while drafting and denting put in the finished text from the document.
      case TCadSequenceTextType::Warp: o->Text = "[" + record + "\"WarpPattern\"]"; break;
      case TCadSequenceTextType::Weft: o->Text = "[" + record + "\"WeftPattern\"]"; break;
      case TCadSequenceTextType::Drafting: o->Text = dm_.BuildDraftingText(); break;
      case TCadSequenceTextType::Denting: o->Text = dm_.BuildDentingText(); break;
    }
  } else if (auto* o = dynamic_cast<TCadPegPlanTextObject*>(&object)) {
    if (!d.JacquardMode) {
      const double lineHeight = std::max(ReportLineHeight(o->Font), 1.0);
      std::vector<std::string> lines;
      // Only lines wholly inside the box: the memo drops one that is not, and
      // the last line carries the first pick.
      dm_.BuildPegPlanText(lines, 2, std::max(1, int(std::floor(o->Box.H / lineHeight + 1e-6))));
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
      o->Text = text;
    }
  } else if (auto* o = dynamic_cast<TCadGeneralLayoutObject*>(&object)) {
    std::string warp = field("WarpPattern"), weft = field("WeftPattern");
    if (warp.empty()) warp = BuildWarpRepeatText(dm_);
    if (weft.empty()) weft = BuildWeftRepeatText(dm_);
    TCadLayoutWeights weights;
    const std::string var = field("VarNumber");
    weights.Warp = CadRecordWeights(context, "Warp", var);
    weights.Weft = CadRecordWeights(context, "Weft", var);
    o->Picture = DrawGeneralPatternLayout(dm_, *o, warp, weft, weights);
  } else if (auto* o = dynamic_cast<TCadHeddlesTextObject*>(&object)) {
    if (!d.JacquardMode) CadLoadListing(*o, context, record + "HeddlesSetting");
  } else if (auto* o = dynamic_cast<TCadDensityTextObject*>(&object)) {
    CadLoadListing(*o, context, record + "DensitySetting");
  } else if (auto* o = dynamic_cast<TCadPerformanceCodeObject*>(&object)) {
    o->Picture = DrawPerformanceCodePicture(o->Code);
    // A bound picture field, fetched after the fill, takes the pictogram's place.
    o->FieldPicture = nullptr;
    if (!o->Field.empty()) {
      try {
        o->FieldPicture = DecodeReportPicture(context.FieldBytes(o->Field));
      } catch (const std::exception&) {
        // An unknown field leaves the picture empty.
      }
    }
    // The box takes the size of the field's picture if there is one, else of the pictogram, whose
    // tenths of a millimetre are converted to report units. A picture without width or height
    // leaves the box alone.
    if (o->AutoSize) {
      const double w = o->FieldPicture ? o->FieldPicture->Width : o->Picture.W * ReportUnitsPerMm / 10;
      const double h = o->FieldPicture ? o->FieldPicture->Height : o->Picture.H * ReportUnitsPerMm / 10;
      if (w > 0 && h > 0) o->Box.W = w, o->Box.H = h;
    }
  } else if (auto* o = dynamic_cast<TCadCareObject*>(&object)) {
    // A blanket record's number is no colourway: the weft one's codes.
    o->Picture = DrawCarePicture(dm_, blanket ? d.WeftColourway : d.CurrentColourway);
  } else if (auto* o = dynamic_cast<TCadRulerObject*>(&object)) {
    o->Picture = DrawRulerPicture(*o);
  }
}

namespace {

TDisplayFont CadTableFont() {
  TDisplayFont f;
  f.Size = 50;
  return f;
}

// Up to 15 significant digits without trailing zeros, so 2.50 is written "2.5". Very large and
// very small values come out with an exponent.
std::string CadFloatText(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15Lg", v);
  return buffer;
}

struct TCadTableCell {
  std::string Text;
  TReportColor Colour = ReportBlack;
};

// Rows of cells drawn 20 high; widths given or measured (widest + 10).
TCadPicture CadDrawTable(const std::vector<std::vector<TCadTableCell>>& rows, std::vector<int> widths = {}) {
  // Draws rows that may differ in length: a short row simply ends early, and cells beyond the
  // given widths are not drawn. Measured widths leave 10 units beside the widest text, so
  // shrinking matters mainly for widths passed in.
  TCadPicture p;
  TCadCanvas canvas{p, CadTableFont()};
  std::size_t columns = 0;
  for (auto& r : rows) columns = std::max(columns, r.size());
  if (widths.empty()) {
    widths.assign(columns, 0);
    for (auto& r : rows)
      for (std::size_t c = 0; c < r.size(); ++c) widths[c] = std::max(widths[c], canvas.TextWidth(r[c].Text) + 10);
  }
  int total = 0;
  for (int w : widths) total += w;
  p.W = total;
  p.H = int(rows.size()) * 20;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int x = 0;
    for (std::size_t c = 0; c < rows[r].size() && c < widths.size(); ++c) {
      const int y = int(r) * 20, w = widths[c];
      canvas.Rect(x, y, x + w, y + 20, std::nullopt);
      const auto& cell = rows[r][c];
      // A value wider than its column (a heading's width) is written smaller in its cell.
      const TCadCanvas fit = canvas.FittedTo(w, cell.Text);
      TDisplayFont f = fit.Font;
      f.Color = cell.Colour;
      const int tw = std::min(fit.TextWidth(cell.Text), w);
      p.Items.push_back(DisplayText(x + (w - tw) / 2, y + (20 - fit.TextHeight()) / 2, tw, fit.TextHeight(), cell.Text, f));
      x += w;
    }
  }
  return p;
}

}  // namespace

TCadPicture DrawBeamTable(const TDM& dm, bool portrait) {
  const auto& d = dm.Doc();
  const int beams = std::clamp(GetBeamCount(dm), 1, BeamCount);
  const char* keys[7] = {"IDS_1350", "IDS_1351", "IDS_1352", "IDS_1353", "IDS_1354", "IDS_1355", "IDS_1356"};
  // k numbers the quantity in the same order as keys, so a heading and its case have to be changed
  // together.
  auto value = [&](int b, int k) -> std::string {
    const std::size_t i = std::size_t(b);
    switch (k) {
      case 0: return std::to_string(b + 1);
      case 1: return std::to_string(dm.CountEndsOnBeam(b));
      case 2: return std::to_string(dm.CountEndsOnBeamInRepeat(b));
      case 3: return CadFloatText(d.BeamWeavingIn[i]);
      // The document holds centimetres; the headings say metres.
      case 4: return CadFloatText(d.BeamWarpLoss[i] / 100);
      case 5: return CadFloatText(d.BeamWarpWaste[i]);
      // Rounded to a whole centimetre and then written in metres: 1234.6 becomes 1235 and prints
      // as 12.35.
      default: return CadFloatText(std::nearbyint(d.BeamWarpLength[i]) / 100);
    }
  };
  std::vector<std::vector<TCadTableCell>> rows;
  if (portrait) {
    // An empty picture that serves for measuring. In portrait the headings alone set the column
    // widths, and CadDrawTable writes a value wider than its heading smaller.
    TCadPicture probe;
    TCadCanvas canvas{probe, CadTableFont()};
    std::vector<int> widths;
    rows.emplace_back();
    for (const char* k : keys) {
      rows.back().push_back({LangText(k)});
      widths.push_back(canvas.TextWidth(LangText(k)) + 10);
    }
    for (int b = 0; b < beams; ++b) {
      rows.emplace_back();
      for (int k = 0; k < 7; ++k) rows.back().push_back({value(b, k)});
    }
    return CadDrawTable(rows, widths);
  }
  for (int k = 0; k < 7; ++k) {
    rows.emplace_back();
    rows.back().push_back({LangText(keys[k])});
    for (int b = 0; b < beams; ++b) rows.back().push_back({value(b, k)});
  }
  return CadDrawTable(rows);
}

TCadPicture DrawHeddleTable(TDM& dm) {
  // Fills HeddlesPerShaft, which the loop reads, so it has to run before the rows are made.
  dm.CountHeddlesPerShaft();
  const int shafts = std::max(dm.Doc().ShaftCount, 0);
  std::vector<std::vector<TCadTableCell>> rows;
  for (int s = 1; s <= shafts; ++s) {
    // Counted per shaft, however many shafts there are.
    const std::int32_t n = std::size_t(s - 1) < dm.HeddlesPerShaft.size() ? dm.HeddlesPerShaft[std::size_t(s - 1)] : 0;
    // Both words stay French in every language, as the sheet has always printed them.
    rows.push_back({{"Cadres " + std::to_string(s), CadRed}, {std::to_string(n) + " fils", ReportBlack}});
  }
  TCadPicture p = CadDrawTable(rows, {60, 120});
  p.W = 180;
  return p;
}

TCadPicture DrawColourwayYarnTable(TDM& dm, bool portrait, bool warp) {
  // The portrait layout is not decided: an empty picture.
  if (portrait) return {};
  auto& d = dm.Doc();
  // The yarns in use only.
  const TSlotCounts counts = CountThreadsOfSlots(d, dm.Settings.IndependentSelvedges);
  std::vector<int> slots;
  for (int j = 0; j < std::clamp(warp ? d.WarpColourCount : d.WeftColourCount, 0, MaxColourSlots); ++j)
    if (warp ? counts.WarpUsed(j) : counts.WeftUsed(j)) slots.push_back(j);
  const int colourways = std::clamp(d.ColourwayCount, 0, MaxColourways);
  std::vector<std::vector<TCadTableCell>> rows;
  rows.emplace_back();
  rows.back().push_back({LangText("IDS_1364"), CadRed});
  for (int j : slots) rows.back().push_back({LangTextWith("SheetThread", {d.ColourLetters[std::size_t(j)]}), CadBlue});
  for (int c = 0; c < colourways; ++c) {
    rows.emplace_back();
    rows.back().push_back({ColourwayDisplayName(dm, warp, c), CadBlue});
    // Walks the same slots as the heading row, which keeps a yarn's files under its own letter
    // although unused slots are left out.
    for (int j : slots)
      rows.back().push_back({YarnFileDisplayName((warp ? d.WarpYarnFiles : d.WeftYarnFiles)[std::size_t(c)][std::size_t(j)], false)});
  }
  return CadDrawTable(rows);
}

TCadPicture DrawDataGridPicture(TDM& dm, const TCadDataGridObject& object) {
  switch (object.GridType) {
    case TCadGridType::WarpColorway: return DrawColourwayYarnTable(dm, object.Portrait, true);
    case TCadGridType::WeftColorway: return DrawColourwayYarnTable(dm, object.Portrait, false);
    case TCadGridType::YarnPerBeam: return DrawBeamTable(dm, object.Portrait);
    default: return DrawHeddleTable(dm);
  }
}

void LoadReportPrinterProfile(TDM& dm, const std::string& printerName) { dm.LoadPrinterLinkedProfile(printerName); }

TCadPicture DrawDraftingGrid(TDM& dm, const TCadDraftingObject& object) {
  auto& d = dm.Doc();
  // Repeats, and where asked reverses, the drafting before the values below are read from the
  // document. It is declared first so that the reversal lasts until the picture is finished.
  const TCadDraftingState state(dm, object);

  const int u = std::max(object.Zoom, 1), v = 2 * u, S = std::max(d.ShaftCount, 0);
  const std::int64_t total = std::max(d.TotalEnds, 0);
  const int L = std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds), R = std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds);
  const int draftingRepeat = std::max(d.DraftingRepeat, 1), warpRepeat = std::clamp(d.WarpRepeat, 1, MaxSequenceEntries);
  std::int64_t n;
  if (object.NeedleLoom) {
    n = total;
  } else {
    n = object.OnlyRepeat ? draftingRepeat : std::max(draftingRepeat, d.WarpRepeat);
    if (object.PrintSelvedges && !object.LastThreads) n += L;
  }
  n = std::max<std::int64_t>(n, 1);
  std::int64_t x = 0;
  // As in DrawDraftingPicture, the last threads are the rest beyond whole repeats plus one repeat:
  // 1030 ends with n = 200 and no selvedges give x = 30 and 230 ends. x is kept for the mark
  // between the two parts.
  if (object.LastThreads && n != total) {
    x = object.PrintSelvedges ? (total - R) % n + R : total % n;
    n += x;
  }
  const int dCells = S + 5 + (object.ShowYarnColor ? 1 : 0);
  TCadPicture p{object.FrameWidth(), object.FrameHeight(), {}};
  if (object.AutoSize) {
    // FitRowsToAspect tries each possible count, so the ends are capped at 1 << 20 to bound its
    // work. The band count below uses the uncapped n.
    const int e = FitColumnsToAspect(int(std::min<std::int64_t>(n, 1 << 20)), dCells, object.Box.W, object.Box.H);
    p.W = e * v;
    p.H = int(dCells * ((n + e - 1) / e)) * v;
  }
  const int C = p.W / v;
  if (C < 1) return p;
  CadWhiteBackground(p);
  TCadCanvas canvas{p, CadPointFont(u * 12 / 10)};
  int top = 0;
  if (object.PrintBeamLegend) {
    const int w16 = p.W / 16;
    for (int i = 0; i < 16; ++i) {
      canvas.Rect(i * w16, 10, (i + 1) * w16 - 20, 40, CadBeamColour(i));
      canvas.Text((i + 1) * w16 - 15, 14, std::to_string(i + 1));
    }
    // Moves the bands below the legend, whose boxes end at 40.
    top = 60;
  }
  // j is an end's number in the whole warp. With selvedges shown, the first L and the last R ends
  // come from the selvedge drafting and the rest from the repeat counted after the left selvedge:
  // with L = 40 and a repeat of 8, end 43 takes entry 3. Without them the repeat starts at end 0.
  auto shaftOf = [&](std::int64_t j, bool& selvedge) -> int {
    selvedge = false;
    if (object.PrintSelvedges) {
      if (j < L) return selvedge = true, d.LeftSelvedgeDrafting[std::size_t(j)];
      if (j >= total - R) return selvedge = true, d.RightSelvedgeDrafting[std::size_t(std::clamp<std::int64_t>(j - (total - R), 0, MaxSelvedgeEnds - 1))];
      return d.Drafting[std::size_t((j - L) % draftingRepeat)];
    }
    return d.Drafting[std::size_t(j % draftingRepeat)];
  };
  // Follows the same three zones as shaftOf, but the body has a repeat of its own, as denting and
  // drafting may repeat at different lengths.
  auto dentOf = [&](std::int64_t j) -> int {
    if (object.PrintSelvedges && j < L) return d.LeftSelvedgeDenting[std::size_t(j)];
    if (object.PrintSelvedges && j >= total - R)
      return d.RightSelvedgeDenting[std::size_t(std::clamp<std::int64_t>(j - (total - R), 0, MaxSelvedgeEnds - 1))];
    const std::int64_t b = object.PrintSelvedges ? j - L : j;
    return d.Denting[std::size_t(std::max<std::int64_t>(b, 0) % std::clamp(d.DentingRepeat, 1, MaxSequenceEntries))];
  };
  // Counts grid columns rather than ends, since empty dents take columns too. From the first empty
  // dent on it runs ahead of k, so places must be worked out from position and end numbers from j.
  std::int64_t position = 0;
  auto columnX = [&](std::int64_t pos) {
    const int col = int(pos % C);
    // The setting and LastThreads each turn the direction, so both together run from left to right
    // again.
    bool right = dm.Settings.FirstEndAtRight;
    if (object.LastThreads) right = !right;
    return right ? (C - col - 1) * v : col * v;
  };
  auto lineTop = [&](std::int64_t pos) { return top + int(pos / C) * dCells * v; };
  for (std::int64_t k = 0; k < n; ++k) {
    const std::int64_t j = object.LastThreads ? total - k - 1 : k;
    // Empty dents after the previous end drawn, as columns of their own.
    if (k > 0) {
      // Empty dents are stored with the end they follow. Going forwards that is the end just
      // drawn, j - 1; going backwards the gap between j + 1 and j belongs to j itself.
      const std::int64_t prev = object.LastThreads ? j : j - 1;
      bool sv = false;
      (void)shaftOf(prev, sv);
      const std::int64_t body = object.PrintSelvedges ? prev - L : prev;
      const int missing = sv ? 0 : d.MissDents[std::size_t(std::max<std::int64_t>(body, 0) % draftingRepeat)];
      for (int m = 0; m < missing; ++m, ++position) {
        const int mx = columnX(position), my = lineTop(position) + 2 * v;
        canvas.Rect(mx, my, mx + v, my + S * v, object.MissDentColor, object.MissDentColor);
      }
    }
    const int cx = columnX(position), y0 = lineTop(position);
    // An end's number runs to the right beyond its narrow cell, so it is left out where position
    // is the last one of its band.
    const bool lastOfLine = position % C == C - 1;
    ++position;
    // The second remainder brings a negative j into range as well: -3 with a repeat of 10 gives
    // entry 7.
    const int slot = d.WarpSequence[std::size_t(((j % warpRepeat) + warpRepeat) % warpRepeat)];
    const int beam = d.WarpBeams[std::size_t(std::clamp(slot, 0, MaxColourSlots - 1))];
    if (object.ShowYarnColor) canvas.Rect(cx, y0, cx + v, y0 + v, CadFromTColor(dm.GetWarpYarnColor(d.WarpColourway, slot)));
    if (j % 10 == 0) {
      const int t1 = object.ShowYarnColor ? y0 + v : y0, t2 = object.ShowYarnColor ? y0 + 40 : y0 + v;
      canvas.Line(cx, t1, cx, t2);
      if (!lastOfLine) canvas.Text(cx, t1, std::to_string(j));
    }
    // True for the last of the x left-over ends, where k is x - 1. The thick red stroke shows
    // where the whole repeat begins.
    if (object.LastThreads && x > 0 && total - j == x) {
      TDisplayItem mark = DisplayLine(cx, y0 + v, cx, y0 + 2 * v, 3, CadRed);
      p.Items.push_back(mark);
    }
    bool selvedge = false;
    const int shaft = shaftOf(j, selvedge);
    const TReportColor beamColour = CadBeamColour(beam);
    for (int s = 0; s < S; ++s) {
      // Rows 0 and 1 hold the colour and the end numbers.
      const int row = (dm.Settings.FirstShaftAtTop ? s : S - s - 1) + 2;
      const int sy = y0 + row * v;
      const bool drafted = s == shaft;
      // A selvedge end leaves its cell white and is marked with a dot or a cross in the beam's
      // colour, which tells it from a body end, whose cell is filled.
      canvas.Rect(cx, sy, cx + v, sy + v, drafted && !selvedge ? beamColour : ReportWhite);
      if (!drafted) continue;
      if (selvedge) {
        if (object.SelvedgesStyle == TCadShapeStyle::Circle) {
          TDisplayItem dot = DisplayRect(cx + 2, sy + 2, v - 4, v - 4, 1, beamColour, beamColour);
          dot.Kind = TDisplayKind::Ellipse;
          p.Items.push_back(dot);
        } else {
          canvas.Line(cx, sy, cx + v, sy + v, beamColour);
          canvas.Line(cx + v, sy, cx, sy + v, beamColour);
        }
      } else if (beam > 0) {
        TCadCanvas small{p, CadPointFont(std::max(u * 6 / 10, 1))};
        small.Text(cx + u / 10, sy + u / 10, std::to_string(beam + 1), ReportWhite);
      }
    }
    const int dy = y0 + (S + 3) * v;
    // Rows 2 to S + 1 hold the shafts and row S + 2 stays free, so the dent lies in row S + 3.
    // Silver and navy change with the dent value, which shows the ends that share a dent.
    canvas.Rect(cx, dy, cx + v, dy + v, dentOf(j) != 0 ? CadSilver : CadNavy);
  }
  return p;
}

TCadPicture DrawCarePicture(const TDM& dm, int colourway) {
  // A bitmap of the caption's size and the five 30 x 25 symbol cells below
  // it, in units of CareSymbolUnits a pixel; the caption ("IDS_1243", the
  // registered sign) right-aligned on the first line.
  if (colourway < 0 || colourway >= MaxColourways) return {};
  // The bitmap canvas's small sans-serif font.
  constexpr double CareCaptionPixels = 11;
  const std::string caption = LangText("IDS_1243");
  TDisplayFont font;
  // Pixels times units a pixel give tenths of a millimetre, and an inch is 254 of these and 720
  // tenths of a point, hence the factor 720 / 254.
  font.Size = std::int32_t(std::lround(CareCaptionPixels * CareSymbolUnits * 720.0 / 254.0));
  TCadPicture p;
  TCadCanvas canvas{p, font};
  // A bitmap's size is whole pixels.
  auto pixels = [](int units) { return (units + CareSymbolUnits - 1) / CareSymbolUnits * CareSymbolUnits; };
  // Rounded up to whole pixels, so the symbols below and to the left begin on the pixel grid.
  // Without a caption both sizes are 0 and the symbols fill the picture.
  const int captionW = caption.empty() ? 0 : pixels(canvas.TextWidth(caption));
  const int captionH = caption.empty() ? 0 : pixels(canvas.TextHeight());
  p.W = captionW + 5 * CareSymbolWidth * CareSymbolUnits;
  p.H = captionH + CareSymbolHeight * CareSymbolUnits;
  const auto& codes = dm.Doc().ColourwayCareCodes[std::size_t(colourway)];
  for (int k = 0; k < 5; ++k) {
    auto items = CareSymbolItems(k, codes[std::size_t(k)], k * CareSymbolWidth * CareSymbolUnits, captionH);
    p.Items.insert(p.Items.end(), items.begin(), items.end());
  }
  if (!caption.empty()) canvas.Text(p.W - captionW, 0, caption);
  return p;
}

namespace {

struct TCadLayoutToken {
  enum Kind { Letter, Open, Close } What = Letter;
  int Slot = 0;  // Letter: the slot, 255 for "@"
  std::string Count;
};

// A sequence text as letters and groups; deeper than two levels it is
// expanded first, so that nothing is cut.
std::vector<TCadLayoutToken> CadLayoutTokens(std::string text, const TColourLetters& letters, bool weft) {
  // Reads a sequence text into letters with their counts and brackets: with A and B as letters,
  // "2(3AB)" gives Open "2", A with "3", B with "1" and Close. A letter without digits counts as
  // 1, and other characters give no token but still drop the digits before them.
  for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  int depth = 0, deepest = 0;
  for (char ch : text) {
    if (ch == '(') deepest = std::max(deepest, ++depth);
    if (ch == ')') --depth;
  }
  // The plan has two bracket rows, one for inner and one for outer groups. If the expansion gives
  // no text, the nested one is used as it stands.
  if (deepest > 2)
    if (auto flat = ExpandAllSequenceGroups(text)) text = *flat;
  std::vector<TCadLayoutToken> out;
  std::string count;
  const int letterCount = weft ? 256 : 16;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      count += ch;
      continue;
    }
    if (ch == '(') {
      out.push_back({TCadLayoutToken::Open, 0, count});
    } else if (ch == ')') {
      out.push_back({TCadLayoutToken::Close, 0, {}});
    } else if (weft && ch == '@') {
      out.push_back({TCadLayoutToken::Letter, 255, count.empty() ? "1" : count});
    } else {
      for (int i = 0; i < letterCount; ++i) {
        const std::string& l = letters[std::size_t(i)];
        if (l.size() == 1 && std::toupper(static_cast<unsigned char>(l[0])) == static_cast<unsigned char>(ch)) {
          out.push_back({TCadLayoutToken::Letter, i, count.empty() ? "1" : count});
          break;
        }
      }
    }
    count.clear();
  }
  return out;
}

int CadLetterTokens(const std::vector<TCadLayoutToken>& t) {
  return int(std::count_if(t.begin(), t.end(), [](auto& x) { return x.What == TCadLayoutToken::Letter; }));
}

// A text cut at one of its spaces into the two lines that can be written
// largest in room x height; the font of the canvas when it has no space.
struct TCadTwoLines {
  TCadCanvas Fit;
  std::string First, Second;
};
// Tries the cut at each space. The smaller of the two lines' fitting sizes decides, since both are
// written in one font, and the first of equal cuts is kept. A space at the start or end of the
// text leaves one line empty and is skipped.
TCadTwoLines CadTwoLines(const TCadCanvas& canvas, int room, int height, const std::string& text) {
  int bestSize = 0;
  std::string first, second;
  for (std::size_t i = text.find(' '); i != std::string::npos; i = text.find(' ', i + 1)) {
    const std::size_t end = text.find_last_not_of(' ', i), start = text.find_first_not_of(' ', i);
    if (end == std::string::npos || start == std::string::npos) continue;
    const std::string a = text.substr(0, end + 1), b = text.substr(start);
    const int size = std::min(canvas.FittedTo(room, a, height / 2).Font.Size, canvas.FittedTo(room, b, height / 2).Font.Size);
    if (size > bestSize) bestSize = size, first = a, second = b;
  }
  TCadTwoLines two{TCadCanvas{canvas.P, canvas.Font}, first, second};
  // Without a usable space this is 0. The caller compares it with the size of the single line and
  // so keeps that line.
  two.Fit.Font.Size = bestSize;
  return two;
}

std::string CadWeightUnit(long double factor) {
  // The factors are computed numbers, so they are compared within a small tolerance. An unknown
  // factor, 0 included, adds no unit to the heading.
  if (std::abs(factor - 0.001L) < 1e-9L) return " g";
  if (std::abs(factor - 1) < 1e-9L) return " Kg";
  if (std::abs(factor - 0.4535L) < 1e-9L) return " lbs";
  if (std::abs(factor - 0.02835L) < 1e-9L) return "Oz";
  return {};
}

}  // namespace

// Puts the sheet together from blocks: the warp plan at the top, the drafting strip below it, then
// the weft plan, and the peg plan to the right of the widest of these. The sizes are worked out
// first, because the position of a block depends on which others are shown. Weights come from the
// caller by slot; the rest is read from the document.
TCadPicture DrawGeneralPatternLayout(TDM& dm, const TCadGeneralLayoutObject& object, const std::string& warpText,
                                     const std::string& weftText, const TCadLayoutWeights& weights) {
  auto& d = dm.Doc();
  const int c = 20, N = 10;
  // An unset unit factor (0) weighs in the stored unit, as the sheet's values do.
  const long double weightFactor = dm.Settings.WeightUnitFactor > 0 ? dm.Settings.WeightUnitFactor : 1.0L;
  const bool independent = dm.Settings.IndependentSelvedges;
  const bool selvedges = independent && d.LeftSelvedgeEnds > 0, rightSelvedges = independent && d.RightSelvedgeEnds > 0;
  // The warp line: left selvedge, repeat, remaining ends, right selvedge.
  const auto left = selvedges ? CadLayoutTokens(BuildLeftSelvedgeText(dm), d.ColourLetters, false) : std::vector<TCadLayoutToken>{};
  const auto repeat = CadLayoutTokens(warpText, d.ColourLetters, false);
  const std::string extraText = BuildExtraWarpSequenceText(dm);
  const auto extra = extraText.size() > 1 ? CadLayoutTokens(extraText, d.ColourLetters, false) : std::vector<TCadLayoutToken>{};
  const auto right = rightSelvedges ? CadLayoutTokens(BuildRightSelvedgeText(dm), d.ColourLetters, false) : std::vector<TCadLayoutToken>{};
  std::vector<TCadLayoutToken> line = left;
  for (auto* part : {&repeat, &extra, &right}) line.insert(line.end(), part->begin(), part->end());
  // Column borders counted in letters along the warp line. With 2 letters in the left selvedge, 5
  // in the repeat, 1 extra and 2 in the right selvedge, H = 2, J = 7, K = 10 and Fr = 2, so the
  // extra ends stand between J and K - Fr, columns 7 to 8.
  const int H = CadLetterTokens(left), J = H + CadLetterTokens(repeat), K = CadLetterTokens(line), Fr = CadLetterTokens(right);
  const auto weftTokens = CadLayoutTokens(weftText, d.ColourLetters, true);
  const int M = CadLetterTokens(weftTokens);
  // A row per yarn in use, and the weft's "no pick" row when a pick has no weft.
  const TSlotCounts counts = CountThreadsOfSlots(d, dm.Settings.IndependentSelvedges);
  std::vector<int> warpSlots, weftSlots;
  for (int i = 0; i < std::clamp(dm.CountWarpColoursUsed(), 0, MaxColourSlots); ++i)
    if (counts.WarpUsed(i)) warpSlots.push_back(i);
  for (int i = 0; i < std::clamp(dm.CountWeftColoursUsed(), 0, MaxColourSlots); ++i)
    if (counts.WeftUsed(i)) weftSlots.push_back(i);
  const int weftRepeat = std::clamp(d.WeftRepeat, 0, MaxSequenceEntries);
  if (std::any_of(&d.WeftSequence[0], &d.WeftSequence[0] + weftRepeat, [](std::uint8_t s) { return s == 255; }))
    weftSlots.push_back(255);
  // Lw is the last row's index rather than a count, so the weft plan's Lw + 4 rows are the header,
  // the yarns and the two rows below them.
  const int G = int(warpSlots.size()), Lw = int(weftSlots.size()) - 1;
  const bool drafting = object.UseDrafting && !d.JacquardMode, pegPlan = object.UsePegPlan && !d.JacquardMode;
  const auto sections = drafting ? BuildDraftingSections(dm) : std::vector<TDraftingString>{};

  TCadPicture p;
  // 4 points: a line of text stays inside a 2 mm cell.
  TDisplayFont layoutFont;
  layoutFont.Size = 40;
  TCadCanvas canvas{p, layoutFont};
  const int Hw = object.UseWarpSequence ? (G + 5) * c : 0;
  // Ten cells of names, one for each letter and four summary columns of three cells. The weft has
  // two such columns, hence 6 in its width.
  const int warpW = object.UseWarpSequence ? (K + N + 12) * c : 0;
  int draftingW = 0;
  // The same width, text plus 4, is used when the strip is drawn. Both places must agree, or the
  // peg plan to the right would overlap the strip or stand away from it.
  for (auto& s : sections) draftingW += canvas.TextWidth(s.Drafting) + 4;
  const int draftingH = drafting ? 5 * c : 0;
  const int weftH = object.UseWeftSequence ? (Lw + 4) * c : 0, weftW = object.UseWeftSequence ? (M + N + 6) * c : 0;
  const std::string pegText = pegPlan ? BuildPegPlanNotation(dm, d.PegPlanPicks, false, true) : std::string();
  const auto pegEvents = ReadCadNotation(pegText);
  const int w = std::max(object.WeaveZoom, 1), S = std::max(d.ShaftCount, 0);
  // T is the line the peg plan stands on: its 20 units of title plus w for each row of the
  // notation. Without a peg plan both values leave a margin of 10.
  const int P = pegPlan ? w * (S + 12) : 10, T = pegPlan ? 20 + w * int(CadRowCount(pegEvents)) : 10;
  const int X = std::max({warpW, draftingW, weftW});
  p.W = X + P;
  p.H = std::max(T + 10, Hw + draftingH + weftH);
  const std::string unit = CadWeightUnit(dm.Settings.WeightUnitFactor);

  // Columns and rows count in cells of c from y0. The frame is drawn even for an empty text, which
  // the plan uses for headings and weights it has no text for.
  auto cell = [&](int col1, int col2, int row, int y0, const std::string& text, TReportColor colour = ReportBlack) {
    canvas.Rect(col1 * c, y0 + row * c, col2 * c, y0 + (row + 1) * c, std::nullopt);
    if (text.empty()) return;
    // A header wider than its cell is written smaller rather than over its
    // neighbours; on two lines when that writes it larger.
    const int room = (col2 - col1) * c - 2;
    TCadCanvas fit = canvas.FittedTo(room, text);
    if (fit.Font.Size < canvas.Font.Size) {
      auto two = CadTwoLines(canvas, room, c, text);
      if (two.Fit.Font.Size > fit.Font.Size) {
        const int lh = two.Fit.TextHeight(), top = y0 + row * c + (c - 2 * lh) / 2;
        two.Fit.CentredText(col1 * c, top, col2 * c, top + lh, two.First, colour);
        two.Fit.CentredText(col1 * c, top + lh, col2 * c, top + 2 * lh, two.Second, colour);
        return;
      }
    }
    fit.CentredText(col1 * c, y0 + row * c, col2 * c, y0 + (row + 1) * c, text, colour);
  };
  // One plan: header, a row per slot, tokens with two levels of brackets.
  auto plan = [&](bool weft, int y0, const std::vector<TCadLayoutToken>& tokens, const std::vector<int>& slots, int count) {
    const int rows = int(slots.size());
    const int summary = N + count;
    cell(0, N, 0, y0, LangText(weft ? "IDS_1164" : "IDS_1118"));
    if (!weft && H > 0) cell(N, N + H, 0, y0, LangText("IDS_1127"));
    if (!weft && Fr > 0) cell(N + K - Fr, N + K, 0, y0, LangText("IDS_1129"));
    const int repeatEnd = weft ? N + M : N + J;
    // The repeat's heading begins after the left selvedge and ends before the extra ends. It gets
    // a text when the line has more than one letter, else an empty frame.
    cell(weft ? N : N + H, repeatEnd, 0, y0, (weft ? M : K) > 1 ? LangText("IDS_1131") : std::string());
    if (!weft && K > J) cell(N + J, N + K - Fr, 0, y0, LangText("IDS_1132"));
    std::vector<std::string> heads = weft ? std::vector<std::string>{LangText("IDS_1139"), LangText("IDS_457") + unit}
                                          : std::vector<std::string>{LangText("IDS_1139"), LangText("IDS_1140"),
                                                                     LangText("IDS_1147"), LangText("IDS_457") + unit};
    for (std::size_t h = 0; h < heads.size(); ++h) cell(summary + 3 * int(h), summary + 3 * int(h) + 3, 0, y0, heads[h]);
    std::vector<std::int64_t> sums(heads.size(), 0);
    long double weightSum = 0;
    bool anyWeight = false;
    for (int r = 0; r < rows; ++r) {
      const int slot = slots[std::size_t(r)];
      const bool noPick = weft && slot == 255;
      const int beam = weft || noPick ? 0 : d.WarpBeams[std::size_t(slot)];
      const int colourway = weft ? d.WeftColourway : d.WarpColourway;
      const std::string name = noPick ? LangText("IDS_1163")
                               : object.UseLongName ? (weft ? GetWeftYarnLongName(dm, colourway, slot) : GetWarpYarnLongName(dm, colourway, slot))
                                                    : (weft ? GetWeftYarnDisplayName(dm, colourway, slot) : GetWarpYarnDisplayName(dm, colourway, slot));
      const int y = y0 + (r + 1) * c;
      canvas.Rect(0, y, N * c, y + c, std::nullopt);
      canvas.CentredText(0, y, c * 3 / 4, y + c, noPick ? "@" : d.ColourLetters[std::size_t(slot)], CadBeamColour(beam));
      // The name's cell ends at the yarn's colour.
      TCadCanvas fit = canvas.FittedTo(N * c * 4 / 5 - c - 2, name);
      fit.Text(c, y + (c - fit.TextHeight()) / 2, name, beam > 0 ? CadBeamColour(beam) : CadNavy);
      if (!noPick)
        canvas.Rect(N * c * 4 / 5, y, N * c, y + c,
                    CadFromTColor(weft ? dm.GetWeftYarnColor(colourway, slot) : dm.GetWarpYarnColor(colourway, slot)));
      for (int t = 0; t < count; ++t) canvas.Rect((N + t) * c, y, (N + t + 1) * c, y + c, ReportWhite);
      // Summary values.
      const TByteSequence& seq = weft ? d.WeftSequence : d.WarpSequence;
      const int rep = std::clamp(weft ? d.WeftRepeat : d.WarpRepeat, 1, MaxSequenceEntries);
      std::int64_t inRepeat = 0;
      // A comparison counts as 0 or 1, so the sum is the number of threads of this slot in one
      // repeat.
      for (int i = 0; i < rep; ++i) inRepeat += seq[std::size_t(i)] == slot;
      std::vector<std::int64_t> values{inRepeat};
      if (!weft) {
        std::int64_t inSelvedges = 0;
        for (int i = 0; i < std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds); ++i) inSelvedges += d.LeftSelvedgeColours[std::size_t(i)] == slot;
        for (int i = 0; i < std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds); ++i) inSelvedges += d.RightSelvedgeColours[std::size_t(i)] == slot;
        values.push_back(inSelvedges);
        values.push_back(CountBodyEndsOfSlot(dm, slot) + CountSelvedgeEndsOfSlot(dm, slot));
      }
      for (std::size_t v = 0; v < values.size(); ++v) {
        cell(summary + 3 * int(v), summary + 3 * int(v) + 3, r + 1, y0, std::to_string(values[v]), CadBlue);
        sums[v] += values[v];
      }
      // The record's weight in the unit of the sheet; none for the no-pick row.
      std::string weightText;
      const auto& recorded = weft ? weights.Weft : weights.Warp;
      if (!noPick && std::size_t(slot) < recorded.size() && recorded[std::size_t(slot)]) {
        // Dividing by the factor turns the stored weight into the sheet's unit: 0.25 with the
        // factor 0.001 for grams gives 250. The sum adds the unrounded values and is printed as a
        // whole number, so it may differ slightly from the sum of the printed rows.
        const long double weight = *recorded[std::size_t(slot)] / weightFactor;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2Lf", weight);
        weightText = buffer;
        weightSum += weight;
        anyWeight = true;
      }
      cell(summary + 3 * int(values.size()), summary + 3 * int(values.size()) + 3, r + 1, y0, weightText, CadBlue);
    }
    // Totals, labels and the bracket rows.
    const int subRow = rows + 1, patRow = rows + 2, remRow = rows + 3;
    // "Total": rows G + 1 and G + 2 of the warp, row Lw + 2 alone of the weft, above its totals.
    const int totalBottom = weft ? subRow + 1 : patRow + 1;
    canvas.Rect(summary * c, y0 + subRow * c, (summary + 3 * int(heads.size())) * c, y0 + totalBottom * c, std::nullopt);
    canvas.CentredText(summary * c, y0 + subRow * c, (summary + 3 * int(heads.size())) * c, y0 + totalBottom * c,
                       LangText("IDS_1153"));
    canvas.Text(2, y0 + subRow * c, LangText("IDS_1154"), CadBlue);
    canvas.Text(2, y0 + patRow * c, LangText("IDS_1155"), CadBlue);
    if (!weft) canvas.Text(2, y0 + remRow * c, LangText("IDS_1157"), CadBlue);
    // Stops before the last heading, the weight, whose sum is kept apart and written below when at
    // least one yarn had a recorded weight.
    for (std::size_t v = 0; v + 1 < heads.size(); ++v)
      canvas.Text((summary + 3 * int(v)) * c + 2, y0 + (weft ? patRow : remRow) * c, std::to_string(sums[v]), CadRed);
    if (anyWeight)
      canvas.Text((summary + 3 * int(heads.size() - 1)) * c + 2, y0 + (weft ? patRow : remRow) * c,
                  std::to_string((long long)std::nearbyint(weightSum)), CadRed);
    int column = 0;
    struct TOpenGroup {
      int First;
      std::string Count;
    };
    std::vector<TOpenGroup> groups;
    for (const auto& t : tokens) {
      if (t.What == TCadLayoutToken::Letter) {
        // A slot without a row gives rows + 1, which the test below refuses. The column still
        // moves on, so the letters after it keep their places under the headings.
        const int row = int(std::find(slots.begin(), slots.end(), t.Slot) - slots.begin()) + 1;
        if (row >= 1 && row <= rows) {
          TDisplayFont countFont = layoutFont;
          // Counts of three or more digits are written at half the size, 20 instead of 40, to stay
          // in a cell of 20 units.
          if (t.Count.size() > 2) countFont.Size -= 20;
          TCadCanvas small{p, countFont};
          small.CentredText((N + column) * c, y0 + row * c, (N + column + 1) * c, y0 + (row + 1) * c, t.Count);
        }
        ++column;
      } else if (t.What == TCadLayoutToken::Open) {
        groups.push_back({column, t.Count});
      } else if (!groups.empty()) {
        const TOpenGroup g = groups.back();
        groups.pop_back();
        const bool inner = !groups.empty();
        // Inner groups take the first row below the yarns and outer ones the second, so the longer
        // outer bracket passes below the inner one. As in WalkCadNotation, a group is inner when
        // another is still open after it was taken off.
        const int row = weft ? (inner ? rows + 1 : rows + 2) : (inner ? rows + 1 : rows + 2);
        const TReportColor colour = inner ? CadBlue : CadRed;
        const int inset = inner ? 2 : 1, x1 = (N + g.First) * c + inset, x2 = (N + column) * c - inset;
        const int textY = y0 + (row + 1) * c - canvas.TextHeight();
        canvas.CentredText(x1, textY, x2, textY + canvas.TextHeight(), g.Count + " x", colour);
        canvas.Line(x1, y0 + subRow * c, x1, textY, colour);
        canvas.Line(x1, textY, x2, textY, colour);
        canvas.Line(x2, textY, x2, y0 + subRow * c, colour);
      }
    }
    if (!weft && J > 1) {
      canvas.Line((N + J) * c, y0 + c, (N + J) * c, y0 + (remRow + 1) * c, CadNavy);
      std::int64_t ends = dm.CountEndsOnBeamZero();
      // Independent selvedges are not made of repeats, so their ends are taken off before the
      // division: 1030 remaining ends at 100 a repeat print "10 x" and a rest of 30 in the next
      // columns.
      if (independent) ends -= std::max(d.LeftSelvedgeEnds, 0) + std::max(d.RightSelvedgeEnds, 0);
      const std::int64_t perRepeat = dm.CountEndsOnBeamZeroInRepeat();
      // No end of the repeat on beam 0: no repeat count to give.
      if (perRepeat > 0) {
        canvas.CentredText((N + H) * c, y0 + remRow * c, (N + J) * c, y0 + (remRow + 1) * c, std::to_string(ends / perRepeat) + " x", CadRed);
        if (ends % perRepeat != 0)
          canvas.CentredText((N + J) * c, y0 + remRow * c, (N + K) * c, y0 + (remRow + 1) * c, std::to_string(ends % perRepeat), CadRed);
      }
    }
  };
  if (object.UseWarpSequence) plan(false, 0, line, warpSlots, K);
  if (drafting) {
    canvas.Text(0, Hw + c - canvas.TextHeight(), LangText("IDS_1161"));
    // Every section, however many there are.
    int x = 0;
    for (const auto& section : sections) {
      const int bw = canvas.TextWidth(section.Drafting) + 4;
      canvas.Rect(x, Hw + 2 * c, x + bw, Hw + 3 * c, std::nullopt);
      canvas.CentredText(x, Hw + 2 * c, x + bw, Hw + 3 * c, section.Drafting);
      canvas.Rect(x, Hw + 3 * c, x + bw, Hw + 4 * c, std::nullopt);
      canvas.CentredText(x, Hw + 3 * c, x + bw, Hw + 4 * c, section.Denting);
      x += bw;
    }
  }
  if (object.UseWeftSequence) plan(true, Hw + draftingH, weftTokens, weftSlots, M);
  if (pegPlan) {
    const int x0 = X, picks = std::max(d.PegPlanPicks, 1);
    canvas.Rect(x0 + w, 0, x0 + w * (S + 9), 20, std::nullopt);
    canvas.CentredText(x0 + w, 0, x0 + w * (S + 9), 20, LangText("IDS_1178"));
    // The cells are w wide: the font follows them from the 20-unit cells.
    TDisplayFont gridFont = layoutFont;
    // Scaled from size 40 in cells of 20 units: cells of 10 give size 20. It stays at one point or
    // more for the smallest zooms.
    gridFont.Size = std::max(10, layoutFont.Size * w / c);
    TCadCanvas grid{p, gridFont};
    int placed = 0;
    std::vector<std::pair<int, std::string>> groups;
    for (const auto& ev : pegEvents) {
      if (ev.What == TCadNotationEvent::Open) {
        groups.push_back({placed, ev.Token});
      } else if (ev.What == TCadNotationEvent::Close) {
        if (groups.empty()) continue;
        const auto g = groups.back();
        groups.pop_back();
        const bool inner = !groups.empty();
        const TReportColor colour = inner ? CadBlue : CadRed;
        const int inset = inner ? 2 : 1;
        // Rows climb from T, so the group's first row gives the lower end and the rows placed so
        // far the upper one. The small inset keeps the brackets of neighbouring groups from
        // touching.
        const int yTop = T - placed * w + inset, yBottom = T - g.first * w - inset, bx = x0 + w * (S + 4);
        const int lx = x0 + w * (inner ? S + 5 : S + 7);
        grid.Line(bx, yBottom, lx, yBottom, colour);
        grid.Line(lx, yBottom, lx, yTop, colour);
        grid.Line(lx, yTop, bx, yTop, colour);
        grid.Text(lx + 2, (yTop + yBottom - grid.TextHeight()) / 2, g.second + " x", colour);
      } else {
        const int k = ev.Index;
        // Skipped before placed is counted, so a token without a pick leaves no gap in the plan.
        if (k < 0) continue;
        const int y2 = T - placed * w, y1 = y2 - w;
        ++placed;
        // A pick without weft, slot 255, shows its shafts in white, as in DrawPegPlanPicture.
        const bool hasWeft = CadSlot(d.WeftSequence, k, d.WeftRepeat) != 255;
        for (int s = 0; s < S; ++s)
          grid.Rect(x0 + (4 + s) * w, y1, x0 + (5 + s) * w, y2, d.PegPoint(k % picks, s) == 0 && hasWeft ? ReportBlack : ReportWhite);
        grid.Rect(x0 + 2 * w, y1, x0 + 3 * w, y2, CadSlot(d.RegulatorSequence, k, d.RegulatorRepeat) != 0 ? CadRed : ReportWhite);
        grid.Rect(x0 + 3 * w, y1, x0 + 4 * w, y2, std::nullopt);
        grid.CentredText(x0 + 3 * w, y1, x0 + 4 * w, y2, std::to_string(CadSlot(d.DensitySequence, k, d.DensityRepeat) + 1));
      }
    }
    for (int s = 0; s < S; ++s) grid.CentredText(x0 + (4 + s) * w, T, x0 + (5 + s) * w, T + w, std::to_string(s + 1));
    grid.CentredText(x0 + 2 * w, T, x0 + 3 * w, T + w, "R");
    grid.CentredText(x0 + 3 * w, T, x0 + 4 * w, T + w, "D");
  }
  return p;
}
