// The views are placed by hand: every band must hold whole cells and the
// drafting must stay aligned with the weave below it, which no stock layout
// keeps. Sizes follow the cell size; "+ 4" is a view's frame and "+ 16" its bar.
#include "dobby/TechDobbyF.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <emmintrin.h>

#include "dobby/DrawDown.h"
#include "document/DM.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "document/MainWindowHooks.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/WeaveMimeData.h"

QPointer<TTechDobbyForm> TechDobbyForm;
QPointer<QWidget> DraftWizardForm;
int DraftWizardCurrentEnd = 0;

// A grid line's run in its row or column, in device pixels: [From, To)
// along it; Index is its place in the painting order.
struct TTechLineRun {
  int At, From, To, Index;
  QRgb Colour;
};

// What a repaint works in, kept between frames so that a frame allocates nothing.
struct TTechPaintScratch {
  std::vector<TGridLine> Lines;
  std::vector<TTechLineRun> Across, Down, RowRuns;
  std::vector<int> Breaks, Active, Xs, Touched, ActiveAt, ActiveCell;
  std::vector<QRgb> Overlay, Saved, ActiveColour, RowColour, Before, After;
};

namespace {

constexpr int Bar = 16;
constexpr int Frame = 4;
// Every pick of the 50000-entry sequences can be scrolled to (the old views
// stopped at 30000).
constexpr int PegPlanMaxPicks = MaxSequenceEntries;

QString TechText(const char* key, const char* french) {
  return QString::fromStdString(FormText("TechDobbyForm", key, french));
}

TTechView SelvedgeDrafting(bool right) { return right ? TTechView::RentrageDroite : TTechView::RentrageGauche; }
TTechView SelvedgeWeave(bool right) { return right ? TTechView::ArmureDroite : TTechView::ArmureGauche; }

// The colour as the raster engine blends it, premultiplied its own way.
QRgb TechPremultiplied(const QColor& c) {
  QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
  one.fill(Qt::transparent);
  QPainter p(&one);
  p.fillRect(0, 0, 1, 1, c);
  p.end();
  return reinterpret_cast<const QRgb*>(one.constScanLine(0))[0];
}

// The box of the lines' ends.
QRect LinesBox(const std::vector<TGridLine>& lines) {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (const TGridLine& l : lines) {
    x0 = std::min({x0, l.X1, l.X2});
    y0 = std::min({y0, l.Y1, l.Y2});
    x1 = std::max({x1, l.X1, l.X2});
    y1 = std::max({y1, l.Y1, l.Y2});
  }
  return QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// first, then second over it, in premultiplied colours.
inline QRgb Composed(QRgb first, QRgb second) { return second + RasterByteMul(first, 255 - qAlpha(second)); }

// c over each of n pixels, as RasterByteMul rounds it, four pixels at a time:
// a channel times the alpha fits 16 bits, and so does the rounding sum.
void BlendRun(QRgb* d, int n, QRgb c) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
  const __m128i alpha = _mm_set1_epi16(short(255 - qAlpha(c))), colour = _mm_set1_epi32(int(c));
  auto mul = [&](__m128i v) {
    v = _mm_mullo_epi16(v, alpha);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), half), 8);
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i m = _mm_packus_epi16(mul(_mm_unpacklo_epi8(v, zero)), mul(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi32(m, colour));
  }
  for (; i < n; ++i) d[i] = c + RasterByteMul(d[i], 255 - qAlpha(c));
}

// Each colour over the pixel under it, into row at its place, four at a
// time: as BlendRun, with every pixel's own alpha. under may be row's own
// pixels read before, or pixels saved before something else was drawn.
void BlendAt(QRgb* row, const int* at, const QRgb* colours, const QRgb* under, int n) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(255);
  auto mul = [&](__m128i v, __m128i alpha) {
    v = _mm_mullo_epi16(v, alpha);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), half), 8);
  };
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + j));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + j));
    // Each colour's alpha in the four 16-bit lanes of its pixel.
    __m128i a = _mm_srli_epi32(c, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i lo = _mm_sub_epi16(full, _mm_unpacklo_epi32(a, a)), hi = _mm_sub_epi16(full, _mm_unpackhi_epi32(a, a));
    alignas(16) QRgb out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out),
                    _mm_add_epi32(_mm_packus_epi16(mul(_mm_unpacklo_epi8(v, zero), lo), mul(_mm_unpackhi_epi8(v, zero), hi)), c));
    for (int k = 0; k < 4; ++k) row[at[j + k]] = out[k];
  }
  for (; j < n; ++j) row[at[j]] = colours[j] + RasterByteMul(under[j], 255 - qAlpha(colours[j]));
}

// A view's cells as a repaint puts them into pixels: cell (x, y) at
// Cells[y * Width + x], magnified by Scale from Origin (device pixels); an
// empty dent in Gap (GapOnBackground).
struct TCellsInPixels {
  const std::uint16_t* Cells;
  int Width, Height, Scale;
  QPoint Origin;
  const std::uint32_t* Palette;
  QRgb Gap;
  QRect Rect() const { return QRect(Origin, QSize(Width * Scale, Height * Scale)); }
};

inline QRgb CellColourOf(const std::uint32_t* palette, QRgb gap, std::uint16_t v) {
  return v == GapCell ? gap : palette[v & 0xFF];
}

// Whether the cells under device pixels [x0, x1) of cell row cellRow are opaque.
bool CellsOpaque(int x0, int x1, const TCellsInPixels& c, int cellRow) {
  const std::uint16_t* cells = c.Cells + std::size_t(cellRow) * std::size_t(c.Width);
  const int left = c.Origin.x();
  QRgb all = 0xFF000000u;
  for (int k = (x0 - left) / c.Scale, last = (x1 - 1 - left) / c.Scale; k <= last; ++k)
    all &= CellColourOf(c.Palette, c.Gap, cells[k]);
  return qAlpha(all) == 255;
}

// Device pixels [x0, x1) of a row of cell row cellRow, as the engine draws
// the view's bitmap: an opaque cell's colour, another premultiplied over the
// pixel. False where a cell was not opaque. With a line colour, the cells
// are opaque (CellsOpaque) and each takes the line over it, as BlendRun
// would blend it over the cell's pixels: one blend a cell, not a pixel.
bool PutCellRow(QRgb* row, int x0, int x1, const TCellsInPixels& c, int cellRow, QRgb line = 0) {
  const std::uint16_t* cells = c.Cells + std::size_t(cellRow) * std::size_t(c.Width);
  const std::uint32_t* palette = c.Palette;
  const QRgb gap = c.Gap;
  const unsigned underLine = 255 - qAlpha(line);
  auto colourOf = [palette, gap, line, underLine](std::uint16_t k) {
    const QRgb v = CellColourOf(palette, gap, k);
    return line ? line + RasterByteMul(v, underLine) : v;
  };
  bool opaque = true;
  auto over = [&](int x, int end, QRgb v) {
    opaque = false;
    const unsigned a = qAlpha(v);
    if (a == 0) return;
    const QRgb pm = qPremultiply(v);
    for (int i = x; i < end; ++i) row[i] = pm + RasterByteMul(row[i], 255 - a);
  };
  const int s = c.Scale, left = c.Origin.x();
  int k = (x0 - left) / s;
  if (s == 1) {
    // Four cells at a time where all four are opaque.
    int x = x0;
    for (; x + 4 <= x1; x += 4, k += 4) {
      const QRgb v[4] = {colourOf(cells[k]), colourOf(cells[k + 1]), colourOf(cells[k + 2]), colourOf(cells[k + 3])};
      if (qAlpha(v[0] & v[1] & v[2] & v[3]) == 255) {
        for (int i = 0; i < 4; ++i) row[x + i] = v[i];
        continue;
      }
      for (int i = 0; i < 4; ++i)
        if (qAlpha(v[i]) == 255) row[x + i] = v[i];
        else over(x + i, x + i + 1, v[i]);
    }
    for (; x < x1; ++x, ++k) {
      const QRgb v = colourOf(cells[k]);
      if (qAlpha(v) == 255) row[x] = v;
      else over(x, x + 1, v);
    }
    return opaque;
  }
  // Each cell's pixels within [x0, x1): from four on, four at a time, the
  // last four overlapping the ones before.
  for (const int last = (x1 - 1 - left) / s; k <= last; ++k) {
    const int from = std::max(x0, left + k * s), to = std::min(x1, left + (k + 1) * s), n = to - from;
    const QRgb v = colourOf(cells[k]);
    if (qAlpha(v) != 255) {
      over(from, to, v);
      continue;
    }
    QRgb* d = row + from;
    if (n >= 4) {
      const __m128i each = _mm_set1_epi32(int(v));
      for (int i = 0; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), each);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4), each);
    } else {
      for (int i = 0; i < n; ++i) d[i] = v;
    }
  }
  return opaque;
}

// The lines composed over one another in their order, as an overlay that
// starts transparent would hold them, then blended onto the pixels the
// painter draws into, as the raster engine's source-over blends an overlay:
// the same bytes as drawing the overlay, without the overlay. Row by row, so
// that only the row's few thousand pixels are touched, not a window of them.
// With cells, each row first takes the view's cells, in the same pass: their
// pixels are written once, and a row whose cells and lines are those of the
// row above is a copy of it. False, before a pixel is written, where a line
// is slanted or, with cells, where a line lies outside them.
bool PaintInPlace(const TPainterPixels& pixels, const std::vector<TGridLine>& lines, const QRgb colours[2],
                  TTechPaintScratch& scratch, const TCellsInPixels* cells) {
  for (const TGridLine& l : lines)
    if (l.X1 != l.X2 && l.Y1 != l.Y2) return false;
  QImage& image = *pixels.Image;
  const int dx = pixels.Shift.x(), dy = pixels.Shift.y();
  // In device pixels: the cells, or the lines' box, within the clip.
  QRegion clip;
  if (cells) {
    const QRect inCells = cells->Rect();
    if (!lines.empty() && !((pixels.Clip & LinesBox(lines).translated(dx, dy)) - inCells).isEmpty()) return false;
    clip = pixels.Clip & inCells;
  } else {
    if (lines.empty()) return true;
    clip = pixels.Clip & LinesBox(lines).translated(dx, dy);
  }
  if (clip.isEmpty()) return true;

  auto& [linesKept, across, down, rowRuns, breaks, active, xs, touched, activeAt, activeCell, overlay, saved, activeColour,
         rowColour, before, after] = scratch;
  across.clear();
  down.clear();
  for (int i = 0; i < int(lines.size()); ++i) {
    const TGridLine& l = lines[std::size_t(i)];
    const QRgb c = colours[l.Red ? 1 : 0];
    if (l.X1 == l.X2) {
      const int from = std::min(l.Y1, l.Y2) + dy;
      down.push_back({l.X1 + dx, from, from + std::abs(l.Y2 - l.Y1), i, c});
    } else {
      const int from = std::min(l.X1, l.X2) + dx;
      across.push_back({l.Y1 + dy, from, from + std::abs(l.X2 - l.X1), i, c});
    }
  }
  // Rows in order, a row's lines in painting order.
  std::stable_sort(across.begin(), across.end(), [](const TTechLineRun& a, const TTechLineRun& b) { return a.At < b.At; });
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto blend = [](QRgb& d, QRgb o) { d = o + RasterByteMul(d, 255 - qAlpha(o)); };
  for (const QRect& r : clip) {
    overlay.assign(std::size_t(r.width()), 0);
    // The vertical lines that cross a row change only where one starts or ends.
    breaks.assign({r.top(), r.bottom() + 1});
    for (const TTechLineRun& d : down)
      for (int b : {d.From, d.To})
        if (b > r.top() && b <= r.bottom()) breaks.push_back(b);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    auto nextAcross = std::lower_bound(across.begin(), across.end(), r.top(),
                                       [](const TTechLineRun& a, int y) { return a.At < y; });
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
      active.clear();
      for (int i = 0; i < int(down.size()); ++i) {
        const TTechLineRun& d = down[std::size_t(i)];
        if (d.From <= breaks[k] && breaks[k] < d.To && d.At >= r.left() && d.At <= r.right()) active.push_back(i);
      }
      // Lines of one column cover one another; most never do.
      xs.clear();
      for (int i : active) xs.push_back(down[std::size_t(i)].At);
      std::sort(xs.begin(), xs.end());
      const bool apart = std::adjacent_find(xs.begin(), xs.end()) == xs.end();
      // The lines' places and colours, in painting order, for the rows below.
      activeAt.clear();
      activeColour.clear();
      for (int i : active) {
        activeAt.push_back(down[std::size_t(i)].At);
        activeColour.push_back(down[std::size_t(i)].Colour);
      }
      // With cells, the cell under each of them.
      activeCell.clear();
      if (cells)
        for (int x : activeAt) activeCell.push_back((x - cells->Origin.x()) / cells->Scale);
      int madeY = INT_MIN;  // the row above, when made plain below
      // With cells: the cell row of row madeY, and whether it came out of
      // opaque cells without lines across, so that a like row copies it.
      int madeCellRow = -1;
      bool madeCopyable = false;
      for (int y = breaks[k]; y < breaks[k + 1]; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride);
        QRgb* const span = row + r.left();
        const std::size_t width = std::size_t(r.width());
        while (nextAcross != across.end() && nextAcross->At < y) ++nextAcross;
        auto rowEnd = nextAcross;
        while (rowEnd != across.end() && rowEnd->At == y) ++rowEnd;
        // A row's own lines, within the rectangle.
        rowRuns.clear();
        for (auto h = nextAcross; h != rowEnd; ++h) {
          const int from = std::max(h->From, r.left()), to = std::min(h->To, r.right() + 1);
          if (from < to) rowRuns.push_back({h->At, from, to, h->Index, h->Colour});
        }
        // The row's own lines in order along it, and whether they lie apart.
        std::sort(rowRuns.begin(), rowRuns.end(),
                  [](const TTechLineRun& a, const TTechLineRun& b) { return a.From < b.From; });
        bool runsApart = true;
        for (std::size_t j = 1; j < rowRuns.size(); ++j) runsApart &= rowRuns[j - 1].To <= rowRuns[j].From;
        // Where lines lie apart, the row's own lines, then each vertical line
        // over the pixel as it was: a pixel under one line gets that line's
        // colour, one under two their composition in order.
        const bool linesApart = apart && runsApart;
        auto verticalColours = [&]() -> const QRgb* {
          if (rowRuns.empty()) return activeColour.data();
          rowColour.assign(activeColour.begin(), activeColour.end());
          // Most crossings compose the same two colours in the same order.
          QRgb lastAcross = 0, lastDown = 0, lastComposed = 0;
          bool lastAcrossFirst = false;
          for (std::size_t j = 0; j < active.size(); ++j) {
            const TTechLineRun& d = down[std::size_t(active[j])];
            for (const TTechLineRun& h : rowRuns)
              if (d.At >= h.From && d.At < h.To) {
                const bool acrossFirst = h.Index < d.Index;
                if (lastComposed == 0 || h.Colour != lastAcross || d.Colour != lastDown || acrossFirst != lastAcrossFirst) {
                  lastComposed = acrossFirst ? Composed(h.Colour, d.Colour) : Composed(d.Colour, h.Colour);
                  lastAcross = h.Colour;
                  lastDown = d.Colour;
                  lastAcrossFirst = acrossFirst;
                }
                rowColour[j] = lastComposed;
                break;
              }
          }
          return rowColour.data();
        };
        const int n = int(active.size());
        if (cells) {
          const int cellRow = (y - cells->Origin.y()) / cells->Scale;
          if (rowRuns.empty() && madeCopyable && madeY == y - 1 && madeCellRow == cellRow) {
            std::memcpy(span, reinterpret_cast<const QRgb*>(bits + qsizetype(y - 1) * stride) + r.left(),
                        width * sizeof(QRgb));
            madeY = y;
            continue;
          }
          madeY = y;
          madeCellRow = cellRow;
          if (!rowRuns.empty() && linesApart && CellsOpaque(r.left(), r.right() + 1, *cells, cellRow)) {
            // Under a line across each cell takes the line once; the
            // vertical lines go over the cells as they were.
            madeCopyable = false;
            int x = r.left();
            for (const TTechLineRun& h : rowRuns) {
              if (x < h.From) PutCellRow(row, x, h.From, *cells, cellRow);
              PutCellRow(row, h.From, h.To, *cells, cellRow, h.Colour);
              x = h.To;
            }
            if (x <= r.right()) PutCellRow(row, x, r.right() + 1, *cells, cellRow);
            const std::uint16_t* cellsOfRow = cells->Cells + std::size_t(cellRow) * std::size_t(cells->Width);
            saved.resize(std::size_t(n));
            for (int j = 0; j < n; ++j)
              saved[std::size_t(j)] = CellColourOf(cells->Palette, cells->Gap, cellsOfRow[activeCell[std::size_t(j)]]);
            BlendAt(row, activeAt.data(), verticalColours(), saved.data(), n);
            continue;
          }
          const bool opaque = PutCellRow(row, r.left(), r.right() + 1, *cells, cellRow);
          madeCopyable = opaque && rowRuns.empty();
          if (rowRuns.empty() && active.empty()) continue;
        }
        if (linesApart) {
          const bool likeAbove = !cells && rowRuns.empty();
          if (likeAbove) {
            // A row without lines across whose pixels were those of the
            // row above, lines and all, comes out as that row did: rows
            // of one cell row are alike.
            if (madeY == y - 1 && std::equal(span, span + width, before.begin())) {
              std::copy_n(after.begin(), width, span);
              madeY = y;
              continue;
            }
            before.assign(span, span + width);
          }
          saved.resize(std::size_t(n));
          for (int j = 0; j < n; ++j) saved[std::size_t(j)] = row[activeAt[std::size_t(j)]];
          for (const TTechLineRun& h : rowRuns) BlendRun(row + h.From, h.To - h.From, h.Colour);
          BlendAt(row, activeAt.data(), verticalColours(), saved.data(), n);
          if (likeAbove) {
            after.assign(span, span + width);
            madeY = y;
          }
          continue;
        }
        touched.clear();
        auto compose = [&](int x, QRgb c) {
          QRgb& o = overlay[std::size_t(x - r.left())];
          if (o == 0) {
            touched.push_back(x);
            o = c;
          } else {
            o = c + RasterByteMul(o, 255 - qAlpha(c));
          }
        };
        // The row's horizontal and vertical lines merged back into painting order.
        auto h = nextAcross;
        auto v = active.begin();
        while (h != rowEnd || v != active.end()) {
          if (v == active.end() || (h != rowEnd && h->Index < down[std::size_t(*v)].Index)) {
            for (int x = std::max(h->From, r.left()), end = std::min(h->To, r.right() + 1); x < end; ++x)
              compose(x, h->Colour);
            ++h;
          } else {
            const TTechLineRun& d = down[std::size_t(*v++)];
            compose(d.At, d.Colour);
          }
        }
        for (int x : touched) {
          QRgb& o = overlay[std::size_t(x - r.left())];
          blend(row[x], o);
          o = 0;
        }
      }
    }
  }
  return true;
}

// An empty dent's half-transparent red as the engine blends it over the
// view's background: opaque, so that a repaint never blends it over the
// pixels of the one before.
QRgb GapOnBackground(const TDrawDown* v) {
  const QRgb under = v->palette().window().color().rgb();
  return qPremultiply(GapCellColour) + RasterByteMul(under, 255 - qAlpha(GapCellColour));
}

}  // namespace

bool TechLinesInPlace = true;
bool TechCellsInPlace = true;

TTechDobbyForm::TTechDobbyForm(TDM& dm, int cellSize, bool colourMode, QWidget* parent)
    : QWidget(parent), Selection(editor_.Selection), LineState(editor_.Line), dm_(dm), section_(dm),
      editor_(dm, section_), scratch_(std::make_unique<TTechPaintScratch>()) {
  setObjectName("TechDobbyForm");
  translator_ = std::make_unique<TFormTranslator>("TechDobbyForm");
  translator_->Add("Caption", "Section technique", [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  setAttribute(Qt::WA_DeleteOnClose, false);
  cellSize_ = std::clamp(cellSize, 1, 64);
  colourMode_ = colourMode;
  const char* names[7] = {"ZRentrage", "ZRentrageGauche", "ZRentrageDroite", "ZCarton",
                          "ZArmureGauche", "ZArmure", "ZArmureDroite"};
  for (int i = 0; i < 7; ++i) {
    auto* v = new TDrawDown(this);
    v->setObjectName(names[i]);
    views_[std::size_t(i)] = v;
    TTechView kind = TTechView(i);
    v->OnImagePaintStage = [this, kind](TDrawDown*, QPainter& p, int stage) {
      if (stage == 2) PaintLines(kind, p);
    };
    v->OnImagePaintCells = [this, kind](TDrawDown*, QPainter& p) { return PaintCells(kind, p); };
    v->OnBitmapWanted = [this, kind](TDrawDown*, QImage& bitmap) { FillBitmap(kind, bitmap); };
  }
  corner_ = new QWidget(this);
  corner_->setObjectName("Panel4");
  gapPanel_ = new QWidget(this);
  gapPanel_->setObjectName("GapPanel");
  for (TTechView v : {TTechView::Rentrage, TTechView::RentrageGauche, TTechView::RentrageDroite})
    View(v)->SetScrollPosition(TScrollPlacement::Top);
  TDrawDown* carton = View(TTechView::Carton);
  carton->SetScrollPosition(TScrollPlacement::Left);
  carton->SetMax(PegPlanMaxPicks);
  carton->Model().InvertedScrollbarPosition = true;
  carton->SetPosition(PegPlanMaxPicks);
  carton->Model().InvertedY = true;
  for (TTechView v : {TTechView::ArmureGauche, TTechView::Armure, TTechView::ArmureDroite}) {
    View(v)->SetScrollPosition(TScrollPlacement::None);
    View(v)->SetMaxOffsetY(PegPlanMaxPicks);
    View(v)->Model().InvertedY = true;
  }
  // F1 brings the ribbon's "Technique" tab forward.
  auto* pager = new QAction(this);
  pager->setObjectName("ActShowPager");
  pager->setShortcut(Qt::Key_F1);
  pager->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(pager, &QAction::triggered, this, [] {
    if (MainForm) MainForm->Ribbon()->SetActivePage("TechnicalPage");
  });
  addAction(pager);
  for (TDrawDown* v : views_) v->OnImageMouseLeave = [](TDrawDown*) { MainWindowHooks().SetStatusText(2, ""); };
  ConnectScrolling();
  ConnectEditing();
  CreateCommands();
  // The title and the commands follow the language while the section is open.
  translator_->Attach();
  FormCreate();
  dm_.AttachObserver(this);
}

TTechDobbyForm::~TTechDobbyForm() {
  dm_.DetachObserver(this);
  closing_ = true;
}

void TTechDobbyForm::FormCreate() {
  dm_.RepeatWarpSequence();
  dm_.RepeatWeftSequence();
  dm_.RepeatDenting();
  dm_.RepeatRegulator();
  if (!dm_.Doc().JacquardMode) dm_.RepeatDrafting();
  View(TTechView::RentrageGauche)->DisableScrollBar();
  View(TTechView::RentrageDroite)->DisableScrollBar();
  section_.InitColours();
  View(TTechView::Carton)->SetPosition(0);
  const bool atRight = dm_.Settings.FirstEndAtRight;
  if (atRight) View(TTechView::Rentrage)->Model().InvertedScrollbarPosition = true;
  for (TTechView v : {TTechView::Rentrage, TTechView::RentrageGauche, TTechView::RentrageDroite, TTechView::Armure})
    View(v)->Model().InvertedX = atRight;
  View(TTechView::Rentrage)->SetPosition(0);
  SetSelectTool(MainWindowHooks().ActionChecked("ActSelect"));
}

void TTechDobbyForm::ConnectScrolling() {
  TDrawDown* carton = View(TTechView::Carton);
  TDrawDown* rentrage = View(TTechView::Rentrage);
  TDrawDown* armure = View(TTechView::Armure);
  carton->OnScroll = [this](TDrawDown* c, TScrollCode, int&) {
    int p = c->Position();
    for (TTechView v : {TTechView::Armure, TTechView::ArmureGauche, TTechView::ArmureDroite}) View(v)->SetOffsetY(p);
    DrawPegPlan();
    DrawWeave();
    if (!dm_.Doc().JacquardMode && SelvedgesShown()) {
      if (dm_.Doc().LeftSelvedgeEnds > 0) DrawLeftSelvedgeWeave();
      if (dm_.Doc().RightSelvedgeEnds > 0) DrawRightSelvedgeWeave();
    }
  };
  rentrage->OnScroll = [this](TDrawDown* r, TScrollCode, int&) {
    View(TTechView::Armure)->SetOffsetX(r->Position());
    DrawDrafting();
    DrawWeave();
  };
  for (bool right : {false, true}) {
    View(SelvedgeDrafting(right))->OnScroll = [this, right](TDrawDown* d, TScrollCode, int&) {
      View(SelvedgeWeave(right))->SetOffsetX(d->Position());
      DrawSelvedgeDrafting(right);
      DrawSelvedgeWeave(right);
    };
  }
  // The weave scrolled itself while a band was dragged past its edge: the
  // bars take the offsets and give back their clamped positions.
  armure->OnOffsetChange = [this](TDrawDown*, int& offsetX, int& offsetY) {
    TDrawDown* carton = View(TTechView::Carton);
    carton->SetPosition(offsetY);
    for (TTechView v : {TTechView::ArmureGauche, TTechView::ArmureDroite}) View(v)->SetOffsetY(carton->Position());
    offsetY = carton->Position();
    TDrawDown* rentrage = View(TTechView::Rentrage);
    rentrage->SetPosition(offsetX);
    offsetX = rentrage->Position();
    DrawDrafting();
    DrawPegPlan();
    DrawWeave();
  };
}

bool TTechDobbyForm::SelvedgesShown() const { return MainWindowHooks().ActionChecked("ActShowLisieresDD"); }

void TTechDobbyForm::LayoutViews() {
  if (closing_) return;
  const auto& d = dm_.Doc();
  const bool jacquard = d.JacquardMode;
  const bool showSelvedges = SelvedgesShown();
  std::vector<TDrawDown*> updating = {View(TTechView::Rentrage), View(TTechView::Carton), View(TTechView::Armure)};
  for (bool right : {false, true})
    if (showSelvedges && (right ? d.RightSelvedgeEnds : d.LeftSelvedgeEnds) > 0) {
      updating.push_back(View(SelvedgeDrafting(right)));
      updating.push_back(View(SelvedgeWeave(right)));
    }
  for (TDrawDown* v : updating) v->BeginUpdate();
  auto done = MakeScopeGuard([&] {
    for (TDrawDown* v : updating) v->EndUpdate();
    RedrawAll();
  });

  const int cell = cellSize_;
  for (TDrawDown* v : views_) v->SetScale(cell);
  const int s = section_.S(), b = section_.B(), c = section_.PegPlanColumns();
  const int ends[2] = {std::clamp(d.LeftSelvedgeEnds, 0, MaxSelvedgeEnds),
                       std::clamp(d.RightSelvedgeEnds, 0, MaxSelvedgeEnds)};
  for (bool right : {false, true}) {
    TDrawDown* v = View(SelvedgeDrafting(right));
    if (ends[right] > SelvedgeViewEnds) v->EnableScrollBar();
    else v->DisableScrollBar();
  }
  bool shown[2];
  int pairWidth[2];
  for (bool right : {false, true}) {
    shown[right] = !jacquard && showSelvedges && ends[right] > 0;
    pairWidth[right] = shown[right] ? std::min(ends[right], SelvedgeViewEnds) * cell + Frame : 0;
    View(SelvedgeDrafting(right))->setVisible(shown[right]);
    View(SelvedgeWeave(right))->setVisible(shown[right]);
  }
  section_.BuildColumnMap();

  // With the first end on the right the right selvedge sits left of the body.
  const bool atRight = dm_.Settings.FirstEndAtRight;
  const bool firstPair = atRight;  // the selvedge whose pair comes first
  const int topHeight = (s + 5) * cell + Bar + Frame;
  const int cartonWidth = c * cell + Bar + Frame;
  const int wFirst = pairWidth[firstPair], wSecond = pairWidth[!firstPair];
  const int avail = std::max(width() - cartonWidth - wFirst - wSecond, Frame);
  const int bodyWidth = cell * ((avail - Frame) / cell) + Frame;
  const int lowerHeight = std::max(cell * ((height() - topHeight - Frame) / cell) + Frame, Frame);
  int x = cartonWidth;
  corner_->setGeometry(0, 0, cartonWidth, topHeight);
  View(TTechView::Carton)->setGeometry(0, topHeight, cartonWidth, lowerHeight);
  View(SelvedgeDrafting(firstPair))->setGeometry(x, 0, wFirst, topHeight);
  View(SelvedgeWeave(firstPair))->setGeometry(x, topHeight, wFirst, lowerHeight);
  x += wFirst;
  View(TTechView::Rentrage)->setGeometry(x, 0, bodyWidth, topHeight);
  View(TTechView::Armure)->setGeometry(x, topHeight, bodyWidth, lowerHeight);
  x += bodyWidth;
  View(SelvedgeDrafting(!firstPair))->setGeometry(x, 0, wSecond, topHeight);
  View(SelvedgeWeave(!firstPair))->setGeometry(x, topHeight, wSecond, lowerHeight);
  gapPanel_->setGeometry(0, topHeight + lowerHeight, width(), std::max(height() - topHeight - lowerHeight, 0));

  TDrawDown* carton = View(TTechView::Carton);
  carton->SetColumn(c);
  carton->SetRow(carton->ImageHeight() / cell);
  carton->ResizeBitmap();
  carton->SetSelectionLimits(carton->ImageHeight(), s);

  TDrawDown* rentrage = View(TTechView::Rentrage);
  rentrage->SetRow(s + 5);
  rentrage->SetColumn(std::min(rentrage->ImageWidth() / cell, b));
  // Counted from the bar's maximum, the first end shown would move with the
  // maximum: it keeps its place instead.
  const int firstShown = rentrage->Position();
  rentrage->SetMax(section_.DisplayColumnCount() - rentrage->Column());
  if (rentrage->Model().InvertedScrollbarPosition) rentrage->SetPosition(firstShown);
  rentrage->ResizeBitmap();
  rentrage->SetSelectionLimits(s, rentrage->ImageWidth());

  TDrawDown* armure = View(TTechView::Armure);
  armure->SetMaxOffsetX(rentrage->Max());
  armure->SetColumn(std::min(armure->ImageWidth() / cell, b));
  armure->SetRow(armure->ImageHeight() / cell);
  armure->ResizeBitmap();

  for (bool right : {false, true}) {
    if (!shown[right]) continue;
    TDrawDown* draft = View(SelvedgeDrafting(right));
    TDrawDown* weave = View(SelvedgeWeave(right));
    draft->SetColumn(draft->ImageWidth() / cell);
    draft->SetMax(ends[right] - draft->Column());
    draft->SetRow(s + 5);
    draft->ResizeBitmap();
    weave->SetColumn(weave->ImageWidth() / cell);
    weave->SetRow(weave->ImageHeight() / cell);
    weave->SetMaxOffsetX(draft->Max());
    weave->ResizeBitmap();
  }
  if (atRight) rentrage->Model().InvertedScrollbarPosition = true;
  for (TDrawDown* v : {carton, rentrage})
    if (v->SelectionVisible()) v->RefreshSelection();
}

void TTechDobbyForm::RedrawAll() {
  if (closing_) return;
  DrawDrafting();
  DrawPegPlan();
  DrawWeave();
  auto& d = dm_.Doc();
  if (d.JacquardMode) {
    d.ShaftCount = 0;
  } else if (SelvedgesShown()) {
    if (d.LeftSelvedgeEnds > 0) DrawLeftSelvedgeDrafting();
    if (d.LeftSelvedgeEnds > 1) DrawLeftSelvedgeWeave();
    if (d.RightSelvedgeEnds > 0) DrawRightSelvedgeDrafting();
    if (d.RightSelvedgeEnds > 1) DrawRightSelvedgeWeave();
  }
}

void TTechDobbyForm::Present(TTechView v) {
  TDrawDown* view = View(v);
  const TCellGrid& g = grids_[std::size_t(v)];
  const QSize size(g.Width, g.Height);
  if (view->BitmapSize() != size) view->ResizeBitmap();
  if (view->BitmapSize() != size) return;
  // The paint puts the grid's cells into the window itself: the bitmap is
  // made only where something reads it.
  view->DeferBitmap();
  view->Changed();
}

void TTechDobbyForm::FillBitmap(TTechView v, QImage& bitmap) const {
  const TCellGrid& g = grids_[std::size_t(v)];
  if (bitmap.width() != g.Width || bitmap.height() != g.Height) return;
  // CellColour, with the palette and the sizes held where the loop keeps
  // them: read through the section at every cell they were most of a
  // redraw at one pixel a cell.
  const std::uint32_t* palette = section_.DrawingPalette32.data();
  const QRgb gap = GapOnBackground(View(v));
  const int w = g.Width, h = g.Height;
  uchar* const bits = bitmap.bits();
  const qsizetype stride = bitmap.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride);
    const std::uint16_t* cells = g.Cells.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) {
      const std::uint16_t c = cells[x];
      const QRgb colour = palette[c & 0xFF];
      line[x] = c == GapCell ? gap : colour;
    }
  }
}

namespace {
// The grid a view draws into: its visible cells.
void FitGrid(TCellGrid& g, TDrawDown* v) {
  if (g.Width != v->Column() || g.Height != v->Row()) g.Resize(v->Column(), v->Row());
}
}  // namespace

void TTechDobbyForm::DrawPegPlan() {
  if (closing_) return;
  TDrawDown* v = View(TTechView::Carton);
  TCellGrid& g = grids_[std::size_t(TTechView::Carton)];
  FitGrid(g, v);
  section_.DrawPegPlan(g, v->Position());
  Present(TTechView::Carton);
}

void TTechDobbyForm::DrawDrafting() {
  if (closing_) return;
  TDrawDown* v = View(TTechView::Rentrage);
  TCellGrid& g = grids_[std::size_t(TTechView::Rentrage)];
  FitGrid(g, v);
  section_.DrawDrafting(g, v->Position());
  Present(TTechView::Rentrage);
}

void TTechDobbyForm::DrawWeave() {
  if (closing_) return;
  TDrawDown* v = View(TTechView::Armure);
  TCellGrid& g = grids_[std::size_t(TTechView::Armure)];
  FitGrid(g, v);
  section_.DrawWeave(g, View(TTechView::Carton)->Position(), View(TTechView::Rentrage)->Position(), colourMode_);
  Present(TTechView::Armure);
}

void TTechDobbyForm::DrawSelvedgeDrafting(bool right) {
  if (closing_ || dm_.Doc().JacquardMode) return;
  TTechView kind = SelvedgeDrafting(right);
  TCellGrid& g = grids_[std::size_t(kind)];
  FitGrid(g, View(kind));
  section_.DrawSelvedgeDrafting(g, right, View(kind)->Position());
  Present(kind);
}

void TTechDobbyForm::DrawSelvedgeWeave(bool right) {
  if (closing_ || dm_.Doc().JacquardMode) return;
  TTechView kind = SelvedgeWeave(right);
  TCellGrid& g = grids_[std::size_t(kind)];
  FitGrid(g, View(kind));
  section_.DrawSelvedgeWeave(g, right, View(TTechView::Carton)->Position(), View(SelvedgeDrafting(right))->Position(),
                             colourMode_);
  Present(kind);
}

const std::vector<TGridLine>& TTechDobbyForm::ViewLines(TTechView kind) {
  TDrawDown* v = View(kind);
  int position = 0, pickPosition = View(TTechView::Carton)->Position();
  switch (kind) {
    case TTechView::Carton: position = pickPosition; break;
    case TTechView::Rentrage:
    case TTechView::RentrageGauche:
    case TTechView::RentrageDroite: position = v->Position(); break;
    case TTechView::Armure: position = View(TTechView::Rentrage)->Position(); break;
    case TTechView::ArmureGauche: position = View(TTechView::RentrageGauche)->Position(); break;
    case TTechView::ArmureDroite: position = View(TTechView::RentrageDroite)->Position(); break;
  }
  std::vector<TGridLine>& lines = scratch_->Lines;
  // Below four pixels a cell there are none, whatever the tools.
  if (cellSize_ < 4) {
    lines.clear();
    return lines;
  }
  TLineState state = LineState;
  state.WizardOpen = !DraftWizardForm.isNull();
  state.WizardEnd = DraftWizardCurrentEnd;
  state.LineTool = MainWindowHooks().ActionChecked("ActLineRentrage");
  section_.GridLinesInto(lines, kind, v->Column(), v->Row(), cellSize_, position, pickPosition, state);
  return lines;
}

namespace {
const QColor LineGrey(0x3F, 0x3F, 0x3F, 0x7F), LineRed(0xFF, 0, 0, 0x7F);
// The lines' colours as the raster engine blends them.
const QRgb* LineColours() {
  static const QRgb premultiplied[2] = {TechPremultiplied(LineGrey), TechPremultiplied(LineRed)};
  return premultiplied;
}
}  // namespace

bool TTechDobbyForm::PaintCells(TTechView kind, QPainter& p) {
  bool& linesPainted = linesPainted_[std::size_t(kind)];
  linesPainted = false;
  TDrawDown* v = View(kind);
  const TCellGrid& g = grids_[std::size_t(kind)];
  const int s = v->Scale();
  TPainterPixels pixels;
  // Where the engine's stepping would not land on every cell, its bytes are
  // not the cells': the view draws its bitmap.
  if (!TechCellsInPlace || !v->ShowsOwnersCells() || v->BitmapSize() != QSize(g.Width, g.Height) ||
      !EngineStepsLandOnCells(s, std::max(g.Width, g.Height)) || !PainterPixels(p, pixels))
    return false;
  const TCellsInPixels cells{g.Cells.data(), g.Width, g.Height, s, pixels.Shift, section_.DrawingPalette32.data(),
                             GapOnBackground(v)};
  // A shown band goes between the cells and the lines.
  if (TechLinesInPlace && !v->SelectionVisible() && PaintInPlace(pixels, ViewLines(kind), LineColours(), *scratch_, &cells)) {
    linesPainted = true;
    return true;
  }
  static const std::vector<TGridLine> none;
  return PaintInPlace(pixels, none, LineColours(), *scratch_, &cells);
}

void TTechDobbyForm::PaintLines(TTechView kind, QPainter& p) {
  if (std::exchange(linesPainted_[std::size_t(kind)], false)) return;
  const std::vector<TGridLine>& lines = ViewLines(kind);
  if (lines.empty()) return;
  // Hundreds of half-transparent one-pixel lines, each blended span by span,
  // cost tens of milliseconds a frame; blended into one overlay first they
  // cost one pass over the view. Source-over is associative, so a pixel that
  // only one line covers comes out exactly as before.
  const QRgb* premultiplied = LineColours();
  TPainterPixels pixels;
  if (TechLinesInPlace && PainterPixels(p, pixels) && PaintInPlace(pixels, lines, premultiplied, *scratch_, nullptr))
    return;
  const QRect box = LinesBox(lines);
  if (linesOverlay_.width() < box.width() || linesOverlay_.height() < box.height()) {
    linesOverlay_ = QImage(std::max(box.width(), linesOverlay_.width()), std::max(box.height(), linesOverlay_.height()),
                           QImage::Format_ARGB32_Premultiplied);
    linesOverlay_.fill(Qt::transparent);
  }
  // The overlay is kept transparent between paints: only the pixels a line
  // touched are cleared again.
  uchar* const bits = linesOverlay_.bits();  // scanLine() would check for sharing at every call
  const qsizetype stride = linesOverlay_.bytesPerLine() / qsizetype(sizeof(QRgb));
  auto forEachPixel = [&](const TGridLine& l, auto f) {
    const int ox = std::min(l.X1, l.X2) - box.left(), oy = std::min(l.Y1, l.Y2) - box.top();
    QRgb* px = reinterpret_cast<QRgb*>(bits) + qsizetype(oy) * stride + ox;
    if (l.X1 == l.X2) {
      for (int i = std::abs(l.Y2 - l.Y1); i > 0; --i, px += stride) f(*px);
    } else {
      for (int i = std::abs(l.X2 - l.X1); i > 0; --i, ++px) f(*px);
    }
  };
  std::size_t pending = 0;
  auto flush = [&](std::size_t upTo) {
    if (pending == upTo) return;
    p.drawImage(box.topLeft(), linesOverlay_, QRect(QPoint(0, 0), box.size()));
    for (std::size_t i = pending; i < upTo; ++i)
      if (lines[i].X1 == lines[i].X2 || lines[i].Y1 == lines[i].Y2) forEachPixel(lines[i], [](QRgb& px) { px = 0; });
    pending = upTo;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TGridLine& l = lines[i];
    if (l.X1 == l.X2 || l.Y1 == l.Y2) {
      const QRgb src = premultiplied[l.Red ? 1 : 0];
      forEachPixel(l, [src](QRgb& px) { px = src + RasterByteMul(px, 255 - qAlpha(src)); });
    } else {
      // A slanted mark keeps its place in the painting order.
      flush(i);
      pending = i + 1;
      p.setPen(QPen(l.Red ? LineRed : LineGrey, 1));
      p.drawLine(l.X1, l.Y1, l.X2, l.Y2);
    }
  }
  flush(lines.size());
}

bool TTechDobbyForm::SaveWeaveImage() {
  QFileDialog dialog(this, TechText("SDImageTech", "Sauver l'image de la partie technique"));
  dialog.setObjectName("SDImageTech");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("bmp");
  const QStringList filters = {"JPEG (*.jpg *.jpeg)", "TIFF (*.tif *.tiff)", "PNG (*.png)",
                               "Windows Bitmap (BMP) (*.bmp)", "GIF (*.gif)"};
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[3]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return SaveWeaveImageTo(dialog.selectedFiles().first());
}

bool TTechDobbyForm::SaveWeaveImageTo(const QString& fileName) {
  if (section_.SaveWeaveImage(fileName.toStdString())) return true;
  UI().ShowMessage(TechText("SaveFailed", "L'image n'a pas pu être enregistrée : ").toStdString() +
                       fileName.toStdString(),
                   TMsgKind::Error);
  return false;
}

void TTechDobbyForm::RepaintColourBox() {
  if (closing_) return;
  section_.InitColours();
  RedrawAll();
}

void TTechDobbyForm::FormResize() {
  LayoutViews();
  RedrawAll();
  TDrawDown* armure = View(TTechView::Armure);
  if (armure->SelectionVisible())
    armure->SetSelectionRect({float(Selection.FirstColumn), float(Selection.FirstRow - 1),
                              float(Selection.LastColumn + 1), float(Selection.LastRow)});
}

void TTechDobbyForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!shown_) return;
  RunGuarded([this] { FormResize(); });
}

void TTechDobbyForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  RunGuarded([this] { FormShow(); });
}

void TTechDobbyForm::FormShow() {
  auto& hooks = MainWindowHooks();
  hooks.SetRibbonPartVisible("DraftToolbar", !dm_.Doc().JacquardMode);
  hooks.SetRibbonPartVisible("TechnicalPage", true);
  if (MainForm) MainForm->Ribbon()->SetActivePage("TechnicalPage");
  LayoutViews();
  RedrawAll();
  if (MainForm)
    if (auto* box = qobject_cast<QComboBox*>(MainForm->Ribbon()->Control("DensiteCB"))) {
      if (box->count() > 0) box->setCurrentIndex(0);
      box->update();
    }
}

void TTechDobbyForm::closeEvent(QCloseEvent* e) {
  // The selection tool goes off with the window; the window always closes.
  MainWindowHooks().SetActionChecked("ActSelect", false);
  closing_ = true;
  if (TechDobbyForm == this) TechDobbyForm = nullptr;
  if (MainForm) MainForm->Ribbon()->SetActivePage("MainPage");
  MainWindowHooks().SetRibbonPartVisible("TechnicalPage", false);
  e->accept();
}

// --- Editing ------------------------------------------------------------------------

namespace {

TCellEvent TechCellEvent(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y, bool selectionMode) {
  TCellEvent e;
  e.X = x;
  e.Y = y;
  e.Left = buttons & Qt::LeftButton;
  e.Right = buttons & Qt::RightButton;
  e.Shift = mods & Qt::ShiftModifier;
  e.Ctrl = mods & Qt::ControlModifier;
  e.Alt = mods & Qt::AltModifier;
  e.SelectionMode = selectionMode;
  return e;
}

}  // namespace

void TTechDobbyForm::RefreshTools() {
  auto& hooks = MainWindowHooks();
  TTechTools& t = editor_.Tools;
  t.SelectTool = hooks.ActionChecked("ActSelect");
  t.LineTool = hooks.ActionChecked("ActLineRentrage");
  t.ShowSelvedges = SelvedgesShown();
  t.ColourMode = colourMode_;
  t.DensityIndex = 0;
  if (MainForm)
    if (auto* box = qobject_cast<QComboBox*>(MainForm->Ribbon()->Control("DensiteCB")))
      t.DensityIndex = std::max(box->currentIndex(), 0);
}

void TTechDobbyForm::ApplyRedraw(unsigned what) {
  if (closing_) return;
  if (what & RedrawResize) {
    FormResize();
  } else if (what & RedrawEverything) {
    RedrawAll();
  } else {
    if (what & RedrawDrafting) DrawDrafting();
    if (what & RedrawPegPlan) DrawPegPlan();
    if (what & RedrawWeave) DrawWeave();
    const auto& d = dm_.Doc();
    const bool selvedges = !d.JacquardMode && SelvedgesShown();
    if (selvedges && (what & RedrawSelvedgeDrafting)) {
      if (d.LeftSelvedgeEnds > 0) DrawLeftSelvedgeDrafting();
      if (d.RightSelvedgeEnds > 0) DrawRightSelvedgeDrafting();
    }
    if (selvedges && (what & RedrawSelvedgeWeave)) {
      if (d.LeftSelvedgeEnds > 0) DrawLeftSelvedgeWeave();
      if (d.RightSelvedgeEnds > 0) DrawRightSelvedgeWeave();
    }
  }
  if (what & (RedrawDesign | RedrawEverything | RedrawResize)) dm_.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
}

void TTechDobbyForm::ConnectEditing() {
  editor_.SelectionShown = [this](TTechView v) { return View(v)->SelectionVisible(); };
  editor_.ClearBand = [this](TTechView v) { View(v)->ClearSelection(); };
  editor_.Redraw = [this](unsigned what) { ApplyRedraw(what); };
  editor_.Status = [](int panel, const std::string& text) { MainWindowHooks().SetStatusText(panel, text); };

  // Every handler runs guarded: an exception ends the edit with its message.
  auto down = [this](auto handler) {
    return [this, handler](TDrawDown*, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y, bool,
                           bool selectionMode) {
      RunGuarded([&] {
        RefreshTools();
        handler(TechCellEvent(Qt::MouseButtons(button), mods, x, y, selectionMode));
      });
    };
  };
  auto move = [this](auto handler) {
    return [this, handler](TDrawDown*, Qt::KeyboardModifiers mods, int x, int y, bool, bool selectionMode) {
      RunGuarded([&] {
        RefreshTools();
        handler(TechCellEvent(QApplication::mouseButtons(), mods, x, y, selectionMode));
      });
    };
  };
  TDrawDown* rentrage = View(TTechView::Rentrage);
  rentrage->OnImageMouseDown = down([this](const TCellEvent& e) { editor_.DraftingDown(e); });
  rentrage->OnImageMouseMove = move([this](const TCellEvent& e) { editor_.DraftingMove(e); });
  rentrage->OnImageMouseUp = down([this](const TCellEvent& e) {
    editor_.DraftingUp(e);
    View(TTechView::Rentrage)->Changed();
  });
  TDrawDown* carton = View(TTechView::Carton);
  carton->OnImageMouseDown = down([this](const TCellEvent& e) { editor_.PegPlanDown(e); });
  carton->OnImageMouseMove = move([this](const TCellEvent& e) { editor_.PegPlanMove(e); });
  TDrawDown* armure = View(TTechView::Armure);
  armure->OnImageMouseDown = down([this](const TCellEvent& e) { editor_.WeaveDown(e); });
  armure->OnImageMouseMove = move([this](const TCellEvent& e) { editor_.WeaveMove(e); });
  for (bool right : {false, true}) {
    TDrawDown* v = View(SelvedgeDrafting(right));
    v->OnImageMouseDown = down([this, right](const TCellEvent& e) { editor_.SelvedgeDraftingDown(right, e); });
    v->OnImageMouseMove = move([this, right](const TCellEvent& e) { editor_.SelvedgeDraftingMove(right, e); });
  }
  rentrage->OnSelectionChange = [this](TDrawDown*, int x1, int y1, int x2, int y2) {
    RunGuarded([&] {
      editor_.DraftingSelectionChange(x1, y1, x2, y2);
      UpdateCommands();
    });
  };
  carton->OnSelectionChange = [this](TDrawDown*, int x1, int y1, int x2, int y2) {
    RunGuarded([&] {
      editor_.PegPlanSelectionChange(x1, y1, x2, y2);
      UpdateCommands();
    });
  };
  armure->OnSelectionChange = [this](TDrawDown*, int x1, int y1, int x2, int y2) {
    RunGuarded([&] {
      editor_.WeaveSelectionChange(x1, y1, x2, y2);
      UpdateCommands();
    });
  };
  carton->OnImageDragOver = [this](TDrawDown*, const QMimeData* data, int x, int y, bool& accept) {
    RefreshTools();
    accept = data && data->hasFormat(WeaveMimeType) && editor_.AcceptsWeaveDrop(x, y);
  };
  carton->OnImageDragDrop = [this](TDrawDown*, const QMimeData* data, int x, int y) {
    if (!data || !data->hasFormat(WeaveMimeType)) return;
    RunGuarded([&] {
      RefreshTools();
      // The drag carries the weave's name and then its picture.
      std::string name;
      TBytes picture;
      if (!ReadWeaveMimeData(data, name, picture)) return;
      editor_.DropWeave(picture, x, y);
    });
  };
}

void TTechDobbyForm::SetSelectTool(bool on) {
  for (TTechView v : {TTechView::Rentrage, TTechView::Carton, TTechView::Armure}) {
    View(v)->Model().WaitForSelection = on;
    if (!on) View(v)->ClearSelection();
  }
  UpdateCommands();
}

// --- The window's commands ---------------------------------------------------------

void TTechDobbyForm::CreateCommands() {
  struct TCommandDef {
    const char* name;
    const char* caption;
    void (TTechEditor::*run)();
  };
  static const TCommandDef defs[] = {
      {"ActClearCarton", "Effacer le carton", &TTechEditor::ClearPegPlan},
      {"ActInvert", "Inverser", &TTechEditor::Invert},
      {"ActFillToile", "Remplir en toile", &TTechEditor::FillPlainWeave},
      {"ActFillTwill", "Remplissage intelligent de Sergé", &TTechEditor::FillTwill},
      {"ActFillSatin", "Remplissage intelligent de Satin", &TTechEditor::FillSatin},
      {"ActClearWeaveOnCasseTrame", "Effacer l'armure sur les zones sans casse-trame",
       &TTechEditor::ClearWeaveOnNoWeft},
      {"ActRepeatCarton", "Répéter le carton", &TTechEditor::RepeatPegPlan},
      {"ActRepeatRentrage", "Répéter le rentrage", &TTechEditor::RepeatDrafting},
      {"ActMirror", "Miroir", &TTechEditor::Mirror},
      {"ActFlip", "Flip", &TTechEditor::Flip},
      {"SupVBtn", "Suppression Verticale", &TTechEditor::DeletePicks},
      {"SupHBtn", "Suppression Horizontale", &TTechEditor::DeleteColumns},
      {"InsVBtn", "Insertion Verticale", &TTechEditor::InsertPicks},
      {"InsHBtn", "Insertion Horizontale", &TTechEditor::InsertColumns},
  };
  for (const auto& def : defs) {
    auto* a = new QAction(this);
    a->setObjectName(def.name);
    translator_->Add(def.name, def.caption, [a](const std::string& t) { a->setText(QString::fromStdString(t)); });
    auto run = def.run;
    connect(a, &QAction::triggered, this, [this, run] {
      RunGuarded([&] {
        RefreshTools();
        (editor_.*run)();
      });
    });
    commands_.push_back(a);
  }
  // The context-menu key opens the commands: the right button paints.
  auto* menuKey = new QAction(this);
  menuKey->setObjectName("ActCommandMenu");
  menuKey->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
  menuKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(menuKey, &QAction::triggered, this, [this] { ShowCommandMenu(); });
  addAction(menuKey);
  UpdateCommands();
}

QAction* TTechDobbyForm::Command(const char* name) const {
  for (QAction* a : commands_)
    if (a->objectName() == name) return a;
  return nullptr;
}

void TTechDobbyForm::UpdateCommands() {
  const bool select = MainWindowHooks().ActionChecked("ActSelect");
  const bool dobby = !dm_.Doc().JacquardMode;
  const bool weave = View(TTechView::Armure)->SelectionVisible();
  const bool peg = View(TTechView::Carton)->SelectionVisible();
  const bool draft = View(TTechView::Rentrage)->SelectionVisible();
  auto set = [this](const char* name, bool on) {
    if (QAction* a = Command(name)) a->setEnabled(on);
  };
  set("ActClearCarton", true);
  set("ActInvert", select && (weave || peg));
  for (auto name : {"ActFillToile", "ActFillTwill", "ActFillSatin", "ActRepeatCarton"}) set(name, select && peg && dobby);
  set("ActClearWeaveOnCasseTrame", true);
  set("ActRepeatRentrage", true);
  set("ActMirror", select && (weave || peg || draft));
  set("ActFlip", select && (weave || peg || draft));
  set("SupVBtn", select && (weave || peg));
  set("InsVBtn", select && (weave || peg));
  set("SupHBtn", select && (weave || peg || draft));
  set("InsHBtn", select && (weave || peg || draft));
}

void TTechDobbyForm::ShowCommandMenu() {
  UpdateCommands();
  QMenu menu(this);
  menu.setObjectName("TechCommandMenu");
  for (QAction* a : commands_) menu.addAction(a);
  menu.exec(QCursor::pos());
}
