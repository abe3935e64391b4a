/*
 * Edits two lists of the document, the care symbols and the bar codes, in grids whose row 0 holds
 * the titles and whose row r stands for colourway r. The constructors copy the document's texts
 * into the cells, and the OK handlers read the cells back, write the list as a whole and mark the
 * document modified. The care grid holds symbol indexes as text, which its delegate turns into
 * pictures and picker entries. OK counts the colourways afresh, so their number must not change
 * while a dialog is open.
 */
#include "catalogue/ui/CareCodesF.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/CareCodes.h"
#include "document/DM.h"
#include "reports/CareSymbols.h"
#include "reports/ReportDisplayList.h"
#include "reports/ReportObjects.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"
#include "reports/ui/ReportPainter.h"
#include "frame/ui/TranslatedControl.h"

namespace {

constexpr int SymbolW = CareSymbolWidth, SymbolH = CareSymbolHeight;

// The position is the kind: a title, its form key and CareSymbolNames(kind) must agree on it, and
// kind k is shown in grid column k + 1.
constexpr const char* KindHeaders[] = {"Lavage", "Chlorage", "Repassage", "Nettoyage", "Sechage"};
constexpr const char* KindKeys[] = {"Washing", "Bleaching", "Ironing", "Cleaning", "Tumbler"};

QString FormQ(const char* form, const std::string& key, const char* french) { return Q(FormText(form, key, french)); }

// The image picker of a symbol column: the column's pictures with their names.
class TCarePickerDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Column c edits kind c - 1; the number column and the title row get no editor. An entry's
  // position in the list is the symbol index that setModelData stores, so the entries must stay in
  // the order of CareSymbolNames.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int kind = index.column() - 1;
    if (kind < 0 || kind >= CareKinds || index.row() < 1) return nullptr;
    auto* box = new QComboBox(parent);
    box->setObjectName(QString("Picker%1").arg(kind));
    box->setIconSize(QSize(SymbolW, SymbolH));
    const auto& names = CareSymbolNames(kind);
    for (int i = 0; i < int(names.size()); ++i) box->addItem(QIcon(CareSymbolPicture(kind, i)), Q(names[std::size_t(i)]));
    box->view()->setMinimumWidth(kind == 3 ? 300 : 200);
    // Integer division: entries of 25 + 4 pixels give 200 / 29 = 6 visible ones, and the list
    // scrolls beyond that.
    box->setMaxVisibleItems(200 / (SymbolH + 4));
    return box;
  }
  // An empty or non-numeric text, or an index outside the list, opens the picker on its first
  // entry.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    bool ok = false;
    const int v = index.data().toString().toInt(&ok);
    auto* box = static_cast<QComboBox*>(editor);
    box->setCurrentIndex(ok && v >= 0 && v < box->count() ? v : 0);
  }
  // Stores the position as decimal text, the form that paint and setEditorData parse.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, QString::number(static_cast<QComboBox*>(editor)->currentIndex()));
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int kind = index.column() - 1;
    if (kind < 0 || index.row() < 1) return QStyledItemDelegate::paint(p, option, index);
    // The cell shows its symbol, never its text.
    p->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight() : option.palette.base());
    // An empty cell, a text that is no number and an index without a picture all end with the
    // background alone.
    const QString text = index.data().toString();
    if (text.isEmpty()) return;
    bool ok = false;
    const int v = text.toInt(&ok);
    const QPixmap pic = ok ? CareSymbolPicture(kind, v) : QPixmap();
    if (pic.isNull()) return;
    // In a rectangle 64 wide and 30 high the picture starts 17 from the left and 2 from the top,
    // as the halves are cut to whole pixels.
    const int x = option.rect.left() + (option.rect.width() - SymbolW) / 2;
    const int y = option.rect.top() + (option.rect.height() - SymbolH) / 2;
    p->drawPixmap(x, y, pic);
  }
};

// Fills column 0 only, with an empty corner and then 1, 2, 3..., enabled but neither selectable
// nor editable. The other cells have no item until the caller sets one, so item() returns null for
// them.
QTableWidget* ColourwayGrid(QWidget* parent, int rows, int columns) {
  auto* g = new QTableWidget(rows, columns, parent);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  for (int r = 0; r < rows; ++r) {
    auto* item = new QTableWidgetItem(r == 0 ? QString() : QString::number(r));
    item->setFlags(Qt::ItemIsEnabled);
    g->setItem(r, 0, item);
  }
  return g;
}

// Cancel is wired here, but OK is left to the caller, which has to write the cells before it
// closes the dialog. The returned row has no owner until the caller adds it to a layout.
QHBoxLayout* OkCancel(QDialog* d, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout;
  ok = new QPushButton(d);
  ok->setObjectName("OkBtn");
  FollowLanguage(ok, "MessageForm", "OK", "OK");
  cancel = new QPushButton(d);
  cancel->setObjectName("CancelBtn");
  FollowLanguage(cancel, "MessageForm", "Cancel", "Annuler");
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  return row;
}

// Sizes both the grids and the lists written back. A negative count gives 0, which leaves a grid
// with its title row only.
int ColourwayRows(const TDM& dm) { return std::clamp(dm.Doc().ColourwayCount, 0, MaxColourways); }

}  // namespace

QPixmap CareSymbolPicture(int kind, int index) {
  if (kind < 0 || kind >= CareKinds || index < 0 || index >= int(CareSymbolNames(kind).size())) return {};
  // The report's care label draws the same items.
  TDisplayPage page{SymbolW * CareSymbolUnits, SymbolH * CareSymbolUnits, CareSymbolItems(kind, index)};
  QPixmap pm(SymbolW, SymbolH);
  // A new pixmap has undefined contents; the transparent ground also lets the delegate's highlight
  // show around the symbol.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // The page measures CareSymbolUnits to a pixel, so this scale fits it exactly to SymbolW by
  // SymbolH.
  PaintDisplayPage(p, page, 1.0 / CareSymbolUnits);
  return pm;
}

TEntretienForm::TEntretienForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("EntretienForm");
  setWindowTitle(FormQ("EntretienForm", "Caption", "Codes d'entretien"));
  auto* box = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  ActApplyToAll = new QAction(FormQ("EntretienForm", "ActApplyToAll", "Appliquer le même code sur toutes les variantes"), this);
  ActApplyToAll->setObjectName("ActApplyToAll");
  bar->addAction(ActApplyToAll);
  box->addWidget(bar);
  const int n = ColourwayRows(dm);
  AdvStringGrid1 = ColourwayGrid(this, n + 1, 6);
  AdvStringGrid1->setObjectName("AdvStringGrid1");
  // A view does not own its delegate; the grid as parent is what deletes it.
  AdvStringGrid1->setItemDelegate(new TCarePickerDelegate(AdvStringGrid1));
  AdvStringGrid1->setColumnWidth(0, 30);
  for (int c = 1; c <= 5; ++c) AdvStringGrid1->setColumnWidth(c, 64);
  AdvStringGrid1->verticalHeader()->setDefaultSectionSize(30);
  AdvStringGrid1->setRowHeight(0, 22);
  AdvStringGrid1->item(0, 0)->setText(FormQ("EntretienForm", "Var", "Var"));
  for (int k = 0; k < CareKinds; ++k) {
    auto* h = new QTableWidgetItem(FormQ("EntretienForm", KindKeys[k], KindHeaders[k]));
    h->setFlags(Qt::ItemIsEnabled);
    AdvStringGrid1->setItem(0, k + 1, h);
  }
  // Indexed for each of the n colourways below, so CareRowsOf must return at least n rows.
  const auto rows = CareRowsOf(dm.Doc());
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < CareKinds; ++k)
      AdvStringGrid1->setItem(i + 1, k + 1, new QTableWidgetItem(Q(rows[std::size_t(i)][std::size_t(k)])));
  // A column is as wide as its title needs in the language, 64 at least.
  int columns = 0;
  for (int c = 1; c <= CareKinds; ++c) {
    AdvStringGrid1->resizeColumnToContents(c);
    AdvStringGrid1->setColumnWidth(c, std::max(64, AdvStringGrid1->columnWidth(c)));
    columns += AdvStringGrid1->columnWidth(c);
  }
  box->addWidget(AdvStringGrid1, 1);
  box->addLayout(OkCancel(this, OkBtn, CancelBtn));
  connect(ActApplyToAll, &QAction::triggered, this, [this] { ActApplyToAllExecute(); });
  // The dialog closes only when RunGuarded returns true; otherwise it stays open with its edits.
  connect(OkBtn, &QPushButton::clicked, this, [this] {
    if (RunGuarded([this] { OkBtnClick(); })) accept();
  });
  // With five columns of 64 the width is 30 + 320 + 40 = 390. The height grows by 30 a colourway
  // up to ten, 420 in all; further rows scroll.
  resize(30 + columns + 40, 120 + 30 * std::min(n, 10));
}

// Copies colourway 1 over the others, empty cells included, so an empty symbol there clears that
// column. Only the cells change, and Cancel still drops the result. With fewer than two colourways
// there is nothing to copy to.
void TEntretienForm::ActApplyToAllExecute() {
  if (AdvStringGrid1->rowCount() <= 2) return;
  for (int r = 2; r < AdvStringGrid1->rowCount(); ++r)
    for (int c = 1; c <= CareKinds; ++c) AdvStringGrid1->item(r, c)->setText(AdvStringGrid1->item(1, c)->text());
}

// Relies on the constructor having put an item in each cell, as item() is used without a null
// check. List position i is grid row i + 1.
void TEntretienForm::OkBtnClick() {
  std::vector<TCareRow> rows(std::size_t(ColourwayRows(dm_)));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < CareKinds; ++k)
      rows[i][std::size_t(k)] = AdvStringGrid1->item(int(i) + 1, k + 1)->text().toStdString();
  WriteCareRows(dm_.Doc(), rows);
  dm_.SetModified(true);
}

TBarcodeForm::TBarcodeForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("BarcodeForm");
  setWindowTitle(FormQ("BarcodeForm", "Caption", "Code barre"));
  auto* box = new QVBoxLayout(this);
  const int n = ColourwayRows(dm);
  Grid = ColourwayGrid(this, n + 1, 2);
  Grid->setObjectName("Grid");
  Grid->setColumnWidth(0, 30);
  Grid->setColumnWidth(1, 161);
  Grid->item(0, 0)->setText(FormQ("BarcodeForm", "Var", "Var"));
  auto* h = new QTableWidgetItem(FormQ("BarcodeForm", "CodeTitle", "Code"));
  h->setFlags(Qt::ItemIsEnabled);
  Grid->setItem(0, 1, h);
  const auto codes = BarCodesOf(dm.Doc());
  for (int i = 0; i < n; ++i) Grid->setItem(i + 1, 1, new QTableWidgetItem(Q(codes[std::size_t(i)])));
  box->addWidget(Grid, 1);
  Preview = new QLabel(this);
  Preview->setObjectName("Preview");
  Preview->setMinimumHeight(60);
  Preview->setAlignment(Qt::AlignCenter);
  box->addWidget(Preview);
  box->addLayout(OkCancel(this, OkBtn, CancelBtn));
  // Connected after the grid is filled, so that filling draws no previews. One signal follows the
  // move to another row, the other an edit of the code.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this] { UpdatePreview(); });
  connect(Grid, &QTableWidget::itemChanged, this, [this] { UpdatePreview(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] {
    if (RunGuarded([this] { OkBtnClick(); })) accept();
  });
  // Comes after the connections, so this change of cell draws the first preview.
  if (n > 0) Grid->setCurrentCell(1, 1);
  resize(260, 200 + 24 * std::min(n, 10));
}

// No current row (-1), the title row, a missing item and a text for which EncodeBarCode returns
// null all clear the label.
void TBarcodeForm::UpdatePreview() {
  const int row = Grid->currentRow();
  const QTableWidgetItem* item = row >= 1 ? Grid->item(row, 1) : nullptr;
  auto px = item ? EncodeBarCode("code128", item->text().toStdString()) : nullptr;
  if (!px) {
    Preview->clear();
    return;
  }
  // The image only refers to the bytes of px, without copying them, so px must live until the
  // pixmap is made.
  const QImage image(px->Rgba.data(), px->Width, px->Height, px->Width * 4, QImage::Format_RGBA8888);
  // Doubled in width up to 240 and stretched to a height of 50 whatever its proportions: 100 wide
  // becomes 200, 150 becomes 240.
  Preview->setPixmap(QPixmap::fromImage(image.scaled(std::min(px->Width * 2, 240), 50)));
}

void TBarcodeForm::OkBtnClick() {
  std::vector<std::string> codes(std::size_t(ColourwayRows(dm_)));
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A row without an item is written as an empty code, which keeps the later codes at their own
    // colourways.
    const QTableWidgetItem* item = Grid->item(int(i) + 1, 1);
    codes[i] = item ? item->text().toStdString() : std::string();
  }
  WriteBarCodes(dm_.Doc(), codes);
  dm_.SetModified(true);
}
