// The Colorweave converter: the design files of the other CAD program in a
// folder as thumbnails of the preview inside each, and the ticked ones
// imported and saved one after the other as fabric files next to them.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/BinaryStream.h"

class QAction;
class QMenu;
class QToolBar;
class TDM;
class TXPThumbsView;
struct TThumbPicture;

class TColorweaveConverter : public QWidget {
  Q_OBJECT
 public:
  explicit TColorweaveConverter(TDM& dm, QWidget* parent = nullptr);
  ~TColorweaveConverter() override;

  TXPThumbsView* thumbs = nullptr;
  QAction *ActSelectFolder = nullptr, *ActCheckSelection = nullptr, *ActCheckAll = nullptr,
          *ActncheckAll = nullptr, *ActConvert = nullptr;
  QMenu* PopupThumbs = nullptr;
  // The folder browser (start folder); tests replace it.
  TAskCatalogFolder AskFolder;

  void ActSelectFolderExecute();
  void ActConvertExecute();
  // The preview of a Colorweave file; on the builder thread.
  static void ThumbsGetImage(TThumbPicture& image, const std::string& fname, TDateTime& date, int& width,
                             int& height);

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void Translate(int language);

  TDM& dm_;
  QToolBar* bar_ = nullptr;
  TCatalogBar common_{};
  QAction* popPrint_ = nullptr;
  int translator_ = 0;
};

// The open converter, or null.
extern TColorweaveConverter* ColorweaveConverter;
