// The zoom windows on Qt. TZScrollBox is a scroll area over a virtual
// content as large as its zoomed views (which may pass Qt's widget size
// limit: the views are windowless and only the viewport is a widget); it
// passes paint, mouse, wheel, key, presence and clipboard events to its
// window logic (TZScrollWindow).
#pragma once

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QRegion>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/zview/ZImageWindow.h"
#include "imaging/zview/ZScrollWindow.h"

class TZLayerToolbar;

// Tests replace the save dialog: the name, or false for cancel.
inline std::function<bool(std::string& fileName)> ZSaveFileNameHook;

class TZScrollBox : public QAbstractScrollArea, public IZWindowPlatform {
public:
  explicit TZScrollBox(QWidget* parent = nullptr);
  ~TZScrollBox() override;

  TZScrollWindow& Window() { return *window_; }
  TZControl* ImageControl(int index) const { return window_->ImageControl(index); }
  int ImageControlCount() const { return window_->GetImageControlCount(); }
  // Adds a view (not owned) at a place of the content, with its layer tool bar.
  void AddImageControl(TZControl* control, int contentLeft = 0, int contentTop = 0);

  bool ScrollTo(int x, int y) { return window_->ScrollTo(x, y); }
  bool CenterOn(int index, double x, double y) { return window_->CenterOn(index, x, y); }
  bool ScrollToPoint(int index, TPoint p, double x, double y) { return window_->ScrollToPoint(index, p, x, y); }
  void RefreshNow() { window_->RefreshNow(); }
  TZBackground& Background() { return window_->Background(); }
  // Another box (with as many views) as this one's lens, or null.
  void SetLens(TZScrollBox* lens) { window_->SetLens(lens ? lens->window_.get() : nullptr); }

  // IZWindowPlatform.
  bool HasHandle() override { return true; }
  void Invalidate(const TRect* rect) override;
  void UpdateNow() override;
  void ProcessEvents() override;
  int Cursor() override { return cursor_; }
  void SetCursor(int cursor) override;
  void ScrollStateChanged() override;
  std::unique_ptr<TZCanvas> MakeCanvas(TZBitmap& buffer) override;
  void JoinClipboardChain() override;
  void LeaveClipboardChain() override;
  void PutBufferOnClipboard(const TZBitmap& buffer) override;
  bool AskSaveFileName(std::string& fileName) override;
  bool ClipboardHasZCopy() override;
  std::optional<std::vector<std::uint8_t>> ClipboardZCopy() override;
  void SetClipboardZCopy(const std::vector<std::uint8_t>& block) override;
  bool ClipboardHasBitmap() override;
  bool ClipboardBitmap(TZBitmap& into) override;
  void AcceptDrops(bool accept) override;

  // The view and its point under a client point; used for a release that
  // ends over another box.
  void DeliverRelease(TMouseButton button, TShiftState shift, QPoint pos);

protected:
  TZScrollBox(std::unique_ptr<TZScrollWindow> window, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void Init();

  std::unique_ptr<TZScrollWindow> window_;
  std::vector<std::unique_ptr<TZLayerToolbar>> toolbars_;
  QMetaObject::Connection clipboardConnection_;
  QRegion pending_;
  int cursor_ = crDefault;
  bool syncing_ = false;
  TZControl* pressed_ = nullptr;
};
