// What a zoom view needs of the window that holds it, and what the views and
// windows offer one another: scrolling to a bitmap point, the background
// painter, an immediate repaint, quick copy-paste, the picture shown and the
// zoom target of the rubber band. The Qt windows implement the host; tests
// implement it with plain numbers.
#pragma once

#include <memory>
#include <string>

#include "imaging/ZTypes.h"

class TZBitmap;
class TZCanvas;
class TZComponent;
class TZControl;
class TZDataBitMap;
class TZPopupMenu;

// Cursor numbers of the program's cursor table; crSizeAll is the system's.
inline constexpr int crDefault = 0, crSizeAll = -22, crHandOpen = 252, crHandClosed = 253, crZoomInTool = 315,
                     crZoomOutTool = 316;

// Scroll bar codes of the line and page commands.
inline constexpr int sbLineUp = 0, sbLineDown = 1, sbPageUp = 2, sbPageDown = 3;

class IZScrollSupport {
public:
  virtual ~IZScrollSupport() = default;
  // Scrolls so that bitmap point (x, y) of image control index lies in the middle.
  virtual bool CenterOn(int index, double x, double y) = 0;
  // Scrolls so that bitmap point (x, y) lies at client point p.
  virtual bool ScrollToPoint(int index, TPoint p, double x, double y) = 0;
  // rect: client pixels, inclusive; null for the whole client area.
  virtual void PaintBackground(TZBitmap& buffer, const TRect* rect) = 0;
  // True, with its pixel, when PaintBackground fills with one colour.
  virtual bool PlainBackground(std::uint32_t& pixel) { return false; }
  // Invalidates the window and paints at once.
  virtual void RefreshNow() = 0;
};

class IZQuickPaste {
public:
  virtual ~IZQuickPaste() = default;
  // kind 0 press, 1 release (Ctrl+Shift+left button), in view pixels.
  virtual void QuickCopyPaste(int kind, int x, int y) = 0;
};

class IZImageSource {
public:
  virtual ~IZImageSource() = default;
  // The inclusive right and bottom edges of the working rectangle.
  virtual bool GetImageSize(int& maxX, int& maxY) = 0;
  virtual TZDataBitMap* GetImage() = 0;
};

// The zoom tool's target: kind 1 zoom in, 2 zoom out, 3 move; view pixels.
class IZZoomTarget {
public:
  virtual ~IZZoomTarget() = default;
  virtual void ZoomAt(int kind, int x, int y) = 0;
  virtual void ZoomToRect(int kind, const TRect& r) = 0;
};

// The window of a view. Rectangles passed to Invalidate are window
// rectangles in client pixels (Right and Bottom just outside).
class IZViewHost {
public:
  virtual ~IZViewHost() = default;
  virtual int ClientWidth() = 0;
  virtual int ClientHeight() = 0;
  virtual bool HasHandle() = 0;
  virtual void Invalidate(const TRect* rect) = 0;
  // Paints what is invalid now.
  virtual void UpdateNow() = 0;
  virtual int Cursor() = 0;
  virtual void SetCursor(int cursor) = 0;
  // A view's scale changed: the window lays the view out again.
  virtual void LayoutChanged(TZControl& view) = 0;
  // The view that is this window's lens changed its picture (0) or scale (1).
  virtual void LensChangeCode(int code) = 0;
  // Fills the shared pop-up for a right click on view; false for no menu.
  virtual bool BuildPopup(TZControl& view) = 0;
  // A line or page scroll, horizontal or vertical, by the codes above.
  virtual void ScrollCommand(bool vertical, int code) = 0;
  virtual IZScrollSupport* ScrollSupport() = 0;
  virtual IZQuickPaste* QuickPaste() = 0;
  // The window as a component (for free notifications), or null.
  virtual TZComponent* WindowComponent() = 0;
  // A canvas drawing into the view's back buffer.
  virtual std::unique_ptr<TZCanvas> MakeCanvas(TZBitmap& buffer) = 0;
  virtual void JoinClipboardChain() = 0;
  virtual void LeaveClipboardChain() = 0;
  virtual void PutOnClipboard(const TZBitmap& buffer) = 0;
  // A save dialog for Windows bitmaps; false when cancelled.
  virtual bool AskSaveFileName(std::string& fileName) = 0;
  // Whether the window's form is being read (the layout waits for it).
  virtual bool Loading() { return false; }
};
