/*
 * Provides the pieces that windows with a list of prints build on: a thumbnail view set up for
 * fabrics, header rows for grouping, and the dialogs around a list file. The callers pass in what
 * differs, as functions that choose a fabric, save a list or load one.
 */
#include "catalogue/ui/PrintListWindow.h"

#include <QTreeWidget>
#include <algorithm>

#include "catalogue/FabricSearch.h"
#include "catalogue/ui/XPThumbsView.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"

TXPThumbsView* NewFabricThumbs(QWidget* parent, std::function<void(const std::string& fabricFile)> choose) {
  auto* thumbs = new TXPThumbsView(parent);
  thumbs->setObjectName("thumbs");
  thumbs->SetFilter("zqf");
  thumbs->SetThumbSizeW(124);
  thumbs->SetThumbSizeH(124);
  thumbs->CacheName = "FabricCache.tmb";
  thumbs->SetViewNormal(TViewNormalOpt{noFileName, noExtension});
  thumbs->OnGetImage = [](ThumbThread&, TThumbPicture& image, const std::string& fname, std::string& comment,
                          TDateTime& date, int&, int&) { ReadFabricSearchPreview(fname, image, comment, date); };
  // A click that leaves no file selected is dropped, so choose never gets an empty path.
  thumbs->OnClick = [choose = std::move(choose)](TXPThumbsView& v) {
    if (!v.SelectedFile().empty()) choose(v.SelectedFile());
  };
  thumbs->setEnabled(false);
  return thumbs;
}

TFabricGroups::TFabricGroups(QTreeWidget* tree) : tree_(tree), bold_(tree->font()) { bold_.setBold(true); }

// For the names A, B, A the third call returns the first header again. The tree owns the headers,
// so this object must not be used after the tree is cleared.
QTreeWidgetItem* TFabricGroups::Header(const std::string& fabricName) {
  auto g = std::find_if(groups_.begin(), groups_.end(), [&](const auto& e) { return e.first == fabricName; });
  if (g != groups_.end()) return g->second;
  auto* header = new QTreeWidgetItem({QString::fromStdString(fabricName)});
  for (int c = 0; c < tree_->columnCount(); ++c) {
    header->setFont(c, bold_);
    header->setForeground(c, QColor(0, 0, 128));
    header->setBackground(c, QColor(0, 255, 255));
  }
  tree_->addTopLevelItem(header);
  groups_.emplace_back(fabricName, header);
  return header;
}

void SaveListFile(const TListFileKind& kind, const std::function<bool(const std::string& file)>& save) {
  TFileDialogRequest r;
  r.Filter = kind.Filter;
  r.DefaultExt = kind.DefaultExt;
  r.Save = true;
  r.ConfirmOverwrite = true;
  const auto file = UI().AskFileName(r);
  // A cancelled dialog ends quietly; only a save that returns false brings up the write error.
  if (file && !save(*file)) UI().ShowMessage(LastWriteError(), TMsgKind::Error);
}

std::optional<std::string> AskListFileToOpen(const TListFileKind& kind) {
  TFileDialogRequest r;
  r.Filter = kind.Filter;
  return UI().AskFileName(r);
}

// Other exceptions than EWeaveError pass through to the caller. load may have filled part of its
// target before it threw, so the target should be a temporary list.
bool LoadListFile(const std::string& file, const std::function<void(const std::string& file)>& load) {
  try {
    load(file);
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
  return true;
}

bool ConfirmClearList(const std::string& question) { return UI().Ask(question, TMsgButtons::YesNo) == TAnswer::Yes; }
