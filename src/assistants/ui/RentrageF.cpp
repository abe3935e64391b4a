/*
 * Shows the records of DraftTable in a grid and keeps the table's cursor on the record of the
 * current row, so that edits, deletion and use of a drafting act on what is highlighted. Row and
 * record are matched by the Name field. Reload rebuilds the grid through the search conditions,
 * SelectRow moves the cursor, CellEdited passes typed text on and Navigate serves the buttons;
 * UpdateButtons then follows the table's state. The loading_ flag silences the grid's signals
 * while code fills it, since they would otherwise post or edit records.
 */
#include "assistants/ui/RentrageF.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "assistants/DraftingLibrary.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "document/DatabaseTables.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"
#include "frame/ui/TranslatedControl.h"

// Points to the form from construction until done() or the destructor clears it.
QPointer<TRentrageForm> RentrageForm;

namespace {

enum TColumn { cName, cShafts, cDrafting, cReed, cComments, ColumnCount };
// Indexed by TColumn, for reading records into the grid as well as for writing edits back. The
// order has to match the enum and the header labels.
const char* const FieldOfColumn[ColumnCount] = {"Name", "NBShaft", "DraftingRepeat", "ReedRepeat", "Comments"};

// The values are positions in NavEntries and Navigator, and Navigate receives them as plain
// integers. A new button needs an entry at the same place in the enum and the table, and the loop
// bound and the array size of 10 raised.
enum TNavButton { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
struct TNavEntry {
  const char* Name;
  const char* Glyph;
  const char* Hint;
};
constexpr TNavEntry NavEntries[] = {
    {"NavFirst", "|<", "Premier Rentrage"},    {"NavPrior", "<", "Precedent Rentrage"},
    {"NavNext", ">", "Rentrage Suivant"},      {"NavLast", ">|", "Dernier Rentrage"},
    {"NavInsert", "+", "Inserer Rentrage"},    {"NavDelete", "-", "Supprimer Rentrage"},
    {"NavEdit", "^", "Modifier Rentrage"},     {"NavPost", "\u2713", "Sauver Modifications"},
    {"NavCancel", "\u2717", "Annuler Modifications"}, {"NavRefresh", "\u21bb", "Rafraichir"}};

QComboBox* OperatorList(QWidget* parent, const char* name) {
  auto* cb = new QComboBox(parent);
  cb->setObjectName(name);
  // The chosen text itself goes into the search as the operator, so these spellings are data and
  // are not translated.
  cb->addItems({"=", "<", "=<", ">", ">="});
  cb->setCurrentIndex(0);
  return cb;
}

std::string RentrageText(const char* key, const char* text) { return FormText("RentrageForm", key, text); }

}  // namespace

// The widgets come first, then the translator whose callbacks reach into them, and the first
// Reload last, because it ends in UpdateButtons, which uses the navigation, search and use
// buttons.
TRentrageForm::TRentrageForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("RentrageForm");
  setWindowTitle(QString::fromUtf8("Bibliothèque de rentrage"));
  auto* box = new QVBoxLayout(this);

  auto* nav = new QHBoxLayout;
  for (int i = 0; i < 10; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(NavEntries[i].Name);
    b->setText(QString::fromUtf8(NavEntries[i].Glyph));
    b->setToolTip(NavEntries[i].Hint);
    b->setMinimumWidth(28);
    // The index is captured by value, so each button keeps its own number after the loop has moved
    // on.
    connect(b, &QToolButton::clicked, this, [this, i] { Navigate(i); });
    Navigator[std::size_t(i)] = b;
    nav->addWidget(b);
  }
  nav->addStretch();
  box->addLayout(nav);

  Grid = new QTableWidget(0, ColumnCount, this);
  Grid->setObjectName("DBCtrlGrid1");
  Grid->setHorizontalHeaderLabels({"Nom", "Nb cadres :", "Rapport Rentrage :", "Rapport Piquage :", "Commentaires"});
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->verticalHeader()->setVisible(false);
  Grid->horizontalHeader()->setSectionResizeMode(cComments, QHeaderView::Stretch);
  for (int c : {cShafts, cDrafting, cReed}) Grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  Grid->setColumnWidth(cName, 160);
  // Four records at a time.
  Grid->setMinimumHeight(Grid->horizontalHeader()->sizeHint().height() + 4 * Grid->verticalHeader()->defaultSectionSize() + 4);
  Grid->setMinimumWidth(620);
  box->addWidget(Grid, 1);
  // Moving sideways within a row keeps the record, so only a change of row moves the table.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (!loading_ && row != previous) SelectRow(row);
  });
  // This signal also fires when code places an item in the grid; without the loading_ test,
  // filling the grid would put the table into edit mode.
  connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
    if (!loading_) CellEdited(row, column);
  });

  auto* search = new QGroupBox("Recherche", this);
  search->setObjectName("SearchBox");
  auto* grid = new QGridLayout(search);
  NomEdit = new QLineEdit(search);
  NomEdit->setObjectName("NomEdit");
  NBCadresEdit = new QLineEdit(search);
  NBCadresEdit->setObjectName("NBCadresEdit");
  RapportEdit = new QLineEdit(search);
  RapportEdit->setObjectName("RapportEdit");
  opname = OperatorList(search, "opname");
  opcadre = OperatorList(search, "opcadre");
  oprapport = OperatorList(search, "oprapport");
  auto* nameLabel = new QLabel("Nom :", search);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(opname, 0, 1);
  grid->addWidget(NomEdit, 0, 2);
  auto* shaftsLabel = new QLabel("Nb cadres :", search);
  grid->addWidget(shaftsLabel, 1, 0);
  grid->addWidget(opcadre, 1, 1);
  grid->addWidget(NBCadresEdit, 1, 2);
  auto* repeatLabel = new QLabel("Rapport Rentrage :", search);
  grid->addWidget(repeatLabel, 2, 0);
  grid->addWidget(oprapport, 2, 1);
  grid->addWidget(RapportEdit, 2, 2);
  FindBtn = new QPushButton("Chercher", search);
  FindBtn->setObjectName("FindBtn");
  ClearFindBtn = new QPushButton("Enlever", search);
  ClearFindBtn->setObjectName("ClearFindBtn");
  grid->addWidget(FindBtn, 0, 3);
  grid->addWidget(ClearFindBtn, 1, 3);
  connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(); });
  connect(ClearFindBtn, &QPushButton::clicked, this, [this] { ClearFindBtnClick(); });

  auto* foot = new QHBoxLayout;
  foot->addWidget(search, 1);
  UseRentrageBtn = new QPushButton("Utiliser", this);
  UseRentrageBtn->setObjectName("UseRentrageBtn");
  UseRentrageBtn->setToolTip("Utiliser ce rentrage");
  // Push buttons in a QDialog are auto default, so Return in a search field could otherwise press
  // this one and change the fabric.
  UseRentrageBtn->setAutoDefault(false);
  foot->addWidget(UseRentrageBtn, 0, Qt::AlignBottom);
  box->addLayout(foot);
  connect(UseRentrageBtn, &QPushButton::clicked, this, [this] { UseRentrageBtnClick(); });

  translator_ = std::make_unique<TFormTranslator>("RentrageForm");
  translator_->Add("Caption", "Bibliothèque de rentrage", [this](const std::string& t) { setWindowTitle(Q(t)); });
  translator_->Add("FindBtn", "Chercher", [this](const std::string& t) { FindBtn->setText(Q(t)); });
  translator_->Add("ClearFindBtn", "Enlever", [this](const std::string& t) { ClearFindBtn->setText(Q(t)); });
  translator_->Add("UseRentrageBtn.Hint", "Utiliser ce rentrage", [this](const std::string& t) { UseRentrageBtn->setToolTip(Q(t)); });
  AddTranslated(*translator_, UseRentrageBtn, "UseRentrageBtn", "Utiliser");
  AddTranslated(*translator_, search, "SearchBox", "Recherche", "title");
  AddTranslated(*translator_, nameLabel, "NameLabel", "Nom :");
  AddTranslated(*translator_, shaftsLabel, "ShaftsLabel", "Nb cadres :");
  AddTranslated(*translator_, repeatLabel, "RepeatLabel", "Rapport Rentrage :");
  // The shaft and repeat columns share their keys with the search labels, so one translation
  // serves both places.
  const char* const columns[][2] = {{"NameColumn", "Nom"},
                                    {"ShaftsLabel", "Nb cadres :"},
                                    {"RepeatLabel", "Rapport Rentrage :"},
                                    {"DentingColumn", "Rapport Piquage :"},
                                    {"CommentColumn", "Commentaires"}};
  for (int c = 0; c < 5; ++c)
    translator_->Add(columns[c][0], columns[c][1], [this, c](const std::string& t) {
      if (QTableWidgetItem* h = Grid->horizontalHeaderItem(c)) h->setText(Q(t));
    });
  // The buttons are found again by object name. Only the tooltip is translated, under a key such
  // as "NavFirst.Hint"; the glyph stays.
  for (const TNavEntry& e : NavEntries)
    if (auto* b = findChild<QToolButton*>(e.Name)) AddTranslated(*translator_, b, std::string(e.Name) + ".Hint", e.Hint, "toolTip");
  translator_->Attach();

  RentrageForm = this;
  Reload();
}

// The pointer is cleared only if it still refers to this form, since a newer one may have taken it
// over.
TRentrageForm::~TRentrageForm() {
  if (RentrageForm == this) RentrageForm = nullptr;
}

// Gives null while the table is not open. The callers test for that, and the form then shows an
// empty grid with its buttons disabled.
TDataSet* TRentrageForm::Table() const {
  TDataSet& t = dm_.Tables().DraftTable;
  return t.Active() ? &t : nullptr;
}

// Walks the whole table and adds a row for each record that passes the filter, then puts the
// selection and the table's cursor back together. It is also the way back to a consistent view
// after a post, cancel, delete or refresh.
void TRentrageForm::Reload() {
  TDataSet* t = Table();
  loading_ = true;
  Grid->setRowCount(0);
  if (t) {
    RunGuarded([&] {
      // The name is kept before the walk moves the cursor, so that the same record can be selected
      // again afterwards.
      const std::string current = t->IsEmpty() ? std::string() : t->AsString("Name");
      const std::vector<std::string> lines = [this] {
        std::vector<std::string> v;
        for (const QString& c : Conditions) v.push_back(c.toStdString());
        return v;
      }();
      int currentRow = -1;
      for (t->First(); !t->Eof(); t->Next()) {
        const std::string name = t->AsString("Name");
        // The filter works here, on what reaches the grid. The table itself is not narrowed, so it
        // can hold records while the grid is empty.
        if (filtered_ && !DraftingFilterAccepts(lines, name, t->AsInteger("NBShaft"), t->AsInteger("DraftingRepeat")))
          continue;
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        for (int c = 0; c < ColumnCount; ++c) {
          auto* item = new QTableWidgetItem(Q(t->AsString(FieldOfColumn[c])));
          // The counts are shown read only; name and comments stay editable, the same two columns
          // that CellEdited accepts.
          if (c != cName && c != cComments) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
          Grid->setItem(row, c, item);
        }
        if (name == current) currentRow = row;
      }
      if (Grid->rowCount() > 0) {
        // If the earlier record is gone or filtered out, currentRow is still -1 and the first row
        // is taken.
        const int row = currentRow >= 0 ? currentRow : 0;
        Grid->setCurrentCell(row, cName);
        // The walk left the table at its end, and the selection signal is ignored during loading,
        // so the cursor has to be moved explicitly.
        t->Locate("Name", {Grid->item(row, cName)->text().toStdString()});
      }
    });
  }
  loading_ = false;
  UpdateButtons();
}

// Runs when the current row changes. A pending edit or insert is posted before the cursor moves,
// so leaving a row saves it; Cancel has to be pressed before that to drop the change.
void TRentrageForm::SelectRow(int row) {
  TDataSet* t = Table();
  if (!t || row < 0 || row >= Grid->rowCount()) return;
  RunGuarded([&] {
    if (t->State() != TDataSetState::Browse) t->Post();
    t->Locate("Name", {Grid->item(row, cName)->text().toStdString()});
  });
  UpdateButtons();
}

void TRentrageForm::CellEdited(int row, int column) {
  TDataSet* t = Table();
  // SetValue writes to the record under the cursor, which belongs to the current row, so a change
  // in another row must not get through.
  if (!t || (column != cName && column != cComments) || row != Grid->currentRow()) return;
  RunGuarded([&] {
    // A table already in edit or insert state stays there, so several cells can be changed before
    // one Post.
    if (t->State() == TDataSetState::Browse) t->Edit();
    t->SetValue(FieldOfColumn[column], Grid->item(row, column)->text().toStdString());
  });
  UpdateButtons();
}

// The four moves only set the current cell; the grid's signal then calls SelectRow, which moves
// the table. The other buttons act on the table directly and, apart from insert and edit, rebuild
// the grid.
void TRentrageForm::Navigate(int button) {
  TDataSet* t = Table();
  if (!t) return;
  const int row = Grid->currentRow(), last = Grid->rowCount() - 1;
  RunGuarded([&] {
    switch (button) {
      case nbFirst: Grid->setCurrentCell(0, cName); break;
      case nbPrior: Grid->setCurrentCell(std::max(row - 1, 0), cName); break;
      // The target stays within the grid: with 5 rows last is 4, so from row 4 the minimum of 5
      // and 4 keeps row 4.
      case nbNext: Grid->setCurrentCell(std::min(row + 1, last), cName); break;
      case nbLast: Grid->setCurrentCell(last, cName); break;
      case nbInsert: {
        // The data module fills the counts from the fabric; the name is typed in the new row.
        t->Append();
        // Without this flag, setCurrentCell below would reach SelectRow, which would post the new
        // record before its name is typed.
        loading_ = true;
        const int at = Grid->rowCount();
        Grid->insertRow(at);
        for (int c = 0; c < ColumnCount; ++c) {
          auto* item = new QTableWidgetItem(Q(t->AsString(FieldOfColumn[c])));
          if (c != cName && c != cComments) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
          Grid->setItem(at, c, item);
        }
        Grid->setCurrentCell(at, cName);
        loading_ = false;
        // Opened after loading_ is cleared, so that the typed name passes through CellEdited into
        // the appended record.
        Grid->editItem(Grid->item(at, cName));
        break;
      }
      case nbDelete:
        // A record still being inserted is not stored yet, so it is dropped by Cancel without a
        // question.
        if (t->IsEmpty() || t->State() == TDataSetState::Insert) {
          t->Cancel();
        } else if (UI().Ask("Supprimer l'enregistrement ?", TMsgButtons::YesNo, TMsgKind::Confirmation) == TAnswer::Yes) {
          t->Delete();
        }
        Reload();
        break;
      // Only the table's state changes here; UpdateButtons below then enables Post and Cancel.
      case nbEdit: t->Edit(); break;
      case nbPost:
        t->Post();
        Reload();
        break;
      case nbCancel:
        t->Cancel();
        Reload();
        break;
      case nbRefresh:
        t->Refresh();
        Reload();
        break;
    }
  });
  UpdateButtons();
}

// Moving, inserting, refreshing and using a drafting need a table at rest, while Post and Cancel
// need a pending edit or insert. Delete works in both states, because during an insert it acts as
// a cancel.
void TRentrageForm::UpdateButtons() {
  TDataSet* t = Table();
  const bool browsing = t && t->State() == TDataSetState::Browse;
  const bool editing = t && !browsing;
  const int row = Grid->currentRow(), rows = Grid->rowCount();
  // An empty grid has current row -1, which disables all four moves.
  Navigator[nbFirst]->setEnabled(browsing && row > 0);
  Navigator[nbPrior]->setEnabled(browsing && row > 0);
  Navigator[nbNext]->setEnabled(browsing && row >= 0 && row < rows - 1);
  Navigator[nbLast]->setEnabled(browsing && row >= 0 && row < rows - 1);
  Navigator[nbInsert]->setEnabled(browsing);
  Navigator[nbDelete]->setEnabled(t && rows > 0);
  Navigator[nbEdit]->setEnabled(browsing && rows > 0);
  Navigator[nbPost]->setEnabled(editing);
  Navigator[nbCancel]->setEnabled(editing);
  Navigator[nbRefresh]->setEnabled(browsing);
  UseRentrageBtn->setEnabled(browsing && rows > 0);
  FindBtn->setEnabled(t != nullptr);
  ClearFindBtn->setEnabled(t != nullptr);
}

// Turns the three fields and their operators into condition lines, which Reload hands to
// DraftingFilterAccepts. If no line results, the filter is off and the full list returns.
void TRentrageForm::FindBtnClick() {
  TDraftingSearch s;
  s.Name = NomEdit->text().toStdString();
  s.NameOp = opname->currentText().toStdString();
  s.Shafts = NBCadresEdit->text().toStdString();
  s.ShaftsOp = opcadre->currentText().toStdString();
  s.Repeat = RapportEdit->text().toStdString();
  s.RepeatOp = oprapport->currentText().toStdString();
  Conditions.clear();
  for (const std::string& line : DraftingFilterLines(s)) Conditions << Q(line);
  filtered_ = !Conditions.isEmpty();
  Reload();
}

// Drops the conditions but leaves the search fields as typed, so the same search can be run again.
void TRentrageForm::ClearFindBtnClick() {
  Conditions.clear();
  filtered_ = false;
  Reload();
}

void TRentrageForm::UseRentrageBtnClick() {
  TDataSet* t = Table();
  // The grid is tested as well as the table, because a search without matches leaves nothing
  // selected although records exist.
  if (!t || t->IsEmpty() || Grid->rowCount() == 0) return;
  RunGuarded([&] {
    // The snapshot is taken once per form, before the first drafting is used. Trying three
    // draftings in a row therefore takes one snapshot, of the fabric as it was before the first.
    if (undoPending_) {
      undoPending_ = false;
      dm_.TakeUndoSnapshot();
    }
    switch (UseLibraryDrafting(dm_, t->AsBytes("Data"))) {
      case TLibraryDraftingResult::NotADraftingFile:
      // Both failures give the same message and return before the dobby views are laid out again.
      case TLibraryDraftingResult::Refused:
        UI().ShowMessage(RentrageText("IDS_1", "Not a Drafting File"), TMsgKind::Error);
        return;
      case TLibraryDraftingResult::Used: break;
    }
    if (TechDobbyForm) TechDobbyForm->LayoutViews();
  });
}

// QDialog's accept() and reject() both end here, so the clean-up covers each way of closing. The
// global pointer is cleared here too, as the object may outlive its closing.
void TRentrageForm::done(int result) {
  // An unfinished edit is dropped with the form, as is the search.
  if (TDataSet* t = Table()) t->Cancel();
  Conditions.clear();
  filtered_ = false;
  RentrageForm = nullptr;
  QDialog::done(result);
}
