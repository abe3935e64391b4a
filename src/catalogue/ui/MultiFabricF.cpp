/*
 * Collects fabric colourways into a list of print jobs and hands the list over for printing. A
 * folder picked in the tree fills the thumbnails, a chosen thumbnail goes to ChooseFabric, and
 * AddMatrix turns the ticked colourways into entries of Jobs. Jobs holds the data and Recap only
 * displays it: a job's row stores its index, so code that changes Jobs must call Rebuild before
 * the rows are used again. Rebuild ends with UpdateActions, which suits the actions to the list
 * and the selection.
 */
#include "catalogue/ui/MultiFabricF.h"

#include <QAction>
#include <algorithm>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <tuple>

#include "catalogue/ui/PrintListWindow.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

TMultiFabricForm* MultiFabricForm = nullptr;

namespace {
constexpr TListFileKind MultiFabricFile{"Fichier multi-tissus|*.mfc", "mfc"};
// Colourways count from 0 in the data and from 1 on screen: 0 gives "Colorway 1".
std::string ColourwayName(int i) { return "Colorway " + std::to_string(i + 1); }

// A group and its items under the keys "<key>" and "<key>.<item>".
QButtonGroup* RadioGroup(QWidget* parent, QBoxLayout* into, const std::string& key, const char* caption,
                         std::initializer_list<const char*> items) {
  auto* box = Following(new QGroupBox(parent), "MultiFabricForm", key, caption, "title");
  auto* lay = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  // Ids follow the position in items, from 0. ApplySort tests these numbers, so reordering the
  // items changes what they mean. The list must not be empty, because button 0 is checked below.
  int id = 0;
  for (const char* item : items) {
    auto* b = Following(new QRadioButton(box), "MultiFabricForm", key + "." + std::to_string(id), item);
    lay->addWidget(b);
    group->addButton(b, id++);
  }
  group->button(0)->setChecked(true);
  into->addWidget(box);
  return group;
}
}  // namespace

TMultiFabricForm::TMultiFabricForm(TDM& dm, QWidget* parent) : TPrintListForm(dm, parent, nullptr) {
  setObjectName("MultiFabricForm");
  FollowLanguage(this, "MultiFabricForm", "Caption", "Impression Multi-tissus", "windowTitle");

  ActOpenMatrix = NewAction("ActOpenMatrix", "Ouvrir la mise en page", [this] { OpenMatrix(); });
  ActRemoveMatrix = NewAction("ActRemoveMatrix", "Supprimer de la liste", [this] { RemoveMatrix(); });
  NewListActions("Sauver la liste des tissus", "Ouvrir une liste de tissus");
  // The lambda uses the tree and the folder model, which are created further down; both exist by
  // the time the action can be triggered.
  auto* up = NewAction("ActParentFolder", "Dossier supérieur", [this] {
    const QModelIndex at = VirtualExplorerTreeview1->currentIndex();
    const QString start = at.isValid() ? folders_->filePath(at) : folders_->rootPath();
    const QString chosen = QFileDialog::getExistingDirectory(this, QString::fromStdString(FormText("MultiFabricForm", "FolderDialog.Title", "Ouvrir un dossier")), start);
    if (chosen.isEmpty()) return;
    VirtualExplorerTreeview1->setRootIndex(folders_->setRootPath(chosen));
    ShowFolder(chosen.toStdString());
  });

  auto* root = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {ActOpenMatrix, up, ActOpen, ActSave, ActClear, ActPrint}) bar->addAction(a);
  root->addWidget(bar);

  auto* split = new QSplitter(this);
  root->addWidget(split, 1);

  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  const QString data = QString::fromStdString(dm_.Settings.DefaultYarnFolder);
  VirtualExplorerTreeview1 = new QTreeView(split);
  VirtualExplorerTreeview1->setObjectName("VirtualExplorerTreeview1");
  VirtualExplorerTreeview1->setModel(folders_);
  VirtualExplorerTreeview1->setRootIndex(folders_->setRootPath(data));
  // Column 0 holds the folder name; the model's other columns are hidden.
  for (int c = 1; c < folders_->columnCount(); ++c) VirtualExplorerTreeview1->hideColumn(c);
  VirtualExplorerTreeview1->setHeaderHidden(true);
  connect(VirtualExplorerTreeview1, &QTreeView::clicked, this,
          [this](const QModelIndex& i) { ShowFolder(folders_->filePath(i).toStdString()); });

  thumbs = NewFabricThumbs(split, [this](const std::string& fabricFile) { ChooseFabric(fabricFile); });

  auto* side = new QWidget(split);
  auto* sideLay = new QVBoxLayout(side);
  auto* sorts = new QHBoxLayout;
  SortByCB = RadioGroup(side, sorts, "SortByCB", "Trier par", {"Nom", "Taille", "Date", "Manuel"});
  SensCB = RadioGroup(side, sorts, "SensCB", "Sens", {"Croissant", "Decroissant"});
  sideLay->addLayout(sorts);
  connect(SortByCB, &QButtonGroup::idClicked, this, [this] { ApplySort(); });
  connect(SensCB, &QButtonGroup::idClicked, this, [this] { ApplySort(); });

  BuildLists(side, sideLay, {{ActSelectAllColorways, ActDeselectAllColorways}, {ActAddMatrix}},
             {QString::fromUtf8("Tissu"), QString::fromUtf8("Variante")},
             {{ActRemoveMatrix, ActGroup, ActUngroup}, {ActContract, ActExpand}});
  for (auto [column, key, french] : {std::tuple{0, "Recap.0", "Tissu"}, {1, "Recap.1", "Variante"}})
    FollowLanguageBy(Recap, "MultiFabricForm", key, french, [this, column](const QString& t) { Recap->headerItem()->setText(column, t); });
  Recap->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(Recap, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  split->setSizes({180, 380, 440});
  // Where the screen makes the window narrower, the thumbnails give up the room, not the folder names.
  VirtualExplorerTreeview1->setMinimumWidth(180);

  // The sort order is set before the first folder is shown, so the first listing already follows
  // the checked buttons.
  ApplySort();
  dm_.ClearMultiFabricList();
  Rebuild();
  ShowFolder(dm_.Settings.DefaultYarnFolder);
  FollowLanguageInActions(this, "MultiFabricForm");
}

TMultiFabricForm::~TMultiFabricForm() {
  // The pointer may name another window by now, and then it is left alone.
  if (MultiFabricForm == this) MultiFabricForm = nullptr;
}

void TMultiFabricForm::closeEvent(QCloseEvent* e) {
  thumbs->Clear();
  // Reset at closing, without waiting for the destructor, so that ShowMultiFabricForm does not
  // start from a closed window.
  if (MultiFabricForm == this) MultiFabricForm = nullptr;
  e->accept();
}

void TMultiFabricForm::ApplySort() {
  const int by = SortByCB->checkedId();
  // Button 1 is size and button 2 is date; the other ids sort by name.
  thumbs->SetSortBy(by == 1 ? stFileSize : by == 2 ? stModified : stFileName);
  thumbs->SetSortDir(SensCB->checkedId() == 1 ? sdDescending : sdAscending);
}

void TMultiFabricForm::ShowFolder(const std::string& folder) {
  // A missing folder leaves the thumbnails as they were.
  if (DirectoryExists(folder)) thumbs->SetDirectory(folder);
}

QString TMultiFabricForm::ColourwayText(int colourway) const { return QString::fromStdString(ColourwayName(colourway)); }

void TMultiFabricForm::OpenMatrix() {
  TFileDialogRequest r;
  r.Title = FormText("MultiFabricForm", "OpenLayout.Title", "Ouvrir une mise en page");
  r.Filter = "Fichier Mise en page|*.vrt";  // the report templates' files
  r.Folder = dm_.Settings.MultiFabricFolder;
  const auto file = UI().AskFileName(r);
  if (!file) return;
  // Only the path is noted here, and the thumbnails are enabled. Cancelling keeps the layout
  // chosen before.
  Jobs.LayoutFile = *file;
  thumbs->setEnabled(true);
}

void TMultiFabricForm::AddMatrix() {
  if (fabric_.empty()) return;
  std::vector<bool> ticked;
  // ticked[i] stands for colourway i, so each row gets an entry, ticked or not.
  for (int i = 0; i < VarianteList->count(); ++i) ticked.push_back(VarianteList->item(i)->checkState() == Qt::Checked);
  const int wanted = int(std::count(ticked.begin(), ticked.end(), true));
  // The result is compared with the number ticked: with 5 ticked and a result of 3, the warning
  // appears. Rebuild runs either way and shows what the list now holds.
  if (Jobs.AddTicked(fabric_, ticked) < wanted)
    UI().ShowMessage("Une liste multi-tissus contient au plus 300 impressions", TMsgKind::Warning);
  Rebuild();
}

// Gathers job indices from the selected rows. The empty placeholder row has neither an index nor
// children and adds nothing. A header selected together with one of its jobs gives that index
// twice: a header over jobs 2 and 3 plus the row of job 3 yields 2, 3 and 3, so Jobs.Remove has to
// accept repeats, in no fixed order.
void TMultiFabricForm::RemoveMatrix() {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : Recap->selectedItems()) {
    const QVariant job = item->data(0, Qt::UserRole);
    if (job.isValid()) rows.push_back(job.toInt());
    // A group header stands for its fabric's jobs.
    for (int c = 0; c < item->childCount(); ++c) rows.push_back(item->child(c)->data(0, Qt::UserRole).toInt());
  }
  if (rows.empty() || Jobs.Count() == 0) return;
  // The indices go over in one call, because removing jobs one by one would shift those behind
  // them.
  Jobs.Remove(rows);
  Rebuild();
}

void TMultiFabricForm::Print() {
  // The report runs through a hook that may be unset; UpdateActions disables printing in that
  // case.
  if (RunMultiFabricReport) RunMultiFabricReport(*this);
}

bool TMultiFabricForm::Clear() {
  // Open depends on this result and gives up when the user declines.
  if (!ConfirmClearList("Do you really want to clear the task list ?")) return false;
  Jobs.Clear();
  Rebuild();
  return true;
}

void TMultiFabricForm::Save() {
  SaveListFile(MultiFabricFile, [this](const std::string& file) { return Jobs.Save(file); });
}

void TMultiFabricForm::Open() {
  const auto file = AskListFileToOpen(MultiFabricFile);
  if (!file) return;
  // Declining the clearing keeps the list as it is: the file is not read.
  if (!Clear()) return;
  LoadListFile(*file, [this](const std::string& f) { Jobs.Load(f); });
  // A loaded list can bring its own layout, which then enables the thumbnails just as OpenMatrix
  // does.
  if (!Jobs.LayoutFile.empty()) thumbs->setEnabled(true);
  Rebuild();
}

void TMultiFabricForm::Rebuild() {
  // Recap's signals are held back so that clearing and refilling does not run UpdateActions on
  // half-built rows; it is called once at the end.
  const QSignalBlocker block(Recap);
  Recap->clear();
  Recap->setRootIsDecorated(grouped_);
  // The stored index is the position in Jobs, in the grouped view too, so RemoveMatrix works the
  // same way in both views.
  const auto row = [](int job, const TMultiFabricPrint& p) {
    auto* item = new QTreeWidgetItem(
        {QString::fromStdString(ExtractFileName(p.FabricFile)), QString::fromStdString(ColourwayName(p.Colourway))});
    item->setData(0, Qt::UserRole, job);
    return item;
  };
  const auto& jobs = Jobs.Jobs();
  if (jobs.empty()) {
    Recap->addTopLevelItem(new QTreeWidgetItem({QString(), QString()}));  // the empty first row
  } else if (!grouped_) {
    for (int j = 0; j < int(jobs.size()); ++j) Recap->addTopLevelItem(row(j, jobs[std::size_t(j)]));
  } else {
    TFabricGroups groups(Recap);
    for (int j = 0; j < int(jobs.size()); ++j)
      groups.Header(ExtractFileName(jobs[std::size_t(j)].FabricFile))->addChild(row(j, jobs[std::size_t(j)]));
    Recap->expandAll();
  }
  UpdateActions();
}

void TMultiFabricForm::UpdateActions() {
  const bool hasJobs = Jobs.Count() > 0;
  // Adding needs both a fabric and a tick. Removing needs jobs as well as a selection, because the
  // placeholder row of an empty list can be selected too.
  ActAddMatrix->setEnabled(AnyColourwayTicked() && !fabric_.empty());
  ActRemoveMatrix->setEnabled(hasJobs && !Recap->selectedItems().isEmpty());
  ActPrint->setEnabled(hasJobs && bool(RunMultiFabricReport));
  UpdateListActions(hasJobs);
}

TMultiFabricForm* ShowMultiFabricForm(TMainWindow& form, TDM& dm) { return ShowPrintListForm(MultiFabricForm, &form, dm); }
