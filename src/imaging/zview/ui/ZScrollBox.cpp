/*
 * Joins the windowless views to Qt in both directions. Qt events are translated into the window
 * logic's own key, button and shift codes and handed to it or to the view under the mouse, in that
 * view's coordinates; the logic calls back through the platform methods to repaint, move the
 * scroll bars, set cursors and reach the clipboard. Three fields tie the handlers together:
 * pending_ holds the area invalidated but not yet painted, syncing_ stops scroll bar updates from
 * echoing back, and pressed_ keeps the view that took the mouse press until the release.
 */
#include "imaging/zview/ui/ZScrollBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <cstring>

#include "imaging/ui/ZBitmapImage.h"
#include "imaging/zview/ui/ZCursors.h"
#include "imaging/zview/ui/ZLayerToolbar.h"
#include "imaging/zview/ui/ZMenuUi.h"
#include "imaging/zview/ui/ZQtCanvas.h"

namespace {

// Callers pass event->buttons(), so a press includes the button just pressed, while a release no
// longer includes the one let go.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// False for a button without a counterpart here; out is then left unset, so callers must return
// before using it.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

// The virtual key of a Qt key: letters and digits are their capitals.
std::uint16_t VirtualKeyOf(int key) {
  // Qt's codes for these keys are the capitals' and digits' character codes, so they pass
  // unchanged, e.g. Key_A as 65.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<std::uint16_t>(key);
  // The function keys run on from 112, so F5 gives 112 + 4 = 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::uint16_t>(112 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Shift: return vkShift;
    case Qt::Key_Control: return vkControl;
    case Qt::Key_Alt: return vkMenu;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return 187;
    case Qt::Key_Minus: return 189;
    default: return static_cast<std::uint16_t>(key & 0xFFFF);
  }
}

// A screen cursor registered under the id wins; the Qt shapes are only the fallback. The two zoom
// tools first try the screen cursor of their plain zoom counterpart, then settle for a cross.
QCursor CursorOf(int id) {
  if (HasScreenCursor(id)) return ScreenCursor(id);
  switch (id) {
    case crSizeAll: return Qt::SizeAllCursor;
    case crHandOpen: return Qt::OpenHandCursor;
    case crHandClosed: return Qt::ClosedHandCursor;
    case crZoomInTool: return HasScreenCursor(crZoomIn) ? ScreenCursor(crZoomIn) : QCursor(Qt::CrossCursor);
    case crZoomOutTool: return HasScreenCursor(crZoomOut) ? ScreenCursor(crZoomOut) : QCursor(Qt::CrossCursor);
    default: return Qt::ArrowCursor;
  }
}

// RGB32 carries no alpha, so whoever takes the picture gets opaque pixels.
QImage QImageOfBuffer(const TZBitmap& b) { return ZBitmapToQImage(b).convertToFormat(QImage::Format_RGB32); }

}  // namespace

TZScrollBox::TZScrollBox(QWidget* parent) : TZScrollBox(std::make_unique<TZScrollWindow>(), parent) {}

// Lets a derived class supply its own window logic; the public constructor comes through here with
// a plain TZScrollWindow.
TZScrollBox::TZScrollBox(std::unique_ptr<TZScrollWindow> window, QWidget* parent)
    : QAbstractScrollArea(parent), window_(std::move(window)) {
  Init();
}

void TZScrollBox::Init() {
  // The platform is set first, so that the logic can already call back while the rest is set up.
  window_->SetPlatform(this);
  setFrameShape(QFrame::NoFrame);
  // Qt no longer erases the viewport before a paint, which leaves paintEvent to cover the area
  // itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking Qt sends moves only while a button is held, and views would not see the mouse
  // hovering.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The window logic may arrive with views already in it; each gets its tool bar here, as
  // AddImageControl does for later ones.
  for (int i = 0; i < window_->GetImageControlCount(); ++i)
    toolbars_.push_back(std::make_unique<TZLayerToolbar>(window_->ImageControl(i)->LayerSupport(), viewport()));
  window_->SetClientSize(viewport()->width(), viewport()->height());
}

TZScrollBox::~TZScrollBox() {
  // The order matters: the tool bars were built on the layer support of the views, so they go
  // while the window logic still lives. The platform is cleared last because window_ is destroyed
  // after pending_ and the other later members, and a call back from its teardown would touch
  // them.
  LeaveClipboardChain();
  toolbars_.clear();
  window_->SetPlatform(nullptr);
}

// The view must be in the window logic before it is resized, and the scroll bars are refreshed
// last, when the content has its new extent.
void TZScrollBox::AddImageControl(TZControl* control, int contentLeft, int contentTop) {
  window_->AddImageControl(control, contentLeft, contentTop);
  toolbars_.push_back(std::make_unique<TZLayerToolbar>(control->LayerSupport(), viewport()));
  control->Resize();
  ScrollStateChanged();
}

// ---- IZWindowPlatform ----

void TZScrollBox::Invalidate(const TRect* rect) {
  // Right and Bottom are exclusive here: Left 10 and Right 20 give a width of 10, pixels 10 to 19.
  // A null rect means the whole viewport.
  QRect r = rect ? QRect(rect->Left, rect->Top, rect->Right - rect->Left, rect->Bottom - rect->Top) : viewport()->rect();
  // Qt's update() only schedules a paint; the area is also kept here so that UpdateNow can force
  // exactly this part.
  pending_ += r;
  viewport()->update(r);
}

// repaint() runs paintEvent before it returns, and that takes the painted region out of pending_,
// so a second call with nothing newly invalidated does nothing.
void TZScrollBox::UpdateNow() {
  if (pending_.isEmpty()) return;
  viewport()->repaint(pending_);
}

// Other handlers, even of this box, can run inside this call, so callers must expect their state
// to have changed when it returns.
void TZScrollBox::ProcessEvents() {
  viewport()->repaint();
  QCoreApplication::processEvents();
}

void TZScrollBox::SetCursor(int cursor) {
  cursor_ = cursor;
  // Unsetting lets the viewport show its parent's cursor again instead of forcing an arrow.
  if (cursor == crDefault) viewport()->unsetCursor();
  else viewport()->setCursor(CursorOf(cursor));
}

void TZScrollBox::ScrollStateChanged() {
  // Setting a range or value makes Qt call scrollContentsBy; the flag keeps these changes from
  // going back to the window logic as if the user had scrolled.
  syncing_ = true;
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  int cw = window_->ClientWidth(), ch = window_->ClientHeight();
  // The largest position is the content less the client area: 3000 wide in a client of 800 gives 0
  // to 2200, and content that fits gives 0 to 0. The range goes before the value, since Qt clamps
  // a value to the range in force.
  h->setRange(0, std::max(0, window_->HorzRange() - cw));
  h->setPageStep(std::max(1, cw));
  h->setSingleStep(16);
  h->setValue(window_->HorzPosition());
  v->setRange(0, std::max(0, window_->VertRange() - ch));
  v->setPageStep(std::max(1, ch));
  v->setSingleStep(16);
  v->setValue(window_->VertPosition());
  syncing_ = false;
}

std::unique_ptr<TZCanvas> TZScrollBox::MakeCanvas(TZBitmap& buffer) { return std::make_unique<TZQtCanvas>(buffer); }

void TZScrollBox::JoinClipboardChain() {
  // Joining twice would report each clipboard change twice, so a live connection is kept. The
  // viewport is the context object, which ends the connection with it.
  if (clipboardConnection_) return;
  clipboardConnection_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, viewport(),
                                          [this] { window_->ClipboardDataChanged(); });
}

void TZScrollBox::LeaveClipboardChain() {
  if (clipboardConnection_) QObject::disconnect(clipboardConnection_);
  // An empty connection lets JoinClipboardChain connect again; leaving without having joined does
  // nothing.
  clipboardConnection_ = {};
}

void TZScrollBox::PutBufferOnClipboard(const TZBitmap& buffer) {
  QGuiApplication::clipboard()->setImage(QImageOfBuffer(buffer));
}

bool TZScrollBox::AskSaveFileName(std::string& fileName) {
  // A set hook replaces the dialog entirely, and its result is returned as it is.
  if (ZSaveFileNameHook) return ZSaveFileNameHook(fileName);
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QString::fromUtf8(ViewText("Windows bitmap (*.bmp)").c_str()));
  dialog.setDefaultSuffix("bmp");
  // On cancel fileName keeps what the caller had in it.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  return true;
}

bool TZScrollBox::ClipboardHasZCopy() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasFormat(ZCopyMimeType);
}

std::optional<std::vector<std::uint8_t>> TZScrollBox::ClipboardZCopy() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  // Nothing is returned only if the format is absent; a block that is present but empty comes back
  // as an empty vector.
  if (!m || !m->hasFormat(ZCopyMimeType)) return std::nullopt;
  QByteArray data = m->data(ZCopyMimeType);
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

void TZScrollBox::SetClipboardZCopy(const std::vector<std::uint8_t>& block) {
  // The clipboard takes ownership of the mime data, so it is not deleted here. Its former content
  // is replaced as a whole, other formats included.
  auto* m = new QMimeData;
  m->setData(ZCopyMimeType, QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
  QGuiApplication::clipboard()->setMimeData(m);
}

bool TZScrollBox::ClipboardHasBitmap() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasImage();
}

bool TZScrollBox::ClipboardBitmap(TZBitmap& into) {
  QImage image = QGuiApplication::clipboard()->image();
  // Refused before into is touched, so a failed paste leaves the target bitmap as it was.
  if (image.isNull() || image.width() > MaxPastedSide || image.height() > MaxPastedSide) return false;
  // RGB32 has four bytes a pixel, as the 32-bit target does, so rows can be copied whole: 100
  // pixels are 400 bytes. The copy goes row by row because it then depends on neither side's row
  // order or padding.
  image = image.convertToFormat(QImage::Format_RGB32);
  into.AllocateInMemory(image.width(), image.height(), pf32bit, true);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(into.Rows()[static_cast<std::size_t>(y)], image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
  return true;
}

void TZScrollBox::AcceptDrops(bool accept) {
  setAcceptDrops(accept);
  viewport()->setAcceptDrops(accept);
}

// ---- events ----

void TZScrollBox::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  QRect r = event->rect();
  // Only the region really painted is struck off; the rest stays due for UpdateNow.
  pending_ -= event->region();
  bool painted = false;
  // Unlike in Invalidate, the rectangles here include their right and bottom edges: QRect::right()
  // is the last column, and the width is taken as Right - Left + 1. The source's top left is also
  // the target point, so a buffer pixel lands at the same viewport position.
  window_->PaintControls({r.left(), r.top(), r.right(), r.bottom()}, [&](TZControl& c, const TRect& br) {
    QImage image = ZBitmapToQImage(c.BackBuffer());
    QRect source(br.Left, br.Top, br.Right - br.Left + 1, br.Bottom - br.Top + 1);
    p.drawImage(source.topLeft(), image, source);
    painted = true;
  });
  // The colour has red in its low byte: 0xFF8000 is red 0, green 128, blue 255.
  if (!painted) p.fillRect(r, QColor(window_->Color & 0xFF, (window_->Color >> 8) & 0xFF, (window_->Color >> 16) & 0xFF));
}

void TZScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The client size must be passed on first, because ScrollStateChanged works out ranges and page
  // steps from it.
  window_->SetClientSize(viewport()->width(), viewport()->height());
  ScrollStateChanged();
}

// The base is not called and the deltas are ignored: the window logic gets the absolute bar
// positions, horizontal with false and vertical with true, and does the scrolling.
void TZScrollBox::scrollContentsBy(int, int) {
  if (syncing_) return;
  window_->ScrollBarMoved(false, horizontalScrollBar()->value());
  window_->ScrollBarMoved(true, verticalScrollBar()->value());
}

void TZScrollBox::mousePressEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  QPoint pos = event->position().toPoint();
  // Remembered before MouseDown, so that following moves reach the same view. A press beside the
  // views sets it to null.
  pressed_ = window_->ControlAt(pos.x(), pos.y());
  if (pressed_) pressed_->MouseDown(button, ShiftOf(event->modifiers(), event->buttons()), pos.x() - pressed_->Left,
                                    pos.y() - pressed_->Top);
}

void TZScrollBox::DeliverRelease(TMouseButton button, TShiftState shift, QPoint pos) {
  TZControl* c = window_->ControlAt(pos.x(), pos.y());
  // A release beside the views goes to the view that was pressed.
  if (!c) c = pressed_;
  if (!c) return;
  c->MouseUp(button, shift, pos.x() - c->Left, pos.y() - c->Top);
  // A left release over another view than the pressed one gives MouseUp without a Click.
  if (button == mbLeft && c == pressed_) c->Click();
}

void TZScrollBox::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  // Qt keeps the mouse with the pressed widget; a release over another box belongs there.
  QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
  // The viewport's parent is the box. A tool bar is a child of the viewport, so the cast fails for
  // it and the release stays with this box.
  auto* other = under ? dynamic_cast<TZScrollBox*>(under->parentWidget()) : nullptr;
  if (other && other != this && under == other->viewport()) {
    other->DeliverRelease(button, shift, under->mapFromGlobal(event->globalPosition().toPoint()));
  } else {
    DeliverRelease(button, shift, event->position().toPoint());
  }
  // Cleared only after the delivery, which still compares against it.
  pressed_ = nullptr;
}

void TZScrollBox::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  // A pressed view keeps the moves even outside its area, so it can get coordinates beyond its
  // edges: with Left 100 and the mouse at 80 it sees -20.
  TZControl* c = pressed_ ? pressed_ : window_->ControlAt(pos.x(), pos.y());
  if (c) c->MouseMove(ShiftOf(event->modifiers(), event->buttons()), pos.x() - c->Left, pos.y() - c->Top);
}

// Qt sends this in place of the second press, so pressed_ stays null and the release after it
// brings MouseUp but no second Click.
void TZScrollBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  if (TZControl* c = window_->ControlAt(pos.x(), pos.y())) c->DblClick();
}

void TZScrollBox::wheelEvent(QWheelEvent* event) {
  int delta = event->angleDelta().y();
  // Some wheels and modifier keys turn the wheel sideways; the horizontal angle then stands in.
  if (delta == 0) delta = event->angleDelta().x();
  if (delta == 0) return;
  QPoint pos = event->position().toPoint();
  // One notch is 120: a delta of 240 gives two steps, and a finer 40 still gives one.
  int notches = std::max(1, std::abs(delta) / 120);
  for (int i = 0; i < notches; ++i)
    window_->MouseWheel(ShiftOf(event->modifiers()), {pos.x(), pos.y()}, delta < 0);
  event->accept();
}

void TZScrollBox::keyPressEvent(QKeyEvent* event) {
  window_->KeyDown(VirtualKeyOf(event->key()), ShiftOf(event->modifiers()));
  QByteArray text = event->text().toLatin1();
  // Control characters are left to KeyDown. The cast is needed where char is signed, as accented
  // letters would otherwise compare as negative.
  if (!text.isEmpty() && static_cast<unsigned char>(text[0]) >= 32) window_->KeyPress(text[0]);
  // Accepted and not given to the base class, so the arrow and page keys do not move the scroll
  // bars on their own.
  event->accept();
}

void TZScrollBox::keyReleaseEvent(QKeyEvent* event) {
  window_->KeyUp(VirtualKeyOf(event->key()), ShiftOf(event->modifiers()));
  event->accept();
}

void TZScrollBox::enterEvent(QEnterEvent* event) {
  QAbstractScrollArea::enterEvent(event);
  // A box in an inactive window does not report the mouse, so MouseLeave can come without a
  // MouseEnter before it.
  if (window() && window()->isActiveWindow()) window_->MouseEnter();
}

void TZScrollBox::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  window_->MouseLeave();
}

void TZScrollBox::contextMenuEvent(QContextMenuEvent* event) {
  TZControl* c = window_->ControlAt(event->pos().x(), event->pos().y());
  if (!c) return;
  TPoint pos{event->pos().x() - c->Left, event->pos().y() - c->Top};
  bool handled = false;
  // The view's handler is asked first, in view coordinates, and can suppress the menu by setting
  // handled.
  if (c->OnContextPopup) c->OnContextPopup(c, pos, handled);
  if (handled) return;
  if (TZPopupMenu* menu = c->GetPopupMenu()) {
    if (PopupZMenuHook) PopupZMenuHook(*menu, event->globalPos());
    else PopupZMenu(*menu, event->globalPos(), this);
  }
}

void TZScrollBox::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt would deliver neither the moves nor the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TZScrollBox::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TZScrollBox::dropEvent(QDropEvent* event) {
  // Only a TZImageWindow takes files; for other window logic the drop is left unaccepted.
  auto* box = dynamic_cast<TZImageWindow*>(window_.get());
  if (!box || !event->mimeData()->hasUrls()) return;
  std::vector<std::string> paths;
  // Remote URLs are skipped, so the list handed on may be empty.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  box->DropFiles(paths);
}
