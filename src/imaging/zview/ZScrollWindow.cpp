/*
 * Turns scrolling, resizing and input into places and calls for the views the window holds. A
 * view's content position stays fixed while hpos_ and vpos_ change, and PlaceControls derives Left
 * and Top from both, so painting and hit testing follow. A new size or layout runs UpdateLayout
 * first and clamps the positions afterwards, because the ranges come from the views' sizes.
 * Without a platform the positions still change, but nothing repaints.
 */
#include "imaging/zview/ZScrollWindow.h"

#include <algorithm>

#include "imaging/zview/ZViewHelpers.h"
#include "platform/DelphiMath.h"

namespace {

// The step of a line scroll, in pixels.
constexpr int LineStep = 16;

}  // namespace

TZScrollWindow::TZScrollWindow() {
  background_.OnChanged = [this] { Invalidate(nullptr); };
}

// The lens links are plain pointers, so both directions are cut here: SetLens(nullptr) releases
// this window's own lens, and a master using this window as its lens loses its pointer.
TZScrollWindow::~TZScrollWindow() {
  NotifyDestruction();
  SetLens(nullptr);
  if (lensMaster_) lensMaster_->lens_ = nullptr;
  // Views placed by a form may outlive the window.
  for (auto& p : controls_) p.Control->SetHost(nullptr);
}

void TZScrollWindow::AddImageControl(TZControl* control, int contentLeft, int contentTop) {
  if (!control) return;
  controls_.push_back({control, contentLeft, contentTop});
  // The index is the view's place in controls_, the same number that ImageControl and
  // ScrollToPoint take.
  control->ViewIndex = static_cast<int>(controls_.size()) - 1;
  control->SetHost(this);
  PlaceControls();
}

TZControl* TZScrollWindow::ImageControl(int index) const {
  return index >= 0 && index < static_cast<int>(controls_.size()) ? controls_[static_cast<std::size_t>(index)].Control
                                                                   : nullptr;
}

// Places are computed afresh rather than shifted by a difference: content position 0 with hpos_ 30
// gives Left -30. It has to follow a change of the positions or of the list, or ControlAt and
// PaintControls work with old places.
void TZScrollWindow::PlaceControls() {
  for (auto& p : controls_)
    p.Control->SetBounds(p.ContentLeft - hpos_, p.ContentTop - vpos_, p.Control->Width, p.Control->Height);
}

// Measures from content positions, not from Left, so scrolling does not alter the range; 0 without
// views.
int TZScrollWindow::HorzRange() const {
  int r = 0;
  for (auto& p : controls_) r = std::max(r, p.ContentLeft + p.Control->Width);
  return r;
}

int TZScrollWindow::VertRange() const {
  int r = 0;
  for (auto& p : controls_) r = std::max(r, p.ContentTop + p.Control->Height);
  return r;
}

void TZScrollWindow::SetClientSize(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  Resize();
}

void TZScrollWindow::SetScrollPositions(int h, int v) {
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires: range 500 with client 200 allows 0 .. 300, range 150 only 0.
  h = std::clamp(h, 0, std::max(0, HorzRange() - clientWidth_));
  v = std::clamp(v, 0, std::max(0, VertRange() - clientHeight_));
  if (h == hpos_ && v == vpos_) return;
  hpos_ = h;
  vpos_ = v;
  PlaceControls();
  if (platform_) platform_->ScrollStateChanged();
}

// The smallest view sets the limit: with client width 200, views 500 and 400 wide cut x to 299 and
// then to 199. A view smaller than the client gives a negative limit, so the cut at 0 has to come
// after the loop.
bool TZScrollWindow::ScrollTo(int x, int y) {
  for (auto& p : controls_) {
    x = std::min(x, p.Control->Width - clientWidth_ - 1);
    y = std::min(y, p.Control->Height - clientHeight_ - 1);
  }
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (x == hpos_ && y == vpos_) return false;
  BeginToolbarHide();
  hpos_ = x;
  vpos_ = y;
  PlaceControls();
  if (platform_) platform_->ScrollStateChanged();
  EndToolbarHide();
  Invalidate(nullptr);
  return true;
}

bool TZScrollWindow::ScrollToPoint(int index, TPoint p, double x, double y) {
  TZControl* c = ImageControl(index);
  if (!c) return false;
  IZCanvasSupport& izc = c->Izc();
  // The view's pixel of the point is a content position (the view's own place added).
  int cx = delphi::RoundInt(izc.BitmapToControlX(x)) + controls_[static_cast<std::size_t>(index)].ContentLeft;
  int cy = delphi::RoundInt(izc.BitmapToControlY(y)) + controls_[static_cast<std::size_t>(index)].ContentTop;
  return ScrollTo(cx - p.X, cy - p.Y);
}

bool TZScrollWindow::CenterOn(int index, double x, double y) {
  return ScrollToPoint(index, {clientWidth_ / 2, clientHeight_ / 2}, x, y);
}

// The + 1 turns the inclusive edges of rect into outside edges; the client size is one already.
void TZScrollWindow::PaintBackground(TZBitmap& buffer, const TRect* rect) {
  TRect area = rect ? TRect{rect->Left, rect->Top, rect->Right + 1, rect->Bottom + 1}
                    : TRect{0, 0, clientWidth_, clientHeight_};
  background_.PaintTo(buffer, area, Color);
}

// Handling the events here paints before the call returns; TZTransition::Run depends on that to
// show its frames one by one.
void TZScrollWindow::RefreshNow() {
  if (!platform_) return;
  platform_->Invalidate(nullptr);
  platform_->ProcessEvents();
}

void TZScrollWindow::GetControlRect(int index, TRect& r) {
  r = {0, 0, 0, 0};
  TZControl* c = ImageControl(index);
  if (!c) return;
  IZCanvasSupport& izc = c->Izc();
  r = {delphi::TruncInt(izc.ControlToBitmapX(hpos_)), delphi::TruncInt(izc.ControlToBitmapY(vpos_)),
       delphi::TruncInt(izc.ControlToBitmapX(clientWidth_ + hpos_)),
       delphi::TruncInt(izc.ControlToBitmapY(clientHeight_ + vpos_))};
}

void TZScrollWindow::SetLens(TZScrollWindow* window) {
  if (window == lens_ || window == this) return;
  // The old pairing is undone on both sides, window and views, while lens_ still points to it.
  if (lens_) {
    lens_->lensMaster_ = nullptr;
    RemoveFreeNotification(lens_);
    for (auto& p : controls_) p.Control->SetLens(nullptr);
  }
  lens_ = window;
  // Views are paired by index, so the two windows must hold equally many.
  if (lens_ && lens_->GetImageControlCount() == GetImageControlCount()) {
    lens_->lensMaster_ = this;
    FreeNotification(lens_);
    for (int i = 0; i < GetImageControlCount(); ++i) ImageControl(i)->SetLens(lens_->ImageControl(i));
  }
  FlushInvalidations();
}

void TZScrollWindow::Notification(TZComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  if (component == lens_) lens_ = nullptr;
  if (component == lensMaster_) lensMaster_ = nullptr;
}

void TZScrollWindow::BeginToolbarHide() {
  for (auto& p : controls_) p.Control->LayerSupport().BeginHide();
}

void TZScrollWindow::EndToolbarHide() {
  for (auto& p : controls_) {
    p.Control->LayerSupport().EndHide();
    p.Control->UpdateLensRect();
  }
}

void TZScrollWindow::ScrollCommand(bool vertical, int code) {
  int page = vertical ? clientHeight_ : clientWidth_;
  // A page is the client size along the scroll direction, and a code other than the three tested
  // counts as page down. With client height 300, page up from 200 asks for -100, which
  // SetScrollPositions makes 0.
  int step = code == sbLineUp ? -LineStep : code == sbLineDown ? LineStep : code == sbPageUp ? -page : page;
  BeginToolbarHide();
  if (vertical) SetScrollPositions(hpos_, vpos_ + step);
  else SetScrollPositions(hpos_ + step, vpos_);
  // The background does not move with the picture: the whole window repaints.
  Invalidate(nullptr);
  EndToolbarHide();
  if (OnScroll) OnScroll(this);
}

void TZScrollWindow::ScrollBarMoved(bool vertical, int position) {
  // A bar reporting the position already held causes neither a repaint nor OnScroll.
  if ((vertical ? vpos_ : hpos_) == position) return;
  BeginToolbarHide();
  if (vertical) SetScrollPositions(hpos_, position);
  else SetScrollPositions(position, vpos_);
  Invalidate(nullptr);
  EndToolbarHide();
  if (OnScroll) OnScroll(this);
}

void TZScrollWindow::Resize() {
  for (auto& p : controls_) p.Control->Resize();
  // A false result means no view was re-sized, so the repaint is requested here.
  if (!UpdateLayout()) Invalidate(nullptr);
  // Positions stay within the new ranges.
  SetScrollPositions(hpos_, vpos_);
  // SetScrollPositions reports only moved positions, but the bars also depend on the ranges and
  // the client size.
  if (platform_) platform_->ScrollStateChanged();
  for (auto& p : controls_) {
    auto& ls = p.Control->LayerSupport();
    ls.MoveToolbarTo(ls.ToolbarLeft(), ls.ToolbarTop());
  }
}

void TZScrollWindow::LayoutChanged(TZControl&) {
  if (ComponentState() & csDestroying) return;
  if (!UpdateLayout()) Invalidate(nullptr);
  SetScrollPositions(hpos_, vpos_);
  if (platform_) platform_->ScrollStateChanged();
}

void TZScrollWindow::MouseWheel(TShiftState shift, TPoint mousePos, bool down) {
  for (int i = GetImageControlCount() - 1; i >= 0; --i) ImageControl(i)->DoMouseWheel(shift, mousePos, down);
}

void TZScrollWindow::KeyDown(std::uint16_t key, TShiftState shift) {
  // A modifier key whose own flag is already in shift stops here: vkControl with ssCtrl is
  // dropped, while vkControl without it, or a letter with ssCtrl, reaches the views.
  if ((key == vkControl && (shift & ssCtrl)) || (key == vkShift && (shift & ssShift)) ||
      (key == vkMenu && (shift & ssAlt)))
    return;
  for (int i = GetImageControlCount() - 1; i >= 0; --i) ImageControl(i)->DoKeyDown(key, shift);
}

void TZScrollWindow::KeyUp(std::uint16_t key, TShiftState shift) {
  if ((key == vkControl && (shift & ssCtrl)) || (key == vkShift && (shift & ssShift)) ||
      (key == vkMenu && (shift & ssAlt)))
    return;
  for (int i = GetImageControlCount() - 1; i >= 0; --i) ImageControl(i)->DoKeyUp(key, shift);
}

void TZScrollWindow::KeyPress(char key) {
  for (int i = GetImageControlCount() - 1; i >= 0; --i) ImageControl(i)->DoKeyPress(key);
}

void TZScrollWindow::MouseEnter() {
  for (auto& p : controls_) p.Control->DoMouseEnter();
}

void TZScrollWindow::MouseLeave() {
  for (auto& p : controls_) p.Control->DoMouseLeave();
}

void TZScrollWindow::ClipboardDataChanged() {
  for (auto& p : controls_) p.Control->ClipboardChanged();
}

TZControl* TZScrollWindow::ControlAt(int x, int y) const {
  // Searches backwards because PaintControls paints later views over earlier ones. Right and
  // bottom edges lie outside: Left 10 and Width 5 cover 10 .. 14.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TZControl* c = it->Control;
    if (x >= c->Left && x < c->Left + c->Width && y >= c->Top && y < c->Top + c->Height) return c;
  }
  return nullptr;
}

void TZScrollWindow::PaintControls(const TRect& dirty,
                                   const std::function<void(TZControl&, const TRect& bufferRect)>& blit) {
  for (auto& p : controls_) {
    TZControl* c = p.Control;
    // The overlap of dirty and the view, in the view's own pixels with inclusive edges. Dirty 0 ..
    // 99 across a view at Left 40, 100 wide, gives 0 .. 59; a right edge left of the left one
    // means no overlap.
    TRect clip{std::max(dirty.Left, c->Left) - c->Left, std::max(dirty.Top, c->Top) - c->Top,
               std::min(dirty.Right, c->Left + c->Width - 1) - c->Left,
               std::min(dirty.Bottom, c->Top + c->Height - 1) - c->Top};
    if (clip.Right < clip.Left || clip.Bottom < clip.Top) continue;
    // Only the buffer follows here; a re-fit belongs to a real resize.
    c->TZControl::Resize();
    if (c->PaintMessage(clip)) blit(*c, c->ParentRect());
  }
}

bool TZScrollWindow::BuildPopup(TZControl&) {
  // The shared menu still holds the items of its last use, so it is emptied before the window's
  // items, PopupMenu and the handler's additions go in, in that order.
  PrepareSharedPopup();
  TZPopupMenu& menu = SharedPopup();
  BuildPopupMenu(menu.Items);
  if (PopupMenu) MergePopupMenu(PopupMenu, menu, "", false);
  if (OnAppendPopup) OnAppendPopup(this, menu);
  return true;
}
