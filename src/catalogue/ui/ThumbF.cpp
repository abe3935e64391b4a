// The previews are shown by a thumbnail view that reads the large preview
// of each fabric file on its builder thread, one entry per file.
#include "catalogue/ui/ThumbF.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "catalogue/FabricPreviewReaders.h"
#include "catalogue/FabricSearch.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

// Closing or destroying the window resets this to null, but only if it still points to that
// window, so a newer one is not lost.
TThumbform* Thumbform = nullptr;

namespace {
constexpr const char* ExplorerFormName = "Thumbform";
}

// Builds the folder tree on the left and the thumbnails on the right, then wires them: a new
// current folder in the tree leads to ShowFolder, which fills the view, and the view's callbacks
// drive the progress display and the wait cursor.
TThumbform::TThumbform(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("Thumbform");
  auto* root = new QHBoxLayout(this);
  auto* splitter = new QSplitter(this);
  root->addWidget(splitter);
  auto* left = new QWidget;
  left->setMinimumWidth(120);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  group_ = new QGroupBox;
  auto* gv = new QVBoxLayout(group_);
  auto* bar = new QToolBar;
  ActGoUp = bar->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), "");
  ActReset = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), "");
  ActRefresh = bar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), "");
  gv->addWidget(bar);
  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  VirtualExplorerTreeview1 = new QTreeView;
  VirtualExplorerTreeview1->setModel(folders_);
  // Column 0 holds the folder name; the file system model's other columns are hidden.
  for (int c = 1; c < folders_->columnCount(); ++c) VirtualExplorerTreeview1->hideColumn(c);
  VirtualExplorerTreeview1->setHeaderHidden(true);
  gv->addWidget(VirtualExplorerTreeview1, 1);
  lv->addWidget(group_);
  splitter->addWidget(left);
  ImageEnMView1 = new TXPThumbsView;
  ImageEnMView1->SetFilter("zqf");
  ImageEnMView1->SetThumbSizeW(123);
  ImageEnMView1->SetThumbSizeH(123);
  ImageEnMView1->ThbBorderOffset = 4;
  ImageEnMView1->RenderStyle = rsDropShadow;
  ImageEnMView1->TSBrdColorNon = ImageEnMView1->TSBrdColor = Qt::black;
  ImageEnMView1->SetViewNormal(TViewNormalOpt{noFileName, noExtension});
  ImageEnMView1->SetOptions(TThumbViewOptions{toCanFocused, toSmartUpdate});
  // This runs on the builder thread, so it captures nothing of the form and works on its arguments
  // alone. The width and height handed back are those of the picture just read.
  ImageEnMView1->OnGetImage = [](ThumbThread&, TThumbPicture& image, const std::string& fname, std::string&,
                                 TDateTime&, int& w, int& h) {
    ReadZqfLargePreviewBitmap(fname, image);
    w = image.Width;
    h = image.Height;
  };
  // Only reports without a sender move the main window's progress display; those that name a view
  // are ignored.
  ImageEnMView1->OnProgress = [this](TXPThumbsView* sender, const std::string&, int value, int) {
    if (!sender) Progress(value);
  };
  ImageEnMView1->OnThumbsDone = [this](TXPThumbsView&) {
    MainWindowHooks().SetStatusProgress(0, 100);
    SetWaiting(false);
  };
  ImageEnMView1->OnDblClick = [this](TXPThumbsView&) { OpenSelected(); };
  splitter->addWidget(ImageEnMView1);
  splitter->setSizes({240, 800});
  // Pane 1, the thumbnails, takes the extra width when the window grows.
  splitter->setStretchFactor(1, 1);

  // Connected after setModel, because setting a model gives the tree a new selection model and a
  // connection to the earlier one would be lost.
  connect(VirtualExplorerTreeview1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) ShowFolder(folders_->filePath(current).toStdString());
          });
  connect(ActGoUp, &QAction::triggered, this, [this] {
    const QModelIndex current = VirtualExplorerTreeview1->currentIndex();
    // The dialog starts at the tree's current folder, or at the root when none is current.
    const std::string start = current.isValid() ? folders_->filePath(current).toStdString() : RootFolder();
    if (!AskFolder) return;
    // A cancelled choice is an empty optional and leaves tree and thumbnails as they were.
    if (auto folder = AskFolder(start)) {
      ImageEnMView1->Clear();
      SetRoot(*folder);
      ShowFolder(*folder);
    }
  });
  connect(ActReset, &QAction::triggered, this, [this] {
    ImageEnMView1->Clear();
    SetRoot(dm_.Settings.DefaultYarnFolder);
    ShowFolder(dm_.Settings.DefaultYarnFolder);
  });
  connect(ActRefresh, &QAction::triggered, this, [this] { ImageEnMView1->update(); });
  AskFolder = [this](const std::string& start) -> std::optional<std::string> {
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), QString::fromStdString(start));
    // The dialog returns an empty string on cancel, passed on as no value.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
  };
  // The returned number is kept because the destructor needs it to detach.
  translator_ = TTranslationStore::Instance().AttachTranslator([this](int language) { Translate(language); });
}

// The translator callback captures this form, so it must be detached before the form is gone. The
// override cursor belongs to the whole application and would outlive the window if left set.
TThumbform::~TThumbform() {
  TTranslationStore::Instance().DetachTranslator(translator_);
  SetWaiting(false);
  if (Thumbform == this) Thumbform = nullptr;
}

void TThumbform::Translate(int language) {
  // Language 1 is French; every other number shows English.
  const bool fr = language == 1;
  auto t = [fr](const char* french, const char* english) { return QString::fromUtf8(fr ? french : english); };
  setWindowTitle(t("Explorateur de tissus", "Fabric browser"));
  group_->setTitle(t("Répertoire des tissus", "Fabric Folder"));
  ActGoUp->setToolTip(t("Selection d'un dossier", "Select folder"));
  ActReset->setToolTip(t("Dossier par defaut", "Default folder"));
  ActRefresh->setToolTip(t("Rafraichir", "Refresh"));
}

std::string TThumbform::RootFolder() const { return folders_->rootPath().toStdString(); }

// The model and the tree each have a root: the model's call returns the index of the folder, which
// the tree then takes as its top.
void TThumbform::SetRoot(const std::string& folder) {
  const QModelIndex index = folders_->setRootPath(QString::fromStdString(folder));
  VirtualExplorerTreeview1->setRootIndex(index);
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The flag ensures
// this: two calls with true push one cursor, and repeated calls with false pop nothing more.
void TThumbform::SetWaiting(bool waiting) {
  if (waiting == waiting_) return;
  waiting_ = waiting;
  if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

// Replaces the view's contents with the fabric files of one folder. The wait cursor set here is
// taken off later, by the done callback, by Progress, or when the window closes.
void TThumbform::ShowFolder(const std::string& folder) {
  ImageEnMView1->Clear();
  shown_ = folder;
  const auto files = ListFabricFiles(folder);
  // With no files there is nothing to build, so the wait cursor is not set.
  if (files.empty()) return;
  SetWaiting(true);
  for (const auto& file : files) ImageEnMView1->AddFile(file);
}

void TThumbform::Progress(int percent) {
  MainWindowHooks().SetStatusProgress(percent, 100);
  // Values of 99 and up, or below 0, count as the end: the bar goes back to 0 and the cursor is
  // restored. A value of 98 still leaves both on.
  if (percent > 98 || percent < 0) {
    MainWindowHooks().SetStatusProgress(0, 100);
    SetWaiting(false);
  }
}

void TThumbform::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The start folder is loaded on the first show only; showing the window again keeps the folder
  // already chosen.
  if (shownOnce_) return;
  shownOnce_ = true;
  VirtualExplorerTreeview1->setFocus();
  const std::string folder = dm_.Settings.DefaultYarnFolder;
  if (DirectoryExists(folder)) {
    SetRoot(folder);
    ShowFolder(folder);
  } else {
    // The folder name stands between two translated text pieces; tree and thumbnails stay
    // unfilled.
    UI().ShowMessage(TTranslationStore::Instance().Text(ExplorerFormName, "IDS_10") + folder +
                     TTranslationStore::Instance().Text(ExplorerFormName, "IDS_11"));
  }
}

void TThumbform::OpenSelected() {
  const std::string file = ImageEnMView1->SelectedFile();
  std::string ext = ExtractFileExt(file);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Compared in lower case, so "A.ZQF" opens too. Any other extension, or none, leaves the window
  // open and loads nothing.
  if (ext != ".zqf") return;
  dm_.LoadFabricFile(file);
  close();
}

void TThumbform::closeEvent(QCloseEvent* e) {
  // The builder is stopped first, then the progress display and cursor are reset, so that its work
  // does not go on behind a closed window.
  ImageEnMView1->StopThumbThread();
  MainWindowHooks().SetStatusProgress(0, 100);
  SetWaiting(false);
  if (Thumbform == this) Thumbform = nullptr;
  e->accept();
}
