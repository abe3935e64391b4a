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

#include "catalogue/ui/PrintListWindow.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainWindow.h"

TMultiFabricForm* MultiFabricForm = nullptr;

namespace {
constexpr TListFileKind MultiFabricFile{"Fichier multi-tissus|*.mfc", "mfc"};
std::string ColourwayText(int i) { return "Colorway " + std::to_string(i + 1); }

QButtonGroup* RadioGroup(QWidget* parent, QBoxLayout* into, const char* caption, std::initializer_list<const char*> items) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* lay = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* b = new QRadioButton(QString::fromUtf8(item), box);
    lay->addWidget(b);
    group->addButton(b, id++);
  }
  group->button(0)->setChecked(true);
  into->addWidget(box);
  return group;
}
}  // namespace

TMultiFabricForm::TMultiFabricForm(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
  setObjectName("MultiFabricForm");
  setWindowTitle(QString::fromUtf8("Impression Multi-tissus"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1100, 680);

  auto action = [this](const char* name, const char* caption, auto slot) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  ActOpenMatrix = action("ActOpenMatrix", "Ouvrir la mise en page", [this] { OpenMatrix(); });
  ActAddMatrix = action("ActAddMatrix", "Ajouter impression", [this] { AddMatrix(); });
  ActRemoveMatrix = action("ActRemoveMatrix", "Supprimer de la liste", [this] { RemoveMatrix(); });
  ActPrint = action("ActPrint", "Imprimer la liste", [this] {
    if (RunMultiFabricReport) RunMultiFabricReport(*this);
  });
  ActPrint->setData(99);
  ActClear = action("ActClear", "Tout effacer", [this] { Clear(); });
  ActSave = action("ActSave", "Sauver la liste des tissus", [this] { Save(); });
  ActOpen = action("ActOpen", "Ouvrir une liste de tissus", [this] { Open(); });
  ActGroup = action("ActGroup", "Grouper par tissus", [this] { Group(true); });
  ActUngroup = action("ActUngroup", "Dégrouper les tissus", [this] { Group(false); });
  ActContract = action("ActContract", "Contracter les tissus", [this] { Recap->collapseAll(); });
  ActExpand = action("ActExpand", "Deployer les tissus", [this] { Recap->expandAll(); });
  ActSelectAllColorways = action("ActSelectAllColorways", "Sélectionner toutes les variantes", [this] {
    for (int i = 0; i < VarianteList->count(); ++i) VarianteList->item(i)->setCheckState(Qt::Checked);
  });
  ActDeselectAllColorways = action("ActDeselectAllColorways", "Déselectionner toutes les variantes", [this] {
    for (int i = 0; i < VarianteList->count(); ++i) VarianteList->item(i)->setCheckState(Qt::Unchecked);
  });
  auto* up = action("ActParentFolder", "Dossier supérieur", [this] {
    const QModelIndex at = VirtualExplorerTreeview1->currentIndex();
    const QString start = at.isValid() ? folders_->filePath(at) : folders_->rootPath();
    const QString chosen = QFileDialog::getExistingDirectory(this, QString::fromUtf8("Ouvrir un dossier"), start);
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
  for (int c = 1; c < folders_->columnCount(); ++c) VirtualExplorerTreeview1->hideColumn(c);
  VirtualExplorerTreeview1->setHeaderHidden(true);
  connect(VirtualExplorerTreeview1, &QTreeView::clicked, this,
          [this](const QModelIndex& i) { ShowFolder(folders_->filePath(i).toStdString()); });

  thumbs = NewFabricThumbs(split, [this](const std::string& fabricFile) { ChooseFabric(fabricFile); });

  auto* side = new QWidget(split);
  auto* sideLay = new QVBoxLayout(side);
  auto* sorts = new QHBoxLayout;
  SortByCB = RadioGroup(side, sorts, "Trier par", {"Nom", "Taille", "Date", "Manuel"});
  SensCB = RadioGroup(side, sorts, "Sens", {"Croissant", "Decroissant"});
  sideLay->addLayout(sorts);
  connect(SortByCB, &QButtonGroup::idClicked, this, [this] { ApplySort(); });
  connect(SensCB, &QButtonGroup::idClicked, this, [this] { ApplySort(); });

  VarianteList = new QListWidget(side);
  VarianteList->setObjectName("VarianteList");
  connect(VarianteList, &QListWidget::itemChanged, this, [this] { UpdateActions(); });
  sideLay->addWidget(VarianteList, 1);
  const auto bars = [side, sideLay](std::initializer_list<std::initializer_list<QAction*>> rows) {
    for (const auto& actions : rows) {
      auto* bar = new QToolBar(side);
      bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
      for (QAction* a : actions) bar->addAction(a);
      sideLay->addWidget(bar);
    }
  };
  bars({{ActSelectAllColorways, ActDeselectAllColorways}, {ActAddMatrix}});

  Recap = new QTreeWidget(side);
  Recap->setObjectName("Recap");
  Recap->setColumnCount(2);
  Recap->setHeaderLabels({QString::fromUtf8("Tissu"), QString::fromUtf8("Variante")});
  Recap->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Recap->setRootIsDecorated(false);
  connect(Recap, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  sideLay->addWidget(Recap, 2);
  Recap->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  bars({{ActRemoveMatrix, ActGroup, ActUngroup}, {ActContract, ActExpand}});
  split->setSizes({180, 380, 440});

  ApplySort();
  dm_.ClearMultiFabricList();
  Rebuild();
  ShowFolder(dm_.Settings.DefaultYarnFolder);
}

TMultiFabricForm::~TMultiFabricForm() {
  if (MultiFabricForm == this) MultiFabricForm = nullptr;
}

void TMultiFabricForm::closeEvent(QCloseEvent* e) {
  thumbs->Clear();
  if (MultiFabricForm == this) MultiFabricForm = nullptr;
  e->accept();
}

void TMultiFabricForm::ApplySort() {
  const int by = SortByCB->checkedId();
  thumbs->SetSortBy(by == 1 ? stFileSize : by == 2 ? stModified : stFileName);
  thumbs->SetSortDir(SensCB->checkedId() == 1 ? sdDescending : sdAscending);
}

void TMultiFabricForm::ShowFolder(const std::string& folder) {
  if (DirectoryExists(folder)) thumbs->SetDirectory(folder);
}

void TMultiFabricForm::ChooseFabric(const std::string& fabricFile) {
  fabric_ = fabricFile;
  std::int32_t count = 0;
  if (!dm_.ReadFabricFileColourwayCount(count, fabricFile)) count = 0;
  const QSignalBlocker block(VarianteList);
  VarianteList->clear();
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(ColourwayText(i)), VarianteList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  UpdateActions();
}

void TMultiFabricForm::OpenMatrix() {
  TFileDialogRequest r;
  r.Title = "Ouvrir une mise en page";
  r.Filter = "Fichier Mise en page|*.vrt";  // the report templates' files
  r.Folder = dm_.Settings.MultiFabricFolder;
  const auto file = UI().AskFileName(r);
  if (!file) return;
  Jobs.LayoutFile = *file;
  thumbs->setEnabled(true);
}

void TMultiFabricForm::AddMatrix() {
  if (fabric_.empty()) return;
  std::vector<bool> ticked;
  for (int i = 0; i < VarianteList->count(); ++i) ticked.push_back(VarianteList->item(i)->checkState() == Qt::Checked);
  const int wanted = int(std::count(ticked.begin(), ticked.end(), true));
  if (Jobs.AddTicked(fabric_, ticked) < wanted)
    UI().ShowMessage("Une liste multi-tissus contient au plus 300 impressions", TMsgKind::Warning);
  Rebuild();
}

void TMultiFabricForm::RemoveMatrix() {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : Recap->selectedItems()) {
    const QVariant job = item->data(0, Qt::UserRole);
    if (job.isValid()) rows.push_back(job.toInt());
    // A group header stands for its fabric's jobs.
    for (int c = 0; c < item->childCount(); ++c) rows.push_back(item->child(c)->data(0, Qt::UserRole).toInt());
  }
  if (rows.empty() || Jobs.Count() == 0) return;
  Jobs.Remove(rows);
  Rebuild();
}

bool TMultiFabricForm::Clear() {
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
  if (!Jobs.LayoutFile.empty()) thumbs->setEnabled(true);
  Rebuild();
}

void TMultiFabricForm::Group(bool grouped) {
  grouped_ = grouped;
  Rebuild();
}

void TMultiFabricForm::Rebuild() {
  const QSignalBlocker block(Recap);
  Recap->clear();
  Recap->setRootIsDecorated(grouped_);
  const auto row = [](int job, const TMultiFabricPrint& p) {
    auto* item = new QTreeWidgetItem(
        {QString::fromStdString(ExtractFileName(p.FabricFile)), QString::fromStdString(ColourwayText(p.Colourway))});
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
  bool ticked = false;
  for (int i = 0; i < VarianteList->count(); ++i) ticked = ticked || VarianteList->item(i)->checkState() == Qt::Checked;
  const bool hasJobs = Jobs.Count() > 0;
  ActAddMatrix->setEnabled(ticked && !fabric_.empty());
  ActRemoveMatrix->setEnabled(hasJobs && !Recap->selectedItems().isEmpty());
  ActPrint->setEnabled(hasJobs && bool(RunMultiFabricReport));
  ActSave->setEnabled(hasJobs);
  ActGroup->setEnabled(!grouped_);
  ActUngroup->setEnabled(grouped_);
  ActContract->setEnabled(grouped_);
  ActExpand->setEnabled(grouped_);
  ActSelectAllColorways->setEnabled(VarianteList->count() > 0);
  ActDeselectAllColorways->setEnabled(VarianteList->count() > 0);
}

TMultiFabricForm* ShowMultiFabricForm(TMainWindow& form, TDM& dm) {
  if (!MultiFabricForm) {
    MultiFabricForm = new TMultiFabricForm(dm, &form);
    MultiFabricForm->show();
  }
  MultiFabricForm->raise();
  MultiFabricForm->activateWindow();
  return MultiFabricForm;
}
