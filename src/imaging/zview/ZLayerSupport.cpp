/*
 * Keeps the layers attached to one view, paints them by ZOrder and maintains a model of tool bar
 * buttons that mirrors them. The layers are borrowed pointers, kept valid through free
 * notifications, while the buttons are owned here. Changes go into the model first and then to the
 * Presenter, if one is set. Added and removed buttons raise pendingLayout_, and a later Layout
 * call settles the whole backlog with one width change. Clicks run the other way: the layer is
 * asked to change, and its button then copies the state the layer really has.
 */
#include "imaging/zview/ZLayerSupport.h"

#include <algorithm>
#include <cmath>

#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ZGraphLayer.h"
#include "imaging/zview/ZMenu.h"
#include "imaging/zview/ZViewHelpers.h"
#include "platform/DelphiMath.h"

namespace {

constexpr int DefaultButtonWidth = 23;

int GlyphIndexOf(const TCustomZGraphLayer& layer) {
  const auto& g = layer.Glyph();
  return GlyphImageIndex(g && !g->Empty() ? g.get() : nullptr, layer.GlyphName());
}

}  // namespace

TZLayerSupport::TZLayerSupport(IZLayerHostView* view) : view_(view) {}

TZLayerSupport::~TZLayerSupport() {
  for (TCustomZGraphLayer* l : layers_) RemoveFreeNotification(l);
  layers_.clear();
  NotifyDestruction();
}

TCustomZGraphLayer* TZLayerSupport::GetLayer(int index) {
  return index >= 0 && index < GetLayerCount() ? layers_[static_cast<std::size_t>(index)] : nullptr;
}

TLayerTB* TZLayerSupport::LayerButton(const TCustomZGraphLayer* layer) const {
  for (const auto& b : layerBar_)
    if (b->Layer == layer) return b.get();
  return nullptr;
}

// Counts the layers entitled to a button, whether or not the button exists yet. The bar is shown
// or taken off its parent by this number.
int TZLayerSupport::ButtonLayerCount() const {
  return static_cast<int>(std::count_if(layers_.begin(), layers_.end(), [](const TCustomZGraphLayer* l) {
    return !HasLayerState(l->LayerState(), lsHideFromToolbar);
  }));
}

void TZLayerSupport::SetParented(bool value) {
  if (parented_ == value) return;
  parented_ = value;
  if (Presenter) Presenter->ToolbarParentChanged(value);
}

void TZLayerSupport::SetToolbarVisible(bool value) {
  if (toolbarVisible_ == value) return;
  toolbarVisible_ = value;
  if (Presenter) Presenter->ToolbarVisibleChanged(value);
}

// ---------------------------------------------------------------- list and order

void TZLayerSupport::AddLayer(TZComponent* component) {
  auto* layer = dynamic_cast<TCustomZGraphLayer*>(component);
  // Null, a component that is no layer and a layer already listed are all ignored, so attaching
  // twice is harmless.
  if (!layer || std::find(layers_.begin(), layers_.end(), layer) != layers_.end()) return;
  sorted_ = false;
  layers_.push_back(layer);
  FreeNotification(layer);
  if (autoToolbar_) AddLayerButton(layer);
  if (layer->Active()) {
    // A view has one active layer, so the old one is told to step down before the newcomer is
    // recorded.
    if (active_ && active_ != layer) active_->SetActive(false);
    SetActiveLayer(layer);
  } else {
    UpdateLayerButton(nullptr, -200);
  }
}

void TZLayerSupport::RemoveLayer(TZComponent* component) {
  auto it = std::find(layers_.begin(), layers_.end(), component);
  if (it == layers_.end()) return;
  TCustomZGraphLayer* layer = *it;
  sorted_ = false;
  // The layer is deactivated while it is still listed and alive, because this step may call its
  // StopClipboard.
  if (active_ == layer) SetActiveLayer(nullptr);
  // Searched again because SetActiveLayer calls out to the layer, the view and the Presenter. If
  // any of them changed the list, the first iterator would no longer be valid.
  layers_.erase(std::find(layers_.begin(), layers_.end(), layer));
  RemoveFreeNotification(layer);
  if (autoToolbar_ && layerBarMade_) {
    auto b = std::find_if(layerBar_.begin(), layerBar_.end(), [&](const auto& p) { return p->Layer == layer; });
    if (b != layerBar_.end()) {
      layerBar_.erase(b);
      ++pendingLayout_;
      if (Presenter) Presenter->BandChanged(0);
    }
    // Removing a button can renumber later ones of the same caption: of three, the third goes from
    // "3" to "2" when the second leaves. Passing each button its own state changes nothing but
    // forces the repaint.
    for (const auto& other : layerBar_) UpdateLayerButton(other->Layer, other->State);
    UpdateLayerButton(nullptr, -200);
    ShowToolbar(ButtonLayerCount() > 0);
  }
}

void TZLayerSupport::SortLayers() {
  // Selection sort: layers of equal ZOrder may change places.
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    std::size_t best = i;
    for (std::size_t j = i + 1; j < layers_.size(); ++j)
      if (layers_[j]->ZOrder() < layers_[best]->ZOrder()) best = j;
    std::swap(layers_[i], layers_[best]);
  }
  sorted_ = true;
}

void TZLayerSupport::PaintLayers(bool upper) {
  IZCanvasSupport* izc = view_ ? view_->CanvasSupport() : nullptr;
  if (!izc || !izc->GetCanvas()) return;
  if (!sorted_) SortLayers();
  // Painting runs over a copy, so a layer that changes the list in DoPaint does not break the
  // loop.
  std::vector<TCustomZGraphLayer*> layers = layers_;
  for (TCustomZGraphLayer* l : layers) {
    // Relies on the ascending sort: after the first ZOrder of 0 or more, no lower layer can
    // follow.
    if (!upper && l->ZOrder() >= 0) break;
    if (upper && l->ZOrder() < 0) continue;
    if (l->Visible() && l != active_) l->DoPaint(*izc);
  }
  // The active layer is skipped in both passes and painted last, whatever its ZOrder. With orders
  // -2, 0 and 5 and the layer at 0 active, the lower pass paints -2 and the upper pass paints 5,
  // then 0.
  if (upper && active_) active_->DoPaint(*izc);
}

// ---------------------------------------------------------------- active layer

bool TZLayerSupport::TakesClipboard(TCustomZGraphLayer* layer) {
  auto* c = dynamic_cast<IZClipboard*>(layer);
  return c && c->UsesClipboard();
}

void TZLayerSupport::FreeCommandButtons() {
  if (commandBar_.empty()) return;
  // Counted as pending changes, since Layout does nothing while the counter is 0.
  pendingLayout_ += static_cast<int>(commandBar_.size());
  commandBar_.clear();
}

// Records an activation, it does not cause one: a layer must already report Active() to be
// accepted. Null clears the active layer and its command band. Calling it again with the current
// layer has no effect, which also stops recursion when a layer reports back.
void TZLayerSupport::SetActiveLayer(TCustomZGraphLayer* layer) {
  if (layer == active_) return;
  bool oldTakes = TakesClipboard(active_), newTakes = TakesClipboard(layer);
  // TakesClipboard is false for null, so either side may be missing. The view leaves the chain
  // only if the new layer has no use for the clipboard; a handover between two clipboard layers
  // keeps its membership.
  if (oldTakes && !newTakes) {
    dynamic_cast<IZClipboard*>(active_)->StopClipboard();
    if (view_ && view_->ParentHasHandle()) view_->LeaveClipboardChain();
  }
  if (!layer) {
    if (autoToolbar_ && commandBarMade_) {
      if (ButtonLayerCount() > 0) SetParented(true);
      commandBandVisible_ = false;
      FreeCommandButtons();
      if (Presenter) Presenter->BandChanged(1);
      Layout();
    }
    active_ = nullptr;
    return;
  }
  if (!layer->Active()) {
    Layout();
    return;
  }
  active_ = layer;
  if (newTakes && !oldTakes) {
    if (view_) view_->JoinClipboardChain();
    auto* c = dynamic_cast<IZClipboard*>(layer);
    c->StartClipboard();
    // Called at once so that the layer sees what the clipboard holds now, without waiting for the
    // next change.
    c->ClipboardChanged();
  }
  layer->BuildPopupMenu(this);
}

// ---------------------------------------------------------------- tool bar

void TZLayerSupport::AddLayerButton(TCustomZGraphLayer* layer) {
  // Does nothing for a layer that already has its button, so ShowToolbar can simply run it over
  // the full list.
  if (HasLayerState(layer->LayerState(), lsHideFromToolbar) || LayerButton(layer)) return;
  if (!layerBarMade_) {
    SetParented(true);
    layerBarMade_ = true;
  }
  layerBandVisible_ = true;
  auto b = std::make_unique<TLayerTB>();
  b->Layer = layer;
  b->CheckButton = true;
  b->State = lbHidden;
  if (layer->Visible()) b->State = lbVisible;
  // Tested after visibility, so active wins when the layer is both.
  if (layer->Active()) {
    b->Down = true;
    b->State = lbActive;
  }
  b->Indeterminate = !layer->Visible();
  b->ImageIndex = GlyphIndexOf(*layer);
  b->Hint = layer->Caption();
  // The handler may hold this raw pointer because the button lives on the heap: growth of
  // layerBar_ moves the owning pointers, not the button, and the handler is stored in the button
  // itself.
  TLayerTB* raw = b.get();
  b->OnClick = [this, raw](TZComponent*) { LayerButtonClick(*raw); };
  layerBar_.push_back(std::move(b));
  ++pendingLayout_;
  if (autoToolbar_ && ButtonLayerCount() > 0) SetParented(true);
  if (Presenter) Presenter->BandChanged(0);
}

void TZLayerSupport::AddCommandButton(TCustomZGraphLayer* layer, const std::string& caption,
                                      const std::string& imageName, TNotifyEvent onClick, int groupIndex,
                                      bool allowAllUp, bool down, bool enabled, bool visible,
                                      std::shared_ptr<const TZGraphic> glyph, int tag) {
  // Commands are refused unless the bar is automatic, visible and parented to a window with a
  // handle. ShowToolbar therefore sets visibility and parent before it asks the active layer to
  // build its commands.
  if (!view_ || !view_->ParentHasHandle() || !parented_ || !autoToolbar_ || !toolbarVisible_) return;
  TLayerTB* b = nullptr;
  // Found again by the command's name, so that its caption may change
  // language, else by its caption.
  for (const auto& c : commandBar_)
    if (c->Name == imageName) b = c.get();
  if (!b)
    for (const auto& c : commandBar_)
      if (c->Hint == caption) b = c.get();
  if (!b) {
    commandBarMade_ = true;
    commandBandVisible_ = true;
    auto made = std::make_unique<TLayerTB>();
    made->State = lbCommand;
    made->AllowAllUp = allowAllUp;
    // Zero gives a plain button and a positive index a check button in that group. A negative one,
    // such as -1, gives a check button outside any group, with GroupIndex 0.
    made->CheckButton = groupIndex != 0;
    made->GroupIndex = groupIndex > 0 ? groupIndex : 0;
    made->ImageIndex = GlyphImageIndex(glyph && !glyph->Empty() ? glyph.get() : nullptr, imageName);
    made->Name = imageName;
    b = made.get();
    commandBar_.push_back(std::move(made));
    ++pendingLayout_;
  }
  // From here on new and found buttons are treated alike. The group, AllowAllUp and the image are
  // set at creation only, so a repeated call does not change them.
  b->Layer = layer;
  b->Hint = caption;
  if (b->CheckButton) b->Down = down;
  b->Enabled = enabled;
  b->Visible = visible;
  b->Tag = tag;
  b->OnClick = std::move(onClick);
  if (Presenter) Presenter->BandChanged(1);
}

// Picks the number of columns from the number of buttons, then multiplies by the button width. Ten
// buttons give sqrt(16) + 1 = 5 columns, which at a width of 23 makes 115.
int TZLayerSupport::ToolbarWidthFor(int buttons, int buttonWidth) {
  return static_cast<int>(delphi::Round(std::sqrt(1.6 * buttons) + 1)) * buttonWidth;
}

void TZLayerSupport::Layout() {
  if (pendingLayout_ <= 0) return;
  // Both bands share one width, so the fuller band decides it.
  int c = static_cast<int>(std::max(layerBar_.size(), commandBar_.size()));
  if (c > 0) {
    int w = Presenter ? Presenter->ButtonWidth() : DefaultButtonWidth;
    if (Presenter) Presenter->LayoutChanged(ToolbarWidthFor(c, w));
  }
  pendingLayout_ = 0;
}

void TZLayerSupport::UpdateLayerButton(TCustomZGraphLayer* layer, int code) {
  if (code == -200) {
    Layout();
    return;
  }
  TLayerTB* b = LayerButton(layer);
  if (!b) return;
  if (code == -100) {
    b->ImageIndex = GlyphIndexOf(*layer);
  } else {
    b->Down = layer->Active();
    // An active layer's button keeps its earlier Indeterminate mark; it is refreshed once the
    // button is up.
    if (!b->Down) b->Indeterminate = !layer->Visible();
    // A code of 0 updates Down but leaves the state as it was.
    if (code > 0) b->State = code;
  }
  if (Presenter) Presenter->RepaintButton(*b);
}

void TZLayerSupport::RepaintLayerButton(TCustomZGraphLayer* layer) {
  if (TLayerTB* b = LayerButton(layer); b && Presenter) Presenter->RepaintButton(*b);
}

// Each click tries the next step the layer's flags permit, with a second choice if the first is
// not allowed. A visible layer without lsActivate is hidden instead of activated, and an active
// one without lsDeActivate is hidden if lsHide permits.
void TZLayerSupport::LayerButtonClick(TLayerTB& button) {
  TCustomZGraphLayer* l = button.Layer;
  if (!l) return;
  TLayerStateSet s = l->LayerState();
  switch (button.State) {
    case lbHidden:
      if (HasLayerState(s, lsShow)) l->SetVisible(true);
      else if (HasLayerState(s, lsActivate)) l->SetActive(true);
      break;
    case lbVisible:
      if (HasLayerState(s, lsActivate)) l->SetActive(true);
      else if (HasLayerState(s, lsHide)) l->SetVisible(false);
      break;
    case lbActive:
      if (HasLayerState(s, lsDeActivate)) l->SetActive(false);
      else if (HasLayerState(s, lsHide)) l->SetVisible(false);
      break;
    case lbHideOnly:
      if (HasLayerState(s, lsHide)) l->SetVisible(false);
      break;
    default: break;
  }
  // A vetoed change leaves the layer as it was: the button follows the layer.
  if (TLayerTB* b = LayerButton(l)) {
    b->State = l->Active() ? lbActive : l->Visible() ? lbVisible : lbHidden;
    b->Down = l->Active();
    b->Indeterminate = !l->Visible();
  }
  FlushInvalidations();
}

void TZLayerSupport::LayerButtonMouseDown(TLayerTB& button, TMouseButton mouse) {
  TCustomZGraphLayer* l = button.Layer;
  if (mouse != mbRight || !l) return;
  PrepareSharedPopup();
  TZPopupMenu& menu = SharedPopup();
  TLayerStateSet s = l->LayerState();
  // The four items share this handler, and ToggleCommand receives the chosen item as sender. The
  // conditions of each pair exclude one another, so at most one of "Activate" and "Deactivate" is
  // available, and likewise for "Show" and "Hide".
  auto toggle = [l](TZComponent* sender) { l->ToggleCommand(sender); };
  menu.Items.Add(NewMenuItem(ViewText("Deactivate"), 0, false, l->Active() && HasLayerState(s, lsDeActivate), toggle,
                             0, "", 0, -1));
  menu.Items.Add(NewMenuItem(ViewText("Activate"), 0, false, !l->Active() && HasLayerState(s, lsActivate), toggle, 0,
                             "", 0, -1));
  menu.Items.Add(
      NewMenuItem(ViewText("Hide"), 0, false, l->Visible() && HasLayerState(s, lsHide), toggle, 0, "", 1, -1));
  menu.Items.Add(
      NewMenuItem(ViewText("Show"), 0, false, !l->Visible() && HasLayerState(s, lsShow), toggle, 0, "", 1, -1));
  if (l->Active()) {
    menu.Items.AddSeparator();
    l->AppendCommandsToMenu(menu.Items, menu.Images);
  }
  if (Presenter) Presenter->PopupAtCursor(menu);
}

std::string TZLayerSupport::ButtonNumber(const TLayerTB& button) const {
  if (button.State == lbCommand || !button.Layer || HasLayerState(button.Layer->LayerState(), lsOwnerDrawButton))
    return "";
  // Counting stops at the button itself, so the order in the band matters, not ZOrder. Three
  // layers of one caption show nothing, "2" and "3".
  int same = 0;
  for (const auto& b : layerBar_) {
    if (b.get() == &button) break;
    if (b->Layer && b->Layer->Caption() == button.Layer->Caption()) ++same;
  }
  return same > 0 ? std::to_string(same + 1) : "";
}

// The outer two pixels on each side resize. At a client width of 100, x = 2 gives 0xF001, x = 98
// gives 0xF002 and x = 50 gives 0xF012. The left side is tested first and wins on a very narrow
// bar.
int TZLayerSupport::ToolbarDragCommand(int x, int clientWidth) {
  if (x <= 2) return 0xF001;
  if (x >= clientWidth - 2) return 0xF002;
  return 0xF012;
}

// Calls nest: only the outermost one saves the position, so an inner pair cannot overwrite it.
void TZLayerSupport::BeginHide() {
  if (hideCount_++ == 0) {
    savedLeft_ = left_;
    savedTop_ = top_;
    SetToolbarVisible(false);
  }
}

void TZLayerSupport::EndHide() {
  // An EndHide without its BeginHide is ignored, and only the last of a nested set restores the
  // bar.
  if (hideCount_ <= 0 || --hideCount_ > 0) return;
  // Moved before it is shown, so the bar does not appear at a wrong place first. The saved
  // position is clamped again, as the client area may have shrunk.
  MoveToolbarTo(savedLeft_, savedTop_);
  SetToolbarVisible(true);
}

void TZLayerSupport::MoveToolbarTo(int left, int top) {
  if (!parented_ || !view_) return;
  int w = Presenter ? Presenter->ToolbarWidth() : 0, h = Presenter ? Presenter->ToolbarHeight() : 0;
  // Inside the client area, the top-left corner (the grip) first.
  left = std::max(std::min(left, view_->ParentClientWidth() - w), 0);
  // With a bar 50 high in a client area of 200, a top of 180 becomes 150. If the area is only 30
  // high, the limit is -20 and the result is 0.
  top = std::max(std::min(top, view_->ParentClientHeight() - h), 0);
  if (left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  if (Presenter) Presenter->BoundsChanged(left, top);
}

void TZLayerSupport::ShowToolbar(bool show) {
  // Matching visibility is not enough to stop here: a bar without a parent still has to be
  // attached and filled.
  if (!autoToolbar_ || (show == toolbarVisible_ && parented_)) return;
  SetToolbarVisible(show);
  if (show && ButtonLayerCount() > 0) {
    SetParented(true);
    for (TCustomZGraphLayer* l : layers_) AddLayerButton(l);
    if (active_) active_->BuildPopupMenu(this);
    else Layout();
  } else {
    SetParented(false);
  }
}

void TZLayerSupport::SetAutoToolbar(bool value) {
  if (value == autoToolbar_) return;
  // Switching off hides the bar directly, because ShowToolbar ignores calls once autoToolbar_ is
  // false. Switching on needs the flag set before ShowToolbar for the same reason.
  if (!value) {
    SetToolbarVisible(false);
    SetParented(false);
  }
  autoToolbar_ = value;
  ShowToolbar(ButtonLayerCount() > 0);
}

void TZLayerSupport::AppendLayerMenu(TZMenuItem& menu) {
  if (active_) active_->AppendCommandsToMenu(menu, &GlyphImageList());
}

void TZLayerSupport::AttachLayersTo(TZLayerSupport& other) {
  if (!other.view_) return;
  // A copy, because attaching calls into the layers, which may change the list. DetachSharedLayers
  // does the same.
  std::vector<TCustomZGraphLayer*> layers = layers_;
  for (TCustomZGraphLayer* l : layers) l->AttachToControl(other.view_->ViewComponent(), true);
  if (active_) other.SetActiveLayer(active_);
}

void TZLayerSupport::DetachSharedLayers(TZLayerSupport& other) {
  if (!other.view_) return;
  // The shared active layer is released first, so the other view gives up its clipboard role and
  // command buttons while the layer is still attached.
  if (active_ && other.active_ == active_) other.SetActiveLayer(nullptr);
  std::vector<TCustomZGraphLayer*> layers = layers_;
  for (TCustomZGraphLayer* l : layers)
    if (std::find(other.layers_.begin(), other.layers_.end(), l) != other.layers_.end())
      l->AttachToControl(other.view_->ViewComponent(), false);
}

void TZLayerSupport::SetHostFlags(std::uint8_t flags) {
  // The view holds the flags when there is one; hostFlags_ serves only without a view, and
  // GetHostFlags reads by the same rule.
  if (view_) view_->SetLayerHostFlags(flags);
  else hostFlags_ = flags;
}

std::uint8_t TZLayerSupport::GetHostFlags() { return view_ ? view_->GetLayerHostFlags() : hostFlags_; }

void TZLayerSupport::Notification(TZComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  auto it = std::find(layers_.begin(), layers_.end(), component);
  if (it == layers_.end()) return;
  // The layer is going: forget it without calling into it.
  layers_.erase(it);
  // SetActiveLayer(nullptr) would ask the layer about its clipboard use, so the command band is
  // cleared by hand here.
  if (active_ == component) {
    active_ = nullptr;
    commandBandVisible_ = false;
    FreeCommandButtons();
    if (Presenter) Presenter->BandChanged(1);
  }
  auto b = std::find_if(layerBar_.begin(), layerBar_.end(), [&](const auto& p) { return p->Layer == component; });
  if (b != layerBar_.end()) {
    layerBar_.erase(b);
    ++pendingLayout_;
    if (Presenter) Presenter->BandChanged(0);
  }
  // If the layer was active, the band is already empty. Otherwise its remaining command buttons
  // stay but lose their pointer to it.
  for (auto& c : commandBar_)
    if (c->Layer == component) c->Layer = nullptr;
}
