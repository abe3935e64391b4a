/*
 * Edits a task list held in memory and shows it as a tree that is rebuilt from the tasks. A change
 * goes to items_ first, and Fill then remakes the rows from it. Edits made in a cell travel from
 * the delegate through itemChanged and StoredChoice to EditDone, with columns_ turning view
 * columns into task columns. filling_ marks changes the code makes itself, which the signal
 * handlers must pass over. Settings are read in the constructor and written at an accepted close;
 * the menu command creates the window or brings the open one to the front.
 */
#include "catalogue/ui/TodoF.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

// Turns null by itself when the window is destroyed, so the command can tell that a new one has to
// be built.
QPointer<TToDoForm> Instance;

// Default texts for the field list, by task column; Captions holds the titles of the same columns
// for the tree's header. Both must keep one order.
const char* const ItemNames[TodoColumnCount] = {"Reference", "Notes", "Customer", "Status", "Priority", "Complete",
                                               "Completion", "Creation Date", "Due Date", "Completion Date",
                                               "Total time"};
const char* const Captions[TodoColumnCount] = {"Reference", "Notes", "Customer", "Status", "Priority", "Complete",
                                              "Completion", "Create Date", "Due Date", "Compl. Date", "Total Time"};
constexpr int FixedColumns = 2;  // the handle and the image
// These number task columns, not view columns. With columns_ holding 0, 3, 5, the status is at
// position 1 and so in view column 1 + 2 = 3.
constexpr int CompleteColumn = 5, CompletionColumn = 6, StatusColumn = 3, PriorityColumn = 4;

constexpr const char* TodoTable = "ToDoForm";

QString TodoText(const std::string& key, const char* french) { return QString::fromStdString(FormText(TodoTable, key, french)); }

// Status and priority are kept by their French names; the list shows them in the language.
QString ChoiceText(int column, std::size_t i) {
  // Callers pass the status or the priority column only; any other column would be read as
  // priority. The index is part of the key, so the third status is looked up as "Status.2".
  if (column == StatusColumn) return TodoText("Status." + std::to_string(i), TodoStatusTexts[i]);
  return TodoText("Priority." + std::to_string(i), TodoPriorityTexts[i]);
}
std::size_t ChoiceCount(int column) { return column == StatusColumn ? TodoStatusTexts.size() : TodoPriorityTexts.size(); }

// The French name of a shown choice, or the text itself for other columns.
QString StoredChoice(int column, const QString& shown) {
  // The combo box wrote a text of the current language, so the comparison uses the same texts. One
  // that matches no choice goes on unchanged, and ApplyTodoEdit decides about it.
  if (column != StatusColumn && column != PriorityColumn) return shown;
  for (std::size_t i = 0; i < ChoiceCount(column); ++i)
    if (ChoiceText(column, i) == shown)
      return QString::fromUtf8(column == StatusColumn ? TodoStatusTexts[i] : TodoPriorityTexts[i]);
  return shown;
}

QString CellText(const TTodoItem& t, int column) {
  // The enum value serves as the index, so the enumerators must stay in the order of the text
  // tables.
  if (column == StatusColumn) return ChoiceText(column, std::size_t(t.Status));
  if (column == PriorityColumn) return ChoiceText(column, std::size_t(t.Priority));
  return QString::fromStdString(TodoCellText(t, column));
}

// In-place editors for the columns with a choice or a number, and the
// completion drawn as a bar with its percentage.
class TTodoDelegate : public QStyledItemDelegate {
public:
  // taskColumn is asked at each use, because a column's place changes when fields are shown or
  // hidden. It gives -1 for the handle and image columns, which matches no task column.
  TTodoDelegate(std::function<int(int)> taskColumn, QObject* parent)
      : QStyledItemDelegate(parent), taskColumn_(std::move(taskColumn)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int column = taskColumn_(index.column());
    if (column == StatusColumn || column == PriorityColumn) {
      auto* box = new QComboBox(parent);
      box->setObjectName("TodoChoice");
      for (std::size_t i = 0; i < ChoiceCount(column); ++i) box->addItem(ChoiceText(column, i));
      return box;
    }
    if (column == CompletionColumn) {
      auto* spin = new QSpinBox(parent);
      spin->setObjectName("TodoCompletion");
      spin->setRange(0, 100);
      spin->setSuffix("%");
      return spin;
    }
    if (column == CompleteColumn) return nullptr;  // the check box
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data().toString();
    // findText gives -1 for a text that is not among the choices, and the first choice is then
    // selected. "45%" loses its sign and becomes 45; a text that is no number becomes 0.
    if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(std::max(0, box->findText(text)));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor)) spin->setValue(text.chopped(text.endsWith('%') ? 1 : 0).toInt());
    else QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Writing to the model raises the tree's itemChanged, which carries the edit to the task. The
    // percent sign is put back so the cell keeps the form that setEditorData and paint expect.
    if (auto* box = qobject_cast<QComboBox*>(editor)) model->setData(index, box->currentText());
    else if (auto* spin = qobject_cast<QSpinBox*>(editor)) model->setData(index, QString::number(spin->value()) + "%");
    else QStyledItemDelegate::setModelData(editor, model, index);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A row with a parent holds notes and not a task, so it is drawn as plain text even under the
    // completion column.
    if (taskColumn_(index.column()) != CompletionColumn || index.parent().isValid())
      return QStyledItemDelegate::paint(p, option, index);
    const QString text = index.data().toString();
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(1, 2, -1, -2);
    bar.minimum = 0;
    bar.maximum = 100;
    // Only the bar is limited: "150%" fills it completely while the text still reads 150%.
    bar.progress = std::clamp(text.chopped(text.endsWith('%') ? 1 : 0).toInt(), 0, 100);
    bar.text = text;
    bar.textVisible = true;
    bar.state = option.state | QStyle::State_Horizontal;
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ProgressBar, &bar, p, w);
  }

private:
  std::function<int(int)> taskColumn_;
};

TFileDialogRequest TodoDialog(bool save) {
  TFileDialogRequest r;
  r.Title = save ? FormText(TodoTable, "SaveTitle", "Sauver la liste de  taches")
               : FormText(TodoTable, "OpenTitle", "Ouvrir une liste de taches");
  r.Filter = FormText(TodoTable, "TodoFilter", "Todo files (*.tod)|*.tod|All files (*.*)|*.*");
  r.DefaultExt = "tod";
  r.Save = save;
  r.ConfirmOverwrite = save;
  return r;
}

}  // namespace

TToDoForm* TodoFormInstance() { return Instance.data(); }

// The order matters: the widgets exist before the settings tick the fields, and the tasks are
// loaded before Fill shows them. The change signals of the field list, the check box and the tree
// are connected last, so this first filling runs none of their handlers.
TToDoForm::TToDoForm(std::string iniPath, std::string defaultFile, QWidget* parent)
    : QWidget(parent), iniPath_(std::move(iniPath)) {
  setObjectName("ToDoForm");
  setAttribute(Qt::WA_DeleteOnClose);
  translator_ = std::make_unique<TFormTranslator>(TodoTable);
  translator_->Add("Caption", "Gestion de tâches", [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  auto label = [this](const char* key, const char* french) {
    auto* l = new QLabel(this);
    l->setObjectName(key);
    translator_->Add(key, french, [l](const std::string& t) { l->setText(QString::fromStdString(t)); });
    return l;
  };
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(label("CurItemLabel", "Tâche courrante : "));
  curItem_ = new QLabel(this);
  curItem_->setObjectName("CurItem");
  top->addWidget(curItem_, 1);
  checkBox1_ = new QCheckBox(this);
  checkBox1_->setObjectName("CheckBox1");
  translator_->Add("CheckBox1", "Aperçu des notes", [this](const std::string& t) { checkBox1_->setText(QString::fromStdString(t)); });
  top->addWidget(checkBox1_);
  box->addLayout(top);
  auto* middle = new QHBoxLayout;
  list_ = new QTreeWidget(this);
  list_->setObjectName("TodoList1");
  list_->setRootIsDecorated(false);
  list_->setItemDelegate(new TTodoDelegate(
      [this](int viewColumn) {
        const int k = viewColumn - FixedColumns;
        return k >= 0 && k < int(columns_.size()) ? columns_[std::size_t(k)] : -1;
      },
      list_));
  list_->header()->setSectionsClickable(true);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int viewColumn) {
    const int k = viewColumn - FixedColumns;
    if (k < 0 || k >= int(columns_.size())) return;
    const int column = columns_[std::size_t(k)];
    // A second click on the same header turns the order round; a click on another one starts
    // ascending.
    SortBy(column, column == sortColumn_ ? !sortAscending_ : true);
  });
  middle->addWidget(list_, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(label("ViewLabel", "Vue :"));
  fieldList_ = new QListWidget(this);
  fieldList_->setObjectName("FieldList");
  fieldList_->setMaximumWidth(170);
  // The rows are added in task column order, so a row number is a task column. SetColumnShown,
  // SetPreview and WriteSettings rely on this, and the list must not be sorted or thinned out.
  for (int i = 0; i < TodoColumnCount; ++i) {
    auto* it = new QListWidgetItem(fieldList_);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    translator_->Add("Field." + std::to_string(i), ItemNames[i], [this, it](const std::string& t) {
      // A new text raises itemChanged just as a tick does. Without the flag a change of language
      // would run SetColumnShown for each field.
      filling_ = true;
      it->setText(QString::fromStdString(t));
      filling_ = false;
    });
  }
  side->addWidget(fieldList_, 1);
  middle->addLayout(side);
  box->addLayout(middle, 1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* text, void (TToDoForm::*slot)()) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    translator_->Add(name, text, [b](const std::string& t) { b->setText(QString::fromStdString(t)); });
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
  };
  button("Button3", "Ajouter une tâche", &TToDoForm::AddTask);
  button("Button4", "Supprimer une tâche", &TToDoForm::DeleteTask);
  button("Button5", "Sauver la liste", &TToDoForm::SaveList);
  button("Button6", "Ouvrir une liste", &TToDoForm::OpenList);
  button("Button7", "Effacer liste", &TToDoForm::ClearList);
  buttons->addStretch();
  box->addLayout(buttons);
  resize(760, 420);

  const TTodoSettings s = ReadTodoSettings(iniPath_, defaultFile);
  for (int c : TodoColumnReadOrder)
    if (s.Shown[std::size_t(c)]) {
      columns_.push_back(c);
      fieldList_->item(c)->setCheckState(Qt::Checked);
    }
  // A missing file is no error: the list starts empty, and the dialogs still propose its name. The
  // name is kept as well when the file cannot be read.
  if (FileExists(s.FileName)) LoadFrom(s.FileName);
  fileName_ = s.FileName;
  Fill();
  modified_ = false;
  // Column titles and the status and priority cells are made by Fill.
  translator_->OnChange = [this](int) { Fill(); };
  translator_->Attach();

  connect(fieldList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (!filling_) SetColumnShown(fieldList_->row(it), it->checkState() == Qt::Checked);
  });
  connect(checkBox1_, &QCheckBox::toggled, this, &TToDoForm::SetPreview);
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
    const int row = it ? it->data(0, Qt::UserRole).toInt() : -1;
    curItem_->setText(row >= 0 && row < int(items_.size()) ? QString::fromStdString(items_[std::size_t(row)].Subject)
                                                           : QString());
  });
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int column) {
    // Passes over cells written by Fill, the two fixed columns, and notes rows, which stand for no
    // task column.
    if (filling_ || column < FixedColumns || it->parent()) return;
    const int task = columns_[std::size_t(column - FixedColumns)];
    // The check box has no text to hand over, so its state goes on as "x" or as an empty text.
    const QString text =
        task == CompleteColumn ? (it->checkState(column) == Qt::Checked ? "x" : "") : StoredChoice(task, it->text(column));
    EditDone(it->data(0, Qt::UserRole).toInt(), task, text);
    // The row shows the stored value in the list's form (or the old one
    // back), once the editor that changed it is gone.
    QMetaObject::invokeMethod(this, [this] { Fill(); }, Qt::QueuedConnection);
  });
}

// Defined here because the header only declares TFormTranslator, and the unique_ptr needs the full
// type to delete it.
TToDoForm::~TToDoForm() = default;

// Rebuilds header and rows from columns_ and items_; it must run after any change to either, since
// rows carry indices into items_. Clearing the tree also drops the current item, so the selection
// does not survive it.
void TToDoForm::Fill() {
  filling_ = true;
  QStringList headers{"", ""};
  for (int c : columns_) headers << TodoText("Column." + std::to_string(c), Captions[c]);
  list_->clear();
  list_->setColumnCount(headers.size());
  list_->setHeaderLabels(headers);
  list_->header()->resizeSection(0, 12);
  list_->header()->resizeSection(1, 20);
  // The mark is shown only while the sorted column is visible; at the start sortColumn_ is -1 and
  // is never found. The mark sorts nothing itself, as SortBy has already ordered items_.
  const auto sorted = std::find(columns_.begin(), columns_.end(), sortColumn_);
  list_->header()->setSortIndicatorShown(sorted != columns_.end());
  if (sorted != columns_.end())
    list_->header()->setSortIndicator(int(sorted - columns_.begin()) + FixedColumns,
                                      sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  const bool preview = checkBox1_->isChecked();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& t = items_[i];
    auto* it = new QTreeWidgetItem(list_);
    // The task's index travels with the row and is how edits, deletion and the current task label
    // find it again.
    it->setData(0, Qt::UserRole, int(i));
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      const int col = int(k) + FixedColumns;
      if (columns_[k] == CompleteColumn) it->setCheckState(col, t.Complete ? Qt::Checked : Qt::Unchecked);
      else it->setText(col, CellText(t, columns_[k]));
      // A finished task is struck out and gray in each column; this is tested first, so its
      // priority does not turn red.
      if (t.Complete) {
        QFont f = it->font(col);
        f.setStrikeOut(true);
        it->setFont(col, f);
        it->setForeground(col, Qt::gray);
      } else if (columns_[k] == PriorityColumn) {
        it->setForeground(col, Qt::red);
      }
    }
    // The notes become a child row without an index of its own, which is why other methods test
    // for a parent.
    if (preview && !t.Notes.empty()) {
      auto* notes = new QTreeWidgetItem(it);
      notes->setText(FixedColumns, QString::fromStdString(t.Notes));
      notes->setFirstColumnSpanned(false);
      notes->setForeground(FixedColumns, Qt::darkBlue);
      it->setExpanded(true);
    }
  }
  filling_ = false;
}

void TToDoForm::SetColumnShown(int column, bool shown) {
  auto at = std::find(columns_.begin(), columns_.end(), column);
  // A column already there is not added twice, and a new one goes to the right end. Notes stay out
  // of the columns while the preview shows them below the tasks; the tick is still set, so
  // SetPreview can bring the column back.
  if (shown && at == columns_.end() && !(column == 1 && checkBox1_->isChecked())) columns_.push_back(column);
  if (!shown && at != columns_.end()) columns_.erase(at);
  filling_ = true;
  fieldList_->item(column)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  Fill();
}

// Moves the Notes column out while notes are shown under the tasks, and back afterwards if its
// field is ticked. It comes back at the end: 0, 1, 2 becomes 0, 2 and then 0, 2, 1. Fill reads the
// check box and not the argument, so both must agree.
void TToDoForm::SetPreview(bool on) {
  const bool notesChecked = fieldList_->item(1)->checkState() == Qt::Checked;
  if (notesChecked) {
    auto at = std::find(columns_.begin(), columns_.end(), 1);
    if (on && at != columns_.end()) columns_.erase(at);
    if (!on && at == columns_.end()) columns_.push_back(1);
  }
  Fill();
}

void TToDoForm::AddTask() {
  TTodoItem t;
  t.Subject = "Nouvelle tache";
  t.Completion = 0;
  t.CreationDate = std::floor(TodoNow());
  t.DueDate = t.CreationDate + 60;
  t.Priority = TTodoPriority::Normal;
  t.Resource = "Nom client";
  items_.push_back(std::move(t));
  // Added, deleted or cleared tasks are changes of the list too: closing asks before they are lost.
  modified_ = true;
  Fill();
}

void TToDoForm::DeleteTask() {
  QTreeWidgetItem* it = list_->currentItem();
  if (!it) return;
  // With a notes row current, the task above it is the one deleted.
  if (it->parent()) it = it->parent();
  const int row = it->data(0, Qt::UserRole).toInt();
  if (row < 0 || row >= int(items_.size())) return;
  items_.erase(items_.begin() + row);
  modified_ = true;
  Fill();
}

// Clearing an empty list is no change, so closing will not ask because of it. The file name stays.
void TToDoForm::ClearList() {
  if (!items_.empty()) modified_ = true;
  items_.clear();
  Fill();
}

// Leaves the rows alone; the itemChanged handler rebuilds them afterwards. The range test covers a
// row whose task is gone.
void TToDoForm::EditDone(int row, int column, const QString& text) {
  if (row < 0 || row >= int(items_.size())) return;
  // A text the column cannot take leaves the task as it was.
  if (ApplyTodoEdit(items_[std::size_t(row)], column, text.toStdString())) modified_ = true;
}

void TToDoForm::SortBy(int column, bool ascending) {
  if (column < 0 || column >= TodoColumnCount) return;
  sortColumn_ = column;
  sortAscending_ = ascending;
  // The tasks themselves are reordered, not just the rows, so a later save writes them in this
  // order. Sorting does not set modified_.
  SortTodoItems(items_, column, ascending);
  Fill();
}

bool TToDoForm::LoadFrom(const std::string& path) {
  try {
    items_ = ReadTodoFile(path);
  } catch (const ETodoFileError& e) {
    // The list in the window stays as it was.
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
  return true;
}

// Asks for a name each time, proposing the last one. A cancelled dialog or a failed write leaves
// modified_ and the file name as they were.
void TToDoForm::SaveList() {
  auto r = TodoDialog(true);
  r.FileName = fileName_;
  auto path = UI().AskFileName(r);
  if (!path) return;
  if (!SaveTodoFile(*path, items_)) {
    UI().ShowMessage(LastWriteError(), TMsgKind::Error);
    return;
  }
  modified_ = false;
  fileName_ = *path;
}

void TToDoForm::OpenList() {
  auto r = TodoDialog(false);
  r.FileName = fileName_;
  auto path = UI().AskFileName(r);
  // The name is taken over only after the file was read, so a failed load keeps both the old list
  // and the old name.
  if (!path || !LoadFrom(*path)) return;
  fileName_ = *path;
  Fill();
}

bool TToDoForm::CanClose() {
  if (!modified_) return true;
  if (UI().Ask(FormText(TodoTable, "CloseUnsaved",
                        "Voulez-vous fermer l'editeur de taches sans enregistrer les modifications ?"),
               TMsgButtons::YesNo) == TAnswer::Yes)
    return true;
  // Any answer but Yes offers to save, and the window stays open even if that succeeds. The next
  // close then passes without a question, because SaveList has cleared modified_.
  SaveList();
  return false;
}

void TToDoForm::WriteSettings() {
  if (settingsWritten_) return;
  settingsWritten_ = true;
  TTodoSettings s;
  s.FileName = fileName_;
  // The ticks are stored and not columns_, so a Notes column hidden by the preview is still
  // remembered as shown.
  for (int i = 0; i < TodoColumnCount; ++i) s.Shown[std::size_t(i)] = fieldList_->item(i)->checkState() == Qt::Checked;
  SaveTodoSettings(iniPath_, s);
}

void TToDoForm::closeEvent(QCloseEvent* e) {
  if (!CanClose()) {
    e->ignore();
    return;
  }
  WriteSettings();
  e->accept();
}

void AttachTodoCommands(TMainWindow& form, TDM&) {
  TMainActions& A = form.Actions();
  A.Attach("ActTodo", [&form](QAction*) {
    if (QWidget* toolbox = form.findChild<QWidget*>("WizardToolbox")) toolbox->hide();
    if (!Instance) {
      // The file names are appended directly, so both folders must end with a separator.
      const auto& f = form.Folders();
      auto* todo = new TToDoForm(f.SettingsFolder + "TodoWeave.Ini", f.DataRootFolder + "Todo.tdo");
      Instance = todo;
      QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(todo);
      sub->setAttribute(Qt::WA_DeleteOnClose);
      sub->show();
    }
    // addSubWindow made the sub-window the parent of the form, so an open list is found again
    // through its parent and activated.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Instance->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    Instance->raise();
  });
  A.AttachUpdate("ActTodo", [](QAction* a) { a->setEnabled(true); });
  A.RunUpdates();
}
