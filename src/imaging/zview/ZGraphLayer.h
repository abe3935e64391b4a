// The overlay layers of the zoom views: non-visual components that draw over
// the picture in bitmap coordinates and, while active, take the view's mouse
// and key input in bitmap coordinates. A layer offers commands (one list for
// the context menu and the tool bar's command band), follows its twin layer
// named in Other, and keeps the rules of showing, hiding and activation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZViewTypes.h"

class IZCanvasSupport;
class IZQueuedView;
class IZLayerSupport;
class TZMenuItem;
class TZPopupMenu;

// Tags of the layer commands: command kind x 256 + sub-command.
inline constexpr int LayerCommandTag(int kind, int subCommand) { return kind * 256 + subCommand; }
inline constexpr int LayerCommandKind(int tag) { return tag / 256; }
inline constexpr int LayerCommandSub(int tag) { return tag % 256; }

// Placement of a command.
inline constexpr std::uint8_t cpMenu = 1, cpBand = 2, cpBoth = 3;

struct TLayerCommand {
  std::string Group;
  std::string Caption;
  std::string ImageName;
  bool Named = false;  // ImageName came after "|": the command's name in every language
  TNotifyEvent OnClick;
  std::int32_t GroupIndex = 0;
  bool AllowAllUp = false;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  std::shared_ptr<const TZGraphic> Glyph;
  std::int32_t Tag = 0;
  std::uint8_t Placement = cpBoth;
  TShiftState Shift = 0;
  std::uint16_t Key = 0;
};

class TCustomZGraphLayer : public TZComponent {
public:
  TCustomZGraphLayer();
  ~TCustomZGraphLayer() override;

  const std::string& Caption() const { return caption_; }
  // A caption given names the glyph too (one with no picture shows letters).
  void SetCaption(const std::string& value) {
    caption_ = value;
    glyphName_.clear();
  }
  // What the tool bar looks the glyph up by: the kind's name, the same in
  // every language, while the caption is still the kind's translated one.
  const std::string& GlyphName() const { return glyphName_.empty() ? caption_ : glyphName_; }
  TCustomZGraphLayer* Other() const { return other_; }
  // Taken only from a layer of the same class (or null).
  virtual void SetOther(TCustomZGraphLayer* value);
  TStereoImage Stereo() const { return stereo_; }
  void SetStereo(TStereoImage value);
  TZPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TZPopupMenu* value);
  TLayerStateSet LayerState() const { return layerState_; }
  void SetLayerState(TLayerStateSet value) { layerState_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Active() const { return active_; }
  void SetActive(bool value);
  TZComponent* Parent() const { return parent_; }
  void SetParent(TZComponent* value);
  int ZOrder() const { return zOrder_; }
  void SetZOrder(int value);
  const std::shared_ptr<const TZGraphic>& Glyph() const { return glyph_; }
  // Null frees the glyph.
  void SetGlyph(std::shared_ptr<const TZGraphic> value);

  std::function<void(TZComponent* sender, TZComponent* source, double x, double y, TDragState state, bool& accept)>
      OnDragOver;
  std::function<void(TZComponent* sender, TZComponent* source, double x, double y)> OnDragDrop;
  std::function<void(TZComponent* sender, TShiftState shift, double x, double y)> OnMouseMove;
  std::function<void(TZComponent* sender, TMouseButton button, TShiftState shift, double x, double y)> OnMouseUp;
  std::function<void(TZComponent* sender, TMouseButton button, TShiftState shift, double x, double y)> OnMouseDown;
  TNotifyEvent OnMouseEnter, OnMouseLeave, OnDblClick;
  std::function<void(TZComponent* sender, std::uint16_t& key, TShiftState shift)> OnKeyDown, OnKeyUp;
  std::function<void(TZComponent* sender, char& key)> OnKeyPress;
  std::function<void(TZComponent* sender, IZCanvasSupport& izc)> OnPaint;
  TNotifyEvent OnChangeVisible, OnChangeActive;
  std::function<void(TZComponent* sender, bool& change)> OnChangingVisible, OnChangingActive;
  // Paints over the layer's tool-bar button; button and canvas are the user
  // interface's own objects.
  std::function<void(TZComponent* sender, void* button, void* canvas)> OnDrawButton;
  TNotifyEvent OnUpdateCommand;

  virtual void DoChangeActive();
  virtual void DoChangeVisible();
  virtual void DoPaint(IZCanvasSupport& izc);
  virtual void DoMouseUp(TMouseButton button, TShiftState shift, double x, double y);
  virtual void DoMouseDown(TMouseButton button, TShiftState shift, double x, double y);
  virtual void DoMouseMove(TShiftState shift, double x, double y);
  virtual void DoDblClick();
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  // Runs the first command whose short-cut matches, then OnKeyDown.
  virtual void DoKeyDown(std::uint16_t& key, TShiftState shift);
  virtual void DoKeyUp(std::uint16_t& key, TShiftState shift);
  virtual void DoKeyPress(char& key);
  // Publishes the commands on host (null: every host).
  virtual void BuildPopupMenu(IZLayerSupport* host);

  void Loaded() override;
  void Notification(TZComponent* component, TOperation operation) override;

  // captionAndHint is "Caption|ImageName", or one text for both.
  void RegisterCommand(const std::string& group, const std::string& captionAndHint, TNotifyEvent onClick,
                       int groupIndex, bool allowAllUp, bool checked, bool enabled, bool visible,
                       std::shared_ptr<const TZGraphic> glyph, int tag, std::uint8_t placement, TShiftState shift,
                       std::uint16_t key);
  const std::vector<TLayerCommand>& Commands() const { return commands_; }
  // The menu commands and the PopupMenu's items, captions prefixed by the layer's.
  void AppendCommandsToMenu(TZMenuItem& menu, const class TZGlyphList* images = nullptr);
  void AttachToControl(TZComponent* control, bool attach);
  void AttachToWindow(TZComponent* window, bool attach);
  void ChangeHostFlags(std::uint8_t setBits, std::uint8_t clearBits);
  // Queues a whole repaint of every host of layer and flushes the queue.
  static void InvalidateLayers(TCustomZGraphLayer* layer);
  TZComponent* GetHost(int index) const;
  int GetHostCount() const { return static_cast<int>(hosts_.size()); }
  // Calls fn for each host view that lives and has a canvas to repaint on.
  void ForEachPaintableHost(const std::function<void(IZQueuedView& view, IZCanvasSupport& izc)>& fn) const;

  // The raw protocol, without the LayerState rules; false when vetoed.
  bool ChangeActive(bool value);
  bool ChangeVisible(bool value);
  // Tag 0 toggles Active, tag 1 Visible.
  void ToggleCommand(TZComponent* sender);

  bool ShowMenu() const { return showMenu_; }
  void SetShowMenu(bool value) { showMenu_ = value; }

protected:
  bool commandBusy_ = false;  // set by descendants while one of their commands runs
  bool ShapingOrLoading() const { return (ComponentState() & (csLoading | csDesigning)) != 0; }
  void QueueHosts();
  template <class Fn>
  void ForEachSupport(Fn fn);

private:
  std::string caption_;
  std::string glyphName_;
  TCustomZGraphLayer* other_ = nullptr;
  TStereoImage stereo_ = spLeft;
  TZPopupMenu* popupMenu_ = nullptr;
  TLayerStateSet layerState_ = DefaultLayerState;
  bool visible_ = false;
  bool active_ = false;
  TZComponent* parent_ = nullptr;
  int zOrder_ = 0;
  std::shared_ptr<const TZGraphic> glyph_;
  std::vector<TZComponent*> hosts_;
  std::vector<TLayerCommand> commands_;
  bool showMenu_ = true;
  bool propagate_ = true;
};

// The published layer the forms place.
class TZGraphLayer : public TCustomZGraphLayer {};
