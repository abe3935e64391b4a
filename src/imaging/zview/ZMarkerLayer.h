// The marker layer: an overlay layer holding marker objects that the user
// draws with the mouse, selects in frames with eight handles, and moves,
// resizes, rotates, flips, orders, groups and deletes. Several operations
// follow the twin layer (Other) once, guarded against echo.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/zview/ZGraphLayer.h"
#include "imaging/zview/ZLayerInterfaces.h"
#include "imaging/zview/ZMarkerObjects.h"

// Bits of StandardCommand.
enum TStandardCom : std::uint8_t {
  scObjectType, scSmooth, scDrag, scOnlyMoveNode, scEditNode, scRotate, scDeleteNode, scFixObjectButtons, scDelete,
  scShowNumbers, scShowNodes, scClear, scSelectAll, scBringTo, scFlip, scProperties, scFinishObject, scEdit, scGroup,
  scFreeHandDraw
};
using TStandardCommand = std::uint32_t;
inline constexpr TStandardCommand DefaultStandardCommand = 630783;

// Bits of MLState.
enum TMLState : std::uint8_t {
  mlsDragCustom, mlsDragFull, mlsDragInsertNode, mlsDragNode, mlsDragRotate, mlsOnly, mlsShowNumbers, mlsShowNodes,
  mlsFixObjectButtons, mlsMultiSelect, mlsFreeHandDraw
};
using TMLStateSet = std::uint16_t;
inline constexpr TMLStateSet MLBit(TMLState s) { return static_cast<TMLStateSet>(1u << s); }
inline constexpr TMLStateSet DefaultMLState = 704;
inline constexpr TMLStateSet MLDragModes = 31;

using TObjectTypeSet = std::uint16_t;
inline constexpr TObjectTypeSet OTBit(TObjectType t) { return static_cast<TObjectTypeSet>(1u << t); }
inline constexpr TObjectTypeSet AllObjectTypes = 255;

// Cursor numbers of the node-editing and rotating cursors.
inline constexpr int crEditPoint = 2, crRotate = 3;
inline constexpr int crSizeNWSE = -8, crSizeNS = -7, crSizeNESW = -6, crSizeWE = -9, crHandPoint = -21;

// The open property dialog of a layer, as the layer sees it.
class IZMarkerPropertiesForm {
public:
  virtual ~IZMarkerPropertiesForm() = default;
  virtual void FillGrids() = 0;
  // The layer goes away: the dialog lets go of it and closes.
  virtual void SubjectDestroyed() = 0;
};

// Shows the property dialog of a layer; filled in by the property dialog.
class IZMarkerPropertiesHost {
public:
  virtual ~IZMarkerPropertiesHost() = default;
  virtual void ShowProperties(class TCustomMarkerLayer& layer) = 0;
};
void SetMarkerPropertiesHost(IZMarkerPropertiesHost* host);

struct TZLayerHitResult {
  int Object = -1;
  int Node = -1;
  int Point = -1;
  double T = 0;
  bool Inside = false;
};

class TCustomMarkerLayer : public TZGraphLayer, public IZMarkerObjectOwner, public IZClipboard {
public:
  TCustomMarkerLayer();
  ~TCustomMarkerLayer() override;

  TZMarkerObjectCollection& Objects() { return *objects_; }
  const TZMarkerObjectCollection& Objects() const { return *objects_; }
  // The selection frames, null while nothing is selected.
  TZMarkerObjectCollection* Frames() const { return frames_.get(); }

  // Settings.
  int Size() const { return size_; }
  void SetSize(int value);
  TMarkerStyle GetMarkerStyle() const { return markerStyle_; }
  void SetMarkerStyle(TMarkerStyle value);
  int Smooth() const { return smooth_; }
  void SetSmooth(int value);
  TObjectTypeSet ObjectType() const { return objectType_; }
  void SetObjectType(TObjectTypeSet value);
  TObjectType CurObjectType() const { return curObjectType_; }
  void SetCurObjectType(TObjectType value);
  TObjectType PrevObjectType() const { return prevObjectType_; }
  TArrowStyle GetArrowStyle() const { return arrowStyle_; }
  void SetArrowStyle(TArrowStyle value);
  bool GetMarchingAnts() const { return marchingAnts_; }
  void SetMarchingAnts(bool value);
  TColor GetActiveColor() const { return activeColor_; }
  void SetActiveColor(TColor value) { activeColor_ = value; }
  TColor PenColor() const { return penColor_; }
  void SetPenColor(TColor value);
  int PenWidth() const { return penWidth_; }
  void SetPenWidth(int value);
  TPenStyle GetPenStyle() const { return penStyle_; }
  void SetPenStyle(TPenStyle value);
  TBrushStyle GetBrushStyle() const { return brushStyle_; }
  void SetBrushStyle(TBrushStyle value);
  TColor GetShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor value);
  bool GetApplyToAll() const { return applyToAll_; }
  void SetApplyToAll(bool value) { applyToAll_ = value; }
  int SelRectOffset = 8;
  TStandardCommand StandardCommand() const { return standardCommand_; }
  void SetStandardCommand(TStandardCommand value);
  TMLStateSet MLState() const { return mlState_; }
  virtual void SetMLState(TMLStateSet value);
  TObjectActions ObjectActions() const { return objects_->ObjectActions; }
  void SetObjectActions(TObjectActions value);
  TMarkerActions MarkerActions() const { return objects_->MarkerActions; }
  void SetMarkerActions(TMarkerActions value);
  std::uint32_t NextGroup() const { return nextGroup_; }

  // State.
  int CurrentObject() const { return currentObject_; }
  int CurrentNode() const { return currentNode_; }
  int CurrentPoint() const { return currentPoint_; }
  double CurrentT() const { return currentT_; }
  int HoverObject() const { return hoverObject_; }
  int HoverHandle() const { return hoverHandle_; }
  int DragHandle() const { return dragHandle_; }
  bool Finished() const { return finished_; }
  bool Dragging() const { return dragging_; }
  bool ClipboardHasData() const { return clipboardHasData_; }
  // The cursor last asked of the hosts' parent windows.
  int HostCursor() const { return hostCursor_; }

  // Events.
  std::function<void(TZComponent* sender, TObjectAction action, int num)> OnObject, OnBeforeObject;
  std::function<void(TZComponent* sender, TMarkerAction action, int objectIndex, int markerIndex)> OnMarker,
      OnBeforeMarker;
  std::function<void(TZComponent* sender, IZCanvasSupport& izc, int num)> OnPaintObject;
  std::function<void(TZComponent* sender, int stCom, int subCom, bool before)> OnCommand;
  std::function<void(TZComponent* sender, int markerNum, int& sx1, int& sy1, int& sx2, int& sy2)> OnMeasureMarker;
  std::function<void(TZMarkerObject* sender, int x, int y, TZCanvas& canvas)> OnDrawMarker;

  void SetOther(TCustomZGraphLayer* value) override;
  void Assign(const TCustomMarkerLayer& source);
  void DoChangeVisible() override;
  void DoPaint(IZCanvasSupport& izc) override;
  void DoMouseUp(TMouseButton button, TShiftState shift, double x, double y) override;
  void DoMouseDown(TMouseButton button, TShiftState shift, double x, double y) override;
  void DoMouseMove(TShiftState shift, double x, double y) override;
  void DoDblClick() override;
  void BuildPopupMenu(IZLayerSupport* host) override;
  virtual void RotateDrag(bool freeHand, double x, double y);
  virtual void HitTest(IZCanvasSupport& izc, TZLayerHitResult& result, double x, double y);
  void SetCurrentFromHit(const TZLayerHitResult& result, bool noSegment);

  TZMarkerObject* AddRects(const std::vector<TRect>& rects);
  void SetCurrentObject(int index);
  void CenterOnObject(int index);
  bool GetImageRect(TRect& r);
  void DeleteObject(int index);
  void DeleteSelected();
  void EnforceOnly();
  void SelectCurrent(bool select, bool mirror);
  void UpdateFrames();
  void ResizeGroup(int frame, int action, double dBottom, double dRight, double dTop, double dLeft);
  void FinishObject(bool fromDblClick);
  void ClearObjects(TZComponent* sender);
  void FlipSelected(int subCom);
  void ChangeOrder(int subCom);
  void GroupCommand(int subCom);
  void ChangeSmoothness(int subCom);
  void DeleteNode();
  void SelectAllCommand();
  void ShowProperties();
  // The open property dialog (null when none); the dialog sets it and clears it through PropertiesClosed.
  IZMarkerPropertiesForm* PropertiesForm() const { return propertiesForm_; }
  void SetPropertiesForm(IZMarkerPropertiesForm* form) { propertiesForm_ = form; }
  void PropertiesClosed();
  // SubCom 0 cuts, 1 copies the selected groups.
  void CopyToClipboard(int subCom);
  // False when the clipboard holds no block that reads whole.
  bool PasteFromClipboard();
  // The settings that differ from a new layer's, by name, as the clipboard block records them.
  std::vector<std::pair<std::string, double>> NonDefaultProperties() const;
  void CommandClick(TZComponent* sender);
  // The region outline that region layers draw in place of their objects.
  std::vector<std::vector<TPoint>> RegionOutline;
  bool HasRegionOutline = false;

  // IZMarkerObjectOwner.
  TZMarkerLayerStyle MarkerLayerStyle() override;
  bool ApplyToAll() override { return applyToAll_; }
  std::uint32_t TakeNextGroup() override { return nextGroup_++; }
  bool InShadowPass() override { return shadowPass_; }
  TColor ShadowColor() override { return shadowColor_; }
  TColor ActiveColor() override { return activeColor_; }
  int CurrentObjectIndex() override { return currentObject_; }
  void MeasureMarker(int objectIndex, int& sx1, int& sy1, int& sx2, int& sy2) override;
  void DrawOwnerMarker(TZMarkerObject& object, int x, int y, TZCanvas& canvas) override;
  void ObjectEvent(bool before, TObjectAction action, int num) override;
  void MarkerEvent(bool before, TMarkerAction action, int objectIndex, int markerIndex) override;
  void RepaintObject(int objectIndex) override;

  // IZClipboard.
  bool UsesClipboard() override { return (standardCommand_ >> scEdit) & 1; }
  void StartClipboard() override {}
  void StopClipboard() override {}
  void ClipboardChanged() override;

protected:
  // The published defaults the clipboard record leaves out; derived layers publish others.
  struct TPublishedDefaults {
    int Size = 7;
    int Smooth = 1;
    TObjectTypeSet ObjectType = AllObjectTypes;
    TObjectType CurObjectType = otPoint;
    bool MarchingAnts = false;
    TStandardCommand StandardCommand = DefaultStandardCommand;
    TMLStateSet MLState = DefaultMLState;
  };
  virtual TPublishedDefaults PublishedDefaults() const { return {}; }
  // Constructor values stored without the setters' side effects.
  void StoreMLState(TMLStateSet value) { mlState_ = value; }
  void SetFinished(bool value) { finished_ = value; }
  void RepaintObjectPtr(const TZMarkerObject* object);
  void RepaintHosts();
  void SetHostCursor(int cursor);
  IZCanvasSupport* FirstCanvas();
  // Runs fn on the twin layer once, with this layer's guard off.
  void Mirror(const std::function<void(TCustomMarkerLayer&)>& fn);
  bool guard_ = true;

private:
  void AddFrame(int objectIndex);
  void SetFrameNodes(TZMarkerObject& frame, int objectIndex);
  int FrameOwner(int frame) const;
  void ApplyStyle(int what);

  std::unique_ptr<TZMarkerObjectCollection> objects_;
  std::unique_ptr<TZMarkerObjectCollection> frames_;
  int size_ = 7;
  TMarkerStyle markerStyle_ = msCross;
  TObjectType curObjectType_ = otPoint;
  TObjectType prevObjectType_ = otPoint;
  TObjectTypeSet objectType_ = AllObjectTypes;
  int smooth_ = 1;
  bool marchingAnts_ = false;
  TColor activeColor_ = 0xFF;
  TColor penColor_ = 0x00FF00;
  int penWidth_ = 1;
  TPenStyle penStyle_ = psSolid;
  IZMarkerPropertiesForm* propertiesForm_ = nullptr;
  TBrushStyle brushStyle_ = bsClear;
  bool applyToAll_ = true;
  TArrowStyle arrowStyle_ = 0;
  int currentNode_ = -1, currentPoint_ = -1;
  double currentT_ = -1;
  int hoverObject_ = -1, dragFrame_ = -1, hoverHandle_ = -1, dragHandle_ = -1;
  double dragStartX_ = 0, dragStartY_ = 0;
  double frameLeft_ = 0, frameTop_ = 0, frameRight_ = 0, frameBottom_ = 0;
  int currentObject_ = -1;
  bool finished_ = true, dragging_ = false, clipboardHasData_ = false;
  std::uint32_t nextGroup_ = 0;
  bool shadowPass_ = false;
  TColor shadowColor_ = 0;
  TStandardCommand standardCommand_ = DefaultStandardCommand;
  TMLStateSet mlState_ = DefaultMLState;
  int hostCursor_ = 0;
};

class TZMarkerLayer : public TCustomMarkerLayer {};

// Host flags a marker layer changes: the normal menu, the right button to the
// layer while a shape is drawn, and auto-scroll while dragging.
inline constexpr std::uint8_t lhfNormalMenu = 1, lhfRightToLayer = 2, lhfAutoScroll = 4;
