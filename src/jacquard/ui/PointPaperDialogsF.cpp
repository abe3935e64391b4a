/*
 * Builds two dialogs, one to remove wefts from a range of picks and one to insert bands of rows or
 * columns, and leaves their answers in global variables. The caller sets the insertion limits
 * before it creates the insert dialog and reads the answers after the dialog closes. The removal
 * dialog hands over its values when OkBtnClick is called, while the insert dialog stores them
 * itself when one of its two buttons is pressed. Line numbers and the fill colour are stored from
 * 0, the insertion positions from 1 as typed.
 */
#include "jacquard/ui/PointPaperDialogsF.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/ui/TranslatedControl.h"

// Both ends are counted from 0 and belong to the range: picks 5 to 8 in the dialog are stored as 4
// and 7.
int PickRemovalFirstLine = 0, PickRemovalLastLine = 0;
// Read in the constructor of TInsertMECForm as upper limits, so later changes do not reach an open
// dialog. A limit of 0 still leaves the value 1.
int BandInsertMaxRow = 0, BandInsertMaxColumn = 0;
// Tells which half of the answer counts: true for the row values, false for the column values. The
// other half keeps what an earlier insertion left there.
bool BandInsertRows = true;
int BandInsertAfterRow = 0, BandInsertRowCount = 0, BandInsertAfterColumn = 0, BandInsertColumnCount = 0,
    BandInsertFillColour = 0;

// Entry k takes the letter at k - 1, so the third line reads "Trame 3" with letters[2]. The cap of
// 256 keeps the index inside the array, and a count of 0 or less gives an empty list.
std::vector<std::string> WeftRemovalItems(int latCodes, const std::array<std::string, 256>& letters) {
  std::vector<std::string> items;
  for (int k = 1; k <= std::min(latCodes, 256); ++k)
    items.push_back("Trame " + std::to_string(k) + "  (" + letters[std::size_t(k - 1)] + ")");
  return items;
}

namespace {

QSpinBox* PpdSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range must come before the value: a new spin box runs from 0 to 99 and would cut a last
  // pick of 500 down to 99.
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

}  // namespace

TRemoveitemFromMECForm::TRemoveitemFromMECForm(const std::vector<std::string>& items, int lines, QWidget* parent)
    : QDialog(parent) {
  FollowLanguage(this, "RemoveitemFromMECForm", "Caption", "Suppression de trames", "windowTitle");
  auto* top = new QVBoxLayout(this);
  top->addWidget(Following(new QLabel(this), "RemoveitemFromMECForm", "ListLabel", "Trames à supprimer"));
  list_ = new QListWidget(this);
  list_->setObjectName("ItemListBox");
  for (const auto& t : items) {
    auto* it = new QListWidgetItem(QString::fromStdString(t), list_);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
  }
  top->addWidget(list_);
  auto* zone = Following(new QGroupBox(this), "RemoveitemFromMECForm", "ZoneBox", "Zone d'action", "title");
  auto* form = new QFormLayout(zone);
  // With no lines the range would be upside down, so at least one pick is offered.
  const int most = std::max(1, lines);
  start_ = PpdSpin(zone, "StartEdit", 1, most, 1);
  end_ = PpdSpin(zone, "EndEdit", 1, most, most);
  form->addRow(Following(new QLabel(zone), "RemoveitemFromMECForm", "FirstPick", "1ere duite"), start_);
  form->addRow(Following(new QLabel(zone), "RemoveitemFromMECForm", "LastPick", "Derniere duite"), end_);
  top->addWidget(zone);
  auto* buttons = new QHBoxLayout;
  auto* ok = Following(new QPushButton(this), "MessageForm", "OK", "OK");
  auto* cancel = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  // Accepting only closes the dialog; the choices stay in its controls until OkBtnClick is called
  // on the form.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Item i of the list sets entry i of the mask. Entries beyond the list stay false, and items after
// the sixteenth are not looked at.
void TRemoveitemFromMECForm::OkBtnClick(std::array<bool, 16>& latMask) {
  PickRemovalFirstLine = start_->value() - 1;
  PickRemovalLastLine = end_->value() - 1;
  latMask.fill(false);
  for (int i = 0; i < std::min(list_->count(), 16); ++i) latMask[std::size_t(i)] = list_->item(i)->checkState() == Qt::Checked;
}

// Each group has its own button, and either one ends the dialog. The fill colour is shared by both
// and limited to 1 to 256, even when colours is 0 or larger than 256.
TInsertMECForm::TInsertMECForm(int colours, QWidget* parent) : QDialog(parent) {
  FollowLanguage(this, "InsertMECForm", "Caption", "Insertion de bandes", "windowTitle");
  auto* top = new QVBoxLayout(this);
  auto* rowsBox = Following(new QGroupBox(this), "InsertMECForm", "RowsBox", "Insertion horizontale", "title");
  auto* rf = new QFormLayout(rowsBox);
  afterRow_ = PpdSpin(rowsBox, "AfterRangee", 1, std::max(1, BandInsertMaxRow), 1);
  rows_ = PpdSpin(rowsBox, "NBRangee", 0, 1000000, 0);
  auto* validRow = Following(new QPushButton(rowsBox), "InsertMECForm", "Valider", "Valider");
  validRow->setObjectName("ValidRangee");
  rf->addRow(Following(new QLabel(rowsBox), "InsertMECForm", "AfterRow", "Apres la rangée :"), afterRow_);
  rf->addRow(Following(new QLabel(rowsBox), "InsertMECForm", "RowCount", "Nombre de rangées :"), rows_);
  rf->addRow(validRow);
  auto* colsBox = Following(new QGroupBox(this), "InsertMECForm", "ColumnsBox", "Insertion verticale", "title");
  auto* cf = new QFormLayout(colsBox);
  afterColumn_ = PpdSpin(colsBox, "AfterColonne", 1, std::max(1, BandInsertMaxColumn), 1);
  columns_ = PpdSpin(colsBox, "NBColonne", 0, 1000000, 0);
  auto* validColumn = Following(new QPushButton(colsBox), "InsertMECForm", "Valider", "Valider");
  validColumn->setObjectName("ValidColonne");
  cf->addRow(Following(new QLabel(colsBox), "InsertMECForm", "AfterColumn", "Apres la colonne :"), afterColumn_);
  cf->addRow(Following(new QLabel(colsBox), "InsertMECForm", "ColumnCount", "Nombre de colonnes :"), columns_);
  cf->addRow(validColumn);
  // Only the design's own colours: a fill past its palette would paint
  // cells no weave is given for.
  fill_ = PpdSpin(this, "FillColor", 1, std::clamp(colours, 1, 256), 1);
  auto* fillRow = new QFormLayout;
  fillRow->addRow(Following(new QLabel(this), "InsertMECForm", "FillColour", "Couleur de remplissage :"), fill_);
  top->addWidget(rowsBox);
  top->addWidget(colsBox);
  top->addLayout(fillRow);
  // The values are stored before accept, so they are in place once the caller learns that the
  // dialog was accepted.
  connect(validRow, &QPushButton::clicked, this, [this] {
    ValidRangeeClick();
    accept();
  });
  connect(validColumn, &QPushButton::clicked, this, [this] {
    ValidColonneClick();
    accept();
  });
}

void TInsertMECForm::ValidRangeeClick() {
  BandInsertRows = true;
  BandInsertAfterRow = afterRow_->value();
  BandInsertRowCount = rows_->value();
  // The spin box counts colours from 1 and the stored index from 0, so colour 1 becomes 0.
  BandInsertFillColour = fill_->value() - 1;
}

void TInsertMECForm::ValidColonneClick() {
  BandInsertRows = false;
  BandInsertAfterColumn = afterColumn_->value();
  BandInsertColumnCount = columns_->value();
  BandInsertFillColour = fill_->value() - 1;
}
