/*
 * Builds the technical section's modal dialogs and passes what the user typed to the cores that do
 * the work. Each opener at the end constructs a form on the stack and runs it. A form's OK or
 * validation handler calls its core and closes the dialog with accept(), while a refused
 * redistribution or pick list leaves it open. The numeric peg plan form edits nothing: it builds
 * its table once and shows, exports and prints that same copy. The forms share the document
 * through the data module, and the open section window, when there is one, through TechDobbyForm.
 */
#include "dobby/TechDialogsF.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "dobby/PickListRedeploy.h"
#include "dobby/ShaftRedistribution.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"

namespace {

// fromStdString reads the bytes as UTF-8, so the accented French literals passed here have to be
// UTF-8 too.
QString DialogText(const char* form, const char* key, const char* french) {
  return QString::fromStdString(FormText(form, key, french));
}

// The destination cells are edited with a spin box of the shaft numbers.
class TShaftSpinDelegate : public QStyledItemDelegate {
public:
  // The shaft count is a copy taken when the dialog is built, which is enough because the dialog
  // is modal.
  TShaftSpinDelegate(int shafts, QObject* parent) : QStyledItemDelegate(parent), shafts_(shafts) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* spin = new QSpinBox(parent);
    // With no shafts the upper bound would fall below the lower one; the maximum keeps the range
    // at 1..1.
    spin->setRange(1, std::max(shafts_, 1));
    spin->setSingleStep(1);
    return spin;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Text that is not a number gives 0 from toInt, which the spin box raises to its minimum of 1.
    static_cast<QSpinBox*>(editor)->setValue(index.data().toString().toInt());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The number is stored as plain decimal text, the same form std::to_string gives in
    // FirstMisplacedShaft, which compares the cells as strings.
    model->setData(index, QString::number(static_cast<QSpinBox*>(editor)->value()));
  }

private:
  int shafts_;
};

// Brings an open section up to date after the peg plan was rebuilt: column map first, then layout,
// then drawing, so that painting comes last. Does nothing when the section is closed.
void RefreshSection() {
  if (!TechDobbyForm) return;
  TechDobbyForm->BuildColumnMap();
  TechDobbyForm->LayoutViews();
  TechDobbyForm->RedrawAll();
}

}  // namespace

// --- Shaft redistribution ------------------------------------------------------------

TExchangeShaftForm::TExchangeShaftForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("ExchangeShaftForm");
  setWindowTitle(DialogText("ExchangeShaftForm", "Caption", "Redistribution des cadres"));
  // A negative count is taken as no shafts, giving an empty table.
  const int s = std::max(dm.Doc().ShaftCount, 0);
  grid_ = new QTableWidget(s, 2, this);
  grid_->setObjectName("EditGrid");
  grid_->setHorizontalHeaderLabels({DialogText("ExchangeShaftForm", "IDS_0", "Source"),
                                    DialogText("ExchangeShaftForm", "IDS_1", "Destination")});
  grid_->verticalHeader()->hide();
  // Row r stands for shaft r + 1. The destinations start equal to the sources, so pressing OK on
  // an untouched grid passes the check and exchanges nothing.
  for (int r = 0; r < s; ++r) {
    auto* source = new QTableWidgetItem(QString::number(r + 1));
    source->setFlags(source->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(r, 0, source);
    grid_->setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
  }
  // The table does not take ownership of a column delegate; making the grid its parent is what
  // gets it deleted.
  grid_->setItemDelegateForColumn(1, new TShaftSpinDelegate(s, grid_));
  auto* arrow = new QLabel("<-->", this);
  arrow->setObjectName("Label1");
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("okbTN");
  QPushButton* cancel = buttons->addButton(DialogText("ExchangeShaftForm", "Cancel", "Annuler"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("cANCELbTN");
  // The button box's accepted signal is left unconnected, so pressing OK closes the dialog only
  // through accept() in OkClick, after the check has passed.
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { OkClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(arrow);
  layout->addWidget(grid_);
  layout->addWidget(buttons);
}

// Collects the destination column in row order, so that destinations[r] belongs to shaft r + 1.
// With three shafts, the entries 2, 3, 1 are accepted and carried out as two exchanges, 1 with 3
// and then 2 with 3. The entries 2, 2, 1 are refused with a message naming shaft 2, the first
// number that does not occur exactly once.
void TExchangeShaftForm::OkClick() {
  std::vector<std::string> destinations;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    QTableWidgetItem* item = grid_->item(r, 1);
    // Spaces are trimmed because the check compares exact text. A missing cell becomes an empty
    // string, which matches no shaft number and so makes the check fail.
    destinations.push_back(item ? item->text().trimmed().toStdString() : std::string());
  }
  // RedistributeShafts has already shown its message when it returns false; the grid stays open
  // with its entries.
  if (!RedistributeShafts(dm_, destinations)) return;
  accept();
}

// --- Pick list -------------------------------------------------------------------------

TCartonClavierForm::TCartonClavierForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("CartonClavierForm");
  setWindowTitle(DialogText("CartonClavierForm", "Caption", "Redéploiment du carton"));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("okBtn");
  QPushButton* cancel = buttons->addButton(DialogText("CartonClavierForm", "Cancel", "Annuler"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("SeSkinButton6");
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { OkClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addWidget(buttons);
}

void TCartonClavierForm::OkClick() {
  // A refused list keeps the dialog and its text for a correction.
  if (!ApplyPickList(dm_, memo_->toPlainText().toStdString())) return;
  // The section is refreshed here, before closing, because ShowCartonClavierForm does no redrawing
  // of its own.
  RefreshSection();
  accept();
}

// --- Insertion -----------------------------------------------------------------------------

TInsertDobbyForm::TInsertDobbyForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("InsertDobbyForm");
  setWindowTitle(DialogText("InsertDobbyForm", "Caption", "Insertion"));
  auto* element = new QGroupBox(DialogText("InsertDobbyForm", "DobbyRG", "Element"), this);
  element->setObjectName("DobbyRG");
  dobbyRG_ = new QButtonGroup(this);
  auto* elementLayout = new QHBoxLayout(element);
  const QString items[2] = {DialogText("InsertDobbyForm", "PegPlanItem", "Carton"),
                            DialogText("InsertDobbyForm", "DraftingItem", "Rentrage")};
  // The button ids 0 and 1 are the values Item() returns and SetItem() looks up, so the order of
  // the two captions matters.
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(items[i], element);
    dobbyRG_->addButton(b, i);
    elementLayout->addWidget(b);
  }
  dobbyRG_->button(0)->setChecked(true);
  // In Jacquard mode the user cannot change the choice, which stays on the first button unless
  // SetItem() is called.
  element->setEnabled(!dm.Doc().JacquardMode);
  // Positions and counts both start at 1, so a count of zero cannot be entered. The boxes are
  // created as children of the dialog and move into their group when its layout takes them.
  auto spin = [this](const char* name, int max) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(1, max);
    s->setValue(1);
    return s;
  };
  AfterColonne = spin("AfterColonne", 10000000);
  NBColonne = spin("NBColonne", 1000000);
  AfterRangee = spin("AfterRangee", 1000000);
  NBRangee = spin("NBRangee", 100000000);
  // Builds one group of two labelled spin boxes and a button. The label pointers are passed by
  // reference because the labels are created here and stored in the form's fields; their texts
  // come later from DobbyRGClick. The member pointer lets both groups share this code.
  auto group = [this](const char* name, QLabel*& a, QSpinBox* after, QLabel*& b, QSpinBox* count, const char* button,
                      void (TInsertDobbyForm::*click)()) {
    auto* g = new QGroupBox(this);
    g->setObjectName(name);
    auto* l = new QGridLayout(g);
    a = new QLabel(g);
    b = new QLabel(g);
    auto* valid = new QPushButton(DialogText("InsertDobbyForm", "Valider", "Valider"), g);
    valid->setObjectName(button);
    // click is captured by value since this connection outlives the call to group.
    connect(valid, &QPushButton::clicked, this, [this, click] { RunGuarded([&] { (this->*click)(); }); });
    l->addWidget(a, 0, 0);
    l->addWidget(after, 0, 1);
    l->addWidget(b, 1, 0);
    l->addWidget(count, 1, 1);
    l->addWidget(valid, 2, 1);
    return g;
  };
  colonneGB_ = group("colonneGB", label3_, AfterColonne, label4_, NBColonne, "ValidColonne",
                     &TInsertDobbyForm::ValidColonneClick);
  rangeeGB_ = group("rangeeGB", label1_, AfterRangee, label2_, NBRangee, "ValidRangee",
                    &TInsertDobbyForm::ValidRangeeClick);
  // idClicked reports user clicks and not setChecked, which is why SetItem calls DobbyRGClick
  // itself.
  connect(dobbyRG_, &QButtonGroup::idClicked, this, [this](int) { DobbyRGClick(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(element);
  layout->addWidget(colonneGB_);
  layout->addWidget(rangeeGB_);
  // Gives the groups their first titles and labels, so it has to come after both have been built.
  DobbyRGClick();
}

// checkedId is -1 when no button is checked; that counts as item 0.
int TInsertDobbyForm::Item() const { return std::max(dobbyRG_->checkedId(), 0); }

void TInsertDobbyForm::SetItem(int item) {
  // Every value other than 1 selects item 0.
  dobbyRG_->button(item == 1 ? 1 : 0)->setChecked(true);
  DobbyRGClick();
}

// Gives the same two groups their meaning for the chosen element. For item 0 the column group
// inserts shafts and the row group picks; for item 1 the column group inserts ends and the row
// group shafts. The shaft texts therefore appear in both branches under the same keys, on
// different widgets.
void TInsertDobbyForm::DobbyRGClick() {
  auto t = [](const char* key, const char* french) { return DialogText("InsertDobbyForm", key, french); };
  if (Item() == 0) {
    colonneGB_->setTitle(t("IDS_2", "Insertion de cadres"));
    label3_->setText(t("IDS_25", "Apres le cadre :"));
    label4_->setText(t("IDS_27", "Nombre de cadres :"));
    rangeeGB_->setTitle(t("IDS_21", "Insertion de duites"));
    label1_->setText(t("IDS_28", "Apres la duite :"));
    label2_->setText(t("IDS_29", "Nombre de duites :"));
    rangeeGB_->setEnabled(true);
  } else {
    colonneGB_->setTitle(t("IDS_30", "Insertion de fils"));
    label3_->setText(t("IDS_32", "Apres le fil :"));
    label4_->setText(t("IDS_42", "Nombre de fils :"));
    rangeeGB_->setTitle(t("IDS_2", "Insertion de cadres"));
    label1_->setText(t("IDS_25", "Apres le cadre :"));
    label2_->setText(t("IDS_27", "Nombre de cadres :"));
    // With item 1 the row group inserts shafts, and it is open in Jacquard mode only.
    rangeeGB_->setEnabled(dm_.Doc().JacquardMode);
  }
}

// The typed position goes to the section's editor unchanged, counted from 1, and the last argument
// is true for item 0. The edit needs an open section; without one nothing is inserted, and the
// dialog still closes with OK. One opening of the dialog thus carries out one insertion, of
// columns or of rows.
void TInsertDobbyForm::ValidColonneClick() {
  if (TechDobbyForm) TechDobbyForm->Editor().InsertColumnsAfter(AfterColonne->value(), NBColonne->value(), Item() == 0);
  accept();
}

void TInsertDobbyForm::ValidRangeeClick() {
  if (TechDobbyForm) TechDobbyForm->Editor().InsertRowsAfter(AfterRangee->value(), NBRangee->value(), Item() == 0);
  accept();
}

// --- Numeric peg plan ----------------------------------------------------------------------

TPegPlanForm::TPegPlanForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("PegPlanForm");
  setWindowTitle(DialogText("PegPlanForm", "Caption", "Carton numérique"));
  auto* bar = new QToolBar(this);
  QAction* save = bar->addAction(DialogText("PegPlanForm", "ActSaveAs", "Exporter"));
  save->setObjectName("ActSaveAs");
  save->setToolTip(DialogText("PegPlanForm", "ActSaveAsHint", "Exporter le tableau en fichier Excell"));
  QAction* print = bar->addAction(DialogText("PegPlanForm", "ActPrint", "Imprimer"));
  print->setObjectName("ActPrint");
  connect(save, &QAction::triggered, this, [this] { RunGuarded([this] { SaveAs(); }); });
  connect(print, &QAction::triggered, this, [this] { RunGuarded([this] { Print(); }); });
  grid_ = new QTableWidget(this);
  grid_->setObjectName("PegPlanGrid");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  // Export and printing read data_ and not the cells, so a change typed into the table would not
  // reach them.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addWidget(grid_);
  resize(900, 500);
  FillGrid();
}

// Builds data_ from the document and copies it into the table. Even columns hold pair numbers, odd
// columns the lists, and two successive rows form one pair.
void TPegPlanForm::FillGrid() {
  data_ = BuildNumericPegPlan(dm_.Doc());
  grid_->clear();
  grid_->setColumnCount(TNumericPegPlanGrid::Columns);
  grid_->setRowCount(int(data_.Cells.size()));
  // Starting widths; the fit to the contents below replaces them.
  for (int c = 0; c < TNumericPegPlanGrid::Columns; ++c) grid_->setColumnWidth(c, c % 2 ? 160 : 40);
  for (int r = 0; r < int(data_.Cells.size()); ++r) {
    for (int c = 0; c < TNumericPegPlanGrid::Columns; ++c) {
      // This place is covered by the number cell above, which spans both rows: row 5 of column 2
      // lies under the cell of row 4.
      if (c % 2 == 0 && r % 2 == 1) continue;
      auto* item = new QTableWidgetItem(QString::fromStdString(data_.Cells[std::size_t(r)][std::size_t(c)]));
      item->setTextAlignment(Qt::AlignCenter);
      if (c % 2 == 0) {
        // The pair numbers are the grid's fixed cells.
        item->setBackground(palette().button());
        grid_->setSpan(r, c, 2, 1);
      }
      grid_->setItem(r, c, item);
    }
  }
  grid_->resizeColumnsToContents();
  // Adds four pixels to each fitted width so the text does not touch the cell borders.
  for (int c = 0; c < TNumericPegPlanGrid::Columns; ++c) grid_->setColumnWidth(c, grid_->columnWidth(c) + 4);
}

bool TPegPlanForm::SaveAs() {
  QFileDialog dialog(this);
  dialog.setObjectName("SaveDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(DialogText("PegPlanForm", "Filter", "Fichier Excell") + " (*.xlsx)");
  // Added by the dialog when the typed name has no extension.
  dialog.setDefaultSuffix("xlsx");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return ExportTo(dialog.selectedFiles().first());
}

// Writes data_ to the given path without asking anything, so it can be called apart from SaveAs. A
// failure is reported with the file name before false is returned.
bool TPegPlanForm::ExportTo(const QString& fileName) {
  if (ExportNumericPegPlan(data_, fileName.toStdString())) return true;
  UI().ShowMessage(DialogText("PegPlanForm", "ExportFailed", "Le tableau n'a pas pu être enregistré : ").toStdString() +
                       fileName.toStdString(),
                   TMsgKind::Error);
  return false;
}

// Draws the table page by page and returns the number of pages, or 0 when painting on the printer
// cannot start.
int PrintNumericPegPlan(const TNumericPegPlanGrid& data, QPrinter& printer, const std::string& title) {
  QPainter p;
  if (!p.begin(&printer)) return 0;
  QFont font("Arial", 9);
  p.setFont(font);
  // The metrics are taken for the printer; screen metrics would give rows far too low at print
  // resolution.
  const QFontMetrics fm(font, &printer);
  // Only the width and height are used: the painter's origin is already the corner of the
  // printable area.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int rowHeight = fm.height() * 3 / 2;
  const int top = 3 * fm.height();
  // The number columns a quarter of the list columns, as on screen (40 and 160).
  const int unit = page.width() / (5 * (1 + 4));
  // Each number column and its list column take five units. With a page width of 5000 the unit is
  // 200, so column 3 starts at 1 * 5 * 200 + 200 = 1200 and is 800 wide.
  const auto columnLeft = [unit](int c) { return (c / 2) * 5 * unit + (c % 2) * unit; };
  const auto columnWidth = [unit](int c) { return c % 2 ? 4 * unit : unit; };
  // With a text height of 100, rows are 150 high and the title band 300, so a page height of 3300
  // holds 3000 / 300 = 10 pairs. The minimum of 1 keeps the loop below advancing on a very low
  // page.
  const int pairsPerPage = std::max(1, (page.height() - top) / (2 * rowHeight));
  const int pairs = int(data.Cells.size()) / 2;
  int pages = 0;
  // An empty plan still gives one page with the title. With 23 pairs and 10 to a page, first takes
  // the values 0, 10 and 20, which makes three pages.
  for (int first = 0; first < std::max(pairs, 1); first += pairsPerPage) {
    // begin() has already opened the first page, so a new one is requested from the second on.
    if (pages++ > 0) printer.newPage();
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, page.width(), top), Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(title));
    for (int b = first; b < std::min(pairs, first + pairsPerPage); ++b) {
      // Counted from the page's first pair, so each page starts again just below the title.
      const int y = top + (b - first) * 2 * rowHeight;
      for (int c = 0; c < TNumericPegPlanGrid::Columns; ++c) {
        const int x = columnLeft(c), w = columnWidth(c);
        if (c % 2 == 0) {
          // The pair number over both rows, framed as one cell.
          const QRect cell(x, y, w, 2 * rowHeight);
          p.fillRect(cell, QColor(0xE9, 0xE9, 0xE9));
          p.drawRect(cell);
          // The number is read from the upper row of the pair, as FillGrid does.
          p.drawText(cell, Qt::AlignCenter, QString::fromStdString(data.Cells[std::size_t(2 * b)][std::size_t(c)]));
          continue;
        }
        for (int s = 0; s < 2; ++s) {
          const QRect cell(x, y + s * rowHeight, w, rowHeight);
          p.drawRect(cell);
          p.drawText(cell, Qt::AlignCenter, QString::fromStdString(data.Cells[std::size_t(2 * b + s)][std::size_t(c)]));
        }
      }
    }
  }
  p.end();
  return pages;
}

// Prints data_ as built when the dialog opened. A set hook replaces the print dialog and may
// adjust the printer; a refusal from either returns 0, the same value as a printer that cannot be
// started.
int TPegPlanForm::Print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(windowTitle());
  if (PegPlanPrintDialogHook) {
    if (!PegPlanPrintDialogHook(printer)) return 0;
  } else {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return 0;
  }
  return PrintNumericPegPlan(data_, printer, "Pegplan printed with Vexa-Weave - https://www.vexa-weave.example");
}

// --- Openers -------------------------------------------------------------------------------

bool ShowExchangeShaftForm(TDM& dm, QWidget* parent) {
  // Shafts are not redistributed in Jacquard mode, so the dialog is not even built.
  if (dm.Doc().JacquardMode) return false;
  TExchangeShaftForm form(dm, parent);
  if (form.exec() != QDialog::Accepted) return false;
  // OkClick changes the data without redrawing; after OK the open section is laid out again here
  // and the other views are told through the observers.
  if (TechDobbyForm) TechDobbyForm->FormResize();
  dm.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
  return true;
}

bool ShowCartonClavierForm(TDM& dm, QWidget* parent) {
  TCartonClavierForm form(dm, parent);
  return form.exec() == QDialog::Accepted;
}

bool ShowInsertDobbyForm(TDM& dm, QWidget* parent) {
  TInsertDobbyForm form(dm, parent);
  return form.exec() == QDialog::Accepted;
}

void ShowPegPlanForm(TDM& dm, QWidget* parent) {
  if (dm.Doc().JacquardMode) return;
  TPegPlanForm form(dm, parent);
  form.exec();
}
