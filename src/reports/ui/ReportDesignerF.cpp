// The designer window keeps no state of its own beyond what the canvas is
// doing with the mouse: every command goes to TReportDesigner, then the
// canvas, the inspector and the enabled states are redrawn from it.
#include "reports/ui/ReportDesignerF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "platform/Translation.h"
#include "frame/ui/ScreenRoom.h"

namespace {

// Looks texts up in the "ReportDesigner" section and hands the French wording along with the key.
// Captions that can change language go through here, so that Retranslate can fetch them again with
// the same pair.
QString DText(const char* key, const char* french) { return QString::fromStdString(FormText("ReportDesigner", key, french)); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Marks a drag that comes from the data tree. TDataTree::mimeData writes the data set name, a line
// feed and the field name in UTF-8, and dropEvent splits them again, so the two must change
// together.
constexpr const char* FieldMime = "application/x-vexa-report-field";

// Reads a colour attribute in the "#rrggbb" form alone. A missing key, a colour name such as "red"
// or a text like "#zzzzzz" gives def, so a bad value in a template still draws.
QColor ColourOf(const TDesignNode& n, const std::string& key, QColor def) {
  const std::string t = n.Get(key);
  if (t.size() == 7 && t[0] == '#') {
    QColor c(Q(t));
    if (c.isValid()) return c;
  }
  return def;
}

// Gives the French caption of a band kind, or "Bande" for a kind not in the table. The pointers
// are to string literals, so callers may keep them.
const char* BandCaption(const std::string& kind) {
  static const std::map<std::string, const char*> captions = {
      {"ReportTitle", "Titre du rapport"},    {"PageHeader", "En-tête de page"},
      {"DetailHeader", "En-tête de détail"},  {"MasterData", "Données maître"},
      {"DetailData", "Données détail"},       {"ReportSummary", "Résumé du rapport"},
      {"PageFooter", "Pied de page"}};
  auto it = captions.find(kind);
  return it == captions.end() ? "Bande" : it->second;
}

}  // namespace

// ---------------------------------------------------------------- canvas

TDesignCanvas::TDesignCanvas(TReportDesignerForm& form) : QWidget(&form), form_(form) {
  setObjectName("DesignCanvas");
  // Arrow keys and Escape reach keyPressEvent once the canvas can hold the focus, which
  // mousePressEvent also asks for explicitly.
  setFocusPolicy(Qt::StrongFocus);
  // Move events are needed with no button down as well, because the cursor shape shows what a
  // press would do.
  setMouseTracking(true);
  setAcceptDrops(true);
}

// The page plus a margin of 20 units on each side, scaled and rounded up so that no part of a
// pixel is lost. At a zoom of 1.5 a page 700 units wide needs (700 + 40) * 1.5 = 1110 pixels.
QSize TDesignCanvas::sizeHint() const {
  const auto& d = form_.designer_;
  return {int(std::ceil((d.PageWidth() + 40) * Zoom)), int(std::ceil((d.CanvasHeight() + 40) * Zoom))};
}

// Turns widget pixels into page units, the inverse of ToPixels. At a zoom of 2, pixel 100 is 100 /
// 2 - 20 = 30 units, and (30 + 20) * 2 leads back to 100. The 20 here, the 40 in sizeHint and the
// translation in paintEvent describe one margin and must stay equal.
QPointF TDesignCanvas::ToUnits(QPointF p) const { return {p.x() / Zoom - 20, p.y() / Zoom - 20}; }
QPointF TDesignCanvas::ToPixels(double x, double y) const { return {(x + 20) * Zoom, (y + 20) * Zoom}; }

// Paints from back to front: surroundings, page, bands, objects, selection marks, then the
// rectangle being drawn. The order decides what covers what, and an object that reaches beyond its
// band stays visible because the bands are finished before the first object.
void TDesignCanvas::paintEvent(QPaintEvent*) {
  const TReportDesigner& d = form_.designer_;
  QPainter p(this);
  p.fillRect(rect(), QColor(0xA0, 0xA0, 0xA0));
  // The shift is made in pixels before the scale is set, which gives (x + 20) * Zoom as in
  // ToPixels. Scaling first would multiply the margin by the zoom twice. From here on all
  // coordinates, pen widths and font sizes are page units.
  p.translate(20 * Zoom, 20 * Zoom);
  p.scale(Zoom, Zoom);
  const double width = d.PageWidth();
  p.fillRect(QRectF(0, 0, width, d.CanvasHeight()), Qt::white);
  const auto& bands = d.Page().Bands;
  for (int b = 0; b < int(bands.size()); ++b) {
    const TDesignNode& band = bands[std::size_t(b)].Node;
    const double top = d.BandTop(b), height = band.Number("height");
    // The caption strip lies above BandTop, so y = 0 inside a band is the line just under its
    // caption. Positions stored in objects and the insertion point count from there.
    const QRectF caption(0, top - TReportDesigner::BandCaptionHeight, width, TReportDesigner::BandCaptionHeight);
    p.fillRect(caption, b == form_.currentBand_ ? QColor(0xC8, 0xD8, 0xF0) : QColor(0xE4, 0xE4, 0xE4));
    QFont f("Tahoma");
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(Qt::black);
    QString text = DText(band.Get("kind").c_str(), BandCaption(band.Get("kind"))) + ": " + Q(band.Get("name"));
    if (band.Has("dataset")) text += "  [" + Q(band.Get("dataset")) + "]";
    p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    // The grid, in dots, where it is not too dense to see.
    if (d.GridStep * Zoom >= 4) {
      // Dots stand at every second grid step: a step of 4 gives dots at 0, 8, 16 and so on. The
      // density test above also keeps a step of zero out of these loops, which would otherwise
      // never end.
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      for (double y = 0; y < height; y += d.GridStep * 2)
        for (double x = 0; x < width; x += d.GridStep * 2) p.drawPoint(QPointF(x, top + y));
    }
    // A pen of width 0 is cosmetic in Qt: it stays one pixel wide whatever the zoom.
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DashLine));
    p.drawLine(QPointF(0, top + height), QPointF(width, top + height));
  }
  for (const auto& ref : d.AllObjects()) {
    const TDesignNode& o = d.Object(ref);
    const TDesignBox b = d.ObjectBox(ref);
    const QRectF r(b.X, b.Y, b.W, b.H);
    // Null for an element the kind table does not know; such an object is still drawn, with its
    // element name as the placeholder.
    const TDesignObjectKind* kind = FindDesignObjectKind(o.Element);
    // The branches below change pen, font and clipping. The matching restore keeps one object's
    // clip rectangle from cutting off the next.
    p.save();
    // A line runs from the top left to the bottom right corner of its box, so a height of 0 gives
    // a horizontal line. It leaves the loop early and takes neither fill nor frame, hence its own
    // restore.
    if (o.Element == "line") {
      // The lower bound of 0.5 keeps a stored width of 0 from turning into Qt's cosmetic pen,
      // which would ignore the zoom.
      p.setPen(QPen(ColourOf(o, "color", Qt::black), std::max(0.5, o.Number("width", 1))));
      p.drawLine(r.topLeft(), QPointF(r.right(), r.bottom()));
      p.restore();
      continue;
    }
    // An object without a fill attribute stays transparent. White is used when the attribute
    // exists but cannot be read as a colour.
    if (o.Has("fill")) p.fillRect(r, ColourOf(o, "fill", Qt::white));
    if (o.Element == "shape") {
      p.setPen(QPen(ColourOf(o, "pen", Qt::black), std::max(0.5, o.Number("penwidth", 1))));
      if (o.Get("shape") == "ellipse")
        p.drawEllipse(r);
      else
        p.drawRect(r);
    } else if (o.Element == "memo" || o.Element == "pegplantext" || o.Element == "sequencetext") {
      QFont f(Q(o.Get("font", "Arial")));
      // Template sizes are in points and the canvas works at 96 units to the inch: 10 points
      // become 13.33, rounded to 13. The minimum of 1 is there because Qt refuses a pixel size of
      // zero or less.
      f.setPixelSize(std::max(1, int(std::lround(o.Number("size", 10) * 96.0 / 72.0))));
      f.setBold(o.Flag("bold"));
      f.setItalic(o.Flag("italic"));
      f.setUnderline(o.Flag("underline"));
      p.setFont(f);
      p.setPen(ColourOf(o, "color", Qt::black));
      const std::string a = o.Get("align");
      // Both spellings of centre are accepted. Any other unknown or missing value falls back to
      // left here and to top for the vertical alignment.
      const int h = a == "centre" || a == "center" ? Qt::AlignHCenter : a == "right" ? Qt::AlignRight : Qt::AlignLeft;
      const std::string v = o.Get("valign");
      const int vv = v == "centre" || v == "center" ? Qt::AlignVCenter : v == "bottom" ? Qt::AlignBottom : Qt::AlignTop;
      // Text that does not fit is cut at the box, so the canvas shows when a memo is too small for
      // its content. The restore below lifts the clip.
      p.setClipRect(r);
      // Word wrap is on unless the template turns it off, and two units are kept free at the left
      // and right edges.
      p.drawText(r.adjusted(2, 0, -2, 0), h | vv | (o.Flag("wordwrap", true) ? Qt::TextWordWrap : 0), Q(o.Text));
    } else {
      // Objects filled at run time show their placeholder, as the engine's
      // designer did: Tahoma 8 points from (x + 20, y + 3).
      p.fillRect(r, QColor(0xF4, 0xF8, 0xFF));
      p.setPen(QPen(QColor(0x80, 0x80, 0xC0), 0, Qt::DotLine));
      p.drawRect(r);
      p.setClipRect(r);
      QFont f("Tahoma");
      // 8 points at 96 units to the inch are 10.67, rounded to 11.
      f.setPixelSize(11);
      p.setFont(f);
      p.setPen(Qt::black);
      // A barcode shows its own text behind the bar symbols. Other kinds show their placeholder,
      // or the element name when the kind is unknown or its placeholder is empty.
      const QString text = o.Element == "barcode" ? Q("▮▯▮ " + o.Get("text")) : Q(kind && *kind->Placeholder ? kind->Placeholder : o.Element);
      // drawText with a point takes the baseline, not the top of the text. Adding the font size of
      // 11 to the offset of 3 puts the top of the letters near y + 3.
      p.drawText(QPointF(b.X + 20, b.Y + 3 + 11), text);
      p.fillRect(QRectF(b.X + 1, b.Y + 2, 14, 14), QColor(0xD0, 0xD0, 0xE8));
    }
    p.restore();
    // The frame comes after the restore because its pen straddles the edge of the box: under the
    // clip set for the text, the outer half of the stroke would be lost.
    if (o.Flag("frame")) {
      p.setPen(QPen(ColourOf(o, "framecolor", Qt::black), std::max(0.5, o.Number("framewidth", 1))));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    }
  }
  // Handles: black squares on the one selected object, blue frames around several.
  const auto& sel = d.Selection();
  p.setPen(Qt::NoPen);
  for (const auto& ref : sel) {
    const TDesignBox b = d.ObjectBox(ref);
    if (sel.size() == 1) {
      p.setBrush(Qt::black);
      // The loop counts on the handle values running without a gap from TopLeft to Left, as the
      // cursor table in mouseMoveEvent does.
      for (int h = int(TDesignHandle::TopLeft); h <= int(TDesignHandle::Left); ++h) {
        const TDesignBox hb = d.HandleBox(b, TDesignHandle(h));
        p.drawRect(QRectF(hb.X, hb.Y, hb.W, hb.H));
      }
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(128, 128, 255), 1.5));
      p.drawRect(QRectF(b.X - 1, b.Y - 1, b.W + 2, b.H + 2));
      p.setPen(Qt::NoPen);
    }
  }
  // Selecting by rectangle and placing an object share this outline. It is normalized because the
  // mouse may have moved up or left of the point where it was pressed.
  if (mode_ == TMode::Rubber || mode_ == TMode::Place) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0, Qt::DashLine));
    p.drawRect(QRectF(pressUnits_, lastUnits_).normalized());
  }
}

// Chooses what the gesture will be, and mouseMoveEvent and mouseReleaseEvent then follow mode_.
// The tests run from the most specific target to the least: an armed kind, a handle, a band edge,
// an object, and at last empty ground.
void TDesignCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus();
  TReportDesigner& d = form_.designer_;
  // Both corners start at the same point, so a click without movement leaves a rectangle of size
  // zero, which the release tells apart from a drag.
  pressUnits_ = lastUnits_ = ToUnits(event->position());
  const double x = pressUnits_.x(), y = pressUnits_.y();
  const int band = d.BandAt(y);
  // With a kind armed, the press just records the corner. Nothing is inserted or selected until
  // the button is released, when the drawn size is known.
  if (!form_.armed_.empty()) {
    mode_ = TMode::Place;
    return;
  }
  // Handles are tested before objects because they sit on the edge of the selected one; the other
  // way round, a press on a handle could start a move instead of a resize.
  handle_ = d.HandleAt(x, y);
  if (handle_ != TDesignHandle::None) {
    mode_ = TMode::Size;
    // Opens the change that EndDrag closes on release. The move events in between act on what is
    // recorded here.
    d.BeginDrag();
    return;
  }
  // An object lying across a band's lower edge wins over the edge, so it can still be picked up
  // there.
  if (const int edge = d.BandEdgeAt(y); edge >= 0 && !d.HitTest(x, y).Valid()) {
    mode_ = TMode::BandSize;
    d.BeginBandResize(edge);
    form_.SetCurrentBand(edge);
    form_.Refresh();
    return;
  }
  const TDesignRef hit = d.HitTest(x, y);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // The insertion point is kept in band units, hence the subtraction of the band's top. A press
  // outside the bands leaves the former band and point as they were.
  if (band >= 0) form_.SetCurrentBand(band, x, y - d.BandTop(band));
  if (hit.Valid()) {
    d.Click(hit, shift);
    // Click decides what is selected, taking Shift into account. A move starts only if the object
    // under the mouse is selected afterwards; otherwise dragging must not carry the remaining
    // selection along.
    if (d.Selected(hit)) {
      mode_ = TMode::Move;
      d.BeginDrag();
    }
  } else {
    // With Shift held the selection is left alone, so that the rectangle about to be drawn can be
    // combined with it in SelectInside.
    if (!shift) d.Click({}, false);
    mode_ = TMode::Rubber;
  }
  form_.Refresh();
}

// Without a gesture under way this just sets the cursor. During one it passes the distance to the
// designer and repaints, but it does not call the form's Refresh, which would rebuild the
// inspector at each mouse move.
void TDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  TReportDesigner& d = form_.designer_;
  const QPointF u = ToUnits(event->position());
  if (mode_ == TMode::None) {
    const TDesignHandle h = d.HandleAt(u.x(), u.y());
    // Indexed by the value of TDesignHandle: None first, then clockwise from the top left corner.
    // Index 4 is the right edge, with the horizontal cursor. A change in the order of the
    // enumeration must be repeated here.
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::SizeFDiagCursor,
                                             Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // The same conditions as in mousePressEvent, so that the split cursor appears just where a
    // press would resize a band.
    const bool edge = h == TDesignHandle::None && d.BandEdgeAt(u.y()) >= 0 && !d.HitTest(u.x(), u.y()).Valid();
    setCursor(!form_.armed_.empty() ? Qt::CrossCursor : edge ? Qt::SplitVCursor : shapes[int(h)]);
    return;
  }
  lastUnits_ = u;
  const bool noSnap = event->modifiers() & Qt::AltModifier;
  // Measured from the press, not from the previous event. Repeated snapping therefore does not add
  // up: moves to 3, then 7 units from the press are passed as 3 and 7, not as 3 and 4.
  const double dx = u.x() - pressUnits_.x(), dy = u.y() - pressUnits_.y();
  if (mode_ == TMode::Move) d.DragBy(dx, dy, noSnap);
  if (mode_ == TMode::Size) d.ResizeBy(handle_, dx, dy, noSnap);
  if (mode_ == TMode::BandSize) {
    d.ResizeBandBy(dy, noSnap);
    // The band's height is part of the canvas height, and the scroll area follows the size of the
    // widget, so the canvas has to grow or shrink while the edge is dragged.
    resize(sizeHint());
  }
  // Shows the position or size of the first selected object as it now stands in the designer,
  // after any snapping.
  if ((mode_ == TMode::Move || mode_ == TMode::Size) && !d.Selection().empty()) {
    const TDesignNode& o = d.Object(d.Selection().front());
    hint_ = mode_ == TMode::Move ? Q(DesignNumberText(o.Number("x")) + ", " + DesignNumberText(o.Number("y")))
                                 : Q(DesignNumberText(o.Number("w")) + " x " + DesignNumberText(o.Number("h")));
    form_.status_->setText(hint_);
  }
  update();
}

void TDesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  TReportDesigner& d = form_.designer_;
  // The mode is cleared before anything else runs. InsertObject can open a message and Refresh
  // repaints, and neither should find a gesture still in progress.
  const TMode mode = std::exchange(mode_, TMode::None);
  hint_.clear();
  // Closes what BeginDrag or BeginBandResize opened. Refresh below counts on it, since it leaves
  // the status text alone while the designer reports a drag.
  if (mode == TMode::Move || mode == TMode::Size || mode == TMode::BandSize) d.EndDrag();
  if (mode == TMode::Rubber) {
    const QRectF area = QRectF(pressUnits_, lastUnits_).normalized();
    // A movement of up to two units in both directions counts as a click. One direction is enough
    // for a drag, so a flat rectangle of 30 by 1 still selects.
    if (area.width() > 2 || area.height() > 2)
      d.SelectInside({area.x(), area.y(), area.width(), area.height()}, event->modifiers() & Qt::ShiftModifier);
  }
  if (mode == TMode::Place) {
    const QRectF area = QRectF(pressUnits_, lastUnits_).normalized();
    // The band is that of the rectangle's top edge, not of the press. Drawing upwards from the
    // second band into the first places the object in the first.
    const int band = d.BandAt(area.y());
    // When the top edge lies in no band, the kind stays armed and the user can try again.
    if (band >= 0) {
      const bool noSnap = event->modifiers() & Qt::AltModifier;
      // x and y are snapped in band units, so the grid starts anew at the top left of each band.
      // Width and height of 0 stand for "not drawn".
      TDesignBox box{d.Snap(area.x(), noSnap), d.Snap(area.y() - d.BandTop(band), noSnap), 0, 0};
      // A click places the kind at its initial size, a drag at the size drawn.
      if (area.width() > 2 || area.height() > 2) {
        box.W = d.Snap(area.width(), noSnap);
        box.H = d.Snap(area.height(), noSnap);
      }
      // Emptied before the insertion: one arming places one object, and the Refresh inside
      // InsertObject replaces the placing hint with the object's position only when nothing is
      // armed.
      const std::string kind = std::exchange(form_.armed_, {});
      form_.InsertObject(kind, band, box);
      setCursor(Qt::ArrowCursor);
    }
  }
  form_.Refresh();
}

// Arrow keys move or change the selection through Nudge, which is told about Shift and Ctrl. Other
// keys go to the base class so that the dialog can still use them.
void TDesignCanvas::keyPressEvent(QKeyEvent* event) {
  TReportDesigner& d = form_.designer_;
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Escape:
      // While a kind is armed, Escape cancels the placing and goes no further. Otherwise it
      // travels up to the dialog, where it means closing the window.
      if (!form_.armed_.empty()) {
        form_.armed_.clear();
        setCursor(Qt::ArrowCursor);
        return;
      }
      QWidget::keyPressEvent(event);
      return;
    default: QWidget::keyPressEvent(event); return;
  }
  d.Nudge(dx, dy, event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
  form_.Refresh();
}

void TDesignCanvas::dragEnterEvent(QDragEnterEvent* event) {
  // Other kinds of drag are left unaccepted, so Qt shows that they cannot be dropped here.
  if (event->mimeData()->hasFormat(FieldMime)) event->acceptProposedAction();
}

void TDesignCanvas::dropEvent(QDropEvent* event) {
  const QStringList parts = QString::fromUtf8(event->mimeData()->data(FieldMime)).split('\n');
  TReportDesigner& d = form_.designer_;
  const QPointF u = ToUnits(event->position());
  const int band = d.BandAt(u.y());
  // The payload must be exactly two parts, and the drop must fall in a band; otherwise nothing is
  // inserted.
  if (parts.size() != 2 || band < 0) return;
  form_.InsertDataField(parts[0].toStdString(), parts[1].toStdString(), band, d.Snap(u.x(), false),
                        d.Snap(u.y() - d.BandTop(band), false));
  event->acceptProposedAction();
}

// ---------------------------------------------------------------- window

namespace {

// The data tree hands its fields to the canvas by drag and drop.
class TDataTree : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;

protected:
  // Qt takes ownership of the object returned. Null for a top-level item, which stands for a data
  // set and not a field, means that no drag begins. The names come from the item's roles, not from
  // its visible text.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    if (items.isEmpty() || !items.front()->parent()) return nullptr;
    auto* mime = new QMimeData;
    const QString dataSet = items.front()->data(0, Qt::UserRole).toString();
    const QString field = items.front()->data(0, Qt::UserRole + 1).toString();
    mime->setData(FieldMime, (dataSet + "\n" + field).toUtf8());
    return mime;
  }
};

}  // namespace

// Builds the three columns (palette, canvas, and the inspector above the data tree), then fills
// them, then loads a layout. Widgets and actions must all exist before the layout is loaded,
// because OpenFile calls Refresh, which reaches every one of these areas.
TReportDesignerForm::TReportDesignerForm(TReportDesignerSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
  setObjectName("ReportDesigner");
  setModal(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  ResizeWithinScreen(*this, QSize(1280, 860));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("DesignerToolBar");
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(toolBar_);
  auto* split = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(split, 1);

  palette_ = new QTreeWidget(split);
  palette_->setObjectName("ObjectPalette");
  palette_->setHeaderHidden(true);
  palette_->setMinimumWidth(170);

  scroll_ = new QScrollArea(split);
  canvas_ = new TDesignCanvas(*this);
  // This scroll area is not told to resize its widget: the canvas keeps the size Refresh gives it
  // and the area scrolls over it. The inspector's area below does the opposite and follows the
  // width of its column.
  scroll_->setWidget(canvas_);
  scroll_->setBackgroundRole(QPalette::Dark);

  auto* right = new QSplitter(Qt::Vertical, split);
  auto* inspectorScroll = new QScrollArea(right);
  inspectorScroll->setWidgetResizable(true);
  inspector_ = new QWidget;
  inspector_->setObjectName("ObjectInspector");
  auto* inspectorBox = new QVBoxLayout(inspector_);
  inspectorTitle_ = new QLabel(inspector_);
  inspectorTitle_->setObjectName("InspectorTitle");
  inspectorTitle_->setStyleSheet("font-weight: bold");
  inspectorBox->addWidget(inspectorTitle_);
  inspectorLayout_ = new QFormLayout;
  inspectorBox->addLayout(inspectorLayout_);
  // Takes up the spare height, so that a short list of properties stays at the top.
  inspectorBox->addStretch(1);
  inspectorScroll->setWidget(inspector_);
  dataTree_ = new TDataTree(right);
  dataTree_->setObjectName("DataTree");
  dataTree_->setColumnCount(2);
  dataTree_->setHeaderLabels({DText("DataTree.Name", "Données"), DText("DataTree.Declaration", "Déclaration")});
  dataTree_->setDragEnabled(true);
  right->setMinimumWidth(320);
  split->setStretchFactor(1, 1);
  split->setSizes({170, 780, 330});
  right->setSizes({420, 380});

  status_ = new QLabel(this);
  status_->setObjectName("DesignerStatus");
  layout->addWidget(status_);

  BuildActions();
  BuildPalette();
  BuildDataTree();
  connect(palette_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // The two category lines carry no kind in this role, so a click on them arms nothing.
    const QString kind = item->data(0, Qt::UserRole).toString();
    if (!kind.isEmpty()) ArmInsert(kind.toStdString());
  });
  connect(dataTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { DataTreeActivated(item); });

  // Falls back to a blank layout when no file is named or when loading fails, the message having
  // been shown by OpenFile. The blank one uses the first data set, if there is one. With fileName_
  // empty, the first save asks where to write.
  if (setup_.FileName.empty() || !OpenFile(setup_.FileName)) {
    const std::string dataSet = setup_.DataSets.empty() ? std::string() : setup_.DataSets.front().Name;
    designer_.Reset(TDesignTemplate::Blank("Report", dataSet));
    fileName_.clear();
  }
  Refresh();
  // A change of language while the designer is open shows its texts again
  // (called at once too, which only writes the same texts).
  languageListener_ = TTranslationStore::Instance().AttachTranslator([this](int) { Retranslate(); });
}

// The registered function holds a pointer to this window, and the translation store is a shared
// instance that would go on calling it after the window is gone.
TReportDesignerForm::~TReportDesignerForm() { TTranslationStore::Instance().DetachTranslator(languageListener_); }

// Action texts and column headings are replaced in place. The palette is rebuilt instead, because
// its items take their text when created, and the inspector gets its captions again through
// Refresh.
void TReportDesignerForm::Retranslate() {
  for (const auto& [action, key, french] : translated_)
    if (action) action->setText(DText(key, french));
  dataTree_->setHeaderLabels({DText("DataTree.Name", "Données"), DText("DataTree.Declaration", "Déclaration")});
  // BuildPalette adds to what is there, so without clearing, each change of language would list
  // the kinds once more.
  palette_->clear();
  BuildPalette();
  Refresh();
}

// Uses find rather than the index operator, so asking for an unknown name gives null and leaves no
// empty entry behind in actions_.
QAction* TReportDesignerForm::Action(const char* name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

// Creates the commands and places them on the tool bar or in its two menus. The names given to add
// are also the keys by which UpdateActions finds them again.
void TReportDesignerForm::BuildActions() {
  auto add = [this](const char* name, const char* french, QKeySequence key, auto handler) {
    auto* a = new QAction(DText(name, french), this);
    a->setObjectName(name);
    translated_.emplace_back(a, name, french);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // Refresh runs after the handler whether it succeeded, gave up or threw, so the handlers below
    // need not redraw anything themselves.
    connect(a, &QAction::triggered, this, [this, handler] {
      // No exception leaves the window's commands.
      try {
        handler();
      } catch (const std::exception& e) {
        UI().ShowMessage(e.what(), TMsgKind::Error);
      }
      Refresh();
    });
    // Attaching the action to the window makes its shortcut work even when the action appears on
    // no button or menu.
    addAction(a);
    actions_[name] = a;
    return a;
  };
  // The handlers run long after this method has returned. What they capture through d is the
  // member designer_, which lives as long as the window.
  auto& d = designer_;
  toolBar_->addAction(add("ActNew", "Nouveau", QKeySequence::New, [this] {
    // A refused or failed save stops the command here, with the present layout untouched.
    if (!AskSave()) return;
    const std::string dataSet = setup_.DataSets.empty() ? std::string() : setup_.DataSets.front().Name;
    designer_.Reset(TDesignTemplate::Blank("Report", dataSet));
    fileName_.clear();
  }));
  toolBar_->addAction(add("ActOpen", "Ouvrir", QKeySequence::Open, [this] { OpenCommand(); }));
  toolBar_->addAction(add("ActSave", "Enregistrer", QKeySequence::Save, [this] { SaveCommand(false); }));
  toolBar_->addAction(add("ActSaveAs", "Enregistrer sous", QKeySequence(), [this] { SaveCommand(true); }));
  toolBar_->addAction(add("ActPreview", "Aperçu", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PreviewCommand(); }));
  toolBar_->addSeparator();
  toolBar_->addAction(add("ActUndo", "Annuler", QKeySequence::Undo, [&d] { d.Undo(); }));
  toolBar_->addAction(add("ActRedo", "Rétablir", QKeySequence::Redo, [&d] { d.Redo(); }));
  toolBar_->addAction(add("ActCut", "Couper", QKeySequence::Cut, [&d] { d.Cut(); }));
  toolBar_->addAction(add("ActCopy", "Copier", QKeySequence::Copy, [&d] { d.Copy(); }));
  toolBar_->addAction(add("ActPaste", "Coller", QKeySequence::Paste, [this] {
    // The current band is named as the target when nothing is selected. With a selection, -1 is
    // passed in its place.
    designer_.Paste(designer_.Selection().empty() ? currentBand_ : -1);
  }));
  toolBar_->addAction(add("ActDelete", "Supprimer", QKeySequence::Delete, [&d] { d.Delete(); }));
  // Has no button: it is reached through its shortcut, which add has attached to the window.
  add("ActSelectAll", "Tout sélectionner", QKeySequence::SelectAll, [&d] { d.SelectAll(); });
  toolBar_->addSeparator();

  auto* alignButton = new QToolButton(toolBar_);
  alignButton->setText(DText("Align", "Aligner"));
  alignButton->setPopupMode(QToolButton::InstantPopup);
  auto* alignMenu = new QMenu(alignButton);
  const struct {
    const char* name;
    const char* french;
    TDesignAlign command;
  } aligns[] = {
      {"ActAlignLefts", "Aligner les bords gauches", TDesignAlign::Lefts},
      {"ActAlignHCentres", "Aligner les centres horizontaux", TDesignAlign::HorizontalCentres},
      {"ActAlignRights", "Aligner les bords droits", TDesignAlign::Rights},
      {"ActAlignTops", "Aligner les bords supérieurs", TDesignAlign::Tops},
      {"ActAlignVCentres", "Aligner les centres verticaux", TDesignAlign::VerticalCentres},
      {"ActAlignBottoms", "Aligner les bords inférieurs", TDesignAlign::Bottoms},
      {"ActCentreInBand", "Centrer dans la bande", TDesignAlign::CentreInBand},
      {"ActSpaceHorizontally", "Espacer horizontalement", TDesignAlign::SpaceHorizontally},
      {"ActSpaceVertically", "Espacer verticalement", TDesignAlign::SpaceVertically},
      {"ActSameWidth", "Même largeur", TDesignAlign::SameWidth},
      {"ActSameHeight", "Même hauteur", TDesignAlign::SameHeight},
  };
  // The command is copied into the handler because the table is local and gone by the time a menu
  // entry is chosen.
  for (const auto& a : aligns) alignMenu->addAction(add(a.name, a.french, QKeySequence(), [&d, c = a.command] { d.Align(c); }));
  alignButton->setMenu(alignMenu);
  toolBar_->addWidget(alignButton);

  // The handler finds the action by name when it runs, since the variable snap has no value yet
  // while the handler is being made.
  QAction* snap = add("ActSnapToGrid", "Aligner sur la grille", QKeySequence(), [this] {
    designer_.SnapToGrid = actions_["ActSnapToGrid"]->isChecked();
  });
  snap->setCheckable(true);
  // Setting the mark from code does not emit triggered, so the handler is not run here. SnapToGrid
  // keeps its own starting value, which has to agree with this mark.
  snap->setChecked(true);
  toolBar_->addAction(snap);
  toolBar_->addSeparator();

  auto* bandButton = new QToolButton(toolBar_);
  bandButton->setText(DText("Bands", "Bandes"));
  bandButton->setPopupMode(QToolButton::InstantPopup);
  auto* bandMenu = new QMenu(bandButton);
  for (const char* kind : BandKindNames) {
    const std::string name = std::string("ActAddBand") + kind;
    bandMenu->addAction(add(name.c_str(), BandCaption(kind), QKeySequence(), [this, kind] {
      std::string dataSet;
      const std::string k = kind;
      // Data bands start on the first data set, or on none if the setup has none. The other kinds
      // get an empty name.
      if (k == "MasterData" || k == "DetailData")
        dataSet = setup_.DataSets.empty() ? std::string() : setup_.DataSets.front().Name;
      const int band = designer_.AddBand(kind, dataSet);
      // With two or more data sets, a detail band is linked at once: for sets A and B it lists B,
      // with A as master and VarNumber as the link field. With a single set it stays on that one,
      // without a master.
      if (k == "DetailData" && setup_.DataSets.size() > 1) {
        designer_.SetBandProperty(band, "dataset", setup_.DataSets[1].Name);
        designer_.SetBandProperty(band, "master", setup_.DataSets.front().Name);
        designer_.SetBandProperty(band, "link", "VarNumber");
      }
      SetCurrentBand(band);
    }));
    actions_[name]->setText(DText(kind, BandCaption(kind)));
  }
  bandMenu->addSeparator();
  bandMenu->addAction(add("ActDeleteBand", "Supprimer la bande", QKeySequence(), [this] {
    designer_.DeleteBand(currentBand_);
    // Keeps the index within the page: deleting the last of three bands, index 2, leaves min(2, 1)
    // = 1. With no band left it becomes -1, which the inspector and UpdateActions take as no
    // current band.
    currentBand_ = std::min(currentBand_, int(designer_.Page().Bands.size()) - 1);
  }));
  bandMenu->addSeparator();
  bandMenu->addAction(add("ActAddPage", "Nouvelle page", QKeySequence(), [this] { designer_.AddPage(); }));
  bandMenu->addAction(add("ActDeletePage", "Supprimer la page", QKeySequence(), [this] { designer_.DeletePage(); }));
  bandMenu->addAction(add("ActNextPage", "Page suivante", QKeySequence(Qt::Key_PageDown), [this] {
    // Wraps round: from the last of three pages, (2 + 1) % 3 = 0 leads back to the first.
    designer_.SetPage((designer_.PageIndex() + 1) % int(designer_.Template().Pages.size()));
  }));
  bandButton->setMenu(bandMenu);
  toolBar_->addWidget(bandButton);
}

void TReportDesignerForm::BuildPalette() {
  auto* standard = new QTreeWidgetItem(palette_, {DText("Objects", "Objets")});
  auto* cad = new QTreeWidgetItem(palette_, {DText("CadObjects", "CAD Objects")});
  for (const auto& k : DesignObjectKinds()) {
    auto* item = new QTreeWidgetItem(k.Cad ? cad : standard, {DText(k.Element, k.Caption)});
    // The element name travels in the item's data, apart from the translated caption, so that
    // arming a kind does not depend on the language.
    item->setData(0, Qt::UserRole, QString(k.Element));
  }
  palette_->expandAll();
  // The palette is as wide as its longest name in the language needs.
  // The tree's measure counts each name's indentation.
  const int names = static_cast<const QAbstractItemView*>(palette_)->sizeHintForColumn(0) + 2 * palette_->frameWidth() +
                    palette_->verticalScrollBar()->sizeHint().width();
  // Computed afresh at each rebuild, so the minimum can also shrink again after a change to a
  // language with shorter names, though not below 170.
  palette_->setMinimumWidth(std::max(170, names));
}

// Items carry their meaning in three roles: the data set and the field for a field, and the
// function name in the third for a weaving function. DataTreeActivated tells the two sorts apart
// by whether the third is filled.
void TReportDesignerForm::BuildDataTree() {
  for (const auto& ds : setup_.DataSets) {
    auto* top = new QTreeWidgetItem(dataTree_, {Q(ds.Name)});
    for (const auto& f : ds.Fields) {
      auto* item = new QTreeWidgetItem(top, {Q(f)});
      item->setData(0, Qt::UserRole, Q(ds.Name));
      item->setData(0, Qt::UserRole + 1, Q(f));
    }
  }
  if (setup_.WeavingFunctions) {
    auto* top = new QTreeWidgetItem(dataTree_, {Q(WeavingFunctionsCategory)});
    top->setFlags(top->flags() & ~Qt::ItemIsDragEnabled);
    for (const auto& f : WeavingFunctions()) {
      auto* item = new QTreeWidgetItem(top, {Q(f.Name), Q(f.Declaration)});
      item->setToolTip(0, Q(f.Description));
      item->setToolTip(1, Q(f.Description));
      item->setData(0, Qt::UserRole + 2, Q(f.Name));
      // Functions are inserted by double click alone. They carry no data set or field, and a drag
      // would hand over two empty names, which dropEvent would accept as two parts.
      item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    }
  }
  dataTree_->expandAll();
  dataTree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// Inserts the field or function at the insertion point left by the last press on the canvas.
// Category lines have no parent and are ignored.
void TReportDesignerForm::DataTreeActivated(QTreeWidgetItem* item) {
  if (!item || !item->parent()) return;
  const int band = std::clamp(currentBand_, 0, int(designer_.Page().Bands.size()) - 1);
  const QString function = item->data(0, Qt::UserRole + 2).toString();
  if (!function.isEmpty()) {
    // The one function with an argument gets a value the user then edits.
    const std::string call = function == "GetReedOccupation" ? "GetReedOccupation(1)" : function.toStdString();
    const TDesignRef ref = InsertObject("memo", band, {insertX_, insertY_, 100, 18});
    // SetText takes no reference and works on the selection, so this relies on Insert leaving the
    // new memo selected.
    if (ref.Valid()) designer_.SetText("[" + call + "]");
  } else {
    InsertDataField(item->data(0, Qt::UserRole).toString().toStdString(),
                    item->data(0, Qt::UserRole + 1).toString().toStdString(), band, insertX_, insertY_);
  }
  Refresh();
}

// Returns whether the layout was loaded, which the constructor uses to fall back to a blank one.
// Exceptions other than EWeaveError go on to the caller.
bool TReportDesignerForm::OpenFile(const std::string& fileName) {
  try {
    // Loaded into a separate template first: if this throws, the present layout, its file name and
    // its undo state are still as they were.
    TDesignTemplate t = TDesignTemplate::Load(fileName);
    designer_.Reset(std::move(t));
    fileName_ = fileName;
    currentBand_ = 0;
    Refresh();
    return true;
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
}

// The name and the saved mark change only after the file has been written. After a failure the
// layout still counts as modified, and AskSave will ask again.
bool TReportDesignerForm::SaveTo(const std::string& fileName) {
  std::string error;
  if (!designer_.Template().Save(fileName, &error)) {
    UI().ShowMessage(DText("SaveFailed", "Impossible d'enregistrer la mise en page :").toStdString() + " " + fileName + ": " + error,
                     TMsgKind::Error);
    return false;
  }
  fileName_ = fileName;
  designer_.MarkSaved();
  Refresh();
  return true;
}

void TReportDesignerForm::OpenCommand() {
  if (!AskSave()) return;
  TFileDialogRequest request;
  request.Title = DText("OpenTitle", "Ouvrir une mise en page").toStdString();
  request.Filter = "Mise en page (*.vrt)|*.vrt";
  request.DefaultExt = "vrt";
  request.Folder = setup_.Folder;
  const auto file = UI().AskFileName(request);
  if (file) OpenFile(*file);
}

// Returns false both when the user gives up the file dialog and when writing fails. AskSave passes
// this on, so that closing or opening another layout stops in either case.
bool TReportDesignerForm::SaveCommand(bool as) {
  std::string file = fileName_;
  if (as || file.empty()) {
    TFileDialogRequest request;
    request.Title = DText("SaveTitle", "Enregistrer la mise en page").toStdString();
    request.Filter = "Mise en page (*.vrt)|*.vrt";
    request.DefaultExt = "vrt";
    request.Folder = setup_.Folder;
    // Proposes the present file name, or for a layout never saved the template's own name with the
    // report extension, "Report" if it has none.
    request.FileName = fileName_.empty() ? designer_.Template().Root.Get("name", "Report") + ReportTemplateExtension
                                         : ExtractFileName(fileName_);
    request.Save = true;
    request.ConfirmOverwrite = true;
    const auto chosen = UI().AskFileName(request);
    if (!chosen) return false;
    file = *chosen;
  }
  // The result is not tested here: if the folder cannot be made, the save that follows fails and
  // shows the message.
  if (!setup_.Folder.empty()) ForceDirectories(ExtractFileDir(file));
  return SaveTo(file);
}

void TReportDesignerForm::PreviewCommand() {
  if (!setup_.Preview) return;
  // The run reads a file: the layout as it stands goes to a private one,
  // named after the template so that the report's name follows it.
  const std::string base = fileName_.empty() ? designer_.Template().Root.Get("name", "Report") + ReportTemplateExtension
                                             : ExtractFileName(fileName_);
  // A fresh identifier in the folder name lets the file keep its plain name without meeting the
  // file of an earlier preview.
  const std::string folder = IncludeTrailingSlash(PrivateTempFolder()) + "designer-" + NewGuidText();
  if (!ForceDirectories(folder)) {
    UI().ShowMessage(DText("SaveFailed", "Impossible d'enregistrer la mise en page :").toStdString() + " " + folder, TMsgKind::Error);
    return;
  }
  const std::string file = IncludeTrailingSlash(folder) + base;
  std::string error;
  // Saves through the template and not through SaveTo, which would make the temporary file the
  // current one and clear the modified mark.
  if (!designer_.Template().Save(file, &error)) {
    UI().ShowMessage(error, TMsgKind::Error);
    return;
  }
  setup_.Preview(file, this);
}

// True means that the caller may discard the present layout: nothing was changed, the user
// declined to save, or the save succeeded. Cancel, and a Yes whose save did not go through, give
// false.
bool TReportDesignerForm::AskSave() {
  if (!designer_.Modified()) return true;
  switch (UI().Ask(DText("AskSave", "Enregistrer les modifications de la mise en page ?").toStdString(),
                   TMsgButtons::YesNoCancel)) {
    case TAnswer::Yes: return SaveCommand(false);
    case TAnswer::No: return true;
    default: return false;
  }
}

void TReportDesignerForm::closeEvent(QCloseEvent* event) {
  if (!AskSave()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape reaches the dialog as a rejection and not as a close event, so the question has to be
// asked here too.
void TReportDesignerForm::reject() {
  if (AskSave()) QDialog::reject();
}

// Makes the canvas wait for a place: its next press starts the rectangle and the release inserts
// the object. As long as armed_ is filled, Refresh leaves the hint in the status line.
void TReportDesignerForm::ArmInsert(const std::string& kind) {
  armed_ = kind;
  canvas_->setCursor(Qt::CrossCursor);
  status_->setText(DText("PlaceHint", "Cliquez ou tracez dans une bande pour placer l'objet"));
}

// Used for both drawn objects and functions from the data tree. An invalid reference means that
// nothing was inserted, and is returned without a message. A notice for the kind comes after the
// object exists.
TDesignRef TReportDesignerForm::InsertObject(const std::string& kind, int band, TDesignBox box) {
  const TDesignRef ref = designer_.Insert(kind, band, box);
  if (!ref.Valid()) return ref;
  if (auto notice = DesignInsertNotice(kind)) ShowLangMessage(*notice);
  Refresh();
  return ref;
}

TDesignRef TReportDesignerForm::InsertDataField(const std::string& dataSet, const std::string& field, int band, double x,
                                                double y) {
  const TDesignRef ref = designer_.Insert("memo", band, {x, y, 120, 18});
  if (!ref.Valid()) return ref;
  // The memo receives a field expression, with the field in quotes so that names with spaces stay
  // whole: Orders and Unit price give [Orders."Unit price"].
  designer_.SetText("[" + dataSet + ".\"" + field + "\"]");
  Refresh();
  return ref;
}

// Sets the band and the insertion point, in that band's units, for later insertions from the data
// tree. Negative values, as from a press in the left margin, become 0. It redraws nothing; the
// callers see to that.
void TReportDesignerForm::SetCurrentBand(int band, double x, double y) {
  currentBand_ = band;
  insertX_ = designer_.Snap(std::max(0.0, x), false);
  insertY_ = designer_.Snap(std::max(0.0, y), false);
}

// Sends an edit to the page, the selection or the current band, in that order. The target is taken
// from the present state, which is why CommitLater puts the selection and band back before calling
// this.
void TReportDesignerForm::EditProperty(const std::string& key, const std::string& value) {
  // The prefix sets page keys apart from band keys shown in the same list: "page:left" becomes
  // "left" after its five characters are cut.
  if (key.rfind("page:", 0) == 0) {
    if (!designer_.SetPageProperty(key.substr(5), value))
      UI().ShowMessage(DText("BadPage", "Ces dimensions ne laissent pas de place à la page").toStdString(), TMsgKind::Error);
  } else if (!designer_.Selection().empty()) {
    if (key == "#field" || key == "#format") {
      // The text becomes that one field, keeping the other half of it.
      const auto now = MemoFieldOf(designer_.Object(designer_.Selection().front()).Text);
      const std::string field = key == "#field" ? value : now ? now->Field : std::string();
      const std::string format = key == "#format" ? value : now ? now->Format : std::string();
      if (!field.empty()) designer_.SetText(MemoFieldText(field, format));
    } else if (key == "#text")
      designer_.SetText(value);
    else
      designer_.SetProperty(key, value);
  } else if (currentBand_ >= 0 && currentBand_ < int(designer_.Page().Bands.size())) {
    designer_.SetBandProperty(currentBand_, key, value);
  }
  // Runs after a refused value too, so that the inspector shows what is really stored and not what
  // was typed.
  Refresh();
}

// Discards the editors and builds new ones for the first selected object, or for the current band
// and its page. As the old editors are deleted here, none of their own signal handlers may lead
// straight to this method; they go through CommitLater.
void TReportDesignerForm::RebuildInspector() {
  // Editors can emit their signals while they are being removed or filled. The handlers test this
  // flag and so do not take such a signal for an edit.
  rebuilding_ = true;
  while (inspectorLayout_->rowCount() > 0) inspectorLayout_->removeRow(0);
  const auto& sel = designer_.Selection();
  std::vector<TDesignProperty> props;
  const TDesignNode* node = nullptr;
  if (!sel.empty()) {
    node = &designer_.Object(sel.front());
    props = DesignProperties(node->Element);
    const TDesignObjectKind* kind = FindDesignObjectKind(node->Element);
    QString title = kind ? DText(kind->Element, kind->Caption) : Q(node->Element);
    // The values shown are those of the first object, and the count covers the rest: three
    // selected objects give "(+2)".
    if (sel.size() > 1) title += QString(" (+%1)").arg(sel.size() - 1);
    inspectorTitle_->setText(title);
  } else if (currentBand_ >= 0 && currentBand_ < int(designer_.Page().Bands.size())) {
    node = &designer_.Page().Bands[std::size_t(currentBand_)].Node;
    using T = TDesignPropertyType;
    props = {{"name", "Name", T::Text, {}, ""},       {"height", "Height", T::Number, {}, "0"},
             {"dataset", "DataSet", T::Choice, {}, ""}, {"master", "Master", T::Choice, {}, ""},
             {"link", "Link field", T::Text, {}, ""},  {"stretch", "Stretch", T::Flag, {}, "0"},
             {"newpage", "StartNewPage", T::Flag, {}, "0"}};
    for (auto& p : props)
      if (p.Key == "dataset" || p.Key == "master") {
        // The empty entry lets the user detach the band from its data set or master.
        p.Choices.push_back("");
        for (const auto& ds : setup_.DataSets) p.Choices.push_back(ds.Name);
      }
    // The page's paper and margins follow the band's properties.
    for (const auto& [key, caption, def] : {std::tuple{"paperwidth", "Paper width (mm)", "210"},
                                            {"paperheight", "Paper height (mm)", "297"},
                                            {"left", "Left margin (mm)", "10"},
                                            {"right", "Right margin (mm)", "10"},
                                            {"top", "Top margin (mm)", "10"},
                                            {"bottom", "Bottom margin (mm)", "10"}})
      props.push_back({std::string("page:") + key, caption, T::Number, {}, def});
    inspectorTitle_->setText(DText(node->Get("kind").c_str(), BandCaption(node->Get("kind"))));
  } else {
    inspectorTitle_->clear();
  }
  if (node) {
    // A key that names two things (a memo's colour, a line's colour) has a row per element.
    const std::string scope = sel.empty() ? std::string("band") : node->Element;
    for (const auto& p : props) {
      // For the colour of a line, "Prop.line.color" is tried first and "Prop.color" is used if the
      // store has no such key.
      const std::string scoped = "Prop." + scope + "." + p.Key;
      const std::string textKey =
          TTranslationStore::Instance().HasKey("ReportDesigner", scoped) ? scoped : "Prop." + p.Key;
      const QString caption = DText(textKey.c_str(), p.Caption.c_str());
      const bool pageKey = p.Key.rfind("page:", 0) == 0;
      // Page values are read from the page's own node, without the prefix, although they are
      // listed under the band.
      const std::string value =
          pageKey ? designer_.Page().Node.Get(p.Key.substr(5), p.Default) : DesignPropertyValue(*node, p.Key, p.Default);
      // A copy for the handlers below: p belongs to a local list that no longer exists when an
      // editor emits its signal.
      const std::string key = p.Key;
      QWidget* editor = nullptr;
      switch (p.Type) {
        case TDesignPropertyType::Flag: {
          auto* box = new QCheckBox(inspector_);
          box->setChecked(value == "1" || value == "true" || value == "True");
          connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            if (!rebuilding_) CommitLater(key, on ? "1" : "0");
          });
          editor = box;
          break;
        }
        case TDesignPropertyType::Choice:
        case TDesignPropertyType::DataField: {
          auto* combo = new QComboBox(inspector_);
          std::vector<std::string> choices = p.Choices;
          if (p.Type == TDesignPropertyType::DataField) {
            // A data field may also be typed, as the list holds just the fields of the sets in the
            // setup, written as set, dot, field.
            combo->setEditable(true);
            choices = {""};
            for (const auto& ds : setup_.DataSets)
              for (const auto& f : ds.Fields) choices.push_back(ds.Name + "." + f);
          }
          // A choice shows in the language; the template keeps its key.
          const auto shown = [&](const std::string& c) {
            return p.Type == TDesignPropertyType::Choice && !c.empty() ? DText(("Choice." + c).c_str(), c.c_str()) : Q(c);
          };
          for (const auto& c : choices) combo->addItem(shown(c), Q(c));
          // A stored value that is not among the choices is added to them. Otherwise the box would
          // come up blank and hide what the template contains.
          if (std::find(choices.begin(), choices.end(), value) == choices.end()) combo->addItem(Q(value), Q(value));
          // The signal is connected after this, so choosing the initial entry does not count as an
          // edit.
          combo->setCurrentIndex(combo->findData(Q(value)));
          connect(combo, &QComboBox::currentTextChanged, this, [this, key, combo](const QString& text) {
            if (rebuilding_) return;
            // Goes back from the text shown to the key stored with the entry. Text that matches no
            // entry was typed by the user and is passed on as it is.
            const int at = combo->findText(text);
            CommitLater(key, at >= 0 ? combo->itemData(at).toString().toStdString() : text.toStdString());
          });
          editor = combo;
          break;
        }
        case TDesignPropertyType::Expression: {
          auto* edit = new QPlainTextEdit(Q(value), inspector_);
          edit->setFixedHeight(64);
          edit->setObjectName(Q("Prop_" + key));
          // Committed when the editor is left, not at every key.
          edit->installEventFilter(this);
          connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
            // Marks text the user has changed. The initial text was set before this connection, so
            // leaving an untouched editor commits nothing.
            if (!rebuilding_) edit->setProperty("dirty", true);
          });
          editor = edit;
          break;
        }
        default: {
          auto* edit = new QLineEdit(Q(value), inspector_);
          // Qt emits this on Enter and again when the focus leaves. Comparing with the value the
          // editor started from keeps an unchanged text from becoming an edit.
          connect(edit, &QLineEdit::editingFinished, this, [this, edit, key, old = value] {
            if (rebuilding_ || edit->text().toStdString() == old) return;
            CommitLater(key, edit->text().toStdString());
          });
          editor = edit;
          break;
        }
      }
      // eventFilter recovers the key by cutting the five characters of "Prop_", so the prefix and
      // that number belong together.
      editor->setObjectName(Q("Prop_" + key));
      inspectorLayout_->addRow(caption, editor);
    }
  }
  rebuilding_ = false;
}

void TReportDesignerForm::CommitLater(const std::string& key, const std::string& value) {
  // The editor's own signal ends before the inspector that holds it is
  // rebuilt; the edit goes to what the inspector showed, even when the
  // click that took the focus away has selected something else meanwhile.
  const std::vector<TDesignRef> target = designer_.Selection();
  // References and band numbers count within the current page, so the page is noted along with
  // them.
  const int band = currentBand_, page = designer_.PageIndex();
  // Queued with the window as context: Qt drops the call if the window is destroyed before it is
  // delivered.
  QMetaObject::invokeMethod(
      this,
      [this, key, value, target, band, page] {
        // On another page the same numbers would point at other objects, so the edit is given up.
        if (designer_.PageIndex() != page) return;
        const auto& bands = designer_.Page().Bands;
        // Objects or bands may have been deleted since the edit was queued. One reference out of
        // range cancels the whole edit rather than applying it to some of the objects.
        for (const auto& ref : target)
          if (ref.Band >= int(bands.size()) || ref.Object >= int(bands[std::size_t(ref.Band)].Objects.size())) return;
        const std::vector<TDesignRef> now = designer_.Selection();
        const int nowBand = currentBand_;
        // The user's new selection is set aside while the edit runs. Typing a width for one memo
        // and then clicking another changes the first, and the second is still the one selected
        // afterwards.
        designer_.Select(target);
        currentBand_ = band;
        EditProperty(key, value);
        designer_.Select(now);
        currentBand_ = nowBand;
        // EditProperty has redrawn everything with the temporary selection, so the inspector must
        // be built once more for the real one.
        Refresh();
      },
      Qt::QueuedConnection);
}

// Stands in for the editing-finished signal that QPlainTextEdit does not have: when a changed
// expression editor loses the focus, its text is committed.
bool TReportDesignerForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(watched); edit && edit->property("dirty").toBool()) {
      // Cleared before the commit is queued, so that a second loss of focus in the meantime does
      // not commit the same text again.
      edit->setProperty("dirty", false);
      const std::string key = edit->objectName().mid(5).toStdString();
      CommitLater(key, edit->toPlainText().toStdString());
    }
  }
  // The event is passed on in either case, since the editor needs it for its own handling of the
  // focus.
  return QDialog::eventFilter(watched, event);
}

// Expects BuildActions to have run: the index operator would add a null entry for a missing name,
// and the call on it would fail. The same holds for a name changed in one of the two places.
void TReportDesignerForm::UpdateActions() {
  const bool selected = !designer_.Selection().empty();
  actions_["ActUndo"]->setEnabled(designer_.CanUndo());
  actions_["ActRedo"]->setEnabled(designer_.CanRedo());
  actions_["ActCut"]->setEnabled(selected);
  actions_["ActCopy"]->setEnabled(selected);
  actions_["ActDelete"]->setEnabled(selected);
  actions_["ActPaste"]->setEnabled(designer_.CanPaste());
  actions_["ActPreview"]->setEnabled(bool(setup_.Preview));
  // A template keeps at least one page.
  actions_["ActDeletePage"]->setEnabled(designer_.Template().Pages.size() > 1);
  actions_["ActDeleteBand"]->setEnabled(currentBand_ >= 0 && currentBand_ < int(designer_.Page().Bands.size()));
  const std::size_t n = designer_.Selection().size();
  // Aligning and matching sizes take at least two objects, even spacing takes three (two ends and
  // one between), and centring in the band works on a single one.
  for (const char* a : {"ActAlignLefts", "ActAlignHCentres", "ActAlignRights", "ActAlignTops", "ActAlignVCentres",
                        "ActAlignBottoms", "ActSameWidth", "ActSameHeight"})
    actions_[a]->setEnabled(n >= 2);
  actions_["ActSpaceHorizontally"]->setEnabled(n >= 3);
  actions_["ActSpaceVertically"]->setEnabled(n >= 3);
  actions_["ActCentreInBand"]->setEnabled(n >= 1);
}

// Composes, for instance, the caption, " - stock.vrt", "  (2 / 3)" and " *": the second of three
// pages, with unsaved changes. The page part is left out when there is one page.
void TReportDesignerForm::UpdateTitle() {
  QString title = DText("Caption", "Concepteur de mise en page");
  title += " - " + (fileName_.empty() ? DText("Untitled", "Sans titre") : Q(ExtractFileName(fileName_)));
  if (designer_.Template().Pages.size() > 1)
    title += QString("  (%1 / %2)").arg(designer_.PageIndex() + 1).arg(designer_.Template().Pages.size());
  if (designer_.Modified()) title += " *";
  setWindowTitle(title);
}

// Brings the whole window in line with the designer, and is meant to be called after any command.
// Calling it twice costs time but changes nothing further.
void TReportDesignerForm::Refresh() {
  // Undo, a page change or a new template can leave the index past the last band. A page without
  // bands gives -1.
  if (currentBand_ >= int(designer_.Page().Bands.size())) currentBand_ = int(designer_.Page().Bands.size()) - 1;
  // The status line belongs to the placing hint while a kind is armed, and to mouseMoveEvent
  // during a drag.
  if (armed_.empty() && !designer_.Dragging()) {
    // Where the first selected object stands, in band units.
    QString where;
    if (!designer_.Selection().empty()) {
      const TDesignNode& o = designer_.Object(designer_.Selection().front());
      where = Q(o.Get("name") + "   " + DesignNumberText(o.Number("x")) + ", " + DesignNumberText(o.Number("y")) + "   " +
                DesignNumberText(o.Number("w")) + " x " + DesignNumberText(o.Number("h")));
    }
    status_->setText(where);
  }
  // A change of page or bands alters the size the canvas needs. The repaint is asked for
  // separately, because a resize to the same size causes none.
  canvas_->resize(canvas_->sizeHint());
  canvas_->update();
  RebuildInspector();
  UpdateActions();
  UpdateTitle();
}
