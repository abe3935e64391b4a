// The contact sheet is drawn by the index printer into display-list pages;
// the report preview shows them (its own tool bars hidden: the catalogue
// has its tabs and zoom menu), the report painter prints them and the
// sheet exports write them.
#include "catalogue/ui/CatalogF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "catalogue/CatalogFiles.h"
#include "catalogue/ui/SheetExport.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/ui/CustPreviewF.h"
#include "reports/ui/ReportPainter.h"

// Cleared by closeEvent and by the destructor, each only if it still points to that window, so the
// end of an older window leaves a newer one's pointer alone.
TCatalogForm* CatalogForm = nullptr;

namespace {

// The side of the thumbnails and of the blank picture that stands in for a file that could not be
// read.
constexpr int CatalogThumbSide = 124;

// The whole part of date counts days from the base and the fraction is the time of day: 1.5 is 31
// December 1899, 12:00. Rounding keeps a fraction stored slightly too low from losing a
// millisecond. Month names follow the default locale.
QString CatalogDate(TDateTime date, const char* format) {
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return QLocale().toString(base.addMSecs(qint64(std::llround(date * 86400000.0))), format);
}

}  // namespace

// Only the cache name and the filter differ between views set up here. Multiple selection and
// check boxes are both needed by CheckCatalogEntries, which turns a selection into check marks.
void SetUpCatalogThumbs(TXPThumbsView& view, const std::string& cacheName, const std::string& filter) {
  view.CacheName = cacheName;
  view.SetOptions(TThumbViewOptions{toCanFocused, toMultiSelect, toSmartUpdate, toCheckBoxes, toItemsArrange});
  view.SetViewNormal(TViewNormalOpt{});
  view.SetViewDetail(TViewDetailOpt{doFileName, doExtension, doImageSize, doFileSize, doFileDate});
  view.DateFormat = "dd/mm/yyyy hh:nn";
  view.SetFilter(filter);
  view.SetSortBy(stCustom);
  view.SetThumbSizeW(CatalogThumbSide);
  view.SetThumbSizeH(CatalogThumbSide);
  view.ThbFrameOffset = 6;
  view.ThbBorderOffset = 15;
  view.ThbOffset = 30;
}

// Tag 0 adds the selected entries to those already checked, 1 checks all, and another value
// unchecks all. With A checked and B selected, 0 leaves both checked and 2 leaves neither.
void CheckCatalogEntries(TXPThumbsView& view, int tag) {
  {
    // The inner block ends the lock before the recount and the repaint, so neither runs while this
    // function holds it.
    auto lock = view.LockEntries();
    for (const auto& e : view.Entries()) {
      if (tag == 0) e->Checked = e->Checked || e->Selected;
      else e->Checked = tag == 1;
    }
  }
  // The flags were set on the entries directly, so the view's count has to be brought up to date
  // by hand.
  view.CountCheckedItems();
  view.update();
}

QAction* AddCatalogBarAction(QToolBar& bar, const char* name, int standardPixmap) {
  QAction* a = bar.addAction(bar.style()->standardIcon(QStyle::StandardPixmap(standardPixmap)), "");
  a->setObjectName(name);
  return a;
}

// The actions have no text until TranslateCatalogBar is called. The bar ends with a separator,
// after which the calling window adds its own actions.
TCatalogBar NewCatalogBar(QWidget& owner, QVBoxLayout& root) {
  TCatalogBar b{};
  b.Bar = new QToolBar(&owner);
  b.Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  root.addWidget(b.Bar);
  b.SelectFolder = AddCatalogBarAction(*b.Bar, "ActSelectFolder", QStyle::SP_DirOpenIcon);
  b.Bar->addSeparator();
  b.CheckSelection = AddCatalogBarAction(*b.Bar, "ActCheckSelection", QStyle::SP_DialogApplyButton);
  b.CheckAll = AddCatalogBarAction(*b.Bar, "ActCheckAll", QStyle::SP_DialogYesButton);
  b.UncheckAll = AddCatalogBarAction(*b.Bar, "ActncheckAll", QStyle::SP_DialogNoButton);
  b.Bar->addSeparator();
  return b;
}

void TranslateCatalogBar(const TCatalogBar& bar, bool french) {
  auto t = [french](const char* fr, const char* en) { return QString::fromUtf8(french ? fr : en); };
  bar.SelectFolder->setText(t("Choisir le dossier à explorer", "Choose folder to browse"));
  bar.CheckSelection->setText(t("Cocher la sélection", "Check &Selected"));
  bar.CheckAll->setText(t("Tout cocher", "Check &All"));
  bar.UncheckAll->setText(t("Tout &décocher", "Check &None"));
}

// A cancelled dialog gives an empty path, returned as nullopt so that the caller can keep its
// present folder.
std::optional<std::string> AskCatalogFolder(QWidget& parent, const std::string& start) {
  const bool fr = TTranslationStore::Instance().Language() == 1;
  const QString chosen = QFileDialog::getExistingDirectory(&parent, fr ? "Ouvrir un dossier" : "Open a folder",
                                                           QString::fromStdString(start));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

// The menu takes the very actions of the bar, so their texts and connections serve both. Call it
// after adding the window's own entries, since the separator goes below what the menu already
// holds.
void AttachCatalogThumbsMenu(TXPThumbsView& view, QMenu& menu, const TCatalogBar& bar) {
  menu.addSeparator();
  menu.addAction(bar.CheckAll);
  menu.addAction(bar.CheckSelection);
  menu.addAction(bar.UncheckAll);
  view.PopupThumbs = &menu;
  view.setContextMenuPolicy(Qt::CustomContextMenu);
  // With the menu as context the connection ends when either the view or the menu is destroyed, so
  // the captured references are not used afterwards.
  QObject::connect(&view, &QWidget::customContextMenuRequested, &menu,
                   [&view, &menu](const QPoint& at) { menu.popup(view.mapToGlobal(at)); });
}

// Without a function to ask, or without an answer, the view stays on its directory.
void SelectCatalogFolder(TXPThumbsView& view, const TAskCatalogFolder& ask) {
  if (!ask) return;
  if (auto folder = ask(view.Directory())) view.SetDirectory(*folder);
}

TCatalogForm::TCatalogForm(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("CatalogForm");
  // Thumbnails are enlarged into their cells: drawn smoothly from now on.
  SetPreviewHalftone(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(2);
  common_ = NewCatalogBar(*this, *root);
  bar_ = common_.Bar;
  ActSelectFolder = common_.SelectFolder;
  ActCheckSelection = common_.CheckSelection;
  ActCheckAll = common_.CheckAll;
  ActncheckAll = common_.UncheckAll;
  auto action = [this](const char* name, QStyle::StandardPixmap icon) { return AddCatalogBarAction(*bar_, name, icon); };
  ActPreview = action("ActPreview", QStyle::SP_FileDialogContentsView);
  ActPrint = action("ActPrint", QStyle::SP_DialogSaveButton);
  ActExport = action("ActExport", QStyle::SP_DriveFDIcon);
  // Nothing is laid out yet; ActPreviewExecute enables both.
  ActPrint->setEnabled(false);
  ActExport->setEnabled(false);

  auto* splitter = new QSplitter(this);
  root->addWidget(splitter, 1);
  thumbs = new TXPThumbsView;
  SetUpCatalogThumbs(*thumbs, "FabricCache.tmb", "zqf");
  // The lambda captures nothing, so ThumbsGetImage has to stay static and work on its arguments
  // alone, not on the window.
  thumbs->OnGetImage = [](ThumbThread&, TThumbPicture& image, const std::string& fname, std::string& comment,
                          TDateTime& date, int&, int&) { ThumbsGetImage(image, fname, comment, date); };
  splitter->addWidget(thumbs);
  auto* right = new QWidget;
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(0);
  viewPreview = new TCustPreviewForm(right);
  // Makes the preview a plain child in the layout instead of a window. Without delete on close,
  // closing it cannot destroy the widget that viewPreview still points to.
  viewPreview->setWindowFlags(Qt::Widget);
  viewPreview->setAttribute(Qt::WA_DeleteOnClose, false);
  for (QToolBar* b : viewPreview->findChildren<QToolBar*>()) b->hide();
  rv->addWidget(viewPreview, 1);
  tabPages = new QTabBar;
  tabPages->setShape(QTabBar::RoundedSouth);
  tabPages->setExpanding(false);
  tabPages->setUsesScrollButtons(true);
  rv->addWidget(tabPages);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({420, 700});

  auto* bottom = new QWidget;
  auto* bl = new QHBoxLayout(bottom);
  bl->setContentsMargins(6, 2, 6, 4);
  colLabel_ = new QLabel;
  spinCol = new QSpinBox;
  // The sheet needs a column at least; no upper bound is set.
  spinCol->setRange(1, 1000);
  spinCol->setValue(5);
  colLabel_->setBuddy(spinCol);
  chkLandscap = new QCheckBox;
  chkGrid = new QCheckBox;
  bl->addWidget(colLabel_);
  bl->addWidget(spinCol);
  bl->addSpacing(16);
  bl->addWidget(chkLandscap);
  bl->addWidget(chkGrid);
  bl->addStretch(1);
  root->addWidget(bottom);

  PopupThumbs = new QMenu(this);
  popPreview_ = PopupThumbs->addAction("");
  popPrint_ = PopupThumbs->addAction("");
  AttachCatalogThumbsMenu(*thumbs, *PopupThumbs, common_);
  connect(popPreview_, &QAction::triggered, this, [this] { ActPreviewExecute(); });
  connect(popPrint_, &QAction::triggered, this, [this] { ActPrintExecute(); });

  PopupPreview = new QMenu(this);
  // The tags are those of PreZoomClick, listed in menu order: the first entry, 100%, has tag 3 and
  // the last, the whole page, tag 0. Translate names the entries by menu position, so a reordering
  // must change both places.
  const int zoomTags[5] = {3, 4, 2, 1, 0};
  for (int k = 0; k < 5; ++k) {
    zoomItems_[k] = PopupPreview->addAction("");
    const int tag = zoomTags[k];
    connect(zoomItems_[k], &QAction::triggered, this, [this, tag] { PreZoomClick(tag); });
  }
  viewPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(viewPreview, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupPreview->popup(viewPreview->mapToGlobal(at)); });

  idxPrinter.MargTop = 150;
  idxPrinter.MargBottom = 150;
  idxPrinter.MargLeft = 100;
  idxPrinter.MargRight = 100;
  idxPrinter.UseHeader = idxPrinter.UseFooter = true;
  idxPrinter.UseGrid = false;
  idxPrinter.CenterImage = true;
  idxPrinter.SinglePage = true;
  idxPrinter.ThumbText = TThumbCaption{tcCaption, tcFileSize, tcFileDate};
  idxPrinter.SheetText = dm_.Settings.CatalogSheetText;
  // Print draws into Sheet, whose document ActPreviewExecute then hands to the preview.
  idxPrinter.PrintPreview = &Sheet;
  Sheet.Title = "Vexa-Weave Catalog...";
  // The printer wants the date as text, unlike the thumbnail view: 44260 becomes "5 March, 2021"
  // in an English locale.
  idxPrinter.OnGetImage = [](TIndexPrinter&, TThumbPicture& image, const std::string& fname, std::string& comment,
                             std::string& fdate, int&, int&) {
    TDateTime date = 0;
    ThumbsGetImage(image, fname, comment, date);
    fdate = CatalogDate(date, "d MMMM, yyyy").toStdString();
  };
  idxPrinter.OnProgress = [this](TIndexPrinter&, const std::string&, int value, bool& abort) { Progress(value, abort); };

  connect(ActSelectFolder, &QAction::triggered, this, [this] { ActSelectFolderExecute(); });
  connect(ActCheckSelection, &QAction::triggered, this, [this] { ActCheckAllExecute(0); });
  connect(ActCheckAll, &QAction::triggered, this, [this] { ActCheckAllExecute(1); });
  connect(ActncheckAll, &QAction::triggered, this, [this] { ActCheckAllExecute(2); });
  connect(ActPreview, &QAction::triggered, this, [this] { ActPreviewExecute(); });
  connect(ActPrint, &QAction::triggered, this, [this] { ActPrintExecute(); });
  connect(ActExport, &QAction::triggered, this, [this] { ActExportExecute(); });
  // Tab index and page index both count from 0; -1, sent when no tab is left, has no page to go
  // to.
  connect(tabPages, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) viewPreview->GoToPage(index);
  });

  // Both questions go through function members. An empty AskFolder leaves the folder as it is, and
  // an empty SetUpPrinter makes ActPrintExecute return without printing.
  AskFolder = [this](const std::string& start) { return AskCatalogFolder(*this, start); };
  SetUpPrinter = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  // Attached only now because Translate sets texts on the actions, labels, zoom entries and tabs
  // created above, and would meet unset pointers before. The handle is kept for the destructor.
  translator_ = TTranslationStore::Instance().AttachTranslator([this](int language) { Translate(language); });
  resize(1100, 720);
  // Comes last, when the filter, the thumbnail size and OnGetImage that the folder's files depend
  // on are in place.
  thumbs->SetDirectory(dm_.Settings.DefaultYarnFolder);
}

TCatalogForm::~TCatalogForm() {
  // The store's callback captures this window, so it must be detached before the window is gone.
  TTranslationStore::Instance().DetachTranslator(translator_);
  if (CatalogForm == this) CatalogForm = nullptr;
}

// Language 1 is French, any other English. The sheet title is only handed to the printer here, so
// pages already laid out keep their title until the next preview.
void TCatalogForm::Translate(int language) {
  const bool fr = language == 1;
  auto t = [fr](const char* french, const char* english) { return QString::fromUtf8(fr ? french : english); };
  setWindowTitle(t("Catalogue des tissus", "Fabric Catalog"));
  idxPrinter.SheetTitle = t("Catalogue des tissus", "Fabric Catalog").toStdString();
  TranslateCatalogBar(common_, fr);
  ActPreview->setText(t("Aperçu", "Pre&view"));
  ActPrint->setText(t("Imprimer", "Print"));
  ActExport->setText(t("Exporter", "Export"));
  popPreview_->setText(ActPreview->text());
  popPrint_->setText(ActPrint->text());
  colLabel_->setText(t("&Colonnes", "&Columns"));
  chkLandscap->setText(t("Paysage", "Landscape"));
  chkGrid->setText(t("Grille", "Grid"));
  const char* zoom[5][2] = {{"&100%", "&100%"},
                            {"&200%", "&200%"},
                            {"Ajuster la &Largeur", "Page &Width"},
                            {"Ajuster la &Hauteur", "Page &Height"},
                            {"Ajuster à la page", "Whole &Page"}};
  for (int k = 0; k < 5; ++k) zoomItems_[k]->setText(t(zoom[k][0], zoom[k][1]));
  for (int p = 0; p < tabPages->count(); ++p) tabPages->setTabText(p, "Page " + QString::number(p + 1));
}

void TCatalogForm::ThumbsGetImage(TThumbPicture& image, const std::string& fname, std::string& comment,
                                  TDateTime& date) {
  // Set before the read, so a file that cannot be read still shows its date.
  date = FileDateTime(fname);
  // The builder hands the same picture from file to file: a file of another
  // kind shows blank, not the file before it.
  if (!ReadCatalogFabricFile(fname, image, comment)) {
    image.SetSize(CatalogThumbSide, CatalogThumbSide);
    image.Fill(255, 255, 255);
  }
}

void TCatalogForm::ActSelectFolderExecute() { SelectCatalogFolder(*thumbs, AskFolder); }

void TCatalogForm::ActCheckAllExecute(int tag) { CheckCatalogEntries(*thumbs, tag); }

void TCatalogForm::Progress(int value, bool& abort) {
  // The bar empties near the end instead of standing full: 98 is shown as 98, 99 as 0.
  MainWindowHooks().SetStatusProgress(value > 98 ? 0 : value, 100);
  // The layout is not stopped from here; it runs until Print returns or throws.
  abort = false;
  // Painted, but no command can start or close the window mid-layout.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Takes the options from the controls, lays the sheet out, then hands it to the preview and builds
// one tab a page. Changes to the columns, grid or orientation therefore show only after the next
// preview. Progress processes events during Print, so a call arriving meanwhile is turned away by
// layingOut_.
void TCatalogForm::ActPreviewExecute() {
  if (layingOut_) return;
  layingOut_ = true;
  idxPrinter.Files = thumbs->GetFileList(4);
  idxPrinter.SinglePage = false;
  idxPrinter.SheetCols = spinCol->value();
  idxPrinter.UseGrid = chkGrid->isChecked();
  Sheet.Landscape = chkLandscap->isChecked();
  // Removing tabs changes the current one, and the connected slot would then page through the old
  // report.
  tabPages->blockSignals(true);
  while (tabPages->count() > 0) tabPages->removeTab(0);
  tabPages->blockSignals(false);
  try {
    // Local to the try block, so it is destroyed before the handler shows its message.
    TBusyCursor busy;
    idxPrinter.Print();
  } catch (const std::exception& e) {
    // The pages laid out before the file that failed stay.
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
  // Needed after a failure too, when the last progress value may still be on the bar.
  MainWindowHooks().SetStatusProgress(0, 100);
  viewPreview->SetReport(Sheet.Document());
  // The first tab added becomes current by itself, which would call GoToPage before all tabs
  // exist.
  tabPages->blockSignals(true);
  for (int n = 1; n <= Sheet.PageCount(); ++n) tabPages->addTab("Page " + QString::number(n));
  tabPages->blockSignals(false);
  if (tabPages->count() > 0) {
    tabPages->setCurrentIndex(0);
    // The first tab is already current, so setCurrentIndex sends no signal and the page has to be
    // chosen here.
    viewPreview->GoToPage(0);
  }
  // Enabled even when no page came out; the print and export commands test for empty pages
  // themselves.
  ActPrint->setEnabled(true);
  ActExport->setEnabled(true);
  layingOut_ = false;
}

// Tags 3 and 4 are fixed scales, where the number is the factor: 2 is 200%. An unknown tag leaves
// the zoom as it is.
void TCatalogForm::PreZoomClick(int tag) {
  switch (tag) {
    case 0: viewPreview->ApplyZoom({TPreviewZoomMode::WholePage, 1}); break;
    case 1: viewPreview->ApplyZoom({TPreviewZoomMode::PageHeight, 1}); break;
    case 2: viewPreview->ApplyZoom({TPreviewZoomMode::PageWidth, 1}); break;
    case 3: viewPreview->ApplyZoom({TPreviewZoomMode::Factor, 1}); break;
    case 4: viewPreview->ApplyZoom({TPreviewZoomMode::Factor, 2}); break;
    default: break;
  }
}

void TCatalogForm::ActPrintExecute() {
  // The thumbnail menu's print entry calls this directly and is not disabled along with ActPrint,
  // so the state is tested here.
  if (!ActPrint->isEnabled() || viewPreview->Report().Pages.empty() || !SetUpPrinter) return;
  QPrinter printer;
  if (!SetUpPrinter(printer)) return;
  TBusyCursor busy;
  // Prints the report in the preview, not the files checked now; check marks changed since the
  // last preview do not count.
  if (!PaintReportOnPrinter(viewPreview->Report(), printer))
    UI().ShowMessage("Unable to print " + viewPreview->Report().Name, TMsgKind::Error);
}

void TCatalogForm::ActExportExecute() {
  if (!ActExport->isEnabled() || viewPreview->Report().Pages.empty()) return;
  TFileDialogRequest request;
  // The title is the action's text without its mnemonic sign; text() returns a copy, so the action
  // keeps its own.
  request.Title = ActExport->text().remove('&').toStdString();
  request.Filter = SheetExportFilter();
  request.DefaultExt = "pdf";
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto file = UI().AskFileName(request);
  // No name means the dialog was cancelled, and nothing is written.
  if (!file) return;
  std::string error;
  TBusyCursor busy;
  if (!ExportSheetPages(viewPreview->Report(), *file, &error))
    UI().ShowMessage("Unable to write " + *file + ": " + error, TMsgKind::Error);
}

// Stops the thumbnail thread before the window closes and empties the status bar, where a progress
// value could otherwise remain. CatalogForm is cleared already here, as a closed window may live
// on until it is deleted.
void TCatalogForm::closeEvent(QCloseEvent* e) {
  thumbs->StopThumbThread();
  MainWindowHooks().SetStatusProgress(0, 100);
  if (CatalogForm == this) CatalogForm = nullptr;
  e->accept();
}
