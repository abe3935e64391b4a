/*
 * Queues prints, each made of a fabric, a sheet and some of the fabric's colourways, and runs them
 * as one batch. A thumbnail click fills the colourway list through the base class, AddMatrix turns
 * the ticked rows into a task, and Rebuild redraws the recap from Tasks, which is also what gets
 * saved and printed. The spool table opened by the constructor stays with the window until
 * closeEvent, and Print passes it on only while it is open.
 */
#include "catalogue/ui/MultiImpF.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "catalogue/ui/PrintListWindow.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "reports/ui/ChoixImpF.h"
#include "reports/ui/ReportCommands.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"

TMultiImpForm* MultiImpForm = nullptr;

namespace {

constexpr TListFileKind TaskListFile{"liste de taches|*.tsk", "tsk"};

std::string MultiImpText(const char* key, const char* french) { return FormText("MultiImpForm", key, french); }
QString MultiImpQText(const char* key, const char* french) { return QString::fromStdString(MultiImpText(key, french)); }

}  // namespace

TMultiImpForm::TMultiImpForm(TDM& dm, QWidget* parent) : TPrintListForm(dm, parent, "MultiImpForm") {
  setObjectName("MultiImpForm");
  setWindowTitle(MultiImpQText("Caption", "Impression multiple"));

  // The actions come first: their pointers hold no value until these two calls, and the toolbar
  // loop and BuildLists below read them.
  ActSelectFolder = NewAction("ActSelectFolder", "Choisir le dossier des tissus", [this] { SelectFolder(); });
  NewListActions("Sauver la liste des taches", "Ouvrir une liste de taches");

  auto* root = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {ActSelectFolder, ActOpen, ActSave, ActClear}) bar->addAction(a);
  bar->addSeparator();
  bar->addWidget(new QLabel(MultiImpQText("CopyLabel", "Nombre de copies") + " ", bar));
  CopyEdit = new QSpinBox(bar);
  CopyEdit->setObjectName("CopyEdit");
  CopyEdit->setRange(1, 999);
  bar->addWidget(CopyEdit);
  bar->addAction(ActPrint);
  root->addWidget(bar);

  auto* split = new QSplitter(this);
  root->addWidget(split, 1);
  auto* left = new QWidget(split);
  auto* leftLay = new QVBoxLayout(left);
  leftLay->setContentsMargins(0, 0, 0, 0);
  leftLay->addWidget(new QLabel(MultiImpQText("SheetsLabel", "Fiches d'impression"), left));
  FileListBox1 = new QListWidget(left);
  FileListBox1->setObjectName("FileListBox1");
  // sheets_ and the rows of FileListBox1 keep the same order, so a row number indexes sheets_
  // directly; ChooseSheet and SelectedSheet depend on it. The rows show only file names, the full
  // paths stay in sheets_.
  sheets_ = TChoixImpForm::TemplateFiles(dm_.Settings.PrinterFolder, IncludeTrailingSlash(ResourcesFolder()) + "reports/");
  for (const auto& s : sheets_) FileListBox1->addItem(QString::fromStdString(ExtractFileName(s)));
  // The slot uses thumbs and, through UpdateActions, VarianteList, both created further down, so
  // no row may be selected before the constructor has built them.
  connect(FileListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
    // Any sheet of the list opens the fabrics to the choice.
    thumbs->setEnabled(row >= 0);
    UpdateActions();
  });
  leftLay->addWidget(FileListBox1);

  thumbs = NewFabricThumbs(split, [this](const std::string& fabricFile) { ChooseFabric(fabricFile); });

  auto* side = new QWidget(split);
  auto* sideLay = new QVBoxLayout(side);
  BuildLists(side, sideLay, {{ActSelectAllColorways}, {ActDeselectAllColorways}, {ActAddMatrix}},
             {MultiImpQText("ColFabric", "Tissu"), MultiImpQText("ColColourway", "Variante"),
              MultiImpQText("ColSheet", "Fiche")},
             {{ActGroup, ActUngroup}, {ActContract, ActExpand}});
  split->setSizes({200, 420, 480});

  dm_.ClearMultiFabricList();
  // Print tests whether this table is open, not the setting, so changing UseSpool while the window
  // is up does not alter where its prints go.
  if (dm_.Settings.UseSpool) spool_.Open(dm_.Settings.SpoolFolder);
  Rebuild();
  ShowFolder(dm_.Settings.DefaultYarnFolder);
}

TMultiImpForm::~TMultiImpForm() {
  if (MultiImpForm == this) MultiImpForm = nullptr;
}

void TMultiImpForm::closeEvent(QCloseEvent* e) {
  thumbs->Clear();
  spool_.Close();
  Tasks.Clear();
  dm_.ClearMultiFabricList();
  if (TReportCommands* commands = FindReportCommands(parentWidget())) commands->Run.MultiFabricList.clear();
  // Qt deletes the window some time after this event. With the pointer cleared now, a
  // ShowMultiImpForm call in between creates a new window instead of raising the closing one.
  if (MultiImpForm == this) MultiImpForm = nullptr;
  e->accept();
}

// A folder that does not exist leaves both folder_ and the thumbnails as they were.
void TMultiImpForm::ShowFolder(const std::string& folder) {
  if (!DirectoryExists(folder)) return;
  folder_ = folder;
  thumbs->SetDirectory(folder);
}

void TMultiImpForm::SelectFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(this, MultiImpQText("FolderTitle", "Choisir le dossier à explorer"),
                                                           QString::fromStdString(folder_));
  if (!chosen.isEmpty()) ShowFolder(chosen.toStdString());
}

QString TMultiImpForm::ColourwayText(int colourway) const {
  return MultiImpQText("IDS_10", "Coloris ") + QString::number(colourway + 1);
}

bool TMultiImpForm::ChooseSheet(const std::string& sheetFile) {
  const auto it = std::find(sheets_.begin(), sheets_.end(), sheetFile);
  if (it == sheets_.end()) return false;
  FileListBox1->setCurrentRow(int(it - sheets_.begin()));
  return true;
}

std::string TMultiImpForm::SelectedSheet() const {
  const int row = FileListBox1->currentRow();
  return row >= 0 && row < int(sheets_.size()) ? sheets_[std::size_t(row)] : std::string();
}

// Ticks on rows 0 and 2 make one task with colourways {0, 2}, which Rebuild shows as two rows
// numbered 1 and 3. The ticks and the chosen fabric are left standing, so another sheet can be
// selected and added for the same colourways.
void TMultiImpForm::AddMatrix() {
  const std::string sheet = SelectedSheet();
  if (fabric_.empty() || sheet.empty()) return;
  std::vector<std::int32_t> ticked;
  for (int i = 0; i < VarianteList->count(); ++i)
    if (VarianteList->item(i)->checkState() == Qt::Checked) ticked.push_back(i);
  if (ticked.empty()) return;
  if (!Tasks.Add(fabric_, sheet, ticked))
    UI().ShowMessage("Une liste de tâches contient au plus 300 impressions", TMsgKind::Warning);
  Rebuild();
}

// The batch borrows the report run and front end of the main window, found through the parent;
// without them nothing prints. The host's callbacks refer to the local flag cancelled, so the host
// must not be kept beyond this call.
void TMultiImpForm::Print() {
  TReportCommands* commands = FindReportCommands(parentWidget());
  if (!commands || Tasks.Count() == 0) return;
  TBatchPrint batch(dm_, commands->Run, commands->FrontEnd);
  TBatchPrintHost host;
  bool cancelled = false;
  host.StartProgress = [](int last) { UI().BeginProgress("Traitement en cours", std::max(0, last)); };
  // StepProgress comes first in the expression so that it is called even after a cancel, and "||
  // cancelled" keeps the flag set should a later step return true.
  host.Progress = [&cancelled](int position, const std::string&, const std::string&) {
    cancelled = !UI().StepProgress(position) || cancelled;
  };
  host.EndProgress = [] { UI().EndProgress(); };
  host.Cancelled = [&cancelled] { return cancelled; };
  host.ProcessMessages = [] { QApplication::processEvents(); };
  host.ActivateModule = [](int item) {
    if (ActivateSpoolerModule) ActivateSpoolerModule(item);
  };
  host.PrinterName = [] { return QPrinterInfo::defaultPrinterName().toStdString(); };
  batch.Print(Tasks, CopyEdit->value(), spool_.IsOpen() ? &spool_ : nullptr, host);
}

bool TMultiImpForm::Clear() {
  if (!ConfirmClearList(MultiImpText("IDS_20", "Voulez-vous vraiment effacer la liste des tâches ?"))) return false;
  Tasks.Clear();
  dm_.ClearMultiFabricList();
  Rebuild();
  return true;
}

void TMultiImpForm::Save() {
  SaveListFile(TaskListFile, [this](const std::string& file) { return Tasks.Save(file); });
}

void TMultiImpForm::Open() {
  const auto file = AskListFileToOpen(TaskListFile);
  if (!file) return;
  // The file is read into a list of its own, so a refused file leaves the present tasks untouched.
  TMultiPrintTaskList read;
  if (!LoadListFile(*file, [&read](const std::string& f) { read.Load(f); })) return;
  // Kept tasks come first; the file's follow while room remains.
  if (UI().Ask(MultiImpText("IDS_21", "Voulez-vous effacer les tâches précédentes ?"), TMsgButtons::YesNo) == TAnswer::Yes)
    Clear();
  // The loop goes on after a refused task, and the warning appears once whatever the number
  // dropped.
  int dropped = 0;
  for (const auto& task : read.Tasks())
    if (!Tasks.Add(task.FabricFile, task.TemplateFile, task.Colourways)) ++dropped;
  if (dropped > 0) UI().ShowMessage("Une liste de tâches contient au plus 300 impressions", TMsgKind::Warning);
  Rebuild();
}

// Gives one row per colourway, not per task. Tasks with colourways {0, 2} and {1} on the same
// fabric make three flat rows, or one header with three children when grouped.
void TMultiImpForm::Rebuild() {
  const QSignalBlocker block(Recap);
  Recap->clear();
  Recap->setRootIsDecorated(grouped_);
  TFabricGroups groups(Recap);
  for (int t = 0; t < Tasks.Count(); ++t) {
    const TMultiplePrint& task = Tasks.Tasks()[std::size_t(t)];
    // Groups go by this file name without its folder, so fabrics of the same name from different
    // folders share a header.
    const std::string name = ExtractFileName(task.FabricFile);
    QTreeWidgetItem* parent = grouped_ ? groups.Header(name) : nullptr;
    for (std::int32_t c : task.Colourways) {
      auto* row = new QTreeWidgetItem({QString::fromStdString(name), MultiImpQText("IDS_10", "Coloris ") + QString::number(c + 1),
                                       QString::fromStdString(ExtractFileName(task.TemplateFile))});
      // The index into Tasks holds only until the list changes; the next Rebuild writes it anew.
      row->setData(0, Qt::UserRole, t);
      if (parent) parent->addChild(row);
      else Recap->addTopLevelItem(row);
    }
  }
  if (Tasks.Count() == 0) Recap->addTopLevelItem(new QTreeWidgetItem({QString(), QString(), QString()}));  // the empty first row
  if (grouped_) Recap->expandAll();
  UpdateActions();
}

// Adding is enabled under the same three conditions that AddMatrix checks, so the two must be
// changed together.
void TMultiImpForm::UpdateActions() {
  const bool hasTasks = Tasks.Count() > 0;
  ActAddMatrix->setEnabled(AnyColourwayTicked() && !fabric_.empty() && !SelectedSheet().empty());
  ActPrint->setEnabled(hasTasks);
  UpdateListActions(hasTasks);
}

TMultiImpForm* ShowMultiImpForm(TMainWindow& form, TDM& dm) { return ShowPrintListForm(MultiImpForm, &form, dm); }
