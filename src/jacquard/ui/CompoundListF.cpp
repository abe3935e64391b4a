/*
 * Fills a ticked list from the document's compound weave flags and writes the ticks back when the
 * user accepts. The dialog holds the document by reference but changes it in OkBtnClick alone, so
 * Cancel leaves the flags as they were. Row i stands for colour i in the flags and in the swatch
 * palette, so rows must not be sorted or filtered. The colours travel as item data, which the
 * delegate reads while painting.
 */
#include "jacquard/ui/CompoundListF.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "document/FabricDocument.h"
#include "jacquard/LisageEdit.h"
#include "frame/ui/TranslatedControl.h"

namespace {

constexpr int ClSwatchRole = Qt::UserRole + 1;

// The item's text and, when the colour has one, its swatch at the right end.
class TCompoundListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    const QVariant colour = index.data(ClSwatchRole);
    if (!colour.isValid()) return;
    const QRect r = option.rect;
    // A QRect made from two points includes both corners: with a right edge of 199 the swatch
    // covers x from 153 to 195.
    const QRect swatch(QPoint(r.right() - 46, r.top() + 2), QPoint(r.right() - 4, r.bottom() - 2));
    p->fillRect(swatch, colour.value<QColor>());
    p->setPen(Qt::black);
    p->drawRect(swatch);
  }
};

}  // namespace

TCompoundListForm::TCompoundListForm(TFabricDocument& doc, int colourCount, QWidget* parent)
    : QDialog(parent), doc_(doc), swatches_(CompoundSwatchPalette(doc)) {
  setObjectName("CompoundListForm");
  FollowLanguage(this, "CompoundListForm", "Caption", "Armures Composées / Décomposées", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("Compoundlist");
  list_->setItemDelegate(new TCompoundListDelegate(list_));
  // A negative count gives an empty list, and the upper bound limits how many flags are read here
  // and written back on OK.
  const int n = std::clamp(colourCount, 0, MaxDesignColours);
  for (int i = 0; i < n; ++i) {
    auto* item = new QListWidgetItem(Q(FormText("CompoundListForm", "ColourItem", "Couleur ")) + QString::number(i + 1), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(doc.CompoundWeaveColours[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    // The palette may be shorter than the list; such an item carries no colour, and the delegate
    // then stops after the text.
    if (std::size_t(i) < swatches_.size()) {
      const TColor c = swatches_[std::size_t(i)];
      item->setData(ClSwatchRole, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
    }
  }
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(this);
  FollowLanguage(buttons->addButton("OK", QDialogButtonBox::AcceptRole), "MessageForm", "OK", "OK");
  FollowLanguage(buttons->addButton("Annuler", QDialogButtonBox::RejectRole), "MessageForm", "Cancel", "Annuler");
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    OkBtnClick();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TCompoundListForm::OkBtnClick() {
  // Flags past the last listed colour keep their value.
  for (int i = 0; i < list_->count(); ++i)
    doc_.CompoundWeaveColours[std::size_t(i)] = list_->item(i)->checkState() == Qt::Checked;
}
