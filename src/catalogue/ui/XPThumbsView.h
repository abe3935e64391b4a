// The thumbnail and detail view of the picture files of a folder, filtered
// and sorted, with its background builder and optional cache file. Windows
// place one, supply the picture reading in OnGetImage (called on the
// builder thread) or hand in finished pictures with PutThumbnail, and read
// Entries, setting Selected and Checked directly and repainting after.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/ThumbList.h"
#include "catalogue/ThumbPicture.h"
#include "catalogue/ThumbThread.h"

class QMenu;
class QScrollBar;
class TTBXButt;

class TXPThumbsView : public QWidget, public TThumbThreadHost {
  Q_OBJECT
 public:
  explicit TXPThumbsView(QWidget* parent = nullptr);
  ~TXPThumbsView() override;

  // Events. OnGetImage runs on the builder thread with the builder as sender:
  // load the file into image (any size) and fill the other values.
  std::function<void(ThumbThread& sender, TThumbPicture& image, const std::string& fname, std::string& fcomment,
                     TDateTime& fDate, int& fWidth, int& fHeight)>
      OnGetImage;
  std::function<void(ThumbThread* sender)> OnThumbsStart;
  std::function<void(TXPThumbsView& sender)> OnThumbsDone;
  // (sender or null, name, value, current)
  std::function<void(TXPThumbsView* sender, const std::string& name, int value, int current)> OnProgress;
  std::function<void(TXPThumbsView& sender, int selected, std::int64_t selSize)> OnUpdate;
  std::function<void(TXPThumbsView& sender, int id, bool check)> OnCheckChange;
  std::function<void(TXPThumbsView& sender)> OnChange;
  std::function<void(TXPThumbsView& sender)> OnDblClick;
  std::function<void(TXPThumbsView& sender)> OnClick;
  std::function<void(TXPThumbsView& sender, QMouseEvent* event)> OnMouseDown, OnMouseUp, OnMouseMove;
  std::function<void(TXPThumbsView& sender, QKeyEvent* event)> OnKeyDown;
  std::function<void(TXPThumbsView& sender)> OnResize;

  // The entries and the lists (take LockEntries() while a builder runs to
  // read what it writes: sizes, dates, comments, thumbnails).
  TThumbList& List() { return list_; }
  const std::vector<std::unique_ptr<TFileEntry>>& Entries() const { return list_.Entries; }
  std::unique_lock<std::mutex> LockEntries() const { return std::unique_lock(list_.Lock); }

  void SetDirectory(const std::string& folder);
  const std::string& Directory() const { return list_.Directory; }
  const std::string& SelectedFile() const { return list_.SelectedFile; }
  int ThumbIndex() const { return list_.ThumbIndex; }
  void SetThumbIndex(int index);
  int SelectedCount() const { return list_.SelectedCount; }
  std::int64_t SelectedSize() const { return list_.SelectedSize; }
  int CheckedCount() const { return list_.CheckedCount; }
  int FirstVisibleIndex() const { return list_.FirstVisibleIndex; }
  bool ThumbsDone() const { return thumbsDone_; }

  void SetFilter(const std::string& filter);
  const std::string& Filter() const { return list_.Filter(); }
  void SetOptions(TThumbViewOptions options);
  TThumbViewOptions Options() const { return list_.Options; }
  void SetViewNormal(TViewNormalOpt v);
  TViewNormalOpt ViewNormal() const { return viewNormal_; }
  void SetViewDetail(TViewDetailOpt v) { viewDetail_ = v; update(); }
  TViewDetailOpt ViewDetail() const { return viewDetail_; }
  void SetThumbsStyle(TThumbsStyle style);
  TThumbsStyle ThumbsStyle() const { return style_; }
  void SetThumbLayout(TThumbLayout layout);
  TThumbLayout ThumbLayout() const { return layout_; }
  void SetSortBy(TSortType sort);
  TSortType SortBy() const { return list_.SortBy; }
  void SetSortDir(TSortDir dir);
  TSortDir SortDir() const { return list_.SortDir; }
  void SetThumbSizeW(int w);
  void SetThumbSizeH(int h);
  int ThumbSizeW() const { return thumbW_; }
  int ThumbSizeH() const { return thumbH_; }

  int JPEGComp = 80;
  int ThbFrameOffset = 0;
  int ThbBorderOffset = 15;
  int ThbOffset = 30;
  int TextOffset = 0;
  std::string DateFormat = "dd/mm/yyyy hh:nn";
  std::string CacheName = "Cache.tmb";
  std::string CacheDirectory;  // ends in "/"
  TRenderStyle RenderStyle = rsFrame;
  QImage BackBitmap;
  TBackStyle BackStyle = bsNone;
  QColor TextColor{0, 0, 0}, TextColorNon{128, 128, 128}, TextSelected, TextSelectedNon{255, 255, 255};
  QColor TSBrdColor{0, 0, 0}, TSBrdColorNon{192, 192, 192}, TSBrdColorSel, TSBrdColorSelNon{128, 128, 128};
  QColor FolderColor1{197, 140, 0}, FolderColor2{255, 217, 113}, FolderColor3{255, 202, 76},
      FolderColor4{255, 255, 169};
  void SetFolderColors(QColor c5, QColor c6);
  QColor FolderColor5() const { return folder5_; }
  QColor FolderColor6() const { return folder6_; }
  QColor Color;  // the background
  void SetThumbFont(const QFont& font);
  void SetHints(const QString& normal, const QString& detail);
  QPointer<QMenu> PopupThumbs;

  // Stops the builder, forgets the folder and the entries.
  void Clear();
  void AddFile(const std::string& fullName);
  // A finished picture for entry index (or a new entry for -1).
  TFileEntry* PutThumbnail(const TThumbPicture& picture, const std::string& fileName, int index, TDateTime date,
                           std::int32_t size, const std::string& comment);
  TFileEntry* AddThumbnail(const TThumbPicture& picture, const std::string& fileName, TDateTime date,
                           std::int32_t size, const std::string& comment) {
    return PutThumbnail(picture, fileName, -1, date, size, comment);
  }
  // 0 all, 1 files, 2 folders, 3 selected, 4 checked.
  std::vector<std::string> GetFileList(int kind) const { return list_.GetFileList(kind); }
  int CountCheckedItems() { return list_.CountCheckedItems(); }
  void ChangeSelection(int kind);
  void StopThumbThread();
  bool IsThumbThreadRunning() const { return bool(thread_); }
  void UpdateView();
  void ScrollToIndex(int index);
  int ItemAtPos(int x, int y) const;
  int ScrollPosition() const;
  TThumbGrid Grid() const;
  void RefreshFromDisk();
  void SaveCache();
  bool SaveCacheFile(const std::string& fileName);
  void LoadCacheFile(const std::string& fileName);
  std::string CachePath() const;
  // The view as drawn by the last paint.
  const QImage& Buffer() const { return buffer_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // The builder's host.
  // Taken on this thread when the builder starts: the builder never asks the widget.
  TThumbGrid BuilderGrid() const override { return builderGrid_; }
  int ClientWidth() const override { return clientW_; }
  int ClientHeight() const override { return clientH_; }
  void PostRepaint() override;
  void PostProgress(int percent) override;
  bool WantsProgress() const override { return bool(OnProgress); }
  bool GetImage(ThumbThread& sender, TThumbPicture& image, const std::string& fileName, std::string& comment,
                TDateTime& date, int& width, int& height) override;
  void Ended() override;

  void StartThumbThread();
  void ThumbThreadEnded();
  void LoadFolder(const std::string& folder);
  void LoadFolderWithCache();
  void UpdateLayout();
  void LayoutChildren();
  void RaiseUpdate();
  void RaiseProgress(const std::string& name, int value, int current);
  void SetScrollPos(int pos);
  void ScrollIntoView(int index);
  void DoubleClickAt(int index);
  void UpdateRubberBand();
  void AutoScrollTick();
  void BuildFolderGradient();
  void BuildBackground(QSize size);
  void PaintThumbs(QPainter& p);
  void PaintDetails(QPainter& p);
  void DrawFolder(QPainter& p, int x, int y, int w, const QImage* picture);
  void DrawEntryThumb(QPainter& p, const TFileEntry& e, QPoint at);
  void DrawShadow(QPainter& p, const QRect& r);
  void DrawCheckBox(QPainter& p, QPoint at, bool checked, const QColor& outline);
  void DrawPopupBox(QPainter& p, QPoint at, bool highlighted);
  QColor FrameColor(bool selected) const;
  QColor EntryTextColor(bool selected) const;
  std::string SizeText(std::int32_t size) const;
  std::string DateText(TDateTime date) const;
  int FontPixelHeight() const;
  void ViewButtonClicked(TThumbsStyle style);

  TThumbList list_;
  std::unique_ptr<ThumbThread> thread_;
  int threadGeneration_ = 0;
  bool thumbsDone_ = false;
  TViewNormalOpt viewNormal_{noFileName, noExtension, noFileSize};
  TViewDetailOpt viewDetail_{doFileName, doExtension, doImageSize, doFileSize, doFileDate};
  TThumbsStyle style_ = vsThumbs;
  TThumbLayout layout_ = tlVertical;
  int thumbW_ = 112, thumbH_ = 84;
  int textH_ = 0;
  QColor folder5_{250, 210, 105}, folder6_{254, 247, 153};
  QFont font_;
  int clientW_ = 0, clientH_ = 0;
  TThumbGrid builderGrid_;

  QWidget* side_ = nullptr;
  QScrollBar* bar_ = nullptr;
  QWidget* buttonPanel_ = nullptr;
  TTBXButt* thumbsButton_ = nullptr;
  TTBXButt* detailButton_ = nullptr;
  QTimer bandTimer_;

  QImage buffer_, background_, gradient_;
  bool backgroundDirty_ = true;
  bool focused_ = false;
  // Recorded by the painting: the check and popup boxes in their cell.
  QPoint checkOffset_{-100, -100}, popupOffset_{-100, -100};
  // Rubber band in content coordinates.
  bool bandLive_ = false, bandAnchored_ = false;
  QPoint bandAnchor_, bandCorner_;
  int autoScroll_ = 0;
  // Arrange drag.
  bool arranging_ = false;
  int dropTarget_ = -1;
  int popupEntry_ = -1;
  bool clearOnRelease_ = false;
  bool destroying_ = false;
};
