// The logic of the image box every form places: a scrolling window with one
// bitmap view that it sizes to the zoomed picture, the "Image" commands
// (copy, paste, save), the picture exchange with other windows through the
// "CF_ZCOPY" block and the standard bitmap format, dropped files, and the
// quick copy-paste of Ctrl+Shift+left button.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/zview/ZBitmapControl.h"
#include "imaging/zview/ZBitmapLink.h"
#include "imaging/zview/ZCopyBlock.h"
#include "imaging/zview/ZScrollWindow.h"

using TMappingModeArray = std::vector<TMappingMode>;
using TFileNameArray = std::vector<std::string>;
using TOnImagePasteEvent =
    std::function<void(TZComponent* sender, const TMappingModeArray& modes, const TFileNameArray& names, bool& keep)>;

class TZImageWindow : public TZScrollWindow, public IZQuickPaste, public IZImageSource, public IZBitmapLink {
public:
  TZImageWindow();
  ~TZImageWindow() override;

  TZBitmapControl& Image() { return *image_; }
  void SetBitmap(TZDataBitMap* map) { image_->SetBitmap(map); }
  TZDataBitMap* GetBitmap() const { return image_->Bitmap(); }
  void UpdateRect(bool pixelsChanged, const TRect* rect) { image_->UpdateRect(pixelsChanged, rect); }

  // IZImageSource.
  bool GetImageSize(int& maxX, int& maxY) override { return image_->GetImageSize(maxX, maxY); }
  TZDataBitMap* GetImage() override { return image_->GetImage(); }

  const TOnImagePasteEvent& OnImagePaste() const { return onImagePaste_; }
  // Dropped files are accepted exactly while a handler is set.
  void SetOnImagePaste(TOnImagePasteEvent handler);

  bool CanCopyImage() { return image_->PictureShown(); }
  bool CanPasteImage();
  void CopyImage();
  void PasteImage();
  void SaveImageToFile();
  // The allocated pictures of maps as one block; false when there is none.
  bool CopyMapsToClipboard(const std::vector<TZBitmap*>& maps);
  // Entries that name a missing, foreign, invalid or oversized picture are
  // dropped; false when the block is unreadable or nothing is left of it.
  bool PasteMapsFromClipboard(TMappingModeArray& modes, TFileNameArray& names, bool& fromZCopy);
  // Files dropped on the window, paths whole.
  void DropFiles(const std::vector<std::string>& paths);
  void QuickCopyPaste(int kind, int x, int y) override;
  int QuickPasteState() const { return quickPasteState_; }

  // The link whose frames the view shows (null: the bitmap is given directly).
  TCustomBitmapLink* BitmapLink() const { return bitmapLink_; }
  void SetBitmapLink(TCustomBitmapLink* link);
  // IZBitmapLink.
  void LinkStateChanged(bool) override {}
  bool LinkBitmapChanged(int index, TZDataBitMap* map) override;
  void GetBitmapLinks(TBLArray& links) override { links = {bitmapLink_}; }
  void Notification(TZComponent* component, TOperation operation) override;

  bool UpdateLayout() override;
  void GetControlRect(int index, TRect& r) override;
  void BuildPopupMenu(TZMenuItem& menu) override;
  void KeyDown(std::uint16_t key, TShiftState shift) override;

  // Pasted standard bitmaps live here until the handler lets them go or the program ends.
  static std::vector<std::unique_ptr<TZBitmap>>& PastedBitmaps();

private:
  std::unique_ptr<TZBitmapControl> image_;
  TOnImagePasteEvent onImagePaste_;
  int quickPasteState_ = 0;
  TCustomBitmapLink* bitmapLink_ = nullptr;
};
