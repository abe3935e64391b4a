// The fabric catalogue: the fabric files of a folder as thumbnails to tick,
// the ticked ones laid out as a contact sheet in a print preview with a tab
// per page, and the preview printed or exported.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/IndexPrinter.h"
#include "platform/BinaryStream.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPrinter;
class QSpinBox;
class QTabBar;
class QToolBar;
class QVBoxLayout;
class TCustPreviewForm;
class TDM;
class TXPThumbsView;

// What the catalogue and the Colorweave converter share: the view's
// settings (cache file and extension are each window's own) and the three
// check commands (tag 0: the selected entries become checked, 1: all
// checked, 2: none).
void SetUpCatalogThumbs(TXPThumbsView& view, const std::string& cacheName, const std::string& filter);
void CheckCatalogEntries(TXPThumbsView& view, int tag);

// The tool bar both catalogue windows open with, placed at the top of root:
// the folder command, then the three check commands. The caller adds its own.
struct TCatalogBar {
  QToolBar* Bar;
  QAction *SelectFolder, *CheckSelection, *CheckAll, *UncheckAll;
};
TCatalogBar NewCatalogBar(QWidget& owner, QVBoxLayout& root);
void TranslateCatalogBar(const TCatalogBar& bar, bool french);
// The folder dialog of the folder command.
std::optional<std::string> AskCatalogFolder(QWidget& parent, const std::string& start);
QAction* AddCatalogBarAction(QToolBar& bar, const char* name, int standardPixmap);
// Ends the thumbnails' context menu with the bar's three check commands and
// opens it on a right click in the view.
void AttachCatalogThumbsMenu(TXPThumbsView& view, QMenu& menu, const TCatalogBar& bar);
// The folder command: the view shows the folder the user picks, if any.
using TAskCatalogFolder = std::function<std::optional<std::string>(const std::string& start)>;
void SelectCatalogFolder(TXPThumbsView& view, const TAskCatalogFolder& ask);

class TCatalogForm : public QWidget {
  Q_OBJECT
 public:
  explicit TCatalogForm(TDM& dm, QWidget* parent = nullptr);
  ~TCatalogForm() override;

  TXPThumbsView* thumbs = nullptr;
  TCustPreviewForm* viewPreview = nullptr;
  QTabBar* tabPages = nullptr;
  QSpinBox* spinCol = nullptr;
  QCheckBox* chkLandscap = nullptr;
  QCheckBox* chkGrid = nullptr;
  QAction *ActSelectFolder = nullptr, *ActCheckSelection = nullptr, *ActCheckAll = nullptr,
          *ActncheckAll = nullptr, *ActPreview = nullptr, *ActPrint = nullptr, *ActExport = nullptr;
  QMenu* PopupThumbs = nullptr;
  QMenu* PopupPreview = nullptr;
  TIndexPrinter idxPrinter;
  // The preview's pages as the contact sheet draws them.
  TSheetPreview Sheet;

  // The folder browser (start folder); tests replace it.
  TAskCatalogFolder AskFolder;
  // The print dialog: sets the printer up, false when cancelled; tests replace it.
  std::function<bool(QPrinter&)> SetUpPrinter;

  void ActSelectFolderExecute();
  void ActCheckAllExecute(int tag);
  void ActPreviewExecute();
  void ActPrintExecute();
  void ActExportExecute();
  void PreZoomClick(int tag);
  // The picture of a fabric file and its kind; on the builder thread too.
  static void ThumbsGetImage(TThumbPicture& image, const std::string& fname, std::string& comment, TDateTime& date);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Translate(int language);
  void Progress(int value, bool& abort);

  TDM& dm_;
  QToolBar* bar_ = nullptr;
  TCatalogBar common_{};
  QLabel* colLabel_ = nullptr;
  QAction* zoomItems_[5] = {};
  QAction *popPreview_ = nullptr, *popPrint_ = nullptr;
  bool layingOut_ = false;
  int translator_ = 0;
};

// The open catalogue, or null.
extern TCatalogForm* CatalogForm;
