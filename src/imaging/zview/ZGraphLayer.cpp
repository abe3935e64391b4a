/*
 * Keeps an overlay layer's state in step with the views that show it. The layer reaches its views
 * through hosts_, which AttachToControl fills, either directly or by way of SetParent and
 * AttachToWindow. SetActive and SetVisible apply the LayerState rules and pass the change to the
 * twin; ChangeActive and ChangeVisible ask the veto handler, store the flag, then tell the hosts
 * and raise the event. Repaints are queued, and several methods leave the flush to their caller.
 * Commands sit in one list, from which BuildPopupMenu serves the tool bars and
 * AppendCommandsToMenu the menus.
 */
#include "imaging/zview/ZGraphLayer.h"

#include <algorithm>
#include <typeinfo>

#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ZLayerInterfaces.h"
#include "imaging/zview/ZLayerSupport.h"
#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZViewHelpers.h"

// The caption is translated while the glyph name is fixed, so the glyph is found in any language.
// The glyph starts as an empty picture, not null, but SetGlyph may set it to null later.
TCustomZGraphLayer::TCustomZGraphLayer()
    : caption_(ViewText("Layer")), glyphName_("Layer"), glyph_(std::make_shared<const TZGraphic>()) {}

TCustomZGraphLayer::~TCustomZGraphLayer() {
  std::vector<TZComponent*> hosts = hosts_;
  for (TZComponent* h : hosts) {
    // Leave the host's window, as a change of Parent would.
    if (auto* list = dynamic_cast<IZLayerList*>(h)) list->RemoveLayer(this);
    if (auto* q = dynamic_cast<IZQueuedView*>(h); q && visible_) QueueInvalidate(q, nullptr);
  }
  // The window holds the layer in its own list without being in hosts_, so the loop above has not
  // removed it there.
  if (parent_) AttachToWindow(parent_, false);
  FlushInvalidations();
  hosts_.clear();
  NotifyDestruction();
}

template <class Fn>
void TCustomZGraphLayer::ForEachSupport(Fn fn) {
  // A host may leave the list during the call.
  std::vector<TZComponent*> hosts = hosts_;
  for (TZComponent* h : hosts)
    if (auto* s = dynamic_cast<IZLayerSupport*>(h)) fn(*s);
}

// Only queues: the caller, or someone further up, has to call FlushInvalidations.
void TCustomZGraphLayer::QueueHosts() {
  for (TZComponent* h : hosts_)
    if (auto* q = dynamic_cast<IZQueuedView*>(h)) QueueInvalidate(q, nullptr);
}

void TCustomZGraphLayer::ForEachPaintableHost(
    const std::function<void(IZQueuedView& view, IZCanvasSupport& izc)>& fn) const {
  for (int i = 0; i < GetHostCount(); ++i) {
    TZComponent* host = GetHost(i);
    // A host being destroyed may still be in the list until its removal is notified, so it is
    // passed over here.
    if (!host || (host->ComponentState() & csDestroying)) continue;
    auto* view = dynamic_cast<IZLayerHostView*>(host);
    auto* queued = dynamic_cast<IZQueuedView*>(host);
    if (!view || !queued) continue;
    IZCanvasSupport* izc = view->CanvasSupport();
    if (!izc || !izc->GetCanvas()) continue;
    fn(*queued, *izc);
  }
}

TZComponent* TCustomZGraphLayer::GetHost(int index) const {
  return index >= 0 && index < GetHostCount() ? hosts_[static_cast<std::size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------- properties

void TCustomZGraphLayer::SetOther(TCustomZGraphLayer* value) {
  if (value == other_) return;
  // The exact class is compared, so a descendant is refused as well, and silently. The link runs
  // one way: the other layer's own Other is not set here.
  if (value && (value == this || typeid(*value) != typeid(*this))) return;
  if (other_) RemoveFreeNotification(other_);
  other_ = value;
  if (other_) FreeNotification(other_);
}

void TCustomZGraphLayer::SetStereo(TStereoImage value) {
  if (value == stereo_) return;
  TZComponent* window = parent_;
  // AttachToWindow picks the image control by stereo_, so the layer must be detached under the old
  // value and attached under the new one. Going from left to right in a stereo window, it leaves
  // control 0 and joins control 1; with the value changed first it would stay behind on control 0.
  if (window) AttachToWindow(window, false);
  stereo_ = value;
  if (window) AttachToWindow(window, true);
  FlushInvalidations();
}

void TCustomZGraphLayer::SetPopupMenu(TZPopupMenu* value) {
  if (value == popupMenu_) return;
  if (popupMenu_) RemoveFreeNotification(popupMenu_);
  popupMenu_ = value;
  if (popupMenu_) FreeNotification(popupMenu_);
}

// Leaves the old window completely before it joins the new one. Repaints are only queued here,
// unlike in SetStereo, which flushes them.
void TCustomZGraphLayer::SetParent(TZComponent* value) {
  if (value == parent_) return;
  if (parent_) {
    AttachToWindow(parent_, false);
    RemoveFreeNotification(parent_);
  }
  parent_ = value;
  if (parent_) {
    FreeNotification(parent_);
    AttachToWindow(parent_, true);
  }
}

void TCustomZGraphLayer::SetZOrder(int value) {
  if (value == zOrder_) return;
  zOrder_ = value;
  // The hosts are told that their order is out of date before the repaint is flushed, so that the
  // paint can use the new order.
  ForEachSupport([](IZLayerSupport& s) { s.InvalidateOrder(); });
  InvalidateLayers(this);
}

void TCustomZGraphLayer::SetGlyph(std::shared_ptr<const TZGraphic> value) {
  glyph_ = std::move(value);
  ForEachSupport([this](IZLayerSupport& s) { s.UpdateLayerButton(this, -100); });
}

// Turning on needs lsActivate and turning off needs lsDeActivate, except while loading or
// designing. The twin is passed the value even if this layer refused it or already had it, and
// then applies its own rules.
void TCustomZGraphLayer::SetActive(bool value) {
  if (!propagate_) return;
  if (value != active_) {
    bool refused = false;
    if (!ShapingOrLoading())
      refused = value ? !HasLayerState(layerState_, lsActivate) : !HasLayerState(layerState_, lsDeActivate);
    // An active layer has to be visible, so a hidden one is shown first. This uses the raw
    // ChangeVisible, so lsShow is not asked, but a veto from OnChangingVisible stops the
    // activation too.
    if (!refused && value && !visible_ && !ChangeVisible(true)) refused = true;
    if (!refused) ChangeActive(value);
  }
  if (other_) {
    // The twin follows once: its own echo finds this layer's Propagate cleared.
    propagate_ = false;
    other_->SetActive(value);
    propagate_ = true;
  }
}

void TCustomZGraphLayer::SetVisible(bool value) {
  if (!propagate_) return;
  if (value != visible_) {
    bool refused = false;
    if (!ShapingOrLoading())
      refused = value ? !HasLayerState(layerState_, lsShow) : !HasLayerState(layerState_, lsHide);
    // The reverse of the rule in SetActive: an active layer is deactivated before it is hidden,
    // and a veto from OnChangingActive keeps it visible.
    if (!refused && !value && active_ && !ChangeActive(false)) refused = true;
    if (!refused) ChangeVisible(value);
  }
  if (other_) {
    propagate_ = false;
    other_->SetVisible(value);
    propagate_ = true;
  }
}

// ---------------------------------------------------------------- raw protocol

bool TCustomZGraphLayer::ChangeActive(bool value) {
  bool change = true;
  if (OnChangingActive) OnChangingActive(this, change);
  if (!change) return false;
  // 3 means just turned on, 2 just turned off and 0 no change. With 0 the veto handler has still
  // been asked and the hosts are still repainted, but no button is updated and no event is raised.
  int code = value && !active_ ? 3 : !value && active_ ? 2 : 0;
  active_ = value;
  if (code == 3) {
    ForEachSupport([this](IZLayerSupport& s) {
      s.UpdateLayerButton(this, 3);
      TCustomZGraphLayer* current = s.GetActiveLayer();
      // The layer that was active goes through SetActive, so its own LayerState, veto and twin
      // count. It gives up its place in the host before this layer takes it.
      if (current && current != this) current->SetActive(false);
      s.SetActiveLayer(this);
    });
    DoChangeActive();
  } else if (code == 2) {
    // When turning off, the event comes before the hosts are told, so a handler finds active_
    // already false while the host may still name this layer as its active one. When turning on,
    // the hosts are told first.
    DoChangeActive();
    ForEachSupport([this](IZLayerSupport& s) {
      s.UpdateLayerButton(this, 2);
      if (s.GetActiveLayer() == this) s.SetActiveLayer(nullptr);
    });
  }
  QueueHosts();
  return true;
}

bool TCustomZGraphLayer::ChangeVisible(bool value) {
  bool change = true;
  if (OnChangingVisible) OnChangingVisible(this, change);
  if (!change) return false;
  // 2 means just shown, 1 just hidden and 0 no change; these codes differ from those in
  // ChangeActive. OnChangeVisible is raised even for 0.
  int code = value && !visible_ ? 2 : !value && visible_ ? 1 : 0;
  visible_ = value;
  // Has to follow the assignment above, because the "Visible" command takes its check mark from
  // visible_.
  BuildPopupMenu(nullptr);
  ForEachSupport([this, code](IZLayerSupport& s) { s.UpdateLayerButton(this, code); });
  DoChangeVisible();
  QueueHosts();
  return true;
}

void TCustomZGraphLayer::ToggleCommand(TZComponent* sender) {
  // No sender counts as tag 0 and toggles Active. Tags other than 0 and 1 change nothing.
  int tag = sender ? sender->Tag : 0;
  if (tag == 0) SetActive(!active_);
  else if (tag == 1) SetVisible(!visible_);
  FlushInvalidations();
}

// ---------------------------------------------------------------- events

void TCustomZGraphLayer::DoChangeActive() {
  if (OnChangeActive) OnChangeActive(this);
}
void TCustomZGraphLayer::DoChangeVisible() {
  if (OnChangeVisible) OnChangeVisible(this);
}
void TCustomZGraphLayer::DoPaint(IZCanvasSupport& izc) {
  if (OnPaint) OnPaint(this, izc);
}
void TCustomZGraphLayer::DoMouseUp(TMouseButton button, TShiftState shift, double x, double y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TCustomZGraphLayer::DoMouseDown(TMouseButton button, TShiftState shift, double x, double y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TCustomZGraphLayer::DoMouseMove(TShiftState shift, double x, double y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TCustomZGraphLayer::DoDblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TCustomZGraphLayer::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TCustomZGraphLayer::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TCustomZGraphLayer::DoKeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TCustomZGraphLayer::DoKeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomZGraphLayer::DoKeyDown(std::uint16_t& key, TShiftState shift) {
  for (const TLayerCommand& c : commands_) {
    // Key 0 means that the command has no short-cut. The shift state must match exactly, so a
    // command on a plain key does not run while Ctrl is held.
    if (!c.Visible || !c.Enabled || c.Key == 0 || c.Key != key || c.Shift != shift) continue;
    TZComponent sender;  // carries the command's Tag
    sender.Tag = c.Tag;
    TNotifyEvent click = c.OnClick;  // the handler may register commands anew
    if (click) click(&sender);
    // The loop must end here: if the handler registered a command, the vector may have moved, and
    // neither c nor the loop's position is valid any more. OnKeyDown is still called afterwards.
    break;
  }
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

// ---------------------------------------------------------------- commands

void TCustomZGraphLayer::RegisterCommand(const std::string& group, const std::string& captionAndHint,
                                         TNotifyEvent onClick, int groupIndex, bool allowAllUp, bool checked,
                                         bool enabled, bool visible, std::shared_ptr<const TZGraphic> glyph, int tag,
                                         std::uint8_t placement, TShiftState shift, std::uint16_t key) {
  // "Sichtbar|Visible" gives the caption "Sichtbar" and the image name "Visible"; a text without a
  // bar serves as both.
  std::size_t bar = captionAndHint.find('|');
  std::string caption = bar == std::string::npos ? captionAndHint : captionAndHint.substr(0, bar);
  std::string image = bar == std::string::npos ? captionAndHint : captionAndHint.substr(bar + 1);
  // A command with a name after "|" is found first by that name and tag,
  // which no language changes, so a switch of language renames it instead
  // of adding it twice; else by its caption in its group.
  const bool named = bar != std::string::npos;
  // rend() stands for "not found" in both searches. They run from the back, so of several matches
  // the one added last is taken.
  auto it = commands_.rend();
  if (named)
    it = std::find_if(commands_.rbegin(), commands_.rend(),
                      [&](const TLayerCommand& c) { return c.Named && c.ImageName == image && c.Tag == tag; });
  if (it == commands_.rend())
    it = std::find_if(commands_.rbegin(), commands_.rend(),
                      [&](const TLayerCommand& c) { return c.Caption == caption && c.Group == group; });
  TLayerCommand* c;
  if (it == commands_.rend()) {
    commands_.push_back({});
    c = &commands_.back();
    // Set for a new entry only. An existing one keeps its image name and its place in the list,
    // while the fields below are overwritten, so registering again does not change the order of
    // menus and tool bars.
    c->ImageName = image;
    c->Named = named;
  } else {
    c = &*it;
  }
  c->Group = group;
  c->Caption = caption;
  c->OnClick = std::move(onClick);
  c->GroupIndex = groupIndex;
  c->AllowAllUp = allowAllUp;
  c->Checked = checked;
  c->Enabled = enabled;
  c->Visible = visible;
  c->Glyph = std::move(glyph);
  c->Tag = tag;
  c->Placement = placement;
  c->Shift = shift;
  c->Key = key;
}

void TCustomZGraphLayer::BuildPopupMenu(IZLayerSupport* host) {
  // Leaves the list alone while a descendant runs one of its commands.
  if (commandBusy_) return;
  auto toggle = [this](TZComponent* sender) { ToggleCommand(sender); };
  // The toggle is offered only when LayerState allows both directions, as a single command has to
  // switch on and off. Its tag, 0 here and 1 for "Visible", is what ToggleCommand reads.
  if (HasLayerState(layerState_, lsDeActivate) && HasLayerState(layerState_, lsActivate))
    RegisterCommand("", ViewText("Active") + "|Active", toggle, 1003, true, active_, true, true, nullptr, 0, cpMenu,
                    0, 0);
  if (HasLayerState(layerState_, lsShow) && HasLayerState(layerState_, lsHide))
    RegisterCommand("", ViewText("Visible") + "|Visible", toggle, 1004, true, visible_, true, true, nullptr, 1,
                    cpMenu, 0, 0);
  // An inactive layer stops here: its two toggles are up to date for the menu, but OnUpdateCommand
  // is not raised and no buttons go to the tool bars.
  if (!active_) return;
  // Raised before publishing, so that commands the handler registers or changes are included in
  // this round.
  if (OnUpdateCommand) OnUpdateCommand(this);
  auto publish = [this](IZLayerSupport& s) {
    for (const TLayerCommand& c : commands_)
      if (c.Placement == cpBand || c.Placement == cpBoth)
        s.AddCommandButton(this, c.Caption, c.ImageName, c.OnClick, c.GroupIndex, c.AllowAllUp, c.Checked, c.Enabled,
                           c.Visible, c.Glyph, c.Tag);
    s.UpdateLayerButton(this, -200);
  };
  if (host) publish(*host);
  else ForEachSupport(publish);
}

void TCustomZGraphLayer::AppendCommandsToMenu(TZMenuItem& menu, const TZGlyphList* images) {
  if (showMenu_ && !commands_.empty()) {
    for (const TLayerCommand& c : commands_) {
      // Disabled commands are left out of the menu, not shown greyed.
      if (!c.Visible || !c.Enabled || (c.Placement != cpMenu && c.Placement != cpBoth)) continue;
      // An empty glyph is passed as null, which leaves the image name to go by.
      int image = GlyphImageIndex(c.Glyph && !c.Glyph->Empty() ? c.Glyph.get() : nullptr, c.ImageName);
      auto item = NewMenuItem(c.Caption, ShortCut(c.Key, c.Shift), c.Checked, true, c.OnClick, 0, "", c.Tag, image);
      if (c.Group.empty()) {
        item->Caption = caption_ + ": " + c.Caption;
        menu.Add(std::move(item));
        continue;
      }
      std::string groupCaption = caption_ + ": " + c.Group;
      // The first command of a group creates its submenu and later ones find it by caption. In a
      // layer "Grid", group "Size" becomes "Grid: Size", and the items inside keep their bare
      // captions.
      TZMenuItem* group = menu.Find(groupCaption);
      if (!group) {
        auto g = std::make_unique<TZMenuItem>();
        g->Caption = groupCaption;
        group = menu.Add(std::move(g));
      }
      group->Add(std::move(item));
    }
  }
  // Merged even when ShowMenu is off, which hides only the layer's own commands.
  if (popupMenu_) MergeMenuItems(&popupMenu_->Items, popupMenu_->Images, menu, caption_, true);
}

// ---------------------------------------------------------------- hosts

void TCustomZGraphLayer::AttachToControl(TZComponent* control, bool attach) {
  auto* list = dynamic_cast<IZLayerList*>(control);
  if (!list) return;
  if (attach) {
    list->AddLayer(this);
    // Entered once only, so that a control attached twice is not called twice by ForEachSupport.
    if (std::find(hosts_.begin(), hosts_.end(), control) == hosts_.end()) hosts_.push_back(control);
    FreeNotification(control);
  } else {
    list->RemoveLayer(this);
    hosts_.erase(std::remove(hosts_.begin(), hosts_.end(), control), hosts_.end());
  }
  // Attaching and detaching both change what the control shows, but only if the layer is visible.
  if (visible_)
    if (auto* q = dynamic_cast<IZQueuedView*>(control)) QueueInvalidate(q, nullptr);
}

void TCustomZGraphLayer::AttachToWindow(TZComponent* window, bool attach) {
  auto* work = dynamic_cast<IZWorkWindow*>(window);
  if (!work) return;
  // Only a right-hand layer in a stereo window uses control 1. In a window that is not stereo, a
  // right-hand layer goes to control 0 like the others.
  int index = work->IsStereo() && stereo_ == spRight ? 1 : 0;
  if (auto* list = dynamic_cast<IZLayerList*>(window)) {
    if (attach) {
      list->AddLayer(this);
      FreeNotification(window);
    } else {
      list->RemoveLayer(this);
    }
  }
  if (index < work->GetImageControlCount()) {
    AttachToControl(work->GetImageControl(index), attach);
    // The window's lens shows the layer too, on the control with the same index. Without a lens
    // the cast gives null and this step is skipped.
    if (auto* lens = dynamic_cast<IZWorkWindow*>(work->GetLens()); lens && index < lens->GetImageControlCount())
      AttachToControl(lens->GetImageControl(index), attach);
  }
}

void TCustomZGraphLayer::ChangeHostFlags(std::uint8_t setBits, std::uint8_t clearBits) {
  ForEachSupport([&](IZLayerSupport& s) {
    std::uint8_t f = static_cast<std::uint8_t>(s.GetHostFlags() | setBits);
    // Clearing comes after setting, so a bit named in both ends up cleared: flags 01 with set 06
    // and clear 02 give 05.
    s.SetHostFlags(static_cast<std::uint8_t>(f & ~clearBits));
  });
}

void TCustomZGraphLayer::InvalidateLayers(TCustomZGraphLayer* layer) {
  if (!layer) return;
  layer->QueueHosts();
  FlushInvalidations();
}

void TCustomZGraphLayer::Loaded() {
  TZComponent::Loaded();
  BuildPopupMenu(nullptr);
}

void TCustomZGraphLayer::Notification(TZComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  auto host = std::find(hosts_.begin(), hosts_.end(), component);
  if (host != hosts_.end()) {
    hosts_.erase(host);
    // Drops a repaint still queued for the view, so that a later flush does not reach a component
    // that is gone.
    if (auto* q = dynamic_cast<IZQueuedView*>(component)) CancelInvalidate(q);
  }
  // The tests are independent because one component can fill several roles, such as parent and
  // host. The pointers are simply cleared, without the detaching that SetParent would do on a
  // component now being removed.
  if (component == parent_) parent_ = nullptr;
  if (component == popupMenu_) popupMenu_ = nullptr;
  if (component == other_) other_ = nullptr;
}
