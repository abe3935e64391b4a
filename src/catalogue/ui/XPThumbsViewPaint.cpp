// The painting of the thumbnail view: background, cells or detail rows with
// their frames, pictures, folder icons, texts and boxes, the arrange marker
// and the rubber band.
#include <QDateTime>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

#include "catalogue/ui/TBXButt.h"
#include "catalogue/ui/XPThumbsView.h"
#include "platform/Files.h"

namespace {

// Blends colour over base, with percent scaled to 256ths: 0 gives base and 100 gives colour
// exactly. For 50 percent of channel 0 over 200, e is 128 and the result is 200 - 100 = 100.
QColor Mix(const QColor& colour, const QColor& base, int percent) {
  const int e = int(std::nearbyint(percent * 2.56));
  auto channel = [e](int c, int b) { return std::clamp(b + ((e * (c - b)) >> 8), 0, 255); };
  return QColor(channel(colour.red(), base.red()), channel(colour.green(), base.green()),
                channel(colour.blue(), base.blue()));
}

// Cuts as many characters off the end as ExtractFileExt returns, so a name for which it returns
// nothing stays whole.
std::string WithoutExtension(const std::string& name) {
  const std::string ext = ExtractFileExt(name);
  return name.substr(0, name.size() - ext.size());
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The key k adds 2 for a focused view and 1 for a selected entry, so 3 gives TSBrdColorSel. The
// option is tested again beside focused_, because focused_ is updated only when focus comes or
// goes.
QColor TXPThumbsView::FrameColor(bool selected) const {
  const int k = (focused_ && list_.Options.Has(toCanFocused) ? 2 : 0) + (selected ? 1 : 0);
  switch (k) {
    case 0: return TSBrdColorNon;
    case 1: return TSBrdColorSelNon;
    case 2: return TSBrdColor;
    default: return TSBrdColorSel;
  }
}

// Uses the same key as FrameColor. The two must stay in step, since selected texts are drawn on a
// fill of the frame colour.
QColor TXPThumbsView::EntryTextColor(bool selected) const {
  const int k = (focused_ && list_.Options.Has(toCanFocused) ? 2 : 0) + (selected ? 1 : 0);
  switch (k) {
    case 0: return TextColorNon;
    case 1: return TextSelectedNon;
    case 2: return TextColor;
    default: return TextSelected;
  }
}

// The units change at 1024 and 1048576: 1023 gives "1023Byte ", 1536 gives "2KB " and 1572864
// gives "1.5MB ". The trailing space separates the text from what the callers append.
std::string TXPThumbsView::SizeText(std::int32_t size) const {
  char text[64];
  if (size < 1024) std::snprintf(text, sizeof text, "%dByte ", size);
  else if (size < 1048576) std::snprintf(text, sizeof text, "%.0fKB ", size / 1024.0);
  else std::snprintf(text, sizeof text, "%.1fMB ", size / 1048576.0);
  return text;
}

std::string TXPThumbsView::DateText(TDateTime date) const {
  // A TDateTime counts days from this base, with the time of day as the fraction: 1.5 is 31
  // December 1899, 12:00. UTC keeps daylight saving shifts out of the sum.
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  const QDateTime at = base.addMSecs(qint64(std::llround(date * 86400000.0)));
  QString format = Q(DateFormat);
  // The months must be converted first: "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm". In the
  // other order the minutes would turn into months as well.
  format.replace("mm", "MM").replace("nn", "mm");
  return at.toString(format).toStdString();
}

void TXPThumbsView::BuildBackground(QSize size) {
  background_ = QImage(size, QImage::Format_RGB888);
  // The plain colour goes down first, as a centred or bottom right picture may leave parts of the
  // area uncovered.
  background_.fill(Color);
  QPainter p(&background_);
  const QImage& b = BackBitmap;
  if (!b.isNull()) {
    switch (BackStyle) {
      case bsStretched: p.drawImage(QRect(QPoint(0, 0), size), b); break;
      case bsCentered: p.drawImage((size.width() - b.width()) / 2, (size.height() - b.height()) / 2, b); break;
      case bsTiled:
        // The null test above guarantees a width and height above zero, without which these loops
        // would not advance.
        for (int y = 0; y < size.height(); y += b.height())
          for (int x = 0; x < size.width(); x += b.width()) p.drawImage(x, y, b);
        break;
      case bsBottomRight:
        p.drawImage(size.width() - b.width() - 1, size.height() - b.height() - 1, b);
        break;
      case bsNone: break;
    }
  }
  backgroundDirty_ = false;
}

// Everything is drawn into buffer_, which covers the widget without the scroll bar strip, and then
// copied to the window in one step. The minimum of 1 keeps the buffer a valid image along that
// axis when the widget is smaller than the bar.
void TXPThumbsView::paintEvent(QPaintEvent*) {
  if (destroying_) return;
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize size = layout_ == tlHorizontal ? QSize(width(), std::max(1, height() - sb))
                                             : QSize(std::max(1, width() - sb), height());
  UpdateLayout();
  if (buffer_.size() != size) {
    buffer_ = QImage(size, QImage::Format_RGB888);
    if (BackStyle != bsNone) backgroundDirty_ = true;
  }
  if (BackStyle != bsNone) {
    if (backgroundDirty_ || background_.size() != size) BuildBackground(size);
    // The cells are painted onto a copy, so background_ can serve the next paint unchanged.
    buffer_ = background_.copy();
  } else {
    buffer_.fill(Color);
  }
  {
    // The inner scope ends the painter and releases the lock before the buffer is drawn to the
    // window.
    QPainter p(&buffer_);
    p.setFont(font_);
    // The builder thread writes sizes, comments and thumbnails under this lock, so it is held for
    // the whole pass over the entries.
    std::lock_guard lock(list_.Lock);
    // The view is chosen by the button's checked state and not by style_, so the two have to be
    // kept in agreement.
    if (thumbsButton_->isChecked()) PaintThumbs(p);
    else PaintDetails(p);
  }
  QPainter window(this);
  window.drawImage(0, 0, buffer_);
}

// The stored JPEG is decoded anew on each call; an entry without a thumbnail, or one that fails to
// decode, draws nothing. The caller holds the list's lock, because e.Thumb is read here.
void TXPThumbsView::DrawEntryThumb(QPainter& p, const TFileEntry& e, QPoint at) {
  if (!e.HasThumb) return;
  TThumbPicture picture;
  if (!DecodeThumbJpeg(e.Thumb, picture)) return;
  QImage image(picture.Width, picture.Height, QImage::Format_RGB888);
  // Copied row by row through scanLine, since QImage may pad its rows.
  for (int y = 0; y < picture.Height; ++y) {
    const std::uint8_t* in = picture.Row(y);
    std::uint8_t* out = image.scanLine(y);
    for (int x = 0; x < picture.Width; ++x) {
      // The picture holds blue first and Format_RGB888 holds red first, so the outer bytes are
      // swapped: 10, 20, 30 becomes 30, 20, 10.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  p.drawImage(at, image);
}

// Draws four nested corner lines just outside the right and bottom edges, so a caller needs four
// free pixels there. The percentages are the share of the background over black: on white the
// innermost line is grey 140 and the outermost 229.
void TXPThumbsView::DrawShadow(QPainter& p, const QRect& r) {
  const QColor base = Color;
  const int shades[] = {55, 70, 80, 90};
  for (int i = 0; i < 4; ++i) {
    p.setPen(Mix(base, Qt::black, shades[i]));
    p.drawLine(r.left() + 3 + i, r.bottom() + 1 + i, r.right() + 1 + i, r.bottom() + 1 + i);
    p.drawLine(r.right() + 1 + i, r.top() + 3 + i, r.right() + 1 + i, r.bottom() + 1 + i);
  }
}

void TXPThumbsView::DrawCheckBox(QPainter& p, QPoint at, bool checked, const QColor& outline) {
  const QRect box(at, QSize(13, 13));
  p.fillRect(box, Qt::white);
  p.setPen(outline);
  // An outline drawn with a one pixel pen reaches one pixel beyond its rectangle, so the size is
  // cut by one to stay within 13 by 13.
  p.drawRect(box.adjusted(0, 0, -1, -1));
  if (checked) {
    QPen pen(Qt::black, 2);
    p.setPen(pen);
    p.drawLine(at + QPoint(3, 6), at + QPoint(5, 9));
    p.drawLine(at + QPoint(5, 9), at + QPoint(10, 3));
  }
}

void TXPThumbsView::DrawPopupBox(QPainter& p, QPoint at, bool highlighted) {
  const QRect box(at, QSize(13, 13));
  if (highlighted) p.fillRect(box, TSBrdColor);
  p.setPen(TextColorNon);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setBrush(highlighted ? Qt::white : Qt::black);
  p.setPen(Qt::NoPen);
  const QPoint tri[] = {at + QPoint(3, 5), at + QPoint(10, 5), at + QPoint(6, 9)};
  p.drawPolygon(tri, 3);
  // The painter is shared with the cell painting; a brush left set would fill the outlines drawn
  // after this.
  p.setBrush(Qt::NoBrush);
}

// Draws a square icon of side w: the back with its tab first, then the front over it, then the
// inner edge lines. The tab takes a fixed 31 pixels, so w should be at least 34 or the points of
// the back outline cross over.
void TXPThumbsView::DrawFolder(QPainter& p, int x, int y, int w, const QImage* picture) {
  const int g = x + w;
  p.setPen(FolderColor1);
  p.setBrush(FolderColor2);
  const QPoint back[] = {{x + 5, y}, {x, y + 5}, {x, y + 8}, {x + 3, y + 5}, {g - 3, y + 5}, {g, y + 8},
                         {g, y + 6}, {g - 3, y + 3}, {x + 31, y + 3}, {x + 28, y}, {x + 6, y}};
  p.drawPolygon(back, 11);
  p.setBrush(folder6_);
  const QPoint front[] = {{x, y + 8}, {x + 3, y + 5}, {g - 3, y + 5}, {g, y + 8}, {g, y + w}, {x, y + w}, {x, y + 9}};
  p.drawPolygon(front, 7);
  p.setBrush(Qt::NoBrush);
  p.setPen(FolderColor3);
  p.drawLine(x + 1, y + w - 1, g - 1, y + w - 1);
  p.drawLine(g - 1, y + w - 1, g - 1, y + 7);
  p.drawLine(x + 6, y + 1, x + 28, y + 1);
  p.setPen(FolderColor4);
  p.drawLine(x + 3, y + 7, g - 2, y + 7);
  // Both corner points are inclusive, so for w of 84 the picture is stretched to 82 by 74 inside
  // the front. Without a picture the fill of folder6_ remains visible.
  if (picture && !picture->isNull()) p.drawImage(QRect(QPoint(x + 1, y + 9), QPoint(g - 2, y + w - 2)), *picture);
}

// Starts at the row or column that holds the scroll position and goes on until a cell falls
// outside the buffer. On the way it records FirstVisibleIndex and the box offsets, which the mouse
// and key handlers use later. paintEvent holds the list's lock around the call.
void TXPThumbsView::PaintThumbs(QPainter& p) {
  const TThumbGrid g = Grid();
  const int pos = ScrollPosition();
  const int n = list_.Count();
  // These are the painted sizes, while g.CellW and g.CellH are the steps from cell to cell. With a
  // thumbnail of 112 by 84 and no frame offset, cellW is 115 and fh is 86.
  const int cellW = thumbW_ + 2 * ThbFrameOffset + 3;
  const int cellH = thumbH_ + textH_ + 2 * ThbFrameOffset + 4;
  const int fh = thumbH_ + 2 * ThbFrameOffset + 2;
  const int lineH = FontPixelHeight() + 2;
  int first = 0, origin = 0;
  if (g.Horizontal) {
    const int col = pos / g.CellW;
    origin = ThbBorderOffset + g.CellW * col - pos;
    first = g.Rows * col;
  } else {
    const int row = pos / g.CellH;
    // The first row starts off by the part already scrolled: with a border of 15, CellH 145 and
    // position 300, row is 2 and origin is 15 + 290 - 300 = 5. With 4 columns the first entry is
    // 8.
    origin = ThbBorderOffset + g.CellH * row - pos;
    first = g.Columns * row;
  }
  // Kept within the list after entries have gone, and 0 for an empty one.
  list_.FirstVisibleIndex = std::min(first, std::max(0, n - 1));
  const QFontMetrics fm(font_);
  QFont bold = font_;
  for (int i = first; i < n; ++i) {
    const TFileEntry& e = *list_.Entries[std::size_t(i)];
    int x, y;
    if (g.Horizontal) {
      x = origin + ((i - first) / g.Rows) * g.CellW;
      // first is a multiple of Rows, so the remainder is the place within the column and (i -
      // first) / Rows counts the columns drawn so far.
      y = (i % g.Rows) * g.CellH + ThbBorderOffset;
      // Columns come in order, so the first one beyond the right edge ends the loop, while one
      // wholly off the left is merely skipped.
      if (x >= buffer_.width()) break;
      if (x + cellW <= 0) continue;
    } else {
      x = (i % g.Columns) * g.CellW + ThbBorderOffset;
      y = origin + ((i - first) / g.Columns) * g.CellH;
      if (y >= buffer_.height()) break;
      if (y + cellH <= 0) continue;
    }
    const QRect cell(x, y, cellW, cellH);
    const bool sel = e.Selected;
    const QColor b = FrameColor(sel), t = EntryTextColor(sel);
    // Centres the thumbnail in its area: one 100 wide in an area of 112 starts 6 pixels in, plus 1
    // for the frame line.
    QRect picture(x + ThbFrameOffset + (thumbW_ - e.ThumbWidth) / 2 + 1,
                  y + ThbFrameOffset + (thumbH_ - e.ThumbHeight) / 2 + 1, e.ThumbWidth, e.ThumbHeight);
    if (RenderStyle == rsBS) {
      // The name at the top and the date near the bottom: the picture in between.
      const int top = y + 2 + lineH, bottom = y + cellH - 20 - lineH;
      // With y 0, lineH 16 and cellH 160, top is 18 and bottom 124, so a picture 84 high starts at
      // 18 + 22 / 2 = 29.
      picture.moveTop(top + (bottom - top - e.ThumbHeight) / 2);
    }
    const QRect frame(x, y, cellW, fh);
    QRect text(x - TextOffset, y + fh + 3, cellW + 2 * TextOffset, cellH - fh - 3);
    // Texts.
    const std::string nameText =
        " " + (viewNormal_.Has(noExtension) ? e.Name : WithoutExtension(e.Name)) + " ";
    std::string sizeLine;
    if (e.IsFolder()) {
      // For a folder the comment text takes the place of the sizes, and infoLines shows it under
      // the same two size options.
      sizeLine = list_.Comment(e.CommentIndex);
    } else {
      if (viewNormal_.Has(noFileSize)) sizeLine += " " + SizeText(e.FileSize);
      if (viewNormal_.Has(noImageSize))
        sizeLine += "  " + std::to_string(e.ImageWidth) + "x" + std::to_string(e.ImageHeight) + " ";
    }
    const std::string dateLine = DateText(e.Date);
    // The info lines are half faded into the background. In rsTBXFrame a selected entry keeps the
    // full colour, as its texts get no fill behind them.
    const QColor dim = sel && RenderStyle == rsTBXFrame ? t : Mix(t, Color, 50);
    std::vector<std::pair<std::string, QColor>> lines;
    // The texts are queued by these two helpers so that each style can choose their order:
    // rsTBXFrame puts the name last, the others first, and rsBS queues the name alone.
    auto nameLine = [&] {
      if (viewNormal_.Has(noFileName)) lines.push_back({nameText, t});
    };
    auto infoLines = [&] {
      if (viewNormal_.Has(noFileSize) || viewNormal_.Has(noImageSize)) lines.push_back({sizeLine, dim});
      if (viewNormal_.Has(noFileDate)) lines.push_back({dateLine, dim});
    };
    // Decoration.
    QPoint check(x + 1, y + cellH - 14), popup(x + cellW - 14, y + cellH - 14);
    switch (RenderStyle) {
      case rsTBXFrame: {
        QStyleOptionButton option;
        option.rect = picture.adjusted(-ThbFrameOffset - 1, -ThbFrameOffset - 1, ThbFrameOffset + 1,
                                       ThbFrameOffset + 1);
        // Without a thumbnail of its own to wrap, the button panel takes the full frame.
        if (e.IsFolder() || !e.HasThumb) option.rect = frame;
        // Selection is shown by borrowing the style's look for a raised button under the mouse.
        option.state = QStyle::State_Enabled | (sel ? QStyle::State_MouseOver | QStyle::State_Raised : QStyle::State_None);
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, this);
        infoLines();
        nameLine();
        check = QPoint(x + 1, text.top() + 1);
        popup = QPoint(x + cellW - 14, text.top() + 1);
        break;
      }
      case rsDropShadow:
      case rsEdgeShadow:
      case rsFrame: {
        if (sel) {
          p.setPen(QPen(b, 3));
          // Keeps the 3 pixel pen inside the frame: for a width of 115 the outline runs from 1 to
          // 113 and the pen covers 0 to 114.
          p.drawRect(frame.adjusted(1, 1, -2, -2));
        } else if (RenderStyle == rsFrame) {
          p.setPen(b);
          p.drawRect(frame.adjusted(0, 0, -1, -1));
        } else if (RenderStyle == rsEdgeShadow) {
          DrawShadow(p, frame);
        } else {
          const int w = std::min(thumbW_, thumbH_);
          // A folder's shadow follows the square in which DrawFolder paints the icon, not the
          // thumbnail's rectangle.
          DrawShadow(p, e.IsFolder() ? QRect(picture.center().x() - w / 2, picture.center().y() - w / 2, w, w)
                                     : picture.adjusted(-1, -1, 0, 0));
        }
        nameLine();
        infoLines();
        break;
      }
      case rsModern: {
        if (sel) {
          p.fillRect(cell, Mix(b, Color, 85));
          p.setPen(QPen(b, 1, Qt::DotLine));
        } else {
          p.setPen(b);
        }
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(QPen(Qt::white, 1));
        // Leaves one pixel between the white line and the picture on all sides; the shadow then
        // begins just outside that line.
        p.drawRect(picture.adjusted(-2, -2, 1, 1));
        DrawShadow(p, picture.adjusted(-3, -3, 2, 2));
        nameLine();
        infoLines();
        // This style places the boxes in the lower corners of the picture area, above the texts.
        check = QPoint(x + 5, y + fh - 18);
        popup = QPoint(x + cellW - 18, y + fh - 18);
        break;
      }
      case rsBS: {
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(cell.topLeft(), cell.topRight());
        p.drawLine(cell.topLeft(), cell.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        p.drawLine(cell.topRight(), cell.bottomRight());
        if (sel) {
          p.setPen(QPen(b, 5));
          // The 5 pixel pen is centred on this outline, which leaves two free pixels around the
          // picture.
          p.drawRect(picture.adjusted(-5, -5, 4, 4));
        }
        // The text area moves to the top of the cell; the date is drawn apart near the bottom,
        // after the queued lines.
        text = QRect(x - TextOffset, y + 2, cellW + 2 * TextOffset, cellH - 4);
        nameLine();
        check = QPoint(x + 5, y + cellH - 18);
        popup = QPoint(x + cellW - 18, y + cellH - 18);
        break;
      }
    }
    int lineTop = text.top();
    const bool boxes = list_.Options.Has(toCheckBoxes) || list_.Options.Has(toPopupBoxes);
    for (const auto& [line, colour] : lines) {
      p.setPen(colour);
      QRect r(text.left(), lineTop, text.width(), lineH);
      // The boxes sit in the bottom corners: a line beside them keeps clear of them.
      if (boxes && r.bottom() >= y + cellH - 14) r.adjust(15, 0, -15, 0);
      // A selected entry's name stands on the frame colour, as the selected text colour expects.
      if (sel && colour == t && RenderStyle != rsTBXFrame) {
        const int w = std::min(r.width(), fm.horizontalAdvance(Q(line)) + 2);
        p.fillRect(QRect(r.center().x() - w / 2, r.top(), w, r.height()), b);
      }
      // Elided to the width of r, which is already reduced where boxes stand beside the line.
      p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                 fm.elidedText(Q(line), Qt::ElideRight, r.width()));
      lineTop += lineH;
    }
    if (RenderStyle == rsBS && viewNormal_.Has(noFileDate)) {
      p.setPen(dim);
      p.drawText(QRect(x, y + cellH - 18 - lineH, cellW, lineH), Qt::AlignHCenter | Qt::TextSingleLine, Q(dateLine));
    }
    if (list_.Options.Has(toCheckBoxes)) {
      DrawCheckBox(p, check, e.Checked, TextColorNon);
      // Stored relative to the cell. In a given style the box has the same place in each cell, so
      // the value left by the last one serves mousePressEvent for them all.
      checkOffset_ = check - QPoint(x, y) + QPoint(0, RenderStyle == rsTBXFrame ? 1 : 0);
    }
    if (list_.Options.Has(toPopupBoxes)) {
      DrawPopupBox(p, popup, popupEntry_ == i);
      popupOffset_ = popup - QPoint(x, y);
    }
    if (e.IsFolder()) {
      const int w = std::min(thumbW_, thumbH_);
      // The icon is a square of the shorter thumbnail side, centred on the picture: with 112 by
      // 84, w is 84 and the icon starts 14 pixels in.
      DrawFolder(p, picture.left() + (e.ThumbWidth - w) / 2, picture.top() + (e.ThumbHeight - w) / 2, w, &gradient_);
    }
    DrawEntryThumb(p, e, picture.topLeft());
    if (list_.SortBy == stCustom && list_.Options.Has(toItemsArrange) && arranging_ && dropTarget_ == i)
      p.fillRect(QRect(x - 6, y, 3, cellH), Qt::black);
  }
  // Rubber band.
  if (bandLive_ && bandAnchored_) {
    // Turns content coordinates back into buffer coordinates: an anchor at 340 with position 300
    // is drawn at 40.
    const QPoint shift = g.Horizontal ? QPoint(pos, 0) : QPoint(0, pos);
    // A drag up or to the left gives a negative size, hence normalized. The cut to the buffer is
    // needed because the loop below writes pixels directly.
    QRect band = QRect(bandAnchor_ - shift, bandCorner_ - shift).normalized().intersected(buffer_.rect());
    if (!band.isEmpty()) {
      // The painter must be ended before the image's bytes are written directly, and begun again
      // for the outline.
      p.end();
      const QColor target = TSBrdColorSel;
      for (int yy = band.top(); yy <= band.bottom(); ++yy) {
        std::uint8_t* row = buffer_.scanLine(yy);
        for (int xx = band.left(); xx <= band.right(); ++xx) {
          std::uint8_t* px = row + 3 * xx;
          // Moves each channel an eighth of the way to the target: 200 towards 40 gives 200 - 20 =
          // 180. The three byte step relies on the buffer being Format_RGB888.
          px[0] = std::uint8_t(px[0] + ((target.red() - px[0]) >> 3));
          px[1] = std::uint8_t(px[1] + ((target.green() - px[1]) >> 3));
          px[2] = std::uint8_t(px[2] + ((target.blue() - px[2]) >> 3));
        }
      }
      // A fresh begin resets pen, brush and font, so further drawing has to set them again.
      p.begin(&buffer_);
      p.setPen(target);
      p.drawRect(band.adjusted(0, 0, -1, -1));
    }
  }
}

// Draws one row per entry from the scroll position down, again under the lock held by paintEvent.
// It writes the same FirstVisibleIndex and checkOffset_ as PaintThumbs, so the handlers work with
// whichever view was painted last.
void TXPThumbsView::PaintDetails(QPainter& p) {
  const TThumbGrid g = Grid();
  const int pos = ScrollPosition();
  const int n = list_.Count();
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The minimum of 1 prevents a division by zero when the grid has no row height.
  const int first = pos / std::max(1, g.RowH);
  list_.FirstVisibleIndex = std::min(first, std::max(0, n - 1));
  const int rowW = width() - sb - 2 * ThbBorderOffset;
  const int rowH = thumbH_ + 2 * ThbFrameOffset + 4;
  const QFontMetrics fm(font_);
  QFont bold = font_;
  bold.setBold(true);
  for (int i = first; i < n; ++i) {
    // Worked out from the list index: with a border of 15, RowH 118 and position 250, the first
    // row is 2 and its top is 15 + 236 - 250 = 1.
    const int top = ThbBorderOffset + g.RowH * i - pos;
    if (top >= buffer_.height()) break;
    const TFileEntry& e = *list_.Entries[std::size_t(i)];
    const QRect row(ThbBorderOffset, top, rowW, rowH);
    const bool sel = e.Selected;
    const QColor b = FrameColor(sel), t = EntryTextColor(sel);
    const QRect picture(row.left() + ThbFrameOffset + (thumbW_ - e.ThumbWidth) / 2 + 1,
                        top + ThbFrameOffset + (thumbH_ - e.ThumbHeight) / 2 + 1, e.ThumbWidth, e.ThumbHeight);
    if (sel) {
      p.setPen(QPen(b, 3));
      p.drawRect(row.adjusted(1, 1, -2, -2));
    } else if (RenderStyle == rsFrame || RenderStyle == rsModern || RenderStyle == rsBS) {
      p.setPen(b);
      p.drawRect(row.adjusted(0, 0, -1, -1));
    } else {
      DrawShadow(p, row);
    }
    // With a border of 15, a thumbnail 112 wide and no other offsets the text starts at 142. Check
    // boxes move it to 163, and the box itself is then drawn in the gap at 142.
    const int textLeft = row.left() - TextOffset + thumbW_ + ThbBorderOffset + 2 * ThbFrameOffset +
                         (list_.Options.Has(toCheckBoxes) ? 21 : 0);
    // The 64 pixels are four lines of 16, centred in the row: a row 88 high puts them 12 below its
    // top.
    const int textTop = top + (rowH - 64) / 2;
    // All texts of a selected row stand on the fill, so none is faded, unlike in the thumbnail
    // view.
    const QColor dim = sel ? t : Mix(t, Color, 50);
    // A selected row's texts stand on the frame colour, as the selected text colour expects.
    if (sel) p.fillRect(QRect(textLeft - 2, textTop, row.right() - 2 - textLeft, 64), b);
    // Each text has a fixed slot k from 0 to 3, so one that is switched off leaves a gap and the
    // others do not move up. The width is measured with the font just set, because the bold name
    // is wider.
    auto line = [&](int k, const std::string& s, const QColor& c, bool isBold) {
      p.setFont(isBold ? bold : font_);
      p.setPen(c);
      const QRect r(textLeft, textTop + 16 * k, row.right() - 4 - textLeft, 16);
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetrics(p.font()).elidedText(Q(s), Qt::ElideRight, r.width()));
    };
    if (viewDetail_.Has(doFileName))
      line(0, viewDetail_.Has(doExtension) ? e.Name : WithoutExtension(e.Name) + " ", t, true);
    // A file's comment appears once ThumbDone is set; until then the slot stays blank.
    line(1, e.IsFolder() ? "Folder" : (e.ThumbDone ? list_.Comment(e.CommentIndex) : std::string()), dim, false);
    std::string sizeLine;
    if (e.IsFolder()) {
      sizeLine = list_.Comment(e.CommentIndex);
    } else {
      if (viewDetail_.Has(doFileSize)) sizeLine += SizeText(e.FileSize);
      if (viewDetail_.Has(doImageSize))
        sizeLine += "  " + std::to_string(e.ImageWidth) + "x" + std::to_string(e.ImageHeight) + " ";
      if (viewDetail_.Has(doMegaPixel)) {
        char mp[32];
        // The cast comes before the product, so large pictures cannot overflow an int: 4096 by
        // 2560 gives "10.0 MP ".
        std::snprintf(mp, sizeof mp, "%.1f MP ", double(e.ImageWidth) * e.ImageHeight / 1048576.0);
        sizeLine += "   " + std::string(mp);
      }
    }
    line(2, sizeLine, dim, false);
    if (viewDetail_.Has(doFileDate)) line(3, DateText(e.Date), dim, false);
    // line may have left the bold font set, so the normal one is put back.
    p.setFont(font_);
    if (list_.Options.Has(toCheckBoxes)) {
      const QPoint check(textLeft - 21, textTop + 1);
      DrawCheckBox(p, check, e.Checked, TextColorNon);
      checkOffset_ = check - row.topLeft();
    }
    if (list_.Options.Has(toPopupBoxes) && RenderStyle == rsBS) {
      const QPoint popup(row.right() - 18, row.bottom() - 18);
      DrawPopupBox(p, popup, popupEntry_ == i);
      popupOffset_ = popup - row.topLeft();
    }
    if (e.IsFolder()) {
      const int w = std::min(thumbW_, thumbH_);
      DrawFolder(p, picture.left() + (e.ThumbWidth - w) / 2, picture.top() + (e.ThumbHeight - w) / 2, w, &gradient_);
    }
    DrawEntryThumb(p, e, picture.topLeft());
    // The drop marker lies across the gap above the row, where the thumbnail view puts it to the
    // left of the cell.
    if (list_.SortBy == stCustom && list_.Options.Has(toItemsArrange) && arranging_ && dropTarget_ == i)
      p.fillRect(QRect(row.left(), top - 5, row.width(), 3), Qt::black);
  }
}
