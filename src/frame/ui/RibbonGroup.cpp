#include "frame/ui/RibbonGroup.h"
#include "frame/ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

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
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 3, 4, 1);
  outer->setSpacing(0);
  row_ = new QHBoxLayout;
  row_->setSpacing(2);
  outer->addLayout(row_, 1);
  caption_ = new QLabel(Q(group.Caption), this);
  caption_->setObjectName("ribbonGroupCaption");
  caption_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  outer->addWidget(caption_);

  for (const auto& item : group.Items) {
    switch (item.Kind) {
      case TRibbonItemKind::Large: {
        FlushColumn();
        QToolButton* b = MakeButton(item, actions, menuOf);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setMinimumWidth(46);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        row_->addWidget(b);
        break;
      }
      case TRibbonItemKind::Small:
      case TRibbonItemKind::SmallIcon: {
        QToolButton* b = MakeButton(item, actions, menuOf);
        QAction* a = actions.Find(item.Name);
        bool caption = item.Kind == TRibbonItemKind::Small && a && a->property("ShowCaption").toBool();
        b->setToolButtonStyle(caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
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
        e->setMaximumWidth(140);
        // Red small font, as the controller's address stands out on the page.
        QFont f = e->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        e->setFont(f);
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
        controls_.insert(b->objectName(), b);
        FlushColumn();
        row_->addWidget(b);
        break;
      }
    }
  }
  FlushColumn();
  row_->addStretch(1);
}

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

void TRibbonGroupWidget::FlushColumn() {
  if (column_) column_->addStretch(1);
  column_ = nullptr;
  columnWeight_ = 0;
}

QString TRibbonGroupWidget::Caption() const { return caption_->text(); }
void TRibbonGroupWidget::SetCaption(const QString& caption) { caption_->setText(caption); }
