/*
 * Edits a private copy of the machine's function table, held in the check states of a grid. The
 * constructor builds the grid and fills it from the owner's machine; opening a file replaces the
 * check states, and saving writes them to a file, both without touching the machine. The machine's
 * table changes only in closeEvent, which copies the grid back. Each transfer goes through
 * FunctionTableIndex, so the layout of the flat table is decided in one place.
 */
#include "production/ui/FunctionsF.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "document/DM.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/LoomFileOutput.h"
#include "production/MachineFunctions.h"
#include "production/ui/JacquardExport.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/ScreenRoom.h"
#include "frame/ui/QtText.h"
#include "platform/Translation.h"

namespace {

// A Number of 0 or less means the caption stands alone; otherwise the number is appended directly,
// so the translated text has to bring its own space.
std::string RowCaption(int row) {
  const TFunctionRowText t = FunctionRowText(row);
  std::string s = FormText("FunctionsForm", t.Key, t.French);
  if (t.Number > 0) s += std::to_string(t.Number);
  return s;
}

}  // namespace

TFunctionsForm::TFunctionsForm(TJacquardExport& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
  setObjectName("FunctionsForm");
  // Made for each use, so its texts are those of the language at that time.
  const auto T = [](const char* key, const char* text) { return Q(FormText("FunctionsForm", key, text)); };
  setWindowTitle(T("Caption", "Edition de fonctions spécifiques"));
  // Qt deletes the dialog once it is closed, so it must be created with new, and a pointer to it
  // is invalid after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* top = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // The handler is a member function pointer copied into the connection, because the parameters of
  // add are gone by the time the action fires. T is captured by reference, which holds only
  // because add is called nowhere but in this constructor.
  auto add = [this, bar, &T](const char* name, const char* caption, const char* hintKey, const char* hint,
                             auto handler) {
    QAction* a = bar->addAction(T(name, caption));
    a->setObjectName(name);
    if (*hint) a->setToolTip(T(hintKey, hint));
    connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
  };
  add("ActOpen", "Ouvrir", "OpenTitle", "Ouvrir un réglage de fonctions", &TFunctionsForm::ActOpenExecute);
  add("ActSave", "Sauver", "SaveTitle", "Sauver le réglage de fonctions", &TFunctionsForm::ActSaveExecute);
  add("ActClear", "Tout effacer", "", "", &TFunctionsForm::LoadFromMachine);
  top->addWidget(bar);
  grid_ = new QTableWidget(FunctionTableRows, FunctionTableColumns, this);
  grid_->setObjectName("Grid");
  // Without mouse tracking Qt would report cellEntered only while a mouse button is held, and the
  // status line would not follow the pointer.
  grid_->setMouseTracking(true);
  QStringList columns, rows;
  for (int c = 1; c <= FunctionTableColumns; ++c) columns << QString::number(c);
  for (int r = 0; r < FunctionTableRows; ++r) rows << Q(RowCaption(r));
  grid_->setHorizontalHeaderLabels(columns);
  grid_->setVerticalHeaderLabels(rows);
  grid_->horizontalHeader()->setDefaultSectionSize(26);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  // Each cell gets its item here, before LoadFromMachine runs: Cell and SetCell use the item
  // without testing for null. The flags leave out editing and selection, so a click can only
  // change the check mark.
  for (int r = 0; r < FunctionTableRows; ++r)
    for (int c = 0; c < FunctionTableColumns; ++c) {
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
      grid_->setItem(r, c, item);
    }
  connect(grid_, &QTableWidget::cellEntered, this, [this](int r, int c) {
    owner_.Form.SetStatusText(2, FormText("FunctionsForm", "IDS_7", "Crochet ") + std::to_string(c + 1) + "  " + RowCaption(r));
  });
  top->addWidget(grid_, 1);
  LoadFromMachine();
  ResizeWithinScreen(*this, QSize(1100, 700));
}

// Cell and SetCell take the column first, whereas QTableWidget takes the row first; the swap
// happens here.
bool TFunctionsForm::Cell(int column, int row) const { return grid_->item(row, column)->checkState() == Qt::Checked; }
void TFunctionsForm::SetCell(int column, int row, bool on) {
  grid_->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Any value other than 0 shows as checked. Changes not yet copied to the machine are lost, which
// is what the "Tout effacer" action relies on.
void TFunctionsForm::LoadFromMachine() {
  const auto& t = owner_.Machine.MachineFunctionTable;
  for (int r = 0; r < FunctionTableRows; ++r)
    for (int c = 0; c < FunctionTableColumns; ++c) SetCell(c, r, t[std::size_t(FunctionTableIndex(c, r))] != 0);
}

// A file that cannot be read throws, while one whose content gives no table returns false; in both
// cases the grid keeps its state. The read is given a limit of 1 << 20, that is 1048576 bytes.
bool TFunctionsForm::OpenFile(const std::string& fileName) {
  const auto bytes = ReadFileBytes(fileName, 1 << 20);
  if (!bytes) throw EFileError("Unable to open " + fileName);
  // The whole file is read before a check box changes.
  const auto table = ParseFunctionTableFile(*bytes);
  if (!table) return false;
  for (int r = 0; r < FunctionTableRows; ++r)
    for (int c = 0; c < FunctionTableColumns; ++c) SetCell(c, r, (*table)[std::size_t(FunctionTableIndex(c, r))] != 0);
  return true;
}

void TFunctionsForm::ActOpenExecute() {
  TFileDialogRequest r;
  r.Title = FormText("FunctionsForm", "OpenTitle", "Ouvrir un réglage de fonctions");
  r.Filter = "Fonctions|*.fct";
  r.DefaultExt = "fct";
  if (auto name = UI().AskFileName(r)) OpenFile(*name);
}

void TFunctionsForm::ActSaveExecute() {
  TFileDialogRequest r;
  r.Title = FormText("FunctionsForm", "SaveTitle", "Sauver le réglage de fonctions");
  r.Filter = "Fonctions|*.fct";
  r.DefaultExt = "fct";
  r.Save = true;
  r.ConfirmOverwrite = true;
  auto name = UI().AskFileName(r);
  if (!name) return;
  if (ExtractFileExt(*name).empty()) *name += ".fct";
  // The table is built from the check boxes, so the file holds what the user sees, including
  // changes the machine has not received yet.
  TMachineFunctionTable t{};
  for (int row = 0; row < FunctionTableRows; ++row)
    for (int c = 0; c < FunctionTableColumns; ++c) t[std::size_t(FunctionTableIndex(c, row))] = Cell(c, row) ? 1 : 0;
  SaveLoomFile(*name, WriteFunctionTableFile(t));
}

// The machine receives plain 0 or 1: a value of 5 loaded earlier shows as checked and comes back
// as 1. The event is accepted unconditionally, so closing keeps the changes and does not ask.
void TFunctionsForm::closeEvent(QCloseEvent* e) {
  auto& t = owner_.Machine.MachineFunctionTable;
  for (int r = 0; r < FunctionTableRows; ++r)
    for (int c = 0; c < FunctionTableColumns; ++c) t[std::size_t(FunctionTableIndex(c, r))] = Cell(c, r) ? 1 : 0;
  e->accept();
}
