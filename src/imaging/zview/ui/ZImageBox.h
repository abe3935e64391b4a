// The picture window every form places: a zoom window with one bitmap view,
// published as Image, that sizes the view to the zoomed picture and offers
// copy, paste, save and dropped files. Forms draw over the picture in bitmap
// coordinates in the view's OnPaint or through layers attached to Image().
#pragma once

#include "imaging/zview/ui/ZScrollBox.h"

class TZImageBox : public TZScrollBox {
public:
  explicit TZImageBox(QWidget* parent = nullptr);
  ~TZImageBox() override;

  TZImageWindow& Window() { return static_cast<TZImageWindow&>(TZScrollBox::Window()); }
  // The view: zoom, fit, align, grid, transparency, its events.
  TZBitmapControl& Image() { return Window().Image(); }
  // The picture is the caller's and must outlive its use here (null releases it).
  void SetBitmap(TZDataBitMap* map) { Window().SetBitmap(map); }
  TZDataBitMap* GetBitmap() { return Window().GetBitmap(); }
  // The link whose current frame is shown; the window takes part as the link's view.
  TCustomBitmapLink* BitmapLink() { return Window().BitmapLink(); }
  void SetBitmapLink(TCustomBitmapLink* link) { Window().SetBitmapLink(link); }
  // After pixels or overlays changed; rect in bitmap cells (inclusive), null for all.
  void UpdateRect(bool pixelsChanged, const TRect* rect = nullptr) { Window().UpdateRect(pixelsChanged, rect); }

  bool CanCopyImage() { return Window().CanCopyImage(); }
  bool CanPasteImage() { return Window().CanPasteImage(); }
  void CopyImage() { Window().CopyImage(); }
  void PasteImage() { Window().PasteImage(); }
  void SaveImageToFile() { Window().SaveImageToFile(); }
  bool CopyMapsToClipboard(const std::vector<TZBitmap*>& maps) { return Window().CopyMapsToClipboard(maps); }
  bool PasteMapsFromClipboard(TMappingModeArray& modes, TFileNameArray& names, bool& fromZCopy) {
    return Window().PasteMapsFromClipboard(modes, names, fromZCopy);
  }
  // Pasted and dropped pictures; dropping is on exactly while it is set.
  void SetOnImagePaste(TOnImagePasteEvent handler) { Window().SetOnImagePaste(std::move(handler)); }
  void SetLens(TZImageBox* lens) { TZScrollBox::SetLens(lens); }
};
