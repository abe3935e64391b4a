// The picture is the view bitmap drawn at Scale without smoothing; the band
// and the owner's stage go over it at screen resolution.
#include "dobby/DrawDown.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace {
// Bar and frame have fixed sizes, so ImageWidth and ImageHeight can work out the picture's size
// without asking the layout.
constexpr int BarThickness = 16;
constexpr int FrameWidth = 2;
constexpr qreal HandleSize = 6;

// Rounds down, also below zero, so a point just left of the picture falls outside it: at b = 10,
// -1 gives -1 where plain division would give 0. A divisor of 0 or less returns a unchanged.
int FloorDiv(int a, int b) { return b <= 0 ? a : (a >= 0 ? a / b : -((-a + b - 1) / b)); }

// The cells magnified by s as the engine draws the premultiplied copy, where
// its stepping lands on every cell: each pixel takes cell (x / s, y / s), the
// cell premultiplied, then over the pixel. Elsewhere the engine draws them.
bool DrawCellsInPlace(QPainter& p, const QImage& cells, int s) {
  // One test of the larger dimension covers both axes, since a scale that lands for that many
  // cells lands for fewer.
  if (cells.format() != QImage::Format_ARGB32 || !EngineStepsLandOnCells(s, std::max(cells.width(), cells.height())))
    return false;
  TPainterPixels px;
  // Each refusal comes before the first write, so after false the caller can draw the same cells
  // through the painter.
  if (!PainterPixels(p, px)) return false;
  // A power of two shifts; other scales divide.
  int shift = -1;
  if ((s & (s - 1)) == 0)
    for (shift = 0; (1 << shift) < s;) ++shift;
  // Offsets are never negative here, because the rows and columns come from the clip cut to the
  // target; shifting and dividing therefore agree.
  auto cellOf = [&](int offset) { return shift >= 0 ? offset >> shift : offset / s; };
  // The cells start at the painter's origin, which lies at px.Shift in the image's own pixels.
  const QRect target(px.Shift, cells.size() * s);
  // bits() would copy a shared image, and the writes would then miss the pixels being painted.
  // PainterPixels lets only a detached image through.
  uchar* const bits = px.Image->bits();
  const qsizetype stride = px.Image->bytesPerLine();
  for (const QRect& r : px.Clip & target) {
    // Starts afresh for each clip rectangle, since a finished row holds only the columns of its
    // own rectangle.
    const auto* previous = static_cast<const QRgb*>(nullptr);
    int previousCells = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const int cellRow = cellOf(y - target.top());
      auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride);
      // The rows of one row of opaque cells are alike: the first is copied.
      if (cellRow == previousCells && previous) {
        std::memcpy(row + r.left(), previous + r.left(), std::size_t(r.width()) * sizeof(QRgb));
        continue;
      }
      const auto* from = reinterpret_cast<const QRgb*>(cells.constScanLine(cellRow));
      bool opaque = true;
      // Pixels [x, end) of cell c.
      auto put = [&](int c, int x, int end) {
        const QRgb v = from[c];
        const unsigned a = qAlpha(v);
        if (a == 255) {
          for (QRgb *d = row + x, *e = row + end; d != e; ++d) *d = v;
        } else {
          opaque = false;
          // A transparent cell leaves the pixels alone, yet it still marks the row as not opaque.
          if (a != 0) {
            const QRgb pm = qPremultiply(v);
            for (int i = x; i < end; ++i) row[i] = pm + RasterByteMul(row[i], 255 - a);
          }
        }
      };
      int x = r.left();
      int c = cellOf(x - target.left());
      const int lastCell = cellOf(r.right() - target.left());
      auto cellStart = [&](int k) { return target.left() + k * s; };
      // The first cell is put alone when the clip cuts its left side or when it is also the last.
      // With s = 10, the target at 0 and a clip from 23 to 57, cell 2 fills 23 to 29, cells 3 and
      // 4 are whole, and cell 5 fills 50 to 57.
      if (cellStart(c) < x || c == lastCell) {
        put(c, x, std::min(r.right() + 1, cellStart(c + 1)));
        ++c;
      }
      // Whole cells four at a time, where all four are opaque.
      const __m128i opaqueAlpha = _mm_set1_epi32(int(0xFF000000u));
      // lastCell is kept out of the groups because the clip may cut its right side. The four cells
      // of a group are therefore whole, and their stores stay within the clip.
      for (; c + 4 <= lastCell; c += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + c));
        QRgb* d = row + cellStart(c);
        // The mask is 0xFFFF only when the alpha of all four cells is 255. If one is less, the
        // four go through put, which can blend.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, opaqueAlpha), opaqueAlpha)) != 0xFFFF) {
          for (int k = 0; k < 4; ++k) put(c + k, cellStart(c + k), cellStart(c + k + 1));
          continue;
        }
        if (s == 1) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        } else if (s == 2) {
          // Cells a b c d become a a b b, then c c d d: eight pixels in two stores.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi32(v, v));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), _mm_unpackhi_epi32(v, v));
        } else {
          // Four pixels at a time, the last four of a cell overlapping the ones before.
          const __m128i each[4] = {_mm_shuffle_epi32(v, 0x00), _mm_shuffle_epi32(v, 0x55), _mm_shuffle_epi32(v, 0xAA),
                                   _mm_shuffle_epi32(v, 0xFF)};
          // Only 3 gets here. A store of four pixels would be wider than the cell, so they are set
          // one by one.
          if (s < 4) {
            for (int k = 0; k < 4; ++k, d += s)
              for (int i = 0; i < s; ++i) d[i] = QRgb(_mm_cvtsi128_si32(each[k]));
          } else {
            for (int k = 0; k < 4; ++k, d += s) {
              for (int i = 0; i + 4 <= s; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), each[k]);
              // At s = 10 the loop stores at 0 and 4, and this store at 6 fills up to 9. It never
              // passes the cell's end, because s is at least 4 here; at s = 8 it only repeats the
              // last store.
              _mm_storeu_si128(reinterpret_cast<__m128i*>(d + s - 4), each[k]);
            }
          }
        }
      }
      // Takes the whole cells left over from the groups of four and the last cell, cut at the
      // clip's right edge.
      for (; c <= lastCell; ++c) put(c, cellStart(c), std::min(r.right() + 1, cellStart(c + 1)));
      previousCells = cellRow;
      // A row with a cell that is not opaque shows what lay beneath it, and that can differ from
      // row to row. Such a row is never copied; the next one is blended anew.
      previous = opaque ? row : nullptr;
    }
  }
  return true;
}
}  // namespace

// Whether the engine's scaled draw gives pixel x cell x / s for every x
// below cells x s: its 16.16 stepping takes cell (x step + step / 2) >> 16
// with step = 65536 / s, rounded down. The step is short, so the first pixel
// of a cell is where it falls behind: at a power of two never; at other
// scales somewhere, 638 pixels on at 58, 3641 at 11, 5470 at 10. Checked
// against the engine for every scale to 64 and every clip start to 4096.
bool EngineStepsLandOnCells(int s, int cells) {
  // A scale of 0 cannot divide, and above 65536 the step would round to 0.
  if (s <= 0 || s > 65536) return false;
  const std::int64_t step = 65536 / s;
  // Each cell loses 65536 - s * step against the head start of step / 2. At s = 58 the step is
  // 1129, the loss 54 and the head start 564; ten cells lose 540, but cell 11 has lost 594 and
  // falls short. So 11 cells pass and 12 do not. The 64-bit k keeps the product from overflowing.
  for (std::int64_t k = 1; k < cells; ++k)
    if (((k * s * step + step / 2) >> 16) < k) return false;
  return true;
}

// When false, ImagePaint leaves the scaling to the painter.
bool DrawDownCellsInPlace = true;

// Gives the image behind the painter so that pixels can be written directly. It accepts only a
// state in which such a write can stand for painting: a 32-bit raster image, full opacity,
// source-over and a shift by whole pixels. The output is filled only when it returns true.
bool PainterPixels(QPainter& p, TPainterPixels& out) {
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
      engine->paintDevice()->devType() != QInternal::Image)
    return false;
  // The cast relies on the devType test just above.
  auto& image = *static_cast<QImage*>(engine->paintDevice());
  if ((image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) ||
      !image.isDetached() || p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QTransform t = p.deviceTransform();
  const int dx = int(t.dx()), dy = int(t.dy());
  // Scaling and rotation are refused, and so is a fractional shift, which the whole numbers dx and
  // dy cannot hold.
  if (t.type() > QTransform::TxTranslate || dx != t.dx() || dy != t.dy()) return false;
  QRegion clip = engine->systemClip();
  // An empty system clip is taken as none set, so the whole image is open.
  if (clip.isEmpty()) clip = image.rect();
  clip &= image.rect();
  // The painter's clip is in its own coordinates and must be mapped before it can be cut with a
  // region in image pixels.
  if (p.hasClipping()) clip &= t.map(p.clipRegion());
  // Never past the device painted (a widget within a larger window's pixels).
  if (p.device()) {
    // Without the painter's own translation, the shift is the device's corner in the image. For a
    // widget 40 pixels into the window and a painter moved by 5, dx is 45 and the origin 40.
    const QPoint origin(dx - int(p.worldTransform().dx()), dy - int(p.worldTransform().dy()));
    clip &= QRect(origin, QSize(p.device()->width(), p.device()->height()));
  }
  out.Image = &image;
  out.Shift = QPoint(dx, dy);
  out.Clip = clip;
  return true;
}

// The picture area as a child widget of its own, so that its coordinates start at the first cell,
// clear of bar and frame. It keeps nothing but its owner, which does the painting and mouse
// handling.
class TDrawDownImage : public QWidget {
public:
  explicit TDrawDownImage(TDrawDown* owner) : QWidget(owner), owner_(owner) {
    // Moves are wanted without a pressed button too, since the owner reports the cell under the
    // pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Qt does not erase the widget before painting, so ImagePaint must fill the margins around the
    // cells itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    owner_->ImagePaint(p);
  }
  void mousePressEvent(QMouseEvent* e) override { owner_->ImageMousePress(e); }
  void mouseMoveEvent(QMouseEvent* e) override { owner_->ImageMouseMove(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { owner_->ImageMouseRelease(e); }
  void leaveEvent(QEvent*) override {
    if (owner_->OnImageMouseLeave) owner_->OnImageMouseLeave(owner_);
  }
  // The wheel over the picture scrolls as over the bar.
  void wheelEvent(QWheelEvent* e) override {
    // With the bar hidden or disabled the event is ignored, so that it goes on to the parent
    // widget.
    if (owner_->bar_->isVisible() && owner_->bar_->isEnabled()) QApplication::sendEvent(owner_->bar_, e);
    else e->ignore();
  }
  void dragEnterEvent(QDragEnterEvent* e) override { DragOver(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { DragOver(e); }
  void dropEvent(QDropEvent* e) override {
    QPoint pos = e->position().toPoint();
    // A drop without a handler or outside the bitmap is not accepted. Otherwise the position goes
    // from pixels to bitmap cells and then through the model to the cell the handler gets.
    if (!owner_->OnImageDragDrop || !owner_->IsInsideBitmap(pos)) return;
    TCellPoint c = owner_->model_.PixelToCell(owner_->ControlToBitmap(pos));
    owner_->OnImageDragDrop(owner_, e->mimeData(), c.X, c.Y);
    e->acceptProposedAction();
  }

private:
  void DragOver(QDragMoveEvent* e) {
    QPoint pos = e->position().toPoint();
    // Refused unless the handler sets it. Entering and moving share this test, as QDragEnterEvent
    // derives from QDragMoveEvent.
    bool accept = false;
    if (owner_->OnImageDragOver && owner_->IsInsideBitmap(pos)) {
      TCellPoint c = owner_->model_.PixelToCell(owner_->ControlToBitmap(pos));
      owner_->OnImageDragOver(owner_, e->mimeData(), c.X, c.Y, accept);
    }
    if (accept) e->acceptProposedAction();
    else e->ignore();
  }
  TDrawDown* owner_;
};

TDrawDown::TDrawDown(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(FrameWidth);
  bar_ = new QScrollBar(this);
  bar_->setPageStep(10);
  bar_->setRange(0, 100);
  image_ = new TDrawDownImage(this);
  // The callbacks are set before SetScrollPosition and SyncBar below, so changes the model reports
  // from there on reach the widgets.
  model_.OnBarChanged = [this] { SyncBar(); };
  model_.OnBandChanged = [this] { image_->update(); };
  model_.OnScroll = [this](TScrollCode code, int& pos) {
    if (OnScroll) OnScroll(this, code, pos);
  };
  model_.OnSelectionChange = [this](int x1, int y1, int x2, int y2) {
    if (OnSelectionChange) OnSelectionChange(this, x1, y1, x2, y2);
  };
  model_.OnOffsetChange = [this](int& x, int& y) {
    if (OnOffsetChange) OnOffsetChange(this, x, y);
  };
  connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
    // Only changes that do not come from SyncBar go back to the model.
    if (!syncing_) model_.BarScrolled(v, TScrollCode::Track);
  });
  SetScrollPosition(TScrollPlacement::Left);
  SyncBar();
}

TDrawDown::~TDrawDown() = default;

QWidget* TDrawDown::Image() const { return image_; }

void TDrawDown::SetScrollPosition(TScrollPlacement p) {
  model_.SetScrollPosition(p);
  ApplyScrollPosition();
}

void TDrawDown::ApplyScrollPosition() {
  // A widget holds one layout at a time, so the old one must go before the new one is made.
  // Deleting a layout leaves its widgets alive.
  delete layout_;
  const TScrollPlacement p = model_.ScrollPosition();
  const bool vertical = p == TScrollPlacement::Left || p == TScrollPlacement::Right;
  layout_ = new QBoxLayout(vertical ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  // The frame already keeps its width off the layout's area: margins on top
  // of it would take the picture's last pixels that ImageWidth counts on.
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  bar_->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  // setFixedSize also raises the minimum length to QWIDGETSIZE_MAX; putting it back to 0 lets the
  // layout size the bar. Setting both directions also lifts the fixed thickness left from the
  // other orientation.
  if (vertical) bar_->setFixedSize(BarThickness, QWIDGETSIZE_MAX), bar_->setMinimumHeight(0);
  else bar_->setFixedSize(QWIDGETSIZE_MAX, BarThickness), bar_->setMinimumWidth(0);
  bar_->setVisible(p != TScrollPlacement::None);
  const bool barFirst = p == TScrollPlacement::Left || p == TScrollPlacement::Top;
  if (p != TScrollPlacement::None && barFirst) layout_->addWidget(bar_);
  layout_->addWidget(image_, 1);
  if (p != TScrollPlacement::None && !barFirst) layout_->addWidget(bar_);
}

void TDrawDown::SetScale(int scale) {
  // Pointer positions are divided by the scale, so it stays at 1 or more.
  model_.Scale = std::max(scale, 1);
  image_->update();
}

// Worked out from the outer size rather than from image_, so it holds before the layout has run. A
// width of 200 with a vertical bar leaves 200 - 4 - 16 = 180.
int TDrawDown::ImageWidth() const {
  return std::max(width() - 2 * FrameWidth - (model_.VerticalBar() ? BarThickness : 0), 0);
}
int TDrawDown::ImageHeight() const {
  return std::max(height() - 2 * FrameWidth - (model_.HorizontalBar() ? BarThickness : 0), 0);
}

void TDrawDown::SyncBar() {
  // setRange and setValue can both emit valueChanged. The flag keeps those from returning to the
  // model as if the user had scrolled.
  syncing_ = true;
  bar_->setRange(model_.Min(), std::max(model_.Min(), model_.Max()));
  bar_->setValue(model_.BarValue());
  syncing_ = false;
}

// The bitmap has one pixel a cell and is white afterwards even when its size stays the same, so
// earlier cells are lost. A count of 0 or less in either direction gives a null image, which
// ImagePaint treats as no cells.
void TDrawDown::ResizeBitmap() {
  const int w = std::max(model_.Column, 0), h = std::max(model_.Row, 0);
  if (bitmap_.width() != w || bitmap_.height() != h) bitmap_ = QImage(w, h, QImage::Format_ARGB32);
  bitmap_.fill(0xFFFFFFFF);
  bitmapDeferred_ = ownersCells_ = false;
}

void TDrawDown::Changed() {
  // While updateCount_ is not 0 the request is dropped here, not remembered.
  if (updateCount_ == 0) image_->update();
}

void TDrawDown::DisableScrollBar() { bar_->setEnabled(false); }
void TDrawDown::EnableScrollBar() { bar_->setEnabled(true); }

void TDrawDown::SetViewRect(TCellRect r) {
  ViewRect = r;
  if (model_.SelectionVisible()) model_.RefreshSelection();
}

TCellPoint TDrawDown::ControlToBitmap(QPoint p) const {
  return {FloorDiv(p.x(), model_.Scale), FloorDiv(p.y(), model_.Scale)};
}

// The band is kept in cells and its sides may be crossed: Left 7 and Right 3 at scale 10 give 30
// to 70.
QRectF TDrawDown::BandPixels() const {
  TBandRect b = model_.BandLocation();
  const qreal s = model_.Scale;
  return QRectF(QPointF(std::min(b.Left, b.Right) * s, std::min(b.Top, b.Bottom) * s),
                QPointF(std::max(b.Left, b.Right) * s, std::max(b.Top, b.Bottom) * s));
}

TBandDragState TDrawDown::HitBand(QPointF p) const {
  if (!model_.SelectionVisible()) return TBandDragState::None;
  QRectF r = BandPixels();
  // Half a handle and one more pixel, so 4 on either side. With a left edge at 30, a pointer at 27
  // takes it and one at 25 misses the band.
  const qreal h = HandleSize / 2 + 1;
  const bool left = std::abs(p.x() - r.left()) <= h, right = std::abs(p.x() - r.right()) <= h;
  const bool top = std::abs(p.y() - r.top()) <= h, bottom = std::abs(p.y() - r.bottom()) <= h;
  const bool inX = p.x() >= r.left() - h && p.x() <= r.right() + h;
  const bool inY = p.y() >= r.top() - h && p.y() <= r.bottom() + h;
  if (!inX || !inY) return TBandDragState::None;
  // Corners come before sides, because a point at a corner also meets the tests of both its sides.
  // On a very narrow band left wins over right, and top over bottom.
  if (top && left) return TBandDragState::TopLeft;
  if (top && right) return TBandDragState::TopRight;
  if (bottom && left) return TBandDragState::BottomLeft;
  if (bottom && right) return TBandDragState::BottomRight;
  if (left) return TBandDragState::Left;
  if (right) return TBandDragState::Right;
  if (top) return TBandDragState::Top;
  if (bottom) return TBandDragState::Bottom;
  return r.contains(p) ? TBandDragState::Move : TBandDragState::None;
}

void TDrawDown::ImagePaint(QPainter& p) {
  const int s = model_.Scale;
  // Only what the cells leave is cleared: a full-screen fill costs as much as the cells.
  const QRect area = image_->rect();
  const QRect cells = bitmap_.isNull() ? QRect() : QRect(0, 0, bitmap_.width() * s, bitmap_.height() * s);
  if (cells.isEmpty()) {
    p.fillRect(area, palette().window());
  } else {
    // The right margin takes the full height and the one below only the cells' width, so the two
    // do not overlap.
    p.fillRect(QRect(cells.right() + 1, 0, area.width() - cells.width(), area.height()), palette().window());
    p.fillRect(QRect(0, cells.bottom() + 1, cells.width(), area.height() - cells.height()), palette().window());
  }
  // A handler that returns true has drawn the cells itself, and Bitmap() is then not called.
  if (!bitmap_.isNull() && !(OnImagePaintCells && OnImagePaintCells(this, p))) {
    const QImage& bitmap = Bitmap();
    const QRect target(0, 0, bitmap.width() * s, bitmap.height() * s);
    // Scaled up, a premultiplied copy takes the engine's stretch path; the
    // plain one is converted span by span, several times the cost a frame.
    if (DrawDownCellsInPlace && DrawCellsInPlace(p, bitmap, s)) {
      // drawn
    } else if (s > 1 && bitmap.format() == QImage::Format_ARGB32) {
      p.drawImage(target, bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    } else {
      p.drawImage(target, bitmap);
    }
  }
  if (model_.SelectionVisible()) {
    QRectF r = BandPixels();
    p.fillRect(r, QColor(0, 255, 0, 96));
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(r);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    const qreal h = HandleSize / 2;
    // Three by three points without the centre make eight handles, the same size on screen at
    // every scale.
    for (qreal x : {r.left(), r.center().x(), r.right()})
      for (qreal y : {r.top(), r.center().y(), r.bottom()})
        if (x != r.center().x() || y != r.center().y()) p.drawRect(QRectF(x - h, y - h, HandleSize, HandleSize));
    p.setBrush(Qt::NoBrush);
  }
  if (OnImagePaintStage && !bitmap_.isNull() && bitmap_.width() > 0 && bitmap_.height() > 0)
    OnImagePaintStage(this, p, 2);
}

void TDrawDown::ImageMousePress(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const TCellPoint v = ControlToBitmap(pos);
  // The band can be grabbed only while the model waits for a selection; otherwise the press counts
  // as one on the cells.
  const TBandDragState hit = model_.WaitForSelection ? HitBand(e->position()) : TBandDragState::None;
  // False means that the press belongs to the band. Its place and the pressed point are kept as
  // the start of the drag, and the owner's handler is not called.
  if (!model_.MouseDown(v, hit != TBandDragState::None)) {
    bandDrag_ = hit;
    model_.BandDragBegin();
    layerOrigin_ = model_.BandLocation();
    // Kept in fractions of a cell: at scale 10 a press at 25 is 2.5, so the band can follow by
    // less than a cell.
    pressCell_ = e->position() / qreal(model_.Scale);
    return;
  }
  bandDrag_ = TBandDragState::None;
  if (OnImageMouseDown && model_.IsInsideBitmap(v)) {
    TCellPoint c = model_.PixelToCell(v);
    OnImageMouseDown(this, e->button(), e->modifiers(), c.X, c.Y, HitBand(e->position()) != TBandDragState::None,
                     model_.SelectionMode());
  }
}

void TDrawDown::ImageMouseMove(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const TCellPoint v = ControlToBitmap(pos);
  if (bandDrag_ != TBandDragState::None && (e->buttons() & Qt::LeftButton)) {
    // The band follows the pointer within 1 cell and its maximum size.
    const QPointF cell = e->position() / qreal(model_.Scale);
    // Each step starts from the band as it was at the press, not from the last step, so rounding
    // and clamping do not add up.
    TBandRect o = layerOrigin_;
    TBandRect r = o;
    const float minW = 1, minH = 1, maxW = float(model_.BandMaxWidth()), maxH = float(model_.BandMaxHeight());
    switch (bandDrag_) {
      case TBandDragState::Move: {
        // With a press at 2.5 cells, a pointer at 4.1 moves all four sides by 1.6 and keeps the
        // size.
        float dx = float(cell.x() - pressCell_.x()), dy = float(cell.y() - pressCell_.y());
        r = {o.Left + dx, o.Top + dy, o.Right + dx, o.Bottom + dy};
        break;
      }
      default: {
        auto s = bandDrag_;
        // A side moves against its opposite, which stays put; a corner meets two of these tests
        // and moves two sides. With the right side at 10 and a maximum of 6, the left one is held
        // from 4 to 9. std::clamp needs a maximum of at least 1.
        if (s == TBandDragState::Left || s == TBandDragState::TopLeft || s == TBandDragState::BottomLeft)
          r.Left = std::clamp(float(cell.x()), o.Right - maxW, o.Right - minW);
        if (s == TBandDragState::Right || s == TBandDragState::TopRight || s == TBandDragState::BottomRight)
          r.Right = std::clamp(float(cell.x()), o.Left + minW, o.Left + maxW);
        if (s == TBandDragState::Top || s == TBandDragState::TopLeft || s == TBandDragState::TopRight)
          r.Top = std::clamp(float(cell.y()), o.Bottom - maxH, o.Bottom - minH);
        if (s == TBandDragState::Bottom || s == TBandDragState::BottomLeft || s == TBandDragState::BottomRight)
          r.Bottom = std::clamp(float(cell.y()), o.Top + minH, o.Top + maxH);
        break;
      }
    }
    model_.BandDragStep(r, bandDrag_, layerOrigin_);
  } else {
    model_.MouseMove(v, e->buttons() & Qt::LeftButton);
  }
  // Also called while the band is dragged, but not once the pointer has left the bitmap.
  if (OnImageMouseMove && model_.IsInsideBitmap(v)) {
    TCellPoint c = model_.PixelToCell(v);
    OnImageMouseMove(this, e->modifiers(), c.X, c.Y, HitBand(e->position()) != TBandDragState::None,
                     model_.SelectionMode());
  }
}

void TDrawDown::ImageMouseRelease(QMouseEvent* e) {
  const TCellPoint v = ControlToBitmap(e->position().toPoint());
  bandDrag_ = TBandDragState::None;
  // Runs wherever the button is released, so a drag that ends outside the bitmap still ends in the
  // model; only the handler below needs a cell.
  model_.MouseUp();
  if (OnImageMouseUp && model_.IsInsideBitmap(v)) {
    TCellPoint c = model_.PixelToCell(v);
    // The flag for the band is false on release, whatever lies under the pointer.
    OnImageMouseUp(this, e->button(), e->modifiers(), c.X, c.Y, false, model_.SelectionMode());
  }
}
