/*
 * Moves pictures between one zoomed view and its surroundings: a bitmap link, the clipboard,
 * dropped files and a menu. Copying publishes a mapping mode and a name per picture, not its
 * pixels. Pasting and dropping fill two parallel arrays, modes and names, and hand them to the
 * paste handler. A standard clipboard bitmap has no other owner, so it is parked in a list shared
 * by all windows while the handler uses its mapping name.
 */
#include "imaging/zview/ZImageWindow.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/DelphiMath.h"

TZImageWindow::TZImageWindow() : image_(std::make_unique<TZBitmapControl>(this)) {
  image_->SetComponentState(0);
  AddImageControl(image_.get());
}

TZImageWindow::~TZImageWindow() {
  NotifyDestruction();
  SetLens(nullptr);
  // The view goes first, while the window it reports to is whole.
  image_.reset();
  controls_.clear();
}

void TZImageWindow::SetBitmapLink(TCustomBitmapLink* link) {
  if (bitmapLink_ == link) return;
  if (bitmapLink_) RemoveFreeNotification(bitmapLink_);
  bitmapLink_ = link;
  SetBitmap(link ? link->GetBitmap() : nullptr);
  if (link) FreeNotification(link);
}

bool TZImageWindow::LinkBitmapChanged(int, TZDataBitMap* map) {
  SetBitmap(map);
  return true;
}

void TZImageWindow::Notification(TZComponent* component, TOperation operation) {
  TZScrollWindow::Notification(component, operation);
  // A dying link takes its frames with it, so the view must drop the bitmap too. The pointer is
  // cleared directly, as SetBitmapLink would first call RemoveFreeNotification on the link.
  if (operation == opRemove && component == bitmapLink_) {
    bitmapLink_ = nullptr;
    SetBitmap(nullptr);
  }
}

std::vector<std::unique_ptr<TZBitmap>>& TZImageWindow::PastedBitmaps() {
  static std::vector<std::unique_ptr<TZBitmap>> list;
  return list;
}

void TZImageWindow::SetOnImagePaste(TOnImagePasteEvent handler) {
  onImagePaste_ = std::move(handler);
  if (platform_) platform_->AcceptDrops(static_cast<bool>(onImagePaste_));
}

// True means only that a format is present. The contents are not decoded here, so
// PasteMapsFromClipboard can still fail afterwards.
bool TZImageWindow::CanPasteImage() {
  return platform_ && onImagePaste_ && (platform_->ClipboardHasZCopy() || platform_->ClipboardHasBitmap());
}

void TZImageWindow::CopyImage() {
  if (CanCopyImage()) CopyMapsToClipboard({image_->Bitmap()});
}

bool TZImageWindow::CopyMapsToClipboard(const std::vector<TZBitmap*>& maps) {
  std::vector<TZCopyEntry> entries;
  for (TZBitmap* m : maps)
    if (m && m->Allocated()) entries.push_back({m->Mode(), m->Mode() == mmDisk ? m->FileName() : m->MappingName()});
  if (entries.empty() || !platform_) return false;
  platform_->SetClipboardZCopy(EncodeZCopyBlock(entries));
  return true;
}

// Fills both arrays in step, so modes[i] belongs to names[i]. The ZCopy block wins when both
// formats are present, and an unreadable block ends the paste instead of falling back to the
// bitmap. With neither format the result is true with empty arrays.
bool TZImageWindow::PasteMapsFromClipboard(TMappingModeArray& modes, TFileNameArray& names, bool& fromZCopy) {
  modes.clear();
  names.clear();
  fromZCopy = false;
  if (!platform_) return false;
  if (platform_->ClipboardHasZCopy()) {
    auto block = platform_->ClipboardZCopy();
    if (!block) return false;
    auto entries = DecodeZCopyBlock(*block);
    if (!entries) return false;
    fromZCopy = true;
    // A name on the clipboard may come from anywhere: only real pictures pass.
    for (const auto& e : *entries)
      if (CheckPastedPicture(e)) {
        modes.push_back(e.Mode);
        names.push_back(e.Name);
      }
    return !names.empty();
  }
  if (platform_->ClipboardHasBitmap()) {
    auto bitmap = std::make_unique<TZBitmap>();
    if (!platform_->ClipboardBitmap(*bitmap) || !bitmap->Allocated()) return false;
    modes.push_back(mmMemory);
    names.push_back(bitmap->MappingName());
    // The caller receives just a name, so the bitmap itself must outlive this function.
    PastedBitmaps().push_back(std::move(bitmap));
    return true;
  }
  return true;
}

void TZImageWindow::PasteImage() {
  if (!CanPasteImage()) return;
  TMappingModeArray modes;
  TFileNameArray names;
  bool fromZCopy = false;
  if (!PasteMapsFromClipboard(modes, names, fromZCopy)) return;
  bool keep = false;
  onImagePaste_(this, modes, names, keep);
  // The last entry is the bitmap that PasteMapsFromClipboard has just added. A ZCopy paste adds
  // none, so popping then would destroy an earlier bitmap that a handler chose to keep.
  if (!fromZCopy && !keep && !names.empty() && !PastedBitmaps().empty()) PastedBitmaps().pop_back();
}

void TZImageWindow::SaveImageToFile() {
  std::string name;
  if (CanCopyImage() && AskSaveFileName(name)) image_->Bitmap()->WriteToFile(name);
}

void TZImageWindow::DropFiles(const std::vector<std::string>& paths) {
  if (!onImagePaste_) return;
  TMappingModeArray modes;
  TFileNameArray names;
  for (const auto& p : paths) {
    // Whole paths of regular files within the mapping limit; the handler reads them read-only.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes while a directory does not.
    // A file of exactly MaxMappedBytes still passes.
    if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > MaxMappedBytes)
      continue;
    modes.push_back(mmDisk);
    names.push_back(p);
  }
  if (names.empty()) return;
  bool keep = false;
  onImagePaste_(this, modes, names, keep);
}

// Kind 0 arms the state and a following kind 4 copies, while kind 1 after kind 0 only disarms it.
// Kind 1 with the state at 0 pastes.
void TZImageWindow::QuickCopyPaste(int kind, int, int) {
  if (quickPasteState_ == 0) {
    if (kind == 0) {
      quickPasteState_ = 1;
    } else if (kind == 1 && CanPasteImage()) {
      TMappingModeArray modes;
      TFileNameArray names;
      bool fromZCopy = false;
      if (PasteMapsFromClipboard(modes, names, fromZCopy)) {
        bool keep = false;
        onImagePaste_(this, modes, names, keep);
      }
    }
  } else if (kind == 1) {
    quickPasteState_ = 0;
  } else if (kind == 4) {
    CopyImage();
    quickPasteState_ = 0;
  }
}

bool TZImageWindow::UpdateLayout() {
  if (!HasHandle()) return true;
  TZBitmapControl& v = *image_;
  if (v.PictureShown()) {
    std::int64_t w = delphi::Trunc(v.Bitmap()->DataWidth() * v.ScaleX());
    std::int64_t h = delphi::Trunc(v.Bitmap()->DataHeight() * v.ScaleY() * v.ScaleRatio());
    // The view fills at least the client area: a picture 1000 wide at scale 0.5 gives 500, raised
    // to 800 in a client area of that width, while scale 2 gives 2000. Clamping in 64 bits keeps
    // the cast to int in range.
    int iw = static_cast<int>(std::clamp<std::int64_t>(w, clientWidth_, 1 << 30));
    int ih = static_cast<int>(std::clamp<std::int64_t>(h, clientHeight_, 1 << 30));
    if (iw == v.Width && ih == v.Height) return false;
    // The floating tool bar is hidden during the resize, and EndHide puts it back at its saved
    // place.
    v.LayerSupport().BeginHide();
    v.SetBounds(v.Left, v.Top, iw, ih);
    v.LayerSupport().EndHide();
    return true;
  }
  hpos_ = vpos_ = 0;
  PlaceControls();
  if (v.Width == clientWidth_ && v.Height == clientHeight_) return false;
  v.LayerSupport().BeginHide();
  v.SetBounds(0, 0, clientWidth_, clientHeight_);
  v.LayerSupport().EndHide();
  return true;
}

void TZImageWindow::GetControlRect(int index, TRect& r) {
  TZScrollWindow::GetControlRect(index, r);
  int maxX = 0, maxY = 0;
  if (index == 0 && image_->PictureShown()) {
    maxX = image_->Bitmap()->DataWidth() - 1;
    maxY = image_->Bitmap()->DataHeight() - 1;
    // The bounds are inclusive pixel indexes: in a picture 640 wide, a right edge of 700 becomes
    // 639.
    r = {std::clamp(r.Left, 0, maxX), std::clamp(r.Top, 0, maxY), std::clamp(r.Right, 0, maxX),
         std::clamp(r.Bottom, 0, maxY)};
  }
}

void TZImageWindow::BuildPopupMenu(TZMenuItem& menu) {
  if (!ShowMenu) return;
  image_->BuildPopupMenu(menu);
  if (menu.Count() > 0) menu.AddSeparator();
  bool canPaste = CanPasteImage(), canCopy = CanCopyImage();
  auto image = NewMenuItem(ViewText("Image"), 0, false, canPaste || canCopy, nullptr, 0, "", 0, -1);
  image->Add(NewMenuItem(ViewText("Paste"), 0, false, canPaste, [this](TZComponent*) { PasteImage(); }, 0, "", 0, -1));
  image->Add(NewMenuItem(ViewText("Copy"), 0, false, canCopy, [this](TZComponent*) { CopyImage(); }, 0, "", 1, -1));
  image->Add(NewMenuItem(ViewText("Save to file"), 0, false, canCopy, [this](TZComponent*) { SaveImageToFile(); }, 0,
                         "", 2, -1));
  menu.Add(std::move(image));
  if (bitmapLink_) bitmapLink_->BuildPopupMenu(this, nullptr, menu);
}

void TZImageWindow::KeyDown(std::uint16_t key, TShiftState shift) {
  TZScrollWindow::KeyDown(key, shift);
  if ((shift & (ssCtrl | ssShift)) != (ssCtrl | ssShift)) return;
  if ((key == 'C' || key == 'c') && CanCopyImage()) CopyImage();
  if ((key == 'V' || key == 'v') && CanPasteImage()) PasteImage();
}
