/*
 * Shows the tis files of a folder as thumbnails and converts the ticked ones into fabric files.
 * The tool bar, view settings, context menu and folder command come from helpers shared with the
 * fabric catalogue; this window adds the convert command and its own picture reader. A conversion
 * imports each file into dm_ and saves it from there under a derived name, so the files go
 * strictly one after the other. The global pointer names the open window and is cleared both on
 * closing and on destruction.
 */
#include "catalogue/ui/ColorweaveConverterF.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "catalogue/CatalogFiles.h"
#include "catalogue/ui/CatalogF.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "platform/ScopeGuard.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

TColorweaveConverter* ColorweaveConverter = nullptr;

TColorweaveConverter::TColorweaveConverter(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("ColorweaveConverter");
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(2);
  common_ = NewCatalogBar(*this, *root);
  bar_ = common_.Bar;
  ActSelectFolder = common_.SelectFolder;
  ActCheckSelection = common_.CheckSelection;
  ActCheckAll = common_.CheckAll;
  ActncheckAll = common_.UncheckAll;
  ActConvert = AddCatalogBarAction(*bar_, "ActConvert", QStyle::SP_DialogSaveButton);

  thumbs = new TXPThumbsView;
  SetUpCatalogThumbs(*thumbs, "ColorweaveCache.tmb", "tis");
  // The builder thread calls this, so it captures nothing and uses a static method: no member of
  // the window is touched from there.
  thumbs->OnGetImage = [](ThumbThread&, TThumbPicture& image, const std::string& fname, std::string&, TDateTime& date,
                          int& width, int& height) { ThumbsGetImage(image, fname, date, width, height); };
  root->addWidget(thumbs, 1);

  PopupThumbs = new QMenu(this);
  popPrint_ = PopupThumbs->addAction("");
  popPrint_->setEnabled(false);
  AttachCatalogThumbsMenu(*thumbs, *PopupThumbs, common_);

  connect(ActSelectFolder, &QAction::triggered, this, [this] { ActSelectFolderExecute(); });
  connect(ActCheckSelection, &QAction::triggered, this, [this] { CheckCatalogEntries(*thumbs, 0); });
  connect(ActCheckAll, &QAction::triggered, this, [this] { CheckCatalogEntries(*thumbs, 1); });
  connect(ActncheckAll, &QAction::triggered, this, [this] { CheckCatalogEntries(*thumbs, 2); });
  connect(ActConvert, &QAction::triggered, this, [this] { ActConvertExecute(); });
  AskFolder = [this](const std::string& start) { return AskCatalogFolder(*this, start); };
  // Translate writes to the shared bar, ActConvert and popPrint_, so it is registered only once
  // they all exist.
  translator_ = TTranslationStore::Instance().AttachTranslator([this](int language) { Translate(language); });
  resize(1000, 700);
  // Comes after the filter and OnGetImage are set, so that the first folder is already shown with
  // both.
  thumbs->SetDirectory(dm_.Settings.DefaultYarnFolder);
}

TColorweaveConverter::~TColorweaveConverter() {
  TTranslationStore::Instance().DetachTranslator(translator_);
  // The comparison matters after a close: closeEvent has cleared the pointer, and a newer
  // converter may have been recorded there before this one is deleted.
  if (ColorweaveConverter == this) ColorweaveConverter = nullptr;
}

void TColorweaveConverter::Translate(int language) {
  // Language 1 is French; every other value gives the English texts.
  const bool fr = language == 1;
  auto t = [fr](const char* french, const char* english) { return QString::fromUtf8(fr ? french : english); };
  setWindowTitle(t("Catalogue des tissus", "Fabric Catalog"));
  TranslateCatalogBar(common_, fr);
  ActConvert->setText(t("Convertir les fichiers selectionnés", "Convert Selected picture"));
  ActConvert->setToolTip(t("Convertir les fichiers selectionnés", "Convert selected file"));
  popPrint_->setText(t("Imprimer", "Print"));
}

void TColorweaveConverter::ThumbsGetImage(TThumbPicture& image, const std::string& fname, TDateTime& date, int& width,
                                          int& height) {
  // Set before the preview is read, so a file without one still gets its date.
  date = FileDateTime(fname);
  // The builder hands the same picture from file to file: a file without a
  // preview shows blank, not the file before it.
  if (!ReadColorweavePreview(fname, image, width, height)) {
    image.SetSize(124, 124);
    image.Fill(255, 255, 255);
  }
}

void TColorweaveConverter::ActSelectFolderExecute() { SelectCatalogFolder(*thumbs, AskFolder); }

void TColorweaveConverter::ActConvertExecute() {
  TBusyCursor busy;
  // The saves make their previews from the weave, without the 2D simulation.
  const bool plainPreviews = dm_.SaveWithoutSimulationPreview;
  dm_.SaveWithoutSimulationPreview = true;
  // A copy taken before the first import, so the files saved during the batch cannot change what
  // is being walked.
  const std::vector<std::string> files = thumbs->GetFileList(4);
  {
    // Runs on every way out of the block: after the last file, after a refused import and after an
    // exception. It puts back the earlier preview setting, not simply false, and shows the
    // reminder even when the list was empty.
    auto done = MakeScopeGuard([&] {
      dm_.ResetProgress();
      dm_.SaveWithoutSimulationPreview = plainPreviews;
      UI().ShowMessage(
          "Veuillez noter que certains champs necessaires ne sont pas présents dans Colorweave, tels que la laize "
          "finie par exemple, il est donc impératif, de remplir ces champs manuelement !");
    });
    try {
      const auto n = std::int64_t(files.size());
      for (std::int64_t i = 0; i < n; ++i) {
        const std::string& file = files[std::size_t(i)];
        // The import has said why it refused the file: the batch ends.
        if (!dm_.ImportColorweaveFile(file)) break;
        const std::string target = ColorweaveTargetName(file);
        // A failed save is reported and the batch goes on with the next file, unlike a refused
        // import.
        if (!dm_.SaveFabricFile(target))
          UI().ShowMessage("Probleme rencontré lors de la sauvegarde de " + target + " !", TMsgKind::Error);
        // Counted from zero against the last index: five files give 0 to 4 out of 4.
        dm_.StepProgress(i, n - 1);
      }
    } catch (const std::exception& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  }
  thumbs->update();
}

void TColorweaveConverter::closeEvent(QCloseEvent* e) {
  // The builder is stopped first, before the window and its view can be deleted.
  thumbs->StopThumbThread();
  MainWindowHooks().SetStatusProgress(0, 100);
  // Cleared here already, so that the command opens a new converter even if this one is still
  // waiting to be deleted.
  if (ColorweaveConverter == this) ColorweaveConverter = nullptr;
  e->accept();
}
