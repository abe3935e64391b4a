// The logic of a scrolling window of zoom views: it holds the views (its
// image controls), scrolls them over a virtual area as large as the zoomed
// picture, to a point or centred on one, paints their background, forwards
// keys, the wheel, mouse presence and clipboard changes to them, builds the
// context menu and can have a lens window. The real window (Qt) implements
// IZWindowPlatform and passes its events in; tests drive it without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/zview/ZBackground.h"
#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZControl.h"
#include "imaging/zview/ZLayerInterfaces.h"
#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZViewHost.h"

// Virtual keys as the views receive them.
inline constexpr std::uint16_t vkShift = 16, vkControl = 17, vkMenu = 18;

// What the real window does for the logic.
class IZWindowPlatform {
public:
  virtual ~IZWindowPlatform() = default;
  virtual bool HasHandle() = 0;
  // A window rectangle of the client area, null for all of it.
  virtual void Invalidate(const TRect* rect) = 0;
  virtual void UpdateNow() = 0;
  // Handles pending events (and so paints) at once.
  virtual void ProcessEvents() = 0;
  virtual int Cursor() = 0;
  virtual void SetCursor(int cursor) = 0;
  // Scroll ranges or positions changed: the scroll bars follow the logic.
  virtual void ScrollStateChanged() = 0;
  virtual std::unique_ptr<TZCanvas> MakeCanvas(TZBitmap& buffer) = 0;
  virtual void JoinClipboardChain() = 0;
  virtual void LeaveClipboardChain() = 0;
  virtual void PutBufferOnClipboard(const TZBitmap& buffer) = 0;
  virtual bool AskSaveFileName(std::string& fileName) = 0;
  // The picture exchange block and the standard bitmap format.
  virtual bool ClipboardHasZCopy() { return false; }
  virtual std::optional<std::vector<std::uint8_t>> ClipboardZCopy() { return std::nullopt; }
  virtual void SetClipboardZCopy(const std::vector<std::uint8_t>& block) {}
  virtual bool ClipboardHasBitmap() { return false; }
  // The clipboard's picture as a new 32-bit bitmap in memory; false when none.
  virtual bool ClipboardBitmap(TZBitmap& into) { return false; }
  // Dropped files are accepted exactly while this is on.
  virtual void AcceptDrops(bool accept) {}
};

class TZScrollWindow : public TZComponent,
                       public IZScrollSupport,
                       public IZWorkWindow,
                       public IZViewHost {
public:
  TZScrollWindow();
  ~TZScrollWindow() override;

  IZWindowPlatform* Platform() const { return platform_; }
  void SetPlatform(IZWindowPlatform* platform) { platform_ = platform; }

  // Views are not owned; each lies at its content position (0, 0 by default).
  void AddImageControl(TZControl* control, int contentLeft = 0, int contentTop = 0);
  TZControl* ImageControl(int index) const;
  int GetImageControlCount() override { return static_cast<int>(controls_.size()); }
  TZComponent* GetImageControl(int index) override { return ImageControl(index); }
  TZComponent* GetLens() override { return lens_; }
  bool IsStereo() override { return false; }

  TColor Color = clBtnFace;
  TZBackground& Background() { return background_; }
  bool ShowMenu = true;
  // The window's own menu items, appended to the context menu.
  TZPopupMenu* PopupMenu = nullptr;
  TNotifyEvent OnScroll;
  std::function<void(TZComponent*, TZPopupMenu& currentPopup)> OnAppendPopup;
  std::function<void(TZComponent*, int code)> OnLensChangeCode;

  // Client size; the window calls it whenever it changes.
  void SetClientSize(int width, int height);
  int HorzPosition() const { return hpos_; }
  int VertPosition() const { return vpos_; }
  // The scroll ranges: how far the views reach.
  int HorzRange() const;
  int VertRange() const;
  // The standard scrolling of the scroll bars: positions kept within 0 .. range - client.
  void SetScrollPositions(int h, int v);
  // Scrolls so that content point (x, y) lies at the top left, each kept to
  // 0 .. view size - client size - 1; false when nothing moves.
  bool ScrollTo(int x, int y);
  bool ScrollToPoint(int index, TPoint p, double x, double y) override;
  bool CenterOn(int index, double x, double y) override;
  void PaintBackground(TZBitmap& buffer, const TRect* rect) override;
  bool PlainBackground(std::uint32_t& pixel) override { return background_.PlainColour(Color, pixel); }
  void RefreshNow() override;
  // The visible part of view index in bitmap coordinates.
  virtual void GetControlRect(int index, TRect& r);
  virtual void SetLens(TZScrollWindow* window);
  TZScrollWindow* LensMaster() const { return lensMaster_; }
  virtual void BuildPopupMenu(TZMenuItem& menu) {}
  // Re-sizes the views to what they show; false when nothing changed.
  virtual bool UpdateLayout() { return true; }
  void BeginToolbarHide();
  void EndToolbarHide();

  // Events of the real window, in client pixels.
  // A scroll bar action (codes of ZViewHost.h) or a thumb moved to a position.
  void ScrollCommand(bool vertical, int code) override;
  void ScrollBarMoved(bool vertical, int position);
  void Resize();
  void MouseWheel(TShiftState shift, TPoint mousePos, bool down);
  virtual void KeyDown(std::uint16_t key, TShiftState shift);
  virtual void KeyUp(std::uint16_t key, TShiftState shift);
  void KeyPress(char key);
  void MouseEnter();
  void MouseLeave();
  void ClipboardDataChanged();
  // The view under a client point, the last on top; null when none.
  TZControl* ControlAt(int x, int y) const;
  // Paints the views over dirty (client pixels, inclusive); blit is called
  // for every view that painted, with the area of its back buffer to show.
  void PaintControls(const TRect& dirty, const std::function<void(TZControl&, const TRect& bufferRect)>& blit);

  // IZViewHost for the views.
  int ClientWidth() override { return clientWidth_; }
  int ClientHeight() override { return clientHeight_; }
  bool HasHandle() override { return platform_ && platform_->HasHandle(); }
  void Invalidate(const TRect* rect) override {
    if (platform_) platform_->Invalidate(rect);
  }
  void UpdateNow() override {
    if (platform_) platform_->UpdateNow();
  }
  int Cursor() override { return platform_ ? platform_->Cursor() : crDefault; }
  void SetCursor(int cursor) override {
    if (platform_) platform_->SetCursor(cursor);
  }
  void LayoutChanged(TZControl& view) override;
  void LensChangeCode(int code) override {
    if (OnLensChangeCode) OnLensChangeCode(this, code);
  }
  bool BuildPopup(TZControl& view) override;
  IZScrollSupport* ScrollSupport() override { return this; }
  IZQuickPaste* QuickPaste() override { return dynamic_cast<IZQuickPaste*>(this); }
  TZComponent* WindowComponent() override { return this; }
  std::unique_ptr<TZCanvas> MakeCanvas(TZBitmap& buffer) override {
    return platform_ ? platform_->MakeCanvas(buffer) : nullptr;
  }
  void JoinClipboardChain() override {
    if (platform_) platform_->JoinClipboardChain();
  }
  void LeaveClipboardChain() override {
    if (platform_) platform_->LeaveClipboardChain();
  }
  void PutOnClipboard(const TZBitmap& buffer) override {
    if (platform_) platform_->PutBufferOnClipboard(buffer);
  }
  bool AskSaveFileName(std::string& fileName) override { return platform_ && platform_->AskSaveFileName(fileName); }

  void Notification(TZComponent* component, TOperation operation) override;

protected:
  // Sets the views' places from the scroll positions.
  void PlaceControls();

  IZWindowPlatform* platform_ = nullptr;
  struct TPlaced {
    TZControl* Control;
    int ContentLeft, ContentTop;
  };
  std::vector<TPlaced> controls_;
  TZBackground background_;
  int clientWidth_ = 0, clientHeight_ = 0;
  int hpos_ = 0, vpos_ = 0;
  TZScrollWindow* lens_ = nullptr;
  TZScrollWindow* lensMaster_ = nullptr;
};
