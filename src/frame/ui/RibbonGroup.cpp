/*
 * Builds one ribbon group from its description and lets it take three sizes. The constructor turns
 * the items into widgets, stacks the small ones in columns of row_, and records in shrinkable_ the
 * buttons whose style depends on the size. ApplySize restyles those buttons, shortens the caption
 * and moves body_ between the group and popup_. WidthAt measures the sizes and keeps the results
 * until measured_ is cleared. TextsChanged and SetCaption clear it and emit WidthsChanged, so that
 * a listener can ask for the widths again.
 */
#include "frame/ui/RibbonGroup.h"
#include "frame/ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/ui/FineTrackBar.h"
#include "frame/ui/IPEdit.h"
#include "frame/ui/MainActions.h"

namespace {

constexpr int ColumnCapacity = 6;  // three small rows, or two track bars

QWidget* Labelled(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(3);
  auto* label = new QLabel(caption, box);
  label->setObjectName("ribbonFieldLabel");
  h->addWidget(label);
  h->addWidget(field);
  return box;
}

}  // namespace

TRibbonGroupWidget::TRibbonGroupWidget(const TRibbonGroup& group, TMainActions& actions, const TMenuOf& menuOf,
                                       QWidget* parent)
    : QFrame(parent) {
  setObjectName(Q(group.Name));
  setProperty("ribbonGroup", true);
  auto* shell = new QVBoxLayout(this);
  shell->setContentsMargins(0, 0, 0, 0);
  shell->setSpacing(0);
  // Everything but the drop-down button sits in this one widget, so that ApplySize can move the
  // group's content to popup_ and back in one piece.
  body_ = new QWidget(this);
  body_->setObjectName(objectName() + "Body");
  shell->addWidget(body_);
  outer_ = new QVBoxLayout(body_);
  outer_->setContentsMargins(4, 3, 4, 1);
  outer_->setSpacing(0);
  row_ = new QHBoxLayout;
  row_->setSpacing(2);
  outer_->addLayout(row_, 1);
  caption_ = new QLabel(Q(group.Caption), body_);
  caption_->setObjectName("ribbonGroupCaption");
  caption_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  caption_->setToolTip(caption_->text());
  outer_->addWidget(caption_);

  for (const auto& item : group.Items) {
    switch (item.Kind) {
      case TRibbonItemKind::Large: {
        // Closes the open column first: otherwise a small control that follows would join the
        // column to the left of this button and appear out of order.
        FlushColumn();
        QToolButton* b = MakeButton(item, actions, menuOf);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setMinimumWidth(46);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        shrinkable_.append({b, Qt::ToolButtonTextUnderIcon, 46});
        row_->addWidget(b);
        break;
      }
      case TRibbonItemKind::Small:
      case TRibbonItemKind::SmallIcon: {
        QToolButton* b = MakeButton(item, actions, menuOf);
        QAction* a = actions.Find(item.Name);
        // The caption shows only for a Small item whose action exists and has ShowCaption set; a
        // SmallIcon item is icon only whatever its action says.
        bool caption = item.Kind == TRibbonItemKind::Small && a && a->property("ShowCaption").toBool();
        b->setToolButtonStyle(caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        if (caption) shrinkable_.append({b, Qt::ToolButtonTextBesideIcon, 0});
        AddToColumn(b, 2);
        break;
      }
      case TRibbonItemKind::MenuButton: {
        auto* b = new QToolButton(this);
        b->setObjectName(Q(item.Name));
        b->setText(Q(item.Caption));
        b->setAutoRaise(true);
        if (QMenu* m = menuOf(item.Menu)) b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
        controls_.insert(b->objectName(), b);
        AddToColumn(b, 2);
        break;
      }
      case TRibbonItemKind::TrackBar: {
        auto* t = new TFineTrackBar(Q(item.Name), Q(item.Caption), item.Min, item.Max, item.Position, this);
        controls_.insert(t->objectName(), t);
        AddToColumn(t, 3);
        break;
      }
      case TRibbonItemKind::SpinBox: {
        auto* s = new QSpinBox(this);
        s->setObjectName(Q(item.Name));
        s->setRange(item.Min, item.Max);
        s->setValue(item.Position);
        s->setToolTip(Q(item.Caption));
        controls_.insert(s->objectName(), s);
        AddToColumn(Labelled(Q(item.Caption), s, this), 2);
        break;
      }
      case TRibbonItemKind::ComboBox: {
        auto* c = new QComboBox(this);
        c->setObjectName(Q(item.Name));
        c->setToolTip(Q(item.Caption));
        c->setMinimumWidth(90);
        controls_.insert(c->objectName(), c);
        AddToColumn(c, 2);
        break;
      }
      case TRibbonItemKind::Edit: {
        auto* e = new QLineEdit(this);
        e->setObjectName(Q(item.Name));
        e->setToolTip(Q(item.Caption));
        e->setPlaceholderText(Q(item.Caption));
        e->setMaximumWidth(120);
        controls_.insert(e->objectName(), e);
        AddToColumn(e, 2);
        break;
      }
      case TRibbonItemKind::IpEdit: {
        auto* e = new TIPEdit(this);
        e->setObjectName(Q(item.Name));
        e->setToolTip(Q(item.Caption));
        // Red small font, as the controller's address stands out on the page.
        QFont f = e->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        e->setFont(f);
        // Never narrower than its digits and the port: a narrower box cut the port off.
        e->setMaximumWidth(std::max(140, e->minimumSizeHint().width()));
        e->setStyleSheet("QLineEdit { color: red; }");
        controls_.insert(e->objectName(), e);
        AddToColumn(e, 2);
        break;
      }
      case TRibbonItemKind::CheckBox: {
        auto* c = new QCheckBox(Q(item.Caption), this);
        c->setObjectName(Q(item.Name));
        controls_.insert(c->objectName(), c);
        AddToColumn(c, 2);
        break;
      }
      case TRibbonItemKind::RadioButton: {
        auto* r = new QRadioButton(Q(item.Caption), this);
        r->setObjectName(Q(item.Name));
        controls_.insert(r->objectName(), r);
        AddToColumn(r, 2);
        break;
      }
      case TRibbonItemKind::Lamp: {
        auto* l = new QLabel(this);
        l->setObjectName(Q(item.Name));
        l->setProperty("ribbonLamp", true);
        l->setFixedSize(12, 12);
        // Read by CanDrop. SetSize does not check it, so the code that chooses the sizes has to
        // ask.
        hasLamps_ = true;
        controls_.insert(l->objectName(), l);
        AddToColumn(l, 2);
        break;
      }
      case TRibbonItemKind::ColourSelector: {
        auto* b = new QToolButton(this);
        b->setObjectName(Q(item.Name));
        b->setText(Q(item.Caption));
        b->setToolTip(Q(item.Caption));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QPixmap swatch(24, 24);
        swatch.fill(Qt::white);
        b->setIcon(QIcon(swatch));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        shrinkable_.append({b, Qt::ToolButtonTextUnderIcon, 0});
        controls_.insert(b->objectName(), b);
        FlushColumn();
        row_->addWidget(b);
        break;
      }
    }
  }
  FlushColumn();
  row_->addStretch(1);

  // The drop-down size: one button under the group's caption, and the window
  // that shows the whole group below it.
  drop_ = new QToolButton(this);
  drop_->setObjectName(objectName() + "Drop");
  drop_->setAutoRaise(true);
  drop_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  drop_->setIconSize(QSize(32, 32));
  drop_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // The buttons were made as children of the group, but adding them to layouts inside body_ gave
  // them body_ as parent, so this search finds them and not drop_.
  for (QToolButton* b : body_->findChildren<QToolButton*>())
    if (!b->icon().isNull()) {
      drop_->setIcon(b->icon());
      break;
    }
  drop_->hide();
  shell->addWidget(drop_);
  connect(drop_, &QToolButton::clicked, this, [this] { ShowDropWindow(); });
  popup_ = new QFrame(this, Qt::Popup);
  popup_->setObjectName("ribbonGroupDropWindow");
  auto* popupLayout = new QVBoxLayout(popup_);
  popupLayout->setContentsMargins(1, 1, 1, 1);
  // A command run from the dropped group closes it, as a menu closes.
  for (QToolButton* b : body_->findChildren<QToolButton*>()) {
    // triggered covers buttons that run an action or a menu entry, clicked also those without a
    // default action, such as the colour selector; where both arrive the second hide does nothing.
    connect(b, &QToolButton::triggered, popup_, &QWidget::hide);
    connect(b, &QToolButton::clicked, popup_, &QWidget::hide);
  }
  // Texts of the buttons' actions change with the language: measured again.
  for (QToolButton* b : body_->findChildren<QToolButton*>())
    if (QAction* a = b->defaultAction()) connect(a, &QAction::changed, this, [this] { TextsChanged(); });
  SetCaption(caption_->text());
}

namespace {

// Every layout below this one computes its size again at the next query.
void InvalidateLayouts(QLayout* layout) {
  if (!layout) return;
  layout->invalidate();
  for (int i = 0; i < layout->count(); ++i)
    if (QLayoutItem* item = layout->itemAt(i)) {
      // Nested layouts and the layouts of child widgets are both walked, since each caches its own
      // size hint and a stale one inside would feed the sums outside.
      if (QLayout* child = item->layout()) InvalidateLayouts(child);
      else if (QWidget* w = item->widget(); w && w->layout()) InvalidateLayouts(w->layout());
    }
}

}  // namespace

// Brings the widgets into the state for a size without touching size_, so that WidthAt can try
// sizes and then return to the current one.
void TRibbonGroupWidget::ApplySize(TRibbonGroupSize size) {
  const bool icons = size != TRibbonGroupSize::Full;
  for (const TShrinkable& s : shrinkable_) {
    s.Button->setToolButtonStyle(icons ? Qt::ToolButtonIconOnly : s.Style);
    s.Button->setMinimumWidth(icons ? 0 : s.MinimumWidth);
  }
  // Shrunk to icons, the caption no longer sets the group's width.
  caption_->setText(captionText_);
  if (icons) {
    // The buttons have just changed style, so the cached hints are dropped before the row is
    // measured. A row 60 pixels wide cuts the caption to 60; one 16 wide still leaves it 24.
    InvalidateLayouts(row_);
    const int room = std::max(row_->sizeHint().width(), 24);
    caption_->setText(caption_->fontMetrics().elidedText(captionText_, Qt::ElideRight, room));
  }
  auto* shell = static_cast<QVBoxLayout*>(layout());
  const bool dropped = size == TRibbonGroupSize::DropDown;
  if (dropped && body_->parentWidget() != popup_) {
    shell->removeWidget(body_);
    popup_->layout()->addWidget(body_);
    // In its drop-down window the group shows whole, with its caption.
    for (const TShrinkable& s : shrinkable_) {
      s.Button->setToolButtonStyle(s.Style);
      s.Button->setMinimumWidth(s.MinimumWidth);
    }
    caption_->setText(captionText_);
  } else if (!dropped && body_->parentWidget() == popup_) {
    popup_->hide();
    popup_->layout()->removeWidget(body_);
    body_->setParent(this);
    shell->insertWidget(0, body_);
  }
  // setParent hides a widget, and WidthAt hides the body while measuring, so it is shown again
  // here. Inside a hidden popup_ this does not open the window.
  body_->setVisible(true);
  drop_->setVisible(dropped);
  // Inside out: the body's size is cached by the item that holds it.
  InvalidateLayouts(body_->layout());
  body_->updateGeometry();
  InvalidateLayouts(layout());
  updateGeometry();
}

void TRibbonGroupWidget::SetSize(TRibbonGroupSize size) {
  if (size == size_) return;
  size_ = size;
  ApplySize(size);
}

// Full and Icons are really applied and their size hints read, then the current size is put back.
// The order of the enumerators gives the indexes into widths_: Full 0, Icons 1, DropDown 2.
int TRibbonGroupWidget::WidthAt(TRibbonGroupSize size) {
  if (!measured_) {
    for (TRibbonGroupSize s : {TRibbonGroupSize::Full, TRibbonGroupSize::Icons}) {
      ApplySize(s);
      widths_[std::size_t(s)] = sizeHint().width();
    }
    // Dropped, the group is its button alone: a hidden body leaves the same
    // width as one moved to the drop-down window, without the move, which
    // styles the body's whole tree again.
    body_->setVisible(false);
    drop_->setVisible(true);
    InvalidateLayouts(layout());
    widths_[std::size_t(TRibbonGroupSize::DropDown)] = sizeHint().width();
    ApplySize(size_);
    measured_ = true;
  }
  return widths_[std::size_t(size)];
}

void TRibbonGroupWidget::ShowDropWindow() {
  // At the other sizes the body sits in the group itself and the window would open empty.
  if (size_ != TRibbonGroupSize::DropDown) return;
  popup_->adjustSize();
  QPoint at = drop_->mapToGlobal(QPoint(0, drop_->height()));
  if (QScreen* screen = drop_->screen()) {
    const QRect room = screen->availableGeometry();
    // Keeps the window from running off the right edge: on a screen from 0 to 1919, a window 300
    // wide under a button at 1800 moves to 1619. For one 2000 wide the upper bound would be -81,
    // below the lower one, which std::clamp does not allow; the max makes it 0.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
  }
  popup_->move(at);
  popup_->show();
}

// QAction::changed also fires when an action is enabled or checked, which leaves these texts
// alone. Each text carries a mark for visibility, so hiding an action turns "Open+" into "Open-"
// and has the widths measured again, while a check mark does not.
void TRibbonGroupWidget::TextsChanged() {
  QStringList texts;
  for (const TShrinkable& s : shrinkable_)
    if (QAction* a = s.Button->defaultAction()) texts << a->iconText() + (a->isVisible() ? "+" : "-");
  if (texts == texts_) return;
  texts_ = texts;
  measured_ = false;
  emit WidthsChanged();
}

// The button is registered with Btn added, so an item named Open is found in Controls() as
// OpenBtn, while its action is looked up by the bare name. Without such an action the button is
// still made, with no text or icon.
QToolButton* TRibbonGroupWidget::MakeButton(const TRibbonItem& item, TMainActions& actions, const TMenuOf& menuOf) {
  auto* b = new QToolButton(this);
  b->setObjectName(Q(item.Name) + "Btn");
  b->setAutoRaise(true);
  if (QAction* a = actions.Find(item.Name)) b->setDefaultAction(a);
  if (!item.Menu.empty())
    if (QMenu* m = menuOf(item.Menu)) {
      b->setMenu(m);
      b->setPopupMode(QToolButton::MenuButtonPopup);
    }
  controls_.insert(b->objectName(), b);
  return b;
}

void TRibbonGroupWidget::AddToColumn(QWidget* w, int weight) {
  // Small rows weigh 2 and track bars 3. Two small rows make 4, so a third still fits at 6, but a
  // track bar would make 7 and starts the next column.
  if (!column_ || columnWeight_ + weight > ColumnCapacity) {
    FlushColumn();
    column_ = new QVBoxLayout;
    column_->setSpacing(0);
    column_->setContentsMargins(0, 0, 0, 0);
    row_->addLayout(column_);
  }
  column_->addWidget(w, 0, Qt::AlignLeft);
  columnWeight_ += weight;
}

// The stretch keeps the rows of a part-filled column at the top. The layout belongs to row_, so
// the pointer is just let go; with no column open the call changes nothing.
void TRibbonGroupWidget::FlushColumn() {
  if (column_) column_->addStretch(1);
  column_ = nullptr;
  columnWeight_ = 0;
}

QString TRibbonGroupWidget::Caption() const { return captionText_; }
void TRibbonGroupWidget::SetCaption(const QString& caption) {
  captionText_ = caption;
  caption_->setToolTip(caption);
  // Narrow, so that a page of many groups still fits when all are dropped.
  drop_->setText(drop_->fontMetrics().elidedText(caption, Qt::ElideRight, 64) + QString::fromUtf8(" ▾"));
  drop_->setToolTip(caption);
  // Not SetSize, which returns at once for the size already set: the caption in the group has to
  // be replaced and shortened again.
  ApplySize(size_);
  measured_ = false;
  emit WidthsChanged();
}
