#include "catalogue/ui/TodoF.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

QPointer<TToDoForm> Instance;

const char* const ItemNames[TodoColumnCount] = {"Reference", "Notes", "Customer", "Status", "Priority", "Complete",
                                               "Completion", "Creation Date", "Due Date", "Completion Date",
                                               "Total time"};
const char* const Captions[TodoColumnCount] = {"Reference", "Notes", "Customer", "Status", "Priority", "Complete",
                                              "Completion", "Create Date", "Due Date", "Compl. Date", "Total Time"};
const char* const PriorityTexts[] = {"Trés basse", "Basse", "Normale", "Haute", "Urgente"};
const char* const StatusTexts[] = {"Non commencée", "Terminée", "En cours", "Reportée"};
constexpr int FixedColumns = 2;  // the handle and the image

QString DateText(double days) {
  if (days == 0) return "None";
  return QDate(1899, 12, 30).addDays(qint64(std::floor(days))).toString("d/MM/yyyy");
}

QString CellText(const TTodoItem& t, int column) {
  switch (column) {
    case 0: return QString::fromStdString(t.Subject);
    case 1: return QString::fromStdString(t.Notes);
    case 2: return QString::fromStdString(t.Resource);
    case 3: return QString::fromUtf8(StatusTexts[int(t.Status)]);
    case 4: return QString::fromUtf8(PriorityTexts[int(t.Priority)]);
    case 5: return t.Complete ? "x" : "";
    case 6: return QString::number(t.Completion) + "%";
    case 7: return DateText(t.CreationDate);
    case 8: return DateText(t.DueDate);
    case 9: return DateText(t.CompletionDate);
    default: return QString::number(t.TotalTime) + "h";
  }
}

TFileDialogRequest TodoDialog(bool save) {
  TFileDialogRequest r;
  r.Title = save ? "Sauver la liste de  taches" : "Ouvrir une liste de taches";
  r.Filter = "Todo files (*.tod)|*.tod|All files (*.*)|*.*";
  r.DefaultExt = "tod";
  r.Save = save;
  r.ConfirmOverwrite = save;
  return r;
}

}  // namespace

TToDoForm* TodoFormInstance() { return Instance.data(); }

TToDoForm::TToDoForm(std::string iniPath, std::string defaultFile, QWidget* parent)
    : QWidget(parent), iniPath_(std::move(iniPath)) {
  setObjectName("ToDoForm");
  setWindowTitle(QString::fromUtf8("Gestion de tâches"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QString::fromUtf8("Tâche courrante : "), this));
  curItem_ = new QLabel(this);
  curItem_->setObjectName("CurItem");
  top->addWidget(curItem_, 1);
  checkBox1_ = new QCheckBox(QString::fromUtf8("Aperçu des notes"), this);
  checkBox1_->setObjectName("CheckBox1");
  top->addWidget(checkBox1_);
  box->addLayout(top);
  auto* middle = new QHBoxLayout;
  list_ = new QTreeWidget(this);
  list_->setObjectName("TodoList1");
  list_->setRootIsDecorated(false);
  middle->addWidget(list_, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel("Vue :", this));
  fieldList_ = new QListWidget(this);
  fieldList_->setObjectName("FieldList");
  fieldList_->setMaximumWidth(170);
  for (const char* n : ItemNames) {
    auto* it = new QListWidgetItem(n, fieldList_);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
  }
  side->addWidget(fieldList_, 1);
  middle->addLayout(side);
  box->addLayout(middle, 1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* text, void (TToDoForm::*slot)()) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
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
  if (FileExists(s.FileName)) LoadFrom(s.FileName);
  fileName_ = s.FileName;
  Fill();
  modified_ = false;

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
    if (filling_ || column < FixedColumns) return;
    EditDone(it->data(0, Qt::UserRole).toInt(), columns_[std::size_t(column - FixedColumns)], it->text(column));
  });
}

TToDoForm::~TToDoForm() = default;

void TToDoForm::Fill() {
  filling_ = true;
  QStringList headers{"", ""};
  for (int c : columns_) headers << Captions[c];
  list_->clear();
  list_->setColumnCount(headers.size());
  list_->setHeaderLabels(headers);
  list_->header()->resizeSection(0, 12);
  list_->header()->resizeSection(1, 20);
  const bool preview = checkBox1_->isChecked();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& t = items_[i];
    auto* it = new QTreeWidgetItem(list_);
    it->setData(0, Qt::UserRole, int(i));
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      const int col = int(k) + FixedColumns;
      it->setText(col, CellText(t, columns_[k]));
      if (t.Complete) {
        QFont f = it->font(col);
        f.setStrikeOut(true);
        it->setFont(col, f);
        it->setForeground(col, Qt::gray);
      } else if (columns_[k] == 4) {
        it->setForeground(col, Qt::red);
      }
    }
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
  if (shown && at == columns_.end() && !(column == 1 && checkBox1_->isChecked())) columns_.push_back(column);
  if (!shown && at != columns_.end()) columns_.erase(at);
  filling_ = true;
  fieldList_->item(column)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  Fill();
}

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
  Fill();
}

void TToDoForm::DeleteTask() {
  QTreeWidgetItem* it = list_->currentItem();
  if (!it) return;
  if (it->parent()) it = it->parent();
  const int row = it->data(0, Qt::UserRole).toInt();
  if (row < 0 || row >= int(items_.size())) return;
  items_.erase(items_.begin() + row);
  Fill();
}

void TToDoForm::ClearList() {
  items_.clear();
  Fill();
}

void TToDoForm::EditDone(int row, int column, const QString& text) {
  if (row < 0 || row >= int(items_.size())) return;
  auto& t = items_[std::size_t(row)];
  switch (column) {
    case 0: t.Subject = text.toStdString(); break;
    case 1: t.Notes = text.toStdString(); break;
    case 2: t.Resource = text.toStdString(); break;
    case 6: t.Completion = std::clamp(text.chopped(text.endsWith('%') ? 1 : 0).toInt(), 0, 100); break;
    default: break;
  }
  modified_ = true;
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
  if (!path || !LoadFrom(*path)) return;
  fileName_ = *path;
  Fill();
}

bool TToDoForm::CanClose() {
  if (!modified_) return true;
  if (UI().Ask("Voulez-vous fermer l'editeur de taches sans enregistrer les modifications ?", TMsgButtons::YesNo) ==
      TAnswer::Yes)
    return true;
  SaveList();
  return false;
}

void TToDoForm::WriteSettings() {
  if (settingsWritten_) return;
  settingsWritten_ = true;
  TTodoSettings s;
  s.FileName = fileName_;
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
      const auto& f = form.Folders();
      auto* todo = new TToDoForm(f.SettingsFolder + "TodoWeave.Ini", f.DataRootFolder + "Todo.tdo");
      Instance = todo;
      QMdiSubWindow* sub = form.DocumentArea()->addSubWindow(todo);
      sub->setAttribute(Qt::WA_DeleteOnClose);
      sub->show();
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Instance->parentWidget())) form.DocumentArea()->setActiveSubWindow(sub);
    Instance->raise();
  });
  A.AttachUpdate("ActTodo", [](QAction* a) { a->setEnabled(true); });
  A.RunUpdates();
}
