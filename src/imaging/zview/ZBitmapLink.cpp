/*
 * Connects a picture source to the views of one owner. Changed fetches the current frame and
 * NotifyLinks searches the owner's component list for views that name this link, telling each by
 * the position at which it holds the link. Playback commands travel the other way: BuildPopupMenu
 * remembers the view and its target, and CommandClick passes the chosen command to that target and
 * then to the link itself. A link without an owner reaches no views.
 */
#include "imaging/zview/ZBitmapLink.h"

#include <algorithm>

#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZViewHelpers.h"

// Null and repeated components are ignored, so a view cannot be visited twice in one notification
// round.
void TZComponentOwner::InsertComponent(TZComponent* component) {
  if (component && std::find(components_.begin(), components_.end(), component) == components_.end())
    components_.push_back(component);
}

void TZComponentOwner::RemoveComponent(TZComponent* component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
}

TCustomBitmapLink::TCustomBitmapLink(TZComponentOwner* owner) : owner_(owner) {
  if (owner_) owner_->InsertComponent(this);
}

// The link leaves the owner's list before NotifyDestruction runs, so a search of the owner no
// longer finds it by then.
TCustomBitmapLink::~TCustomBitmapLink() {
  OnChange = nullptr;
  frameSource_.reset();
  if (owner_) owner_->RemoveComponent(this);
  // The views that asked drop their reference now.
  NotifyDestruction();
}

// Stores the flag only. Views learn of it through NotifyLinks kind 1, which passes active_, so the
// flag has to be set first.
void TCustomBitmapLink::SetActive(bool value) { active_ = value; }

// Takes ownership and destroys the previous source. No view is told here; Changed does that.
void TCustomBitmapLink::SetFrameSource(std::unique_ptr<IZFrameSource> source) { frameSource_ = std::move(source); }

TZDataBitMap* TCustomBitmapLink::GetBitmap() { return frameSource_ ? frameSource_->CurrentFrame() : nullptr; }

void TCustomBitmapLink::NotifyLinks(int kind, TZDataBitMap* map) {
  if (!owner_ || Locked) return;
  bool flush = false;
  // Counting down means that a view which removes itself while being told does not shift the ones
  // still to be visited.
  for (int c = owner_->ComponentCount() - 1; c >= 0; --c) {
    auto* view = dynamic_cast<IZBitmapLink*>(owner_->Component(c));
    if (!view) continue;
    // Only the last view visited decides, as the views are told in turn.
    flush = false;
    TBLArray links;
    view->GetBitmapLinks(links);
    // A view may name the same link at several positions; it is then told once for each, with that
    // index.
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (links[i] != this) continue;
      switch (kind) {
        case 0:
          if (view->LinkBitmapChanged(static_cast<int>(i), map) && map) flush = true;
          break;
        case 1: view->LinkStateChanged(active_); break;
        case 2:
          if (auto* seq = dynamic_cast<IZBitmapLinkSequence*>(view)) seq->SequenceStart();
          break;
        case 3:
          if (auto* seq = dynamic_cast<IZBitmapLinkSequence*>(view)) seq->SequenceStop();
          break;
        default: break;
      }
    }
  }
  // The views queued their repaints; they happen before the caller goes on.
  if (flush) FlushInvalidations();
}

// Views are told before OnChange runs. Locked silences the views but not OnChange.
void TCustomBitmapLink::Changed() {
  NotifyLinks(0, GetBitmap());
  if (OnChange) OnChange(this);
}

int TCustomBitmapLink::ExecuteCommand(std::uint8_t) { return 0; }

void TCustomBitmapLink::BuildPopupMenu(IZBitmapLink* view, IZBitmapLinkTarget* target, TZMenuItem& menu) {
  if (!ShowMenu || !active_ || !frameSource_ || frameSource_->FrameCount() <= 1 || Commands == 0) return;
  menuTarget_ = target;
  menuView_ = view;
  if (menu.Count() > 0) menu.AddSeparator();
  static const char* const captions[] = {"Play", "Play back", "Play (ping pong)", "First", "Next", "Prev"};
  for (int command = 1; command <= 6; ++command) {
    // Commands is a bit set: 0x09 has the bits of commands 1 and 4 and so offers Play and First.
    if (!(Commands & LinkCommandBit(command))) continue;
    bool play = command <= 3;
    menu.Add(NewMenuItem(ViewText(captions[command - 1]), 0, play && Playing, play || !Playing,
                         [this](TZComponent* sender) { CommandClick(sender); }, 0, "", command, -1));
  }
}

void TCustomBitmapLink::CommandClick(TZComponent* sender) {
  if (!sender) return;
  // The item's Tag carries the command number that BuildPopupMenu gave it.
  auto command = static_cast<std::uint8_t>(sender->Tag & 0xFF);
  if (menuTarget_) menuTarget_->LinkCommand(command);
  ExecuteCommand(command);
}

void TCustomBitmapLink::Notification(TZComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  // The cast comes before the comparison because a view's component part and its interface part
  // may lie at different addresses.
  if (menuView_ && dynamic_cast<IZBitmapLink*>(component) == menuView_) menuView_ = nullptr;
  if (menuTarget_ && dynamic_cast<IZBitmapLinkTarget*>(component) == menuTarget_) menuTarget_ = nullptr;
}
