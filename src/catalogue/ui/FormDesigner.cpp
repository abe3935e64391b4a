/*
 * Lets a form's child controls be moved, sized and aligned while the program runs. SetActive
 * copies their geometry into model_ and lays a TDesignOverlay over the form; input there and the
 * palette's buttons change the model's rectangles, not the controls. ApplyGeometry then writes the
 * rectangles back to the controls. The link between the two is the index: controls_[i] belongs to
 * model_.Controls[i], so both lists must keep the same order while designing.
 */
#include "catalogue/ui/FormDesigner.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

struct TPaletteEntry {
  TAlignCommand Command;
  const char* Hint;
};
// The order here is the order on the palette, five to a row: entry 7 goes to row 1, column 2.
// buttons_ is indexed by the command's own value instead.
constexpr TPaletteEntry PaletteEntries[] = {
    {TAlignCommand::Lefts, "Align left edges"},
    {TAlignCommand::HorizontalCentres, "Align horizontal centers"},
    {TAlignCommand::CentreHorizontally, "Center horizontally in window"},
    {TAlignCommand::SpaceHorizontally, "Space equally, horizontally"},
    {TAlignCommand::Rights, "Align right edges"},
    {TAlignCommand::Tops, "Align tops"},
    {TAlignCommand::VerticalCentres, "Align vertical centers"},
    {TAlignCommand::CentreVertically, "Center vertically in window"},
    {TAlignCommand::SpaceVertically, "Space equally, vertically"},
    {TAlignCommand::Bottoms, "Align bottoms"},
};

// A small picture of what the command does: two blocks and a guide line.
QIcon PaletteIcon(TAlignCommand c) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // Relies on commands 0 to 4 being the horizontal ones and 5 to 9 their vertical counterparts in
  // the same order: 7 gives vertical with kind 2.
  const int k = int(c);
  const bool vertical = k >= 5;
  const int kind = k % 5;
  auto block = [&](int a, int b, int len, int thick) {
    const QRect r = vertical ? QRect(b, a, thick, len) : QRect(a, b, len, thick);
    p.fillRect(r, QColor(60, 90, 160));
  };
  p.setPen(Qt::red);
  switch (kind) {
    case 0:
      block(3, 4, 12, 5), block(3, 13, 7, 5);
      vertical ? p.drawLine(2, 2, 2, 20) : p.drawLine(2, 2, 20, 2);
      break;
    case 1:
      block(5, 4, 12, 5), block(8, 13, 6, 5);
      vertical ? p.drawLine(2, 11, 20, 11) : p.drawLine(11, 2, 11, 20);
      break;
    case 2:
      block(7, 8, 8, 6);
      p.drawRect(1, 1, 19, 19);
      break;
    case 3:
      block(2, 8, 4, 6), block(9, 8, 4, 6), block(16, 8, 4, 6);
      break;
    default:
      block(7, 4, 12, 5), block(12, 13, 7, 5);
      vertical ? p.drawLine(2, 19, 20, 19) : p.drawLine(19, 2, 19, 20);
      break;
  }
  return QIcon(pm);
}

}  // namespace

// The layer over the form while designing.
class TDesignOverlay : public QWidget {
public:
  // As a child covering the form, the layer receives the input meant for the controls. Without a
  // system background they stay visible beneath it, and mouse tracking delivers moves with no
  // button down, which the cursor shapes need.
  explicit TDesignOverlay(TFormDesigner& d, QWidget* form) : QWidget(form), d_(d) {
    setObjectName("FDOverlay");
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
  }
  QString Hint;

protected:
  bool event(QEvent* e) override {
    // Tab selects the next control instead of leaving the layer.
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        d_.model_.SelectNext(k->key() == Qt::Key_Backtab);
        update();
        return true;
      }
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A step of 0 would keep these loops from ending, and a step of 1 would dot every pixel.
    if (d_.DisplayGrid && d_.GridStep > 1) {
      p.setPen(QColor(0, 0, 0, 110));
      for (int y = 0; y < height(); y += d_.GridStep)
        for (int x = 0; x < width(); x += d_.GridStep) p.drawPoint(x, y);
    }
    const auto& m = d_.model_;
    const bool multi = m.Selection.size() > 1;
    const QColor border = multi ? d_.MultiGrabBorder : d_.GrabBorder;
    const QColor fill = multi ? d_.MultiGrabFill : d_.GrabFill;
    for (int i : m.Selection) {
      const TDesignRect& r = m.Controls[std::size_t(i)];
      for (int h = int(TGrabHandle::TopLeft); h <= int(TGrabHandle::Left); ++h) {
        const TDesignRect g = m.HandleRect(r, TGrabHandle(h));
        const QRect q(g.Left, g.Top, g.Width, g.Height);
        p.fillRect(q, fill);
        p.setPen(border);
        // With a one-pixel pen drawRect reaches one pixel beyond the given width and height, so
        // shrinking by one keeps the border on the filled square.
        p.drawRect(q.adjusted(0, 0, -1, -1));
      }
    }
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    setFocus();
    auto& m = d_.model_;
    const QPoint pos = e->position().toPoint();
    press_ = pos;
    // Handles are tried before controls, so a press on one sizes and does not select what lies
    // beneath. Taking Selection[0] relies on HandleAt finding a handle only while something is
    // selected.
    handle_ = m.HandleAt(pos.x(), pos.y());
    if (handle_ != TGrabHandle::None) {
      m.BeginDrag(m.Selection[0]);
      dragging_ = true;
      return;
    }
    const int hit = m.HitTest(pos.x(), pos.y());
    m.Click(hit, e->modifiers() & Qt::ShiftModifier);
    // A Shift click changes the selection without starting a drag; a negative hit means no control
    // was struck.
    dragging_ = hit >= 0 && m.Selected(hit) && !(e->modifiers() & Qt::ShiftModifier);
    if (dragging_) m.BeginDrag(hit);
    update();
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    auto& m = d_.model_;
    const QPoint pos = e->position().toPoint();
    if (!dragging_) {
      const TGrabHandle h = m.HandleAt(pos.x(), pos.y());
      // Indexed by TGrabHandle: None first, then the handles clockwise from the top left, with
      // opposite handles sharing a shape.
      static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::SizeFDiagCursor,
                                               Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor};
      setCursor(shapes[int(h)]);
      return;
    }
    const bool noSnap = e->modifiers() & Qt::AltModifier;
    // Measured from the press point, not from the last move: pressing at x 10 and moving to 14,
    // then 20, passes 4, then 10. The model must therefore work from the positions held at
    // BeginDrag.
    const QPoint delta = pos - press_;
    if (handle_ != TGrabHandle::None) {
      m.ResizeBy(handle_, delta.x(), delta.y(), noSnap);
      const TDesignRect& r = m.Controls[std::size_t(m.Selection[0])];
      Hint = QString::asprintf("%d x %d", r.Width, r.Height);
    } else {
      m.DragBy(delta.x(), delta.y(), noSnap);
      const TDesignRect& r = m.Controls[std::size_t(m.Selection.empty() ? 0 : m.Selection[0])];
      Hint = QString::asprintf("%d, %d", r.Left, r.Top);
    }
    d_.ApplyGeometry();
    ShowHint(pos);
  }

  void mouseReleaseEvent(QMouseEvent*) override {
    dragging_ = false;
    handle_ = TGrabHandle::None;
    Hint.clear();
    if (d_.hint_) d_.hint_->hide();
  }

  void keyPressEvent(QKeyEvent* e) override {
    int dx = 0, dy = 0;
    switch (e->key()) {
      case Qt::Key_Left: dx = -1; break;
      case Qt::Key_Right: dx = 1; break;
      case Qt::Key_Up: dy = -1; break;
      case Qt::Key_Down: dy = 1; break;
      default: QWidget::keyPressEvent(e); return;
    }
    d_.model_.KeyMove(dx, dy, e->modifiers() & Qt::ShiftModifier);
    d_.ApplyGeometry();
  }

private:
  void ShowHint(QPoint pos) {
    if (!d_.ShowMoveSizeHint || !d_.hint_) return;
    d_.hint_->setText(Hint);
    d_.hint_->adjustSize();
    d_.hint_->move(pos + QPoint(12, 16));
    d_.hint_->show();
    d_.hint_->raise();
  }

  TFormDesigner& d_;
  QPoint press_;
  TGrabHandle handle_ = TGrabHandle::None;
  bool dragging_ = false;
};

TAlignmentPalette::TAlignmentPalette(TFormDesigner& designer, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("frmAlignmentPalette");
  setWindowTitle("Align");
  auto* grid = new QGridLayout(this);
  grid->setSpacing(0);
  grid->setContentsMargins(2, 2, 2, 2);
  buttons_.resize(std::size(PaletteEntries));
  for (std::size_t i = 0; i < std::size(PaletteEntries); ++i) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);  // flat buttons
    b->setFixedSize(30, 30);
    b->setIcon(PaletteIcon(PaletteEntries[i].Command));
    b->setToolTip(PaletteEntries[i].Hint);
    b->setObjectName(PaletteEntries[i].Hint);
    const TAlignCommand c = PaletteEntries[i].Command;
    connect(b, &QToolButton::clicked, this, [&designer, c] { designer.Align(c); });
    grid->addWidget(b, int(i / 5), int(i % 5));
    buttons_[std::size_t(c)] = b;
  }
}

void TAlignmentPalette::SetStayOnTop(bool on) {
  stayOnTop_ = on;
  // Changing a window flag hides the widget, so it is shown again, but only if it was visible
  // beforehand.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (shown) show();
}

void TAlignmentPalette::SetShowHints(bool on) {
  showHints_ = on;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[std::size_t(PaletteEntries[i].Command)]->setToolTip(on ? PaletteEntries[i].Hint : QString());
}

void TAlignmentPalette::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* top = menu.addAction("&Stay on top");
  top->setCheckable(true);
  top->setChecked(stayOnTop_);
  QAction* hints = menu.addAction("Sho&w hints");
  hints->setCheckable(true);
  hints->setChecked(showHints_);
  QAction* hide = menu.addAction("Hide");
  // exec returns null when the menu is dismissed, which matches none of the actions.
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == top) SetStayOnTop(!stayOnTop_);
  else if (chosen == hints) SetShowHints(!showHints_);
  else if (chosen == hide) this->hide();
}

TFormDesigner::TFormDesigner(QWidget* form) : QObject(form), form_(form) {}

TFormDesigner::~TFormDesigner() = default;

QString TFormDesigner::Hint() const {
  // The cast holds because SetActive is the one place that fills overlay_, and it stores a
  // TDesignOverlay. While the designer is off the pointer is null and the hint is empty.
  auto* o = static_cast<TDesignOverlay*>(overlay_);
  return o ? o->Hint : QString();
}

void TFormDesigner::SetActive(bool on) {
  if (on == active_) return;
  active_ = on;
  if (!on) {
    // Deleting the overlay also deletes the hint label, its child, so both pointers are reset. The
    // palette is only hidden and serves again at the next activation.
    form_->removeEventFilter(this);
    if (palette_) palette_->hide();
    delete overlay_;
    overlay_ = nullptr;
    hint_ = nullptr;
    model_.Selection.clear();
    return;
  }
  controls_.clear();
  model_.Controls.clear();
  model_.Visible.clear();
  model_.Selection.clear();
  // The model gets the grid settings now; later changes to them reach it at the next switching on.
  model_.GridStep = GridStep;
  model_.SnapToGrid = SnapToGrid;
  for (QObject* o : form_->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Layouts and other non-widgets are skipped, and so are child windows such as the palette. The
    // overlay is created after this loop and so is not taken for a control. Only direct children
    // count; controls nested in a panel move with it.
    if (!w || w->isWindow()) continue;
    controls_.push_back(w);
    const QRect g = w->geometry();
    model_.Controls.push_back({g.x(), g.y(), g.width(), g.height()});
    // isHidden looks at the control's own setting, so a control still counts as visible while the
    // form itself is hidden.
    model_.Visible.push_back(!w->isHidden());
  }
  auto* overlay = new TDesignOverlay(*this, form_);
  overlay_ = overlay;
  overlay->setGeometry(form_->rect());
  hint_ = new QLabel(overlay);
  hint_->setObjectName("FDHint");
  hint_->setStyleSheet("background: #ffffe1; border: 1px solid gray; padding: 1px 3px;");
  hint_->hide();
  overlay->show();
  overlay->raise();
  overlay->setFocus();
  form_->installEventFilter(this);
  if (!palette_) palette_ = new TAlignmentPalette(*this, form_);
  // The palette opens by itself beside the form.
  palette_->move(form_->mapToGlobal(QPoint(form_->width() + 8, 0)));
  palette_->show();
}

// Must follow each change to the model's rectangles, or the controls keep their old places. The
// overlay is raised to stay above them and redrawn so that the handles follow.
void TFormDesigner::ApplyGeometry() {
  for (std::size_t i = 0; i < controls_.size() && i < model_.Controls.size(); ++i) {
    const TDesignRect& r = model_.Controls[i];
    if (controls_[i]->geometry() != QRect(r.Left, r.Top, r.Width, r.Height))
      controls_[i]->setGeometry(r.Left, r.Top, r.Width, r.Height);
  }
  if (overlay_) {
    overlay_->raise();
    overlay_->update();
  }
}

void TFormDesigner::Align(TAlignCommand command) {
  model_.Align(command, form_->width(), form_->height());
  ApplyGeometry();
}

// Keeps the overlay covering the form when it is resized. The event is not consumed, so the form
// still handles it.
bool TFormDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Resize && overlay_) overlay_->setGeometry(form_->rect());
  return QObject::eventFilter(watched, event);
}
