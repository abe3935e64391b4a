/*
 * Lets the user edit the document's PileHeights as text in a two-column table. The constructor
 * formats each height into column 1, the spin delegate edits that text in place, and
 * SeSkinButton5Click parses the cells back into the document. Formatting, editing and parsing all
 * meet in the cell text, so they have to agree on the decimal separator that
 * BoucleDecimalSeparator supplies.
 */
#include "assistants/ui/BoucleF.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "assistants/MelangeurEdit.h"
#include "document/DM.h"
#include "frame/FormTranslator.h"
#include "frame/ui/OkCancelRow.h"

namespace {

char BoucleDecimalSeparator() {
  // A separator must fit in one plain char, so a locale whose decimal point is longer or outside
  // ASCII falls back to '.'.
  const QString p = QLocale().decimalPoint();
  return p.size() == 1 && p[0].unicode() < 128 ? char(p[0].unicode()) : '.';
}

// Heights are edited through a float spin edit that takes the cell's text
// when editing starts and gives its text back when it ends.
class TBoucleSpinDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName("SuiFloatSpinEdit1");
    spin->setRange(0, 1000);
    spin->setDecimals(2);
    spin->setSingleStep(0.5);
    return spin;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* spin = static_cast<QDoubleSpinBox*>(editor);
    // Text that doesn't parse opens the editor at 0.
    const auto v = ParseLoopHeight(index.data().toString().toStdString(), BoucleDecimalSeparator());
    spin->setValue(double(v.value_or(0)));
    spin->setFocus();
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The editor's text is stored, not its number, so the cell keeps the locale's form, such as
    // "2,50" under a French locale, which ParseLoopHeight then reads with the same separator.
    model->setData(index, static_cast<QDoubleSpinBox*>(editor)->text());
  }
};

QString BoucleText(const char* key, const char* french) { return QString::fromStdString(FormText("BoucleForm", key, french)); }

}  // namespace

TBoucleForm::TBoucleForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("BoucleForm");
  setWindowTitle(BoucleText("Caption", "Réglage de la hauteur de boucle"));
  auto* box = new QVBoxLayout(this);
  BoucleGrid = new QTableWidget(DensityIndexCount, 2, this);
  BoucleGrid->setObjectName("BoucleGrid");
  BoucleGrid->setHorizontalHeaderLabels({BoucleText("IDS_0", "Valeur"), BoucleText("IDS_1", "mm")});
  BoucleGrid->verticalHeader()->hide();
  BoucleGrid->setItemDelegateForColumn(1, new TBoucleSpinDelegate(BoucleGrid));
  const char sep = BoucleDecimalSeparator();
  for (int r = 0; r < DensityIndexCount; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    // Leaving out the editable flag keeps the row number read-only.
    number->setFlags(Qt::ItemIsEnabled);
    BoucleGrid->setItem(r, 0, number);
    BoucleGrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(FormatLoopHeight(dm.Doc().PileHeights[std::size_t(r)], sep))));
  }
  box->addWidget(BoucleGrid, 1);
  AddOkCancelRow(this, box, [this] { SeSkinButton5Click(); });
  resize(260, 560);
}

void TBoucleForm::SeSkinButton5Click() {
  auto& heights = dm_.Doc().PileHeights;
  const char sep = BoucleDecimalSeparator();
  bool changed = false;
  for (int r = 0; r < DensityIndexCount; ++r) {
    const QTableWidgetItem* item = BoucleGrid->item(r, 1);
    const auto v = ParseLoopHeight(item ? item->text().toStdString() : std::string(), sep);
    // Unparsable cells and unchanged heights are both skipped, so pressing OK without a real
    // change doesn't mark the document modified.
    if (!v || *v == heights[std::size_t(r)]) continue;
    heights[std::size_t(r)] = *v;
    changed = true;
  }
  if (changed) dm_.SetModified(true);
  accept();
}
