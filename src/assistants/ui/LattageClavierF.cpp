// The widgets of the lattage grid; the texts of the picks and their writing
// are in assistants/LattageClavier. Every command runs guarded.
#include "assistants/ui/LattageClavierF.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "assistants/LattageClavier.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/OkCancelRow.h"

// Points at the most recently constructed dialog. Being a QPointer, it turns null by itself once
// that dialog is deleted, so test it before use.
QPointer<TLattageClavierForm> LattageClavierForm;

namespace {

// Serves both as the dialog's object name and as the form key of its text lookups, so changing it
// affects both.
constexpr const char* LattageFormName = "LattageClavierForm";
// Repeating rows stops here, far beyond any design's picks.
constexpr int MaxGridRows = 50000;

QString LattageText(const char* key, const char* fallback) { return QString::fromStdString(FormText(LattageFormName, key, fallback)); }

}  // namespace

// Signals are connected before the grid is filled, so the fill runs with them blocked and the
// total is computed once at the end rather than after each cell.
TLattageClavierForm::TLattageClavierForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(LattageFormName);
  setWindowTitle(LattageText("Caption", "Sequence de lattage"));
  LattageClavierForm = this;
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The name given here becomes the action's object name, which Command() searches for. The action
  // is returned so that a caller can add to it, as ActRepeat does with its tooltip.
  auto add = [&](const char* name, const char* caption, void (TLattageClavierForm::*handler)()) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    a->setParent(this);
    connect(a, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    return a;
  };
  add("ActCopy", "Copier", &TLattageClavierForm::ActCopyExecute);
  add("ActPaste", "Coller", &TLattageClavierForm::ActPasteExecute);
  add("ActAdRow", "Ajouter une rangée", &TLattageClavierForm::ActAdRowExecute);
  add("ActInsertRow", "Inserer une rangée", &TLattageClavierForm::ActInsertRowExecute);
  add("ActDeleteRow", "Supprimer une rangée", &TLattageClavierForm::ActDeleteRowExecute);
  add("ActRepeatDown", "Repeter dans la selection", &TLattageClavierForm::ActRepeatDownExecute);
  add("ActRepeat", "Repeter", &TLattageClavierForm::ActRepeatExecute)->setToolTip(QString::fromUtf8("Repeter X fois la selection"));
  FollowLanguageInActions(this, LattageFormName);
  layout->addWidget(bar);

  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName("Grid1");
  grid_->setHorizontalHeaderLabels({LattageText("IDS_0", "Séquence"), LattageText("IDS_1", "Coups")});
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // A contiguous selection gives one rectangle, which is why copy, paste and repeat-down work from
  // ranges.first() alone.
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setMinimumSize(640, 300);
  layout->addWidget(grid_);

  AddOkCancelRow(this, layout, [this] { RunGuarded([this] { SeSkinButton5Click(); }); }, "SeSkinButton5");
  connect(grid_, &QTableWidget::itemSelectionChanged, this, &TLattageClavierForm::UpdateCommands);
  // Only an edited pick count above the footer changes the total; a change of the lattage text in
  // column 0 needs no new sum.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 1 && item->row() < DataRows()) RefreshFooter();
  });

  // One row more than the sequences is allocated for the footer: 5 sequences give 6 grid rows, and
  // DataRows() then returns 5.
  const auto rows = BuildLattageRows(dm_.Doc());
  grid_->blockSignals(true);
  grid_->setRowCount(int(rows.size()) + 1);
  for (int r = 0; r < int(rows.size()); ++r)
    SetRow(r, QString::fromStdString(rows[std::size_t(r)].Text), QString::number(rows[std::size_t(r)].Picks));
  grid_->blockSignals(false);
  RefreshFooter();
  UpdateCommands();
}

TLattageClavierForm::~TLattageClavierForm() = default;

// The footer is not counted. The lower bound keeps a grid without rows at 0 instead of -1.
int TLattageClavierForm::DataRows() const { return std::max(0, grid_->rowCount() - 1); }

// Returns null for a name that no action carries. UpdateCommands() uses the result unchecked, so
// its names must match those registered in the constructor.
QAction* TLattageClavierForm::Command(const char* name) const { return findChild<QAction*>(name); }

// Puts a new item in the cell; the grid owns it and deletes the one it replaces. The colour
// therefore has to be set again on each call.
void TLattageClavierForm::SetCell(int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // The pick counts are drawn in red.
  if (column == 1) item->setForeground(Qt::red);
  grid_->setItem(row, column, item);
}

// A cell without an item reads as empty text, so callers need no null check.
QString TLattageClavierForm::Cell(int row, int column) const {
  auto* item = grid_->item(row, column);
  return item ? item->text() : QString();
}

void TLattageClavierForm::SetRow(int row, const QString& text, const QString& picks) {
  SetCell(row, 0, text);
  SetCell(row, 1, picks);
}

// Sums the pick counts and rebuilds the footer's two cells. The commands that change rows call it
// last, once the row count is final, since it takes the last grid row as the footer.
void TLattageClavierForm::RefreshFooter() {
  // The footer stays the last row whatever the commands did above it.
  const int footer = grid_->rowCount() - 1;
  if (footer < 0) return;
  std::int64_t total = 0;
  // A count that does not read as a whole number adds nothing: "4", "" and "3" total 7.
  for (int r = 0; r < footer; ++r)
    if (auto* item = grid_->item(r, 1))
      if (auto n = ReadWholeNumber(item->text().toStdString())) total += *n;
  // Without the blocker, each setItem() below would send itemChanged back to the dialog.
  const QSignalBlocker block(grid_);
  for (int c = 0; c < 2; ++c) {
    auto* item = new QTableWidgetItem(c == 1 ? QString::number(total) : QString());
    // Enabled without the editable and selectable flags, so the user can neither overwrite the
    // total nor include it in a selection.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().window());
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
    grid_->setItem(footer, c, item);
  }
  // The footer is no sequence: no row number.
  grid_->setVerticalHeaderItem(footer, new QTableWidgetItem(QString()));
  grid_->viewport()->update();
  // Callers often hold the grid's signals blocked, which also mutes itemSelectionChanged; the
  // repeat commands are therefore brought up to date here directly.
  UpdateCommands();
}

// Collects the rows as raw text and hands them to WriteLattageRows() before closing. Stopping at
// DataRows() keeps the total from being written as a sequence.
void TLattageClavierForm::SeSkinButton5Click() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 0; r < DataRows(); ++r) {
    rows.emplace_back(Cell(r, 0).toStdString(), Cell(r, 1).toStdString());
  }
  WriteLattageRows(dm_, rows);
  accept();
}

// Cells are joined by tabs and rows by line feeds, the same layout ActPasteExecute() splits again.
void TLattageClavierForm::ActCopyExecute() {
  const auto ranges = grid_->selectedRanges();
  if (ranges.isEmpty()) return;
  const auto& s = ranges.first();
  QStringList lines;
  for (int r = s.topRow(); r <= s.bottomRow(); ++r) {
    QStringList cells;
    for (int c = s.leftColumn(); c <= s.rightColumn(); ++c) cells << Cell(r, c);
    lines << cells.join('\t');
  }
  UI().SetClipboardText(lines.join('\n').toStdString());
}

// Overwrites cells from the top left of the selection, or from the current cell if nothing is
// selected. It adds no rows: lines that would reach the footer and cells beyond the second column
// are dropped. The size of the selection does not limit the paste.
void TLattageClavierForm::ActPasteExecute() {
  const QSignalBlocker block(grid_);
  const auto ranges = grid_->selectedRanges();
  const int top = ranges.isEmpty() ? grid_->currentRow() : ranges.first().topRow();
  const int left = ranges.isEmpty() ? grid_->currentColumn() : ranges.first().leftColumn();
  if (top < 0 || left < 0 || top >= DataRows()) return;
  QString text = QApplication::clipboard()->text();
  // A closing line feed would otherwise split off an extra empty line and blank a cell in the row
  // below the pasted block.
  if (text.endsWith('\n')) text.chop(1);
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size() && top + i < DataRows(); ++i) {
    QString line = lines[i];
    // Text with CR LF line ends would leave the carriage return in the last cell, where it could
    // spoil a pick count.
    if (line.endsWith('\r')) line.chop(1);
    const QStringList cells = line.split('\t');
    for (int j = 0; j < cells.size() && left + j < 2; ++j) SetCell(top + i, left + j, cells[j]);
  }
  RefreshFooter();
}

void TLattageClavierForm::ActAdRowExecute() {
  const QSignalBlocker block(grid_);
  // The footer's index is the insertion point, so the footer moves down: with 3 sequences the new
  // row becomes row 3 and the footer row 4.
  const int row = DataRows();
  grid_->insertRow(row);
  SetRow(row, {}, {});
  RefreshFooter();
}

void TLattageClavierForm::ActInsertRowExecute() {
  const QSignalBlocker block(grid_);
  // Without a current cell currentRow() is -1 and the row goes to the top; with the footer current
  // it goes just above it.
  const int row = std::clamp(grid_->currentRow(), 0, DataRows());
  grid_->insertRow(row);
  SetRow(row, {}, {});
  RefreshFooter();
}

void TLattageClavierForm::ActDeleteRowExecute() {
  const int row = grid_->currentRow();
  // The footer and the last sequence stay.
  if (row < 0 || row >= DataRows() || DataRows() < 2) return;
  grid_->removeRow(row);
  RefreshFooter();
}

// Appends whole copies of the selected rows after the last sequence. With rows 0 and 1 of 3
// selected and the answer 2, the order becomes 0 1 2 0 1 0 1.
void TLattageClavierForm::ActRepeatExecute() {
  // The set lists each row once and in ascending order, whatever the order of the ranges; the
  // upper bound leaves out the footer.
  std::set<int> rows;
  for (const auto& s : grid_->selectedRanges())
    for (int r = s.topRow(); r <= std::min(s.bottomRow(), DataRows() - 1); ++r) rows.insert(r);
  if (rows.empty()) return;
  std::string answer = "1";
  if (!UI().InputQuery(FormText(LattageFormName, "IDS_2", "Repeter"), FormText(LattageFormName, "IDS_3", "Nombre de répétitions :"),
                       answer))
    return;
  // An answer that is no whole number counts as 1; zero or a negative number adds nothing.
  const std::int64_t times = ReadWholeNumber(answer).value_or(1);
  // The texts are copied before anything is inserted, so each repetition repeats the original
  // selection.
  std::vector<std::pair<QString, QString>> block;
  for (int r : rows) block.emplace_back(Cell(r, 0), Cell(r, 1));
  const QSignalBlocker quiet(grid_);
  // The limit is tested before each copy, so the grid stops at a complete repetition rather than
  // partway through one.
  for (std::int64_t k = 0; k < times && DataRows() + int(block.size()) <= MaxGridRows; ++k) {
    for (const auto& [text, picks] : block) {
      const int row = DataRows();
      grid_->insertRow(row);
      SetRow(row, text, picks);
    }
  }
  RefreshFooter();
}

// Fills the selection downwards from its first row, in the selected columns only. With rows 2 to 5
// selected in column 1, rows 3, 4 and 5 take the count of row 2 and keep their own texts.
void TLattageClavierForm::ActRepeatDownExecute() {
  const QSignalBlocker block(grid_);
  const auto ranges = grid_->selectedRanges();
  if (ranges.isEmpty()) return;
  const auto& s = ranges.first();
  const int first = s.topRow(), last = std::min(s.bottomRow(), DataRows() - 1);
  const int c0 = std::max(0, s.leftColumn()), c1 = std::min(1, s.rightColumn());
  if (first >= DataRows()) return;
  for (int r = first + 1; r <= last; ++r)
    for (int c = c0; c <= c1; ++c) SetCell(r, c, Cell(first, c));
  RefreshFooter();
}

// Repeating needs at least one selected row; repeating down needs two, a source and a target.
void TLattageClavierForm::UpdateCommands() {
  const auto ranges = grid_->selectedRanges();
  int rows = 0;
  for (const auto& s : ranges) rows += s.rowCount();
  Command("ActRepeat")->setEnabled(rows >= 1);
  Command("ActRepeatDown")->setEnabled(!ranges.isEmpty() && ranges.first().rowCount() > 1);
}
