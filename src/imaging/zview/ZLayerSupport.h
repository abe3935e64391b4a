// The layers of one zoom view: their list and paint order, the view's active
// layer and its part in the clipboard chain, and the model of the floating
// layer tool bar: a band of one button per layer (hidden, visible, active)
// and a band of the active layer's command buttons. The user-interface layer
// shows the bar through IZLayerToolbarPresenter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ZTypes.h"
#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZLayerInterfaces.h"
#include "imaging/zview/ZViewTypes.h"

class IZCanvasSupport;
class TCustomZGraphLayer;
class TZPopupMenu;

// What the layer support needs of its view.
class IZLayerHostView {
public:
  virtual ~IZLayerHostView() = default;
  // The view as the component that layers attach to.
  virtual TZComponent* ViewComponent() = 0;
  virtual IZCanvasSupport* CanvasSupport() = 0;
  // The view has a parent window with a handle.
  virtual bool ParentHasHandle() = 0;
  virtual int ParentClientWidth() = 0;
  virtual int ParentClientHeight() = 0;
  virtual void JoinClipboardChain() = 0;
  virtual void LeaveClipboardChain() = 0;
  virtual std::uint8_t GetLayerHostFlags() = 0;
  virtual void SetLayerHostFlags(std::uint8_t flags) = 0;
};

// Button states.
inline constexpr int lbHidden = 1, lbVisible = 2, lbActive = 3, lbHideOnly = 4, lbCommand = 10;

class TLayerTB : public TZComponent {
public:
  TCustomZGraphLayer* Layer = nullptr;
  int State = lbHidden;
  bool Down = false;
  bool Indeterminate = false;
  bool CheckButton = false;
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Enabled = true;
  bool Visible = true;
  int ImageIndex = -1;
  std::string Hint;
  std::string Name;  // the command's name in every language
  TNotifyEvent OnClick;
};

// The user-interface side of the tool bar; every call comes after the model changed.
class IZLayerToolbarPresenter {
public:
  virtual ~IZLayerToolbarPresenter() = default;
  // Parented to the view's parent window, or taken off it.
  virtual void ToolbarParentChanged(bool parented) = 0;
  virtual void ToolbarVisibleChanged(bool visible) = 0;
  // The buttons or the visibility of band 0 (layers) or 1 (commands) changed.
  virtual void BandChanged(int band) = 0;
  // New width: every bar wraps its buttons again.
  virtual void LayoutChanged(int width) = 0;
  virtual void RepaintButton(TLayerTB& button) = 0;
  virtual void BoundsChanged(int left, int top) = 0;
  virtual void PopupAtCursor(TZPopupMenu& menu) = 0;
  virtual int ButtonWidth() = 0;
  virtual int ToolbarWidth() = 0;
  virtual int ToolbarHeight() = 0;
};

class TZLayerSupport : public TZComponent, public IZLayerSupport {
public:
  explicit TZLayerSupport(IZLayerHostView* view);
  ~TZLayerSupport() override;

  IZLayerToolbarPresenter* Presenter = nullptr;

  // IZLayerList and IZLayerSupport.
  int GetLayerCount() override { return static_cast<int>(layers_.size()); }
  TCustomZGraphLayer* GetLayer(int index) override;
  void AddLayer(TZComponent* layer) override;
  void RemoveLayer(TZComponent* layer) override;
  void SetActiveLayer(TCustomZGraphLayer* layer) override;
  TCustomZGraphLayer* GetActiveLayer() override { return active_; }
  void UpdateLayerButton(TCustomZGraphLayer* layer, int code) override;
  void InvalidateOrder() override { sorted_ = false; }
  void RepaintLayerButton(TCustomZGraphLayer* layer) override;
  void AddCommandButton(TCustomZGraphLayer* layer, const std::string& caption, const std::string& imageName,
                        TNotifyEvent onClick, int groupIndex, bool allowAllUp, bool down, bool enabled, bool visible,
                        std::shared_ptr<const TZGraphic> glyph, int tag) override;
  void SetHostFlags(std::uint8_t flags) override;
  std::uint8_t GetHostFlags() override;

  bool AutoToolbar() const { return autoToolbar_; }
  void SetAutoToolbar(bool value);
  void ShowToolbar(bool show);
  // Lower pass: visible inactive layers before the first of ZOrder >= 0;
  // upper pass: visible inactive layers of ZOrder >= 0, then the active one.
  void PaintLayers(bool upper);
  void AppendLayerMenu(class TZMenuItem& menu);
  void BeginHide();
  void EndHide();
  void MoveToolbarTo(int left, int top);
  void AttachLayersTo(TZLayerSupport& other);
  void DetachSharedLayers(TZLayerSupport& other);
  int ButtonLayerCount() const;
  void SortLayers();

  // The tool bar's buttons and the handlers of their clicks.
  const std::vector<std::unique_ptr<TLayerTB>>& Band(int band) const { return band == 0 ? layerBar_ : commandBar_; }
  bool BandExists(int band) const { return band == 0 ? layerBarMade_ : commandBarMade_; }
  bool BandVisible(int band) const { return band == 0 ? layerBandVisible_ : commandBandVisible_; }
  TLayerTB* LayerButton(const TCustomZGraphLayer* layer) const;
  void LayerButtonClick(TLayerTB& button);
  // Right button: the shared pop-up with the layer's show, hide and activation items.
  void LayerButtonMouseDown(TLayerTB& button, TMouseButton mouse);
  // The number drawn on a layer button ("" for none): how many earlier
  // buttons carry a layer of the same caption, plus one.
  std::string ButtonNumber(const TLayerTB& button) const;
  // 0xF001 size from the left, 0xF002 from the right, else 0xF012 move.
  static int ToolbarDragCommand(int x, int clientWidth);
  static int ToolbarWidthFor(int buttons, int buttonWidth);

  bool ToolbarParented() const { return parented_; }
  bool ToolbarVisible() const { return toolbarVisible_; }
  int ToolbarLeft() const { return left_; }
  int ToolbarTop() const { return top_; }
  int PendingLayout() const { return pendingLayout_; }

  void Notification(TZComponent* component, TOperation operation) override;

private:
  void AddLayerButton(TCustomZGraphLayer* layer);
  void Layout();
  void SetParented(bool value);
  void SetToolbarVisible(bool value);
  void FreeCommandButtons();
  bool TakesClipboard(TCustomZGraphLayer* layer);

  IZLayerHostView* view_;
  std::vector<TCustomZGraphLayer*> layers_;
  TCustomZGraphLayer* active_ = nullptr;
  bool autoToolbar_ = true;
  bool sorted_ = false;
  int savedLeft_ = 0, savedTop_ = 0;
  int hideCount_ = 0;
  std::vector<std::unique_ptr<TLayerTB>> layerBar_, commandBar_;
  bool layerBarMade_ = false, commandBarMade_ = false;
  bool layerBandVisible_ = false, commandBandVisible_ = false;
  int pendingLayout_ = 0;
  bool parented_ = false;
  bool toolbarVisible_ = true;
  int left_ = 0, top_ = 0;
  std::uint8_t hostFlags_ = 1;
};
