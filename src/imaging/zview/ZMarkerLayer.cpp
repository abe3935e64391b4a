/*
 * Keeps an ordered list of drawn shapes, turns mouse input and menu commands into changes of that
 * list, and repaints it. A mouse move finds what lies under the pointer and stores it as current
 * object, node or frame handle; a press acts on these stored values, and further moves drag until
 * the release. While finished_ is false, the last object is still being drawn. A selected group
 * gets an eight-node frame in frames_, tied to one owner object by SelectionIndex. A linked second
 * layer is kept in step through Mirror, with guard_ stopping the echo.
 */
#include "imaging/zview/ZMarkerLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZLayerInterfaces.h"
#include "imaging/zview/ZControl.h"
#include "imaging/zview/ZLayerSupport.h"
#include "imaging/zview/ZMarkerClipboard.h"
#include "imaging/zview/ZViewHelpers.h"
#include "imaging/zview/ZViewHost.h"

namespace {

// Not owned. While it is null, ShowProperties does nothing.
IZMarkerPropertiesHost* gMarkerPropertiesHost = nullptr;

// Relies on the order of the enum: the types from otRect to otRatioEllipse stand together and are
// complete with two nodes. A type inserted between them would be treated the same way.
bool MarkerLayerTwoNodeType(TObjectType t) { return t >= otRect && t <= otRatioEllipse; }

}  // namespace

void SetMarkerPropertiesHost(IZMarkerPropertiesHost* host) { gMarkerPropertiesHost = host; }

TCustomMarkerLayer::TCustomMarkerLayer() : objects_(std::make_unique<TZMarkerObjectCollection>(this)) {
  SetCaption("Marker");
}

TCustomMarkerLayer::~TCustomMarkerLayer() {
  if (IZMarkerPropertiesForm* form = propertiesForm_) {
    // Cleared before the call, so that code run by SubjectDestroyed no longer finds the form
    // through this layer.
    propertiesForm_ = nullptr;
    form->SubjectDestroyed();
  }
  // The twin keeps its objects: nothing is mirrored from here on.
  guard_ = false;
  frames_.reset();
  // The null sender clears the list without the oaClearAll notifications.
  ClearObjects(nullptr);
}

// Runs fn on the linked layer while guard_ is down here. The other layer's own guard_ is still up,
// so its method mirrors back; that call finds guard_ false and returns, or does its work without
// mirroring again. guard_ ends up true whatever it was before, so call this with guard_ up. A new
// method that mirrors needs a test of guard_, or a flag as in SelectCurrent, or the two layers
// would call each other without end.
void TCustomMarkerLayer::Mirror(const std::function<void(TCustomMarkerLayer&)>& fn) {
  auto* other = dynamic_cast<TCustomMarkerLayer*>(Other());
  if (!other || other == this) return;
  guard_ = false;
  fn(*other);
  guard_ = true;
}

// ---- repaints ----

void TCustomMarkerLayer::RepaintObjectPtr(const TZMarkerObject* object) {
  // Queues an area for each host, since the object's rectangle depends on that host's canvas. A
  // null object stands for the whole view. Callers follow with FlushInvalidations, as RepaintHosts
  // does.
  ForEachPaintableHost([object](IZQueuedView& queued, IZCanvasSupport& izc) {
    if (!object) {
      QueueInvalidate(&queued, nullptr);
      return;
    }
    TRect r;
    object->GetRepaintRect(izc, r);
    BitmapRectToParent(r, izc);
    QueueInvalidate(&queued, &r);
  });
}

void TCustomMarkerLayer::RepaintObject(int objectIndex) {
  if (TZMarkerObject* o = objects_->GetItem(objectIndex)) RepaintObjectPtr(o);
}

void TCustomMarkerLayer::RepaintHosts() {
  RepaintObjectPtr(nullptr);
  FlushInvalidations();
}

// Null when no host has a canvas; DoMouseMove then leaves out its hit tests.
IZCanvasSupport* TCustomMarkerLayer::FirstCanvas() {
  for (int i = 0; i < GetHostCount(); ++i)
    if (auto* view = dynamic_cast<IZLayerHostView*>(GetHost(i)))
      if (IZCanvasSupport* izc = view->CanvasSupport(); izc && izc->GetCanvas()) return izc;
  return nullptr;
}

// Runs on mouse moves, so a host that already shows the cursor is not set again.
void TCustomMarkerLayer::SetHostCursor(int cursor) {
  hostCursor_ = cursor;
  for (int i = 0; i < GetHostCount(); ++i)
    if (auto* control = dynamic_cast<TZControl*>(GetHost(i)))
      if (IZViewHost* host = control->Host(); host && host->Cursor() != cursor) host->SetCursor(cursor);
}

// ---- settings ----

void TCustomMarkerLayer::ApplyStyle(int what) { objects_->ApplyLayerStyle(what); }

// ShowNodes and ShowNumbers have no fields of their own; they are read from the bits of mlState_.
TZMarkerLayerStyle TCustomMarkerLayer::MarkerLayerStyle() {
  TZMarkerLayerStyle s;
  s.PenColor = penColor_;
  s.PenWidth = penWidth_;
  s.PenStyle = penStyle_;
  s.BrushStyle = brushStyle_;
  s.Smooth = smooth_;
  s.MarchingAnts = marchingAnts_;
  s.ShowNodes = (mlState_ & MLBit(mlsShowNodes)) != 0;
  s.ShowNumbers = (mlState_ & MLBit(mlsShowNumbers)) != 0;
  s.MarkerStyle = markerStyle_;
  s.Size = size_;
  s.ArrowStyle = arrowStyle_;
  return s;
}

// The setters from here on mostly share one pattern: return early on an unchanged value, store,
// tell the objects through ApplyStyle, repaint. The number says what changed: 0 node numbers, 1
// shown nodes, 2 size, 3 smoothness, 4 marker style, 5 arrow style, 6 marching ants, 7 brush
// style, 8 pen colour, width or style.
void TCustomMarkerLayer::SetSize(int value) {
  if (value == size_) return;
  size_ = value;
  ApplyStyle(2);
  RepaintHosts();
}

void TCustomMarkerLayer::SetMarkerStyle(TMarkerStyle value) {
  if (value == markerStyle_) return;
  markerStyle_ = value;
  ApplyStyle(4);
  RepaintHosts();
}

void TCustomMarkerLayer::SetSmooth(int value) {
  // Raised before the comparison, so passing 0 to a layer already at 1 returns early. The
  // clipboard tables have the same lower bound of 1.
  if (value < 1) value = 1;
  if (value == smooth_) return;
  smooth_ = value;
  ApplyStyle(3);
  RepaintHosts();
}

void TCustomMarkerLayer::SetArrowStyle(TArrowStyle value) {
  if (value == arrowStyle_) return;
  arrowStyle_ = value;
  ApplyStyle(5);
  RepaintHosts();
}

void TCustomMarkerLayer::SetMarchingAnts(bool value) {
  if (value == marchingAnts_) return;
  marchingAnts_ = value;
  ApplyStyle(6);
  if (objects_->Count() > 0) RepaintHosts();
}

void TCustomMarkerLayer::SetPenColor(TColor value) {
  if (value == penColor_) return;
  penColor_ = value;
  ApplyStyle(8);
  RepaintHosts();
}

void TCustomMarkerLayer::SetPenWidth(int value) {
  if (value == penWidth_) return;
  penWidth_ = value;
  ApplyStyle(8);
  RepaintHosts();
}

void TCustomMarkerLayer::SetPenStyle(TPenStyle value) {
  if (value == penStyle_) return;
  penStyle_ = value;
  ApplyStyle(8);
  RepaintHosts();
}

void TCustomMarkerLayer::SetBrushStyle(TBrushStyle value) {
  if (value == brushStyle_) return;
  brushStyle_ = value;
  ApplyStyle(7);
  RepaintHosts();
}

void TCustomMarkerLayer::SetShadowColor(TColor value) {
  shadowColor_ = value;
  RepaintHosts();
}

// One bit per command: BuildPopupMenu offers command c when bit c is set, so the menu has to be
// rebuilt here.
void TCustomMarkerLayer::SetStandardCommand(TStandardCommand value) {
  standardCommand_ = value;
  BuildPopupMenu(nullptr);
}

void TCustomMarkerLayer::SetObjectActions(TObjectActions value) {
  objects_->ObjectActions = value;
  // When the twin calls back, guard_ is down: the value is stored once more and the exchange ends.
  // SetMarkerActions works the same way.
  if (guard_) Mirror([value](TCustomMarkerLayer& o) { o.SetObjectActions(value); });
}

void TCustomMarkerLayer::SetMarkerActions(TMarkerActions value) {
  objects_->MarkerActions = value;
  if (guard_) Mirror([value](TCustomMarkerLayer& o) { o.SetMarkerActions(value); });
}

// An empty set becomes otPoint alone. If the current type is otNone or no longer allowed, the
// lowest allowed type takes its place: with otLine and otRect allowed, that is otLine.
void TCustomMarkerLayer::SetObjectType(TObjectTypeSet value) {
  if (value == 0) value = OTBit(otPoint);
  if (value == objectType_) return;
  objectType_ = value;
  if (curObjectType_ == otNone || !(objectType_ & OTBit(curObjectType_))) {
    for (int t = otPoint; t <= otRatioEllipse; ++t)
      if (objectType_ & (1u << t)) {
        curObjectType_ = prevObjectType_ = static_cast<TObjectType>(t);
        break;
      }
  }
}

// Refuses a type that objectType_ does not allow, while otNone is accepted and switches drawing
// off. Setting finished_ makes the next press begin a new object instead of adding to the last
// one.
void TCustomMarkerLayer::SetCurObjectType(TObjectType value) {
  if (!guard_) return;
  if (value != otNone && !(value <= otRatioEllipse && (objectType_ & OTBit(value)))) return;
  curObjectType_ = prevObjectType_ = value;
  finished_ = true;
  Mirror([value](TCustomMarkerLayer& o) { o.SetCurObjectType(value); });
}

void TCustomMarkerLayer::SetMLState(TMLStateSet value) {
  if (!guard_) return;
  if (value != mlState_) {
    TMLStateSet old = mlState_;
    mlState_ = value;
    if (!ShapingOrLoading()) {
      // The bits that went on and the bits that went off: from 0110 to 0011, became is 0001 and
      // cleared is 0100. While the layer is being shaped or loaded, the value is stored without
      // the follow-ups below.
      TMLStateSet became = value & ~old, cleared = old & ~value;
      TMLStateSet strict = MLBit(mlsDragRotate) | MLBit(mlsDragInsertNode) | MLBit(mlsDragNode) | MLBit(mlsDragCustom);
      // Frames go with full dragging: leaving that mode, or entering one of the other drag modes,
      // drops the selection here and in the twin.
      if ((became & strict) || (cleared & MLBit(mlsDragFull))) SelectCurrent(false, true);
      // Unlocking parks the current type in prevObjectType_ and stops drawing; locking again
      // brings it back.
      if (cleared & MLBit(mlsFixObjectButtons)) {
        prevObjectType_ = curObjectType_;
        curObjectType_ = otNone;
      } else if (became & MLBit(mlsFixObjectButtons)) {
        curObjectType_ = prevObjectType_;
      }
      BuildPopupMenu(nullptr);
      if (became & MLBit(mlsOnly)) EnforceOnly();
      bool repaint = false;
      if ((became | cleared) & MLBit(mlsShowNumbers)) ApplyStyle(0), repaint = true;
      if ((became | cleared) & MLBit(mlsShowNodes)) ApplyStyle(1), repaint = true;
      if (repaint) RepaintHosts();
    }
  }
  // Also runs when the value was unchanged here, so a twin with a different state is brought into
  // line.
  Mirror([value](TCustomMarkerLayer& o) { o.SetMLState(value); });
}

void TCustomMarkerLayer::SetOther(TCustomZGraphLayer* value) {
  TZGraphLayer::SetOther(value);
  if (auto* other = dynamic_cast<TCustomMarkerLayer*>(Other())) {
    // With guard_ down, the twin's echo of SetMLState returns at once. The selections are then
    // dropped on each layer directly, hence the false for mirroring. A null link, or a layer of
    // another kind, skips this block.
    TMLStateSet s = mlState_;
    guard_ = false;
    other->SetMLState(s);
    guard_ = true;
    SelectCurrent(false, false);
    other->SelectCurrent(false, false);
  }
}

void TCustomMarkerLayer::Assign(const TCustomMarkerLayer& source) {
  // The order matters: SetCurObjectType refuses a type outside the allowed set, so the set comes
  // first. It also sets finished_ to true, so the source's finished_ is copied after it.
  SetObjectType(source.objectType_);
  SetSize(source.size_);
  SetMarkerStyle(source.markerStyle_);
  SetArrowStyle(source.arrowStyle_);
  SetCurObjectType(source.curObjectType_);
  finished_ = source.finished_;
  SetSmooth(source.smooth_);
  SetMarchingAnts(source.marchingAnts_);
  SelectCurrent(false, false);
  objects_->Clear();
  for (int i = 0; i < source.objects_->Count(); ++i) {
    const TZMarkerObject* s = source.objects_->GetItem(i);
    TZMarkerObject& o = objects_->Add();
    o.Assign(*s);
    // Set in addition to Assign, so that objects grouped in the source are grouped here too.
    o.Group = s->Group;
  }
  RepaintHosts();
}

void TCustomMarkerLayer::DoChangeVisible() {
  TZGraphLayer::DoChangeVisible();
  for (int i = 0; i < objects_->Count(); ++i) {
    TZMarkerObject* o = objects_->GetItem(i);
    // Objects with marching ants are registered when the layer is shown and taken out when it is
    // hidden.
    if (o->MarchingAnts()) RegisterMarchingAnts(o, Visible());
  }
}

// ---- events ----

void TCustomMarkerLayer::ObjectEvent(bool before, TObjectAction action, int num) {
  auto& handler = before ? OnBeforeObject : OnObject;
  if (handler) handler(this, action, num);
}

void TCustomMarkerLayer::MarkerEvent(bool before, TMarkerAction action, int objectIndex, int markerIndex) {
  auto& handler = before ? OnBeforeMarker : OnMarker;
  if (handler) handler(this, action, objectIndex, markerIndex);
}

void TCustomMarkerLayer::MeasureMarker(int objectIndex, int& sx1, int& sy1, int& sx2, int& sy2) {
  // Without a handler the four values stay as the caller set them.
  if (OnMeasureMarker) OnMeasureMarker(this, objectIndex, sx1, sy1, sx2, sy2);
}

void TCustomMarkerLayer::DrawOwnerMarker(TZMarkerObject& object, int x, int y, TZCanvas& canvas) {
  if (OnDrawMarker) OnDrawMarker(&object, x, y, canvas);
}

void TCustomMarkerLayer::ClipboardChanged() {
  IZMarkerClipboardHost* host = MarkerClipboardHost();
  // Asks for the format without fetching the data; without a host the answer is no. The menu is
  // rebuilt when the answer changes, because it decides whether Paste is enabled.
  bool has = host && host->HasFormat(MarkerClipboardMime);
  if (has == clipboardHasData_) return;
  clipboardHasData_ = has;
  BuildPopupMenu(nullptr);
}

void TCustomMarkerLayer::CopyToClipboard(int subCom) {
  // No frames means no selection, so there is nothing to copy. One object per group carries the
  // SelectionIndex, so the groups of the selected objects are gathered first and then every member
  // of them is copied in list order.
  if (!frames_) return;
  std::vector<int> selected;
  std::vector<std::uint32_t> groups;
  for (int i = 0; i < objects_->Count(); ++i)
    if (objects_->GetItem(i)->SelectionIndex >= 0) {
      selected.push_back(i);
      groups.push_back(objects_->GetItem(i)->Group);
    }
  for (int i : selected) objects_->NotifyObject(true, oaCopy, i);
  std::vector<const TZMarkerObject*> copies;
  for (int i = 0; i < objects_->Count(); ++i)
    if (std::find(groups.begin(), groups.end(), objects_->GetItem(i)->Group) != groups.end())
      copies.push_back(objects_->GetItem(i));
  if (IZMarkerClipboardHost* host = MarkerClipboardHost())
    host->SetData(MarkerClipboardMime, WriteMarkerClipboard(copies, NonDefaultProperties()));
  for (int i : selected) objects_->NotifyObject(false, oaCopy, i);
  // A subCom of 0 is Cut: the selection is deleted after the block was handed over. CommandClick
  // passes 1 for Copy.
  if (subCom == 0) DeleteSelected();
  ClipboardChanged();
}

// Lists just the settings that differ from their standard value. A name needs a row in
// MarkerClipLayerProps with a range that covers its values: WriteMarkerClipboard leaves an unknown
// name out, and the reader refuses a value out of range.
std::vector<std::pair<std::string, double>> TCustomMarkerLayer::NonDefaultProperties() const {
  std::vector<std::pair<std::string, double>> p;
  auto put = [&p](const char* name, double value, double standard) {
    if (value != standard) p.emplace_back(name, value);
  };
  const TPublishedDefaults d = PublishedDefaults();
  put("Size", size_, d.Size);
  put("MarkerStyle", markerStyle_, msCross);
  put("Smooth", smooth_, d.Smooth);
  put("ObjectType", objectType_, d.ObjectType);
  put("CurObjectType", curObjectType_, d.CurObjectType);
  put("ArrowStyle", arrowStyle_, 0);
  put("MarchingAnts", marchingAnts_, d.MarchingAnts);
  put("ActiveColor", activeColor_, 0xFF);
  put("PenColor", penColor_, 0x00FF00);
  put("PenWidth", penWidth_, 1);
  put("PenStyle", penStyle_, psSolid);
  put("BrushStyle", brushStyle_, bsClear);
  put("ShadowColor", shadowColor_, 0);
  put("SelRectOffset", SelRectOffset, 8);
  put("StandardCommand", standardCommand_, d.StandardCommand);
  put("MLState", mlState_, d.MLState);
  put("ApplyToAll", applyToAll_, 1);
  put("ObjectActions", objects_->ObjectActions, AllObjectActions);
  put("MarkerActions", objects_->MarkerActions, AllMarkerActions);
  return p;
}

bool TCustomMarkerLayer::PasteFromClipboard() {
  if (!guard_) return false;
  IZMarkerClipboardHost* host = MarkerClipboardHost();
  std::vector<std::uint8_t> bytes;
  std::vector<TMarkerClipObject> clips;
  if (!host || !host->GetData(MarkerClipboardMime, bytes) || !ReadMarkerClipboard(bytes, clips) || clips.empty())
    return false;
  // Pasted groups keep their distances but move above the layer's own: with groups 5 and 7 in the
  // block and nextGroup_ at 20, the objects get 20 and 22, and nextGroup_ becomes 23.
  std::uint32_t gmin = UINT32_MAX, gmax = 0;
  for (const auto& c : clips) gmin = std::min(gmin, c.Group), gmax = std::max(gmax, c.Group);
  // Kept because nextGroup_ moves on before the objects get their numbers. The test below adds in
  // 64 bits, so the sum cannot wrap before it is compared.
  std::uint32_t g0 = nextGroup_;
  // The pasted range must fit above the layer's groups.
  if (static_cast<std::uint64_t>(gmax - gmin) + g0 + 1 > UINT32_MAX) return false;
  nextGroup_ = gmax - gmin + g0 + 1;
  SelectCurrent(false, false);
  objects_->NotifyObject(true, oaPaste, -1);
  int firstNew = objects_->Count();
  for (const auto& c : clips) {
    // Types the layer does not allow are skipped; the paste still counts as done and returns true.
    if (!(objectType_ & OTBit(c.OType))) continue;
    objects_->NotifyObject(true, oaAdd, objects_->Count() - 1);
    TZMarkerObject& o = objects_->Add();
    ApplyMarkerClip(c, o);
    o.Group = c.Group - gmin + g0;
    EnforceOnly();
    objects_->NotifyObject(false, oaAdd, objects_->Count() - 1);
  }
  // Taking the larger value leaves the counter alone if it has moved further in the meantime.
  nextGroup_ = std::max(nextGroup_, gmax - gmin + g0 + 1);
  // SelectCurrent works on currentObject_ and returns early for a group that already has a frame,
  // so a pasted group of several objects ends up with one frame, owned by its first member.
  for (int i = std::min(firstNew, objects_->Count()); i < objects_->Count(); ++i) {
    currentObject_ = i;
    objects_->NotifyObject(false, oaPaste, i);
    SelectCurrent(true, true);
  }
  currentObject_ = -1;
  RepaintHosts();
  // The twin reads the clipboard for itself; its call back to this layer returns at the guard_
  // test.
  Mirror([](TCustomMarkerLayer& l) { l.PasteFromClipboard(); });
  return true;
}

// ---- objects ----

TZMarkerObject* TCustomMarkerLayer::AddRects(const std::vector<TRect>& rects) {
  // Null when rectangles are not allowed. An empty list returns the object that is last already,
  // or null when there is none.
  if (!(objectType_ & OTBit(otRect))) return nullptr;
  TZMarkerObject* last = nullptr;
  for (const TRect& r : rects) {
    TZMarkerObject& o = objects_->Add();
    o.OType = otRect;
    o.SetMarchingAnts(marchingAnts_);
    o.AddMarker(0, r.Left, r.Top);
    o.AddMarker(1, r.Right, r.Bottom);
    last = &o;
    finished_ = true;
    EnforceOnly();
  }
  // Looked up again by index, because EnforceOnly may have deleted objects in the loop.
  return objects_->Count() > 0 ? objects_->GetItem(objects_->Count() - 1) : last;
}

void TCustomMarkerLayer::SetCurrentObject(int index) {
  if (!guard_) return;
  // An index past the end is refused, a negative one means none. The same index returns early,
  // which is why DoMouseDown first sets currentObject_ to -1 when it needs the steps below to run.
  if (index == currentObject_ || index >= objects_->Count()) return;
  int old = currentObject_;
  currentObject_ = index < 0 ? -1 : index;
  if (Visible() && GetHostCount() > 0) {
    if (old >= 0 && old < objects_->Count()) {
      objects_->NotifyObject(false, oaRemHighLight, old);
      RepaintObject(old);
    }
    if (currentObject_ >= 0) {
      RepaintObject(currentObject_);
      objects_->NotifyObject(true, oaHighlight, currentObject_);
    }
  }
  FlushInvalidations();
  BuildPopupMenu(nullptr);
  Mirror([index](TCustomMarkerLayer& o) { o.SetCurrentObject(index); });
}

void TCustomMarkerLayer::CenterOnObject(int index) {
  TZMarkerObject* o = objects_->GetItem(index);
  if (!o || o->GetMarkerCount() == 0) {
    SetCurrentObject(-1);
    return;
  }
  // Set directly, so unlike SetCurrentObject this sends no highlight notification, rebuilds no
  // menu and does not reach the twin.
  currentObject_ = index;
  TZDoublePoint p;
  o->GetMarker(0, p);
  for (int i = 0; i < GetHostCount(); ++i) {
    auto* control = dynamic_cast<TZControl*>(GetHost(i));
    if (auto* scroll = dynamic_cast<IZScrollSupport*>(control ? control->Host() : nullptr))
      scroll->CenterOn(Stereo(), p.X, p.Y);
  }
}

bool TCustomMarkerLayer::GetImageRect(TRect& r) {
  for (int i = 0; i < GetHostCount(); ++i)
    if (auto* source = dynamic_cast<IZImageSource*>(GetHost(i))) {
      int maxX, maxY;
      if (source->GetImageSize(maxX, maxY)) {
        // Right and Bottom lie one past the reported maximum: 639 gives 640. The first host that
        // knows its image size decides.
        r = TRect{0, 0, maxX + 1, maxY + 1};
        return true;
      }
    }
  return false;
}

// Deletes the whole group of the object, not just the object itself, and then has the twin do the
// same for that index.
void TCustomMarkerLayer::DeleteObject(int index) {
  if (!guard_) return;
  TZMarkerObject* o = objects_->GetItem(index);
  if (o) {
    RepaintHosts();
    if (currentObject_ > index) --currentObject_;
    else if (currentObject_ == index) currentObject_ = -1;
    std::uint32_t group = o->Group;
    if (o->SelectionIndex >= 0 && frames_) {
      // When frame f goes, the later frames move down by one and their owners follow: after frame
      // 1 is deleted, an object tied to frame 2 is tied to 1. The drag and hover values are reset
      // because they are indexes into the old numbering.
      int f = o->SelectionIndex;
      frames_->Delete(f);
      for (int i = 0; i < objects_->Count(); ++i) {
        TZMarkerObject* x = objects_->GetItem(i);
        if (x->Group == group) x->SelectionIndex = -1;
        else if (x->SelectionIndex > f) --x->SelectionIndex;
      }
      if (frames_->Count() == 0) frames_.reset();
      dragFrame_ = hoverHandle_ = dragHandle_ = -1;
    }
    // Goes backwards, so that a deletion does not shift the indexes still to be visited.
    for (int i = objects_->Count() - 1; i >= 0; --i) {
      if (objects_->GetItem(i)->Group != group) continue;
      objects_->NotifyObject(true, oaDelete, i);
      objects_->Delete(i);
      if (currentObject_ > i) --currentObject_;
      objects_->NotifyObject(false, oaDelete, i);
    }
    finished_ = true;
  }
  Mirror([index](TCustomMarkerLayer& l) { l.DeleteObject(index); });
}

void TCustomMarkerLayer::DeleteSelected() {
  // Searches from the start in each round, because DeleteObject removes a whole group and
  // renumbers the rest. Relies on guard_ being up: each round has to delete something for the loop
  // to end.
  for (;;) {
    int found = -1;
    for (int i = 0; i < objects_->Count() && found < 0; ++i)
      if (objects_->GetItem(i)->SelectionIndex >= 0) found = i;
    if (found < 0) break;
    DeleteObject(found);
  }
  FlushInvalidations();
  BuildPopupMenu(nullptr);
}

void TCustomMarkerLayer::EnforceOnly() {
  if (!(mlState_ & MLBit(mlsOnly))) return;
  // Keeps the last object. DeleteObject may remove several at once, so i is tested again: with
  // four objects of which 1 and 2 form a group, deleting 2 leaves two, index 1 is now the last and
  // is skipped, and index 0 goes.
  for (int i = objects_->Count() - 2; i >= 0; --i) {
    if (i >= objects_->Count() - 1) continue;
    DeleteObject(i);
  }
}

// ---- selection ----

void TCustomMarkerLayer::SetFrameNodes(TZMarkerObject& frame, int objectIndex) {
  double x1, y1, x2, y2;
  objects_->GetItem(objectIndex)->GetGroupBounds(true, x1, y1, x2, y2);
  // The frame stands off from the group by SelRectOffset on each side; ResizeGroup takes the same
  // margin off again to get back to the bounds.
  x1 -= SelRectOffset, y1 -= SelRectOffset, x2 += SelRectOffset, y2 += SelRectOffset;
  double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  // Clockwise from the top left. Other methods rely on this order: node 0 is the top left corner,
  // node 4 the bottom right one, and the node number serves as handle number. Bounds of 20 to 60
  // by 30 to 50 with a margin of 8 put node 0 at (12, 22) and node 4 at (68, 58).
  const TZDoublePoint nodes[8] = {{x1, y1}, {mx, y1}, {x2, y1}, {x2, my}, {x2, y2}, {mx, y2}, {x1, y2}, {x1, my}};
  frame.Marker().clear();
  for (const TZDoublePoint& p : nodes) frame.Marker().push_back(TZMarker{p.X, p.Y});
}

// Objects point to their frame and not the other way round, so the owner has to be searched for;
// -1 when no object points to this frame.
int TCustomMarkerLayer::FrameOwner(int frame) const {
  for (int i = 0; i < objects_->Count(); ++i)
    if (objects_->GetItem(i)->SelectionIndex == frame) return i;
  return -1;
}

void TCustomMarkerLayer::AddFrame(int index) {
  // The index must be valid, since the object is used below without a test; SelectCurrent checks
  // it first.
  TZMarkerObject* o = objects_->GetItem(index);
  objects_->NotifyObject(true, oaSelect, index);
  if (!frames_) {
    // Built without this layer as its owner and with both action sets emptied, unlike objects_: a
    // frame is a drawing aid and not one of the layer's objects.
    frames_ = std::make_unique<TZMarkerObjectCollection>();
    frames_->ObjectActions = 0;
    frames_->MarkerActions = 0;
  }
  TZMarkerObject& f = frames_->Add();
  f.OType = otPolygon;
  f.SetMarkerStyle(msRect);
  f.SetShowNodes(true);
  f.SetShowNumber(false);
  f.SetColor(activeColor_);
  f.SetPenWidth(1);
  f.SetBrushStyle(bsSolid);
  f.SetBrushColor(0xFFFFFF);
  f.SetSmooth(1);
  f.SetMarkerSize(7);
  SetFrameNodes(f, index);
  f.SetMarchingAnts(true);
  o->SelectionIndex = frames_->Count() - 1;
  objects_->NotifyObject(false, oaSelect, index);
  RepaintObjectPtr(&f);
}

void TCustomMarkerLayer::SelectCurrent(bool select, bool mirror) {
  if (select) {
    if (currentObject_ < 0) return;
    TZMarkerObject* o = objects_->GetItem(currentObject_);
    if (!o) return;
    // One frame stands for a whole group, so nothing happens if a member already owns one.
    for (int i = 0; i < objects_->Count(); ++i) {
      TZMarkerObject* x = objects_->GetItem(i);
      if (x->Group == o->Group && x->SelectionIndex >= 0) return;
    }
    AddFrame(currentObject_);
    currentObject_ = -1;
    FlushInvalidations();
    BuildPopupMenu(nullptr);
  } else {
    if (frames_) {
      for (int i = 0; i < objects_->Count(); ++i)
        if (objects_->GetItem(i)->SelectionIndex >= 0) objects_->NotifyObject(true, oaUnSelect, i);
      // The order matters: the repaint areas and the marching ants registrations are taken from
      // the frames, so both are dealt with before the reset frees them. The owners lose their
      // SelectionIndex after that, followed by the closing notification.
      for (int f = 0; f < frames_->Count(); ++f) RepaintObjectPtr(frames_->GetItem(f));
      for (int f = 0; f < frames_->Count(); ++f) RegisterMarchingAnts(frames_->GetItem(f), false);
      frames_.reset();
      for (int i = 0; i < objects_->Count(); ++i) {
        TZMarkerObject* x = objects_->GetItem(i);
        if (x->SelectionIndex < 0) continue;
        x->SelectionIndex = -1;
        objects_->NotifyObject(false, oaUnSelect, i);
      }
      FlushInvalidations();
    }
    dragFrame_ = hoverHandle_ = dragHandle_ = -1;
    BuildPopupMenu(nullptr);
  }
  // The twin gets false for mirror, which ends the exchange after one step.
  if (mirror) Mirror([select](TCustomMarkerLayer& l) { l.SelectCurrent(select, false); });
}

void TCustomMarkerLayer::UpdateFrames() {
  if (!frames_) return;
  for (int f = 0; f < frames_->Count(); ++f) {
    int owner = FrameOwner(f);
    if (owner < 0) continue;
    TZMarkerObject* frame = frames_->GetItem(f);
    // Queued before and after the change, so that both the old and the new place of the frame are
    // repainted.
    RepaintObjectPtr(frame);
    SetFrameNodes(*frame, owner);
    RepaintObjectPtr(frame);
  }
  FlushInvalidations();
}

// ---- hit tests ----

void TCustomMarkerLayer::HitTest(IZCanvasSupport& izc, TZLayerHitResult& result, double x, double y) {
  result = TZLayerHitResult{};
  // Without a drag mode nothing can be hit. Inside hits are asked for in full drag mode only.
  if (!(mlState_ & MLDragModes)) return;
  bool inside = (mlState_ & MLBit(mlsDragFull)) != 0;
  // Goes from the top down: apart from the current object, DoPaint draws in rising order, so a
  // later object covers an earlier one and gets the first chance. Objects without opActive are
  // passed over.
  for (int i = objects_->Count() - 1; i >= 0; --i) {
    TZMarkerObject* o = objects_->GetItem(i);
    if (!(o->Operation & opActive)) continue;
    TZHitResult h;
    o->HitTest(izc, inside, h, x, y);
    if (h.Node >= 0 || h.Point >= 0 || h.Inside) {
      result.Object = i;
      result.Node = h.Node;
      result.Point = h.Point;
      result.T = h.T;
      result.Inside = h.Inside;
      return;
    }
  }
}

void TCustomMarkerLayer::SetCurrentFromHit(const TZLayerHitResult& result, bool noSegment) {
  if (!guard_) return;
  // A T other than 0 is a hit on the line between two nodes. In mlsDragNode mode such a hit is
  // ignored and the current object stays as it was.
  if (noSegment && result.T != 0) return;
  if (result.Object >= 0) {
    currentNode_ = result.Node;
    currentPoint_ = result.Point;
    currentT_ = result.T;
  }
  SetCurrentObject(result.Object);
  Mirror([result, noSegment](TCustomMarkerLayer& l) { l.SetCurrentFromHit(result, noSegment); });
}

// ---- mouse ----

void TCustomMarkerLayer::DoMouseDown(TMouseButton button, TShiftState shift, double x, double y) {
  if (shift & (ssShift | ssAlt | ssCtrl)) {
    TZGraphLayer::DoMouseDown(button, shift, x, y);
    return;
  }
  if (button == mbRight) {
    FinishObject(false);
    ChangeHostFlags(lhfNormalMenu, lhfRightToLayer);
    return;
  }
  // DoMouseMove sets hoverObject_ when the pointer is on an object in full drag mode, and a press
  // then selects it. Otherwise the first that applies is done: grab a frame or drop the selection,
  // drag the current object, or draw.
  if (hoverObject_ == -1) {
    if (frames_) {
      if (hoverHandle_ < 0) {
        SelectCurrent(false, true);
        ChangeHostFlags(0, lhfAutoScroll);
      } else {
        int owner = FrameOwner(dragFrame_);
        TZMarkerObject* frame = frames_->GetItem(dragFrame_);
        if (owner >= 0 && frame) {
          // The frame as it is at the press. ResizeGroup adds the whole distance since then to
          // these edges, not the distance of the last step.
          dragStartX_ = x, dragStartY_ = y;
          frameLeft_ = frame->Marker()[0].X, frameTop_ = frame->Marker()[0].Y;
          frameRight_ = frame->Marker()[4].X, frameBottom_ = frame->Marker()[4].Y;
          dragHandle_ = hoverHandle_;
          ChangeHostFlags(lhfAutoScroll, 0);
        }
      }
    } else if (currentObject_ >= 0 && finished_) {
      dragging_ = true;
      ChangeHostFlags(lhfAutoScroll, 0);
    } else if (curObjectType_ != otNone) {
      // The first press adds the object with one node. A point is complete with that; other types
      // go on to the branch below and get a second node, which follows the mouse. A rectangle is
      // therefore complete at the second press, while a line gains a node with each press until
      // FinishObject ends it.
      if (finished_) {
        objects_->NotifyObject(true, oaAdd, objects_->Count() - 1);
        TZMarkerObject& o = objects_->Add();
        o.OType = curObjectType_;
        o.SetSmooth(smooth_);
        o.SetMarchingAnts(marchingAnts_);
        o.AddMarker(0, x, y);
        finished_ = false;
        if (curObjectType_ != otPoint) ChangeHostFlags(lhfRightToLayer, lhfNormalMenu);
      }
      int last = objects_->Count() - 1;
      TZMarkerObject* o = objects_->GetItem(last);
      int n = o->GetMarkerCount();
      bool complete = (o->OType == otPoint && n == 1) || (MarkerLayerTwoNodeType(o->OType) && n == 2);
      if (complete) {
        dragging_ = false;
        finished_ = true;
        // The -1 gets SetCurrentObject past its test for the same index, so that it repaints and
        // notifies. Afterwards the finished object is let go again.
        currentObject_ = -1;
        SetCurrentObject(last);
        currentObject_ = -1;
        EnforceOnly();
        objects_->NotifyObject(false, oaAdd, objects_->Count() - 1);
        ChangeHostFlags(lhfNormalMenu, lhfRightToLayer);
        if (!(mlState_ & MLBit(mlsFixObjectButtons))) curObjectType_ = otNone;
        BuildPopupMenu(nullptr);
      } else {
        TZDoublePoint p{x, y};
        // AddMarker gets the point after Rotate with -1, as in RotateDrag, whereas SetMarker is
        // given the mouse position directly.
        o->Rotate(p, -1);
        o->AddMarker(n, p.X, p.Y);
        // These values make RotateDrag move the new node with the pointer. That goes on after the
        // button is released, because DoMouseUp leaves dragging_ alone while finished_ is false.
        currentNode_ = n;
        currentObject_ = -1;
        SetCurrentObject(last);
        currentT_ = 0;
        currentPoint_ = -1;
        dragging_ = true;
      }
    }
  } else {
    SelectCurrent(true, true);
  }
  TZGraphLayer::DoMouseDown(button, shift, x, y);
}

void TCustomMarkerLayer::ResizeGroup(int frame, int action, double dBottom, double dRight, double dTop,
                                     double dLeft) {
  if (!frames_ || !frames_->GetItem(frame)) return;
  double l = frameLeft_ + dLeft, o = frameTop_ + dTop, r = frameRight_ + dRight, b = frameBottom_ + dBottom;
  // A frame smaller than its own two margins is refused: with a margin of 8, a width or height
  // below 16 changes nothing.
  if (r - l < 2.0 * SelRectOffset || b - o < 2.0 * SelRectOffset) return;
  TZMarkerObject* f = frames_->GetItem(frame);
  // t, u, v and w are the present bounds of the group, which is its frame without the margin; the
  // next lines turn l, o, r and b into the wanted bounds in the same way.
  double t = f->Marker()[0].X + SelRectOffset, u = f->Marker()[0].Y + SelRectOffset;
  double v = f->Marker()[4].X - SelRectOffset, w = f->Marker()[4].Y - SelRectOffset;
  l += SelRectOffset, o += SelRectOffset, r -= SelRectOffset, b -= SelRectOffset;
  // Maps the present bounds to the wanted ones. A group from 10 to 29 that is pulled to 49 on the
  // right gives sx = 40 / 20 = 2 and ox = 10 - 20 = -10, so x 10 stays at 10. The + 1 keeps the
  // divisor from being 0 for a group without width, such as a vertical line.
  double sx = (r - l + 1) / (v - t + 1), sy = (b - o + 1) / (w - u + 1);
  double ox = l - t * sx, oy = o - u * sy;
  int owner = FrameOwner(frame);
  if (owner < 0) return;
  std::uint32_t group = objects_->GetItem(owner)->Group;
  for (int i = 0; i < objects_->Count(); ++i) {
    TZMarkerObject* x = objects_->GetItem(i);
    if (x->Group != group) continue;
    RepaintObjectPtr(x);
    for (int k = 0; k < x->GetMarkerCount(); ++k) {
      TZDoublePoint p;
      x->GetMarker(k, p);
      x->SetMarker(k, TZDoublePoint{sx * p.X + ox, sy * p.Y + oy});
    }
    if (action >= 0 && action != oaNone) objects_->NotifyObject(true, static_cast<TObjectAction>(action), i);
    RepaintObjectPtr(x);
  }
  // The frame is fitted again to the new bounds, and the next move starts from that.
  UpdateFrames();
}

void TCustomMarkerLayer::RotateDrag(bool freeHand, double x, double y) {
  TZMarkerObject* o = objects_->GetItem(currentObject_);
  if (!o) return;
  // One of three things happens: the whole group is turned, a node is inserted where a segment was
  // hit, or the current node is moved. Turning needs finished_, so a shape still being drawn has
  // its node moved even in rotate mode.
  if ((mlState_ & MLBit(mlsDragRotate)) && finished_) {
    double cx = 0, cy = 0;
    int count = 0;
    for (int i = 0; i < objects_->Count(); ++i) {
      TZMarkerObject* g = objects_->GetItem(i);
      if (g->Group != o->Group) continue;
      RepaintObjectPtr(g);
      for (int k = 0; k < g->GetMarkerCount(); ++k) {
        TZDoublePoint p;
        g->GetMarker(k, p);
        cx += p.X, cy += p.Y, ++count;
      }
    }
    // The current node is the grip for turning, so without a valid one no angle can be measured.
    // The count is tested before it is used as divisor.
    if (count == 0 || currentNode_ < 0 || currentNode_ >= o->GetMarkerCount()) return;
    // The group turns about the mean of the nodes of all its members.
    cx /= count, cy /= count;
    TZDoublePoint n;
    o->GetMarker(currentNode_, n);
    // Angle between grip and pointer as seen from the centre. atan2 gets x first, so the angles
    // count from the y axis; that is consistent for both terms. The result is cut to whole
    // degrees: a difference of 0.9 turns nothing yet.
    double turn = std::trunc((std::atan2(x - cx, y - cy) - std::atan2(n.X - cx, n.Y - cy)) * 180.0 / M_PI);
    for (int i = 0; i < objects_->Count(); ++i) {
      TZMarkerObject* g = objects_->GetItem(i);
      if (g->Group != o->Group) continue;
      double a = g->Angle() - turn;
      // Brings the angle back to -180 to 180: 170 with a turn of -20 gives 190, stored as -170.
      // One step is enough for an angle that was in that range, since a turn is at most 360.
      if (a > 180) a -= 360;
      if (a < -180) a += 360;
      g->SetAngle(static_cast<float>(a));
      objects_->NotifyObject(true, oaRotate, i);
      RepaintObjectPtr(g);
    }
  } else if (currentT_ != 0) {
    TZDoublePoint p{x, y};
    o->Rotate(p, -1);
    // The new node goes in behind currentNode_. On the last node of a polygon the segment hit is
    // the closing side, so the node is appended.
    if (o->OType == otPolygon && currentNode_ == o->GetMarkerCount() - 1) {
      o->AddMarker(o->GetMarkerCount(), p.X, p.Y);
      currentNode_ = o->GetMarkerCount() - 1;
    } else {
      o->AddMarker(currentNode_ + 1, p.X, p.Y);
      ++currentNode_;
    }
    // With T back at 0, the next move takes the branch below and drags the node just inserted.
    currentT_ = 0;
    currentPoint_ = -1;
    RepaintObjectPtr(o);
  } else if (currentNode_ >= 0 && currentNode_ < o->GetMarkerCount()) {
    RepaintObjectPtr(o);
    bool added = false;
    if (freeHand && (o->OType == otLine || o->OType == otPolygon) && currentNode_ >= 1) {
      TZDoublePoint c, prev;
      o->GetMarker(currentNode_, c);
      o->GetMarker(currentNode_ - 1, prev);
      double d2 = (c.X - prev.X) * (c.X - prev.X) + (c.Y - prev.Y) * (c.Y - prev.Y);
      // d2 is a squared distance, so 0.01 means 0.1: a current node closer than that to the one
      // before it is moved on instead of followed by another.
      if (d2 >= 0.01) {
        bool far = true;
        if (currentNode_ >= 2) {
          TZDoublePoint a;
          o->GetMarker(currentNode_ - 2, a);
          double dx = prev.X - a.X, dy = prev.Y - a.Y, len = std::sqrt(dx * dx + dy * dy);
          // Measures how far the pointer is from the line through the two previous nodes; a nearly
          // straight stroke just stretches its last node. With nodes at (0, 0) and (10, 0), a
          // pointer at (20, 4) is 4 away and adds a node, one at (20, 2) does not. Two coinciding
          // nodes give no line, and the test avoids the division by 0.
          if (len < 1e-7) far = false;
          else far = std::fabs((x - a.X) * dy - (y - a.Y) * dx) / len > 3;
        }
        if (far) {
          TZDoublePoint p{x, y};
          o->Rotate(p, -1);
          o->AddMarker(currentNode_ + 1, p.X, p.Y);
          ++currentNode_;
          added = true;
        }
      }
    }
    if (!added) o->SetMarker(currentNode_, TZDoublePoint{x, y});
    // A shape still being drawn reports no moves, as its oaAdd has not been closed yet.
    if (finished_ || currentObject_ != objects_->Count() - 1) {
      objects_->NotifyMarker(true, maMove, currentNode_, currentObject_);
      if (o->OType == otPoint) objects_->NotifyObject(true, oaMove, currentObject_);
    }
    RepaintObjectPtr(o);
  }
  FlushInvalidations();
}

void TCustomMarkerLayer::DoMouseMove(TShiftState shift, double x, double y) {
  if (shift & (ssShift | ssAlt | ssCtrl)) {
    TZGraphLayer::DoMouseMove(shift, x, y);
    return;
  }
  hoverObject_ = -1;
  if (dragHandle_ >= 0) {
    double dx = x - dragStartX_, dy = y - dragStartY_;
    // Handles 0 to 7 are the frame nodes and 8 is the inside. Each case passes the distance to the
    // edges its handle moves; the default passes it to all four, so width and height stay the same
    // and the scaling becomes a plain shift.
    switch (dragHandle_) {
      case 0: ResizeGroup(dragFrame_, oaResize, 0, 0, dy, dx); break;
      case 1: ResizeGroup(dragFrame_, oaResize, 0, 0, dy, 0); break;
      case 2: ResizeGroup(dragFrame_, oaResize, 0, dx, dy, 0); break;
      case 3: ResizeGroup(dragFrame_, oaResize, 0, dx, 0, 0); break;
      case 4: ResizeGroup(dragFrame_, oaResize, dy, dx, 0, 0); break;
      case 5: ResizeGroup(dragFrame_, oaResize, dy, 0, 0, 0); break;
      case 6: ResizeGroup(dragFrame_, oaResize, dy, 0, 0, dx); break;
      case 7: ResizeGroup(dragFrame_, oaResize, 0, 0, 0, dx); break;
      default: ResizeGroup(dragFrame_, oaMove, dy, dx, dy, dx); break;
    }
  } else {
    IZCanvasSupport* izc = FirstCanvas();
    if (frames_ && izc) {
      dragFrame_ = hoverHandle_ = -1;
      // The nodes of all frames are tried before the inside of one, so a handle can be grabbed
      // even where another frame lies over it.
      for (int f = 0; f < frames_->Count() && hoverHandle_ < 0; ++f) {
        TZHitResult h;
        frames_->GetItem(f)->HitTest(*izc, false, h, x, y);
        if (h.Node >= 0) dragFrame_ = f, hoverHandle_ = h.Node;
      }
      for (int f = 0; f < frames_->Count() && hoverHandle_ < 0; ++f) {
        const auto& m = frames_->GetItem(f)->Marker();
        if (m[0].X < x && x < m[4].X && m[0].Y < y && y < m[4].Y) dragFrame_ = f, hoverHandle_ = 8;
      }
      static const int cursors[9] = {crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE, crSizeNWSE,
                                     crSizeNS,   crSizeNESW, crSizeWE, crSizeAll};
      SetHostCursor(hoverHandle_ < 0 ? crDefault : cursors[hoverHandle_]);
    }
    // With a selection present, objects are looked at only if several may be selected, and a frame
    // handle under the pointer goes first.
    if ((!frames_ || (mlState_ & MLBit(mlsMultiSelect))) && objects_->Count() > 0 && hoverHandle_ < 0) {
      if (currentObject_ >= 0 && dragging_) {
        bool freeHand = (shift & ssLeft) && (mlState_ & MLBit(mlsFreeHandDraw)) &&
                        !(mlState_ & (MLBit(mlsDragNode) | MLBit(mlsDragCustom)));
        RotateDrag(freeHand, x, y);
      } else if (izc) {
        TZLayerHitResult r;
        HitTest(*izc, r, x, y);
        SetCurrentFromHit(r, (mlState_ & MLBit(mlsDragNode)) != 0);
        if (currentObject_ < 0) SetHostCursor(crDefault);
        else if (mlState_ & (MLBit(mlsDragInsertNode) | MLBit(mlsDragNode))) SetHostCursor(crEditPoint);
        else if (mlState_ & MLBit(mlsDragRotate)) SetHostCursor(crRotate);
        else if (mlState_ & MLBit(mlsDragFull)) {
          SetHostCursor(crHandPoint);
          hoverObject_ = currentObject_;
        }
      }
    }
  }
  TZGraphLayer::DoMouseMove(shift, x, y);
}

void TCustomMarkerLayer::DoMouseUp(TMouseButton button, TShiftState shift, double x, double y) {
  if (button == mbLeft && !(shift & (ssShift | ssAlt | ssCtrl)) && finished_) {
    TZMarkerObject* o = objects_->GetItem(currentObject_);
    // The moves sent their opening notifications step by step; the release sends the closing ones.
    // The rotation is closed for each member of the group, a node move for the one node.
    if (dragging_ && o) {
      if (mlState_ & MLBit(mlsDragRotate)) {
        for (int i = 0; i < objects_->Count(); ++i)
          if (objects_->GetItem(i)->Group == o->Group) objects_->NotifyObject(false, oaRotate, i);
      } else if (currentT_ == 0) {
        objects_->NotifyMarker(false, maMove, currentNode_, currentObject_);
        if (o->OType == otPoint) objects_->NotifyObject(false, oaMove, currentObject_);
      }
    }
    dragging_ = false;
    if (dragHandle_ >= 0 && frames_) {
      if (TZMarkerObject* f = frames_->GetItem(dragFrame_)) {
        frameLeft_ = f->Marker()[0].X, frameTop_ = f->Marker()[0].Y;
        frameRight_ = f->Marker()[4].X, frameBottom_ = f->Marker()[4].Y;
      }
      int owner = FrameOwner(dragFrame_);
      // Here the closing notification goes to the frame's owner alone, although ResizeGroup
      // reported each member of the group.
      if (owner >= 0) objects_->NotifyObject(false, dragHandle_ == 8 ? oaMove : oaResize, owner);
    }
    dragHandle_ = dragFrame_ = hoverHandle_ = -1;
    if (propertiesForm_) propertiesForm_->FillGrids();
  }
  TZGraphLayer::DoMouseUp(button, shift, x, y);
}

void TCustomMarkerLayer::DoDblClick() { FinishObject(true); }

void TCustomMarkerLayer::FinishObject(bool fromDblClick) {
  if (finished_) return;
  dragging_ = false;
  int last = objects_->Count() - 1;
  if (TZMarkerObject* o = objects_->GetItem(last)) {
    int n = o->GetMarkerCount();
    // A press adds a node at the pointer, so ending the shape without moving on leaves two equal
    // nodes at the end; the extra one is removed.
    if (n > 1 && o->Marker()[n - 1].X == o->Marker()[n - 2].X && o->Marker()[n - 1].Y == o->Marker()[n - 2].Y) {
      objects_->NotifyMarker(true, maDelete, n - 1, last);
      o->Marker().pop_back();
      objects_->NotifyMarker(false, maDelete, n - 1, last);
    }
  }
  EnforceOnly();
  objects_->NotifyObject(false, oaAdd, objects_->Count() - 1);
  finished_ = true;
  // Done here for the double click; for the right button DoMouseDown changes the flags itself.
  if (fromDblClick) ChangeHostFlags(lhfNormalMenu, lhfRightToLayer);
  if (!(mlState_ & MLBit(mlsFixObjectButtons))) {
    prevObjectType_ = curObjectType_;
    curObjectType_ = otNone;
  }
  RepaintHosts();
}

// ---- painting ----

void TCustomMarkerLayer::DoPaint(IZCanvasSupport& izc) {
  TZGraphLayer::DoPaint(izc);
  if (objects_->Count() == 0 || !Visible()) return;
  TZCanvas* canvas = izc.GetCanvas();
  double sx, ox, sy, oy;
  int offX, offY;
  izc.GetTransform(sx, ox, sy, oy, offX, offY);
  // When both scales are above 2, the region outline is painted in place of the objects: both
  // branches return before the objects and frames are drawn.
  if (HasRegionOutline && canvas && sx > 2 && sy > 2) {
    canvas->Pen.Color = penColor_;
    canvas->Pen.Width = penWidth_;
    canvas->Pen.Style = penStyle_;
    if (!marchingAnts_) {
      for (const auto& line : RegionOutline) {
        if (line.empty()) continue;
        izc.BitmapMoveTo(line[0].X, line[0].Y);
        for (std::size_t i = 1; i < line.size(); ++i) izc.BitmapLineTo(line[i].X, line[i].Y);
        izc.BitmapLineTo(line[0].X, line[0].Y);
      }
      return;
    }
    // The back buffer keeps 0x00RRGGBB.
    std::uint32_t color = ((penColor_ & 0xFF) << 16) | (penColor_ & 0xFF00) | ((penColor_ >> 16) & 0xFF);
    // Here color is penColor_ with red and blue changed over: 0x0000FF becomes 0xFF0000.
    auto pixel = [&izc, color](int px, int py, void*) { return MarchingAntsPixel(px, py, izc, color); };
    StartMarchingAntsDash();
    for (const auto& line : RegionOutline) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        const TPoint& a = line[i];
        // The modulo joins the last point to the first and so closes the line.
        const TPoint& b = line[(i + 1) % line.size()];
        izc.BitmapLineDDA(pixel, nullptr, a.X, a.Y, b.X, b.Y);
      }
    }
    return;
  }
  auto drawOne = [&](int i) {
    TZMarkerObject* o = objects_->GetItem(i);
    // The current object is drawn even without opVisible.
    if ((o->Operation & opVisible) || i == currentObject_) {
      if (penColor_ != shadowColor_ && !o->MarchingAnts()) {
        shadowPass_ = true;
        // The shadow is the same object drawn first, shifted by one pixel to the right and for
        // otRect also down, with shadowPass_ set for that time. The transform has to be put back
        // before the real pass. Objects with marching ants get no shadow, nor does a layer whose
        // pen and shadow colours are equal.
        izc.SetTransform(offX + 1, offY + (o->OType == otRect ? 1 : 0), sx, ox, sy, oy);
        o->Draw(izc, i);
        izc.SetTransform(offX, offY, sx, ox, sy, oy);
        shadowPass_ = false;
      }
      o->Draw(izc, i);
    }
    if (OnPaintObject) OnPaintObject(this, izc, i);
  };
  // The current object is drawn after the others so that it lies on top, and the frames go above
  // it.
  for (int i = 0; i < objects_->Count(); ++i)
    if (i != currentObject_) drawOne(i);
  if (currentObject_ >= 0 && currentObject_ < objects_->Count()) drawOne(currentObject_);
  if (frames_)
    for (int f = 0; f < frames_->Count(); ++f) frames_->GetItem(f)->Draw(izc, f);
}

// ---- commands ----

void TCustomMarkerLayer::ClearObjects(TZComponent* sender) {
  if (objects_->Count() > 0) {
    finished_ = true;
    SelectCurrent(false, false);
    currentObject_ = -1;
    if (sender) objects_->NotifyObject(true, oaClearAll, -1);
    // The registrations are taken out while the objects still exist; after Clear there would be
    // nothing left to name them by.
    for (int i = 0; i < objects_->Count(); ++i)
      if (objects_->GetItem(i)->MarchingAnts()) RegisterMarchingAnts(objects_->GetItem(i), false);
    objects_->Clear();
    if (!(ComponentState() & csDestroying)) RepaintHosts();
    if (sender) objects_->NotifyObject(false, oaClearAll, -1);
  }
  if (guard_) Mirror([sender](TCustomMarkerLayer& l) { l.ClearObjects(sender); });
}

void TCustomMarkerLayer::FlipSelected(int subCom) {
  if (!frames_) return;
  for (int f = 0; f < frames_->Count(); ++f) {
    int owner = FrameOwner(f);
    if (owner < 0) continue;
    std::uint32_t group = objects_->GetItem(owner)->Group;
    double x1, y1, x2, y2;
    objects_->GetItem(owner)->GetGroupBounds(false, x1, y1, x2, y2);
    for (int i = 0; i < objects_->Count(); ++i) {
      TZMarkerObject* o = objects_->GetItem(i);
      if (o->Group != group) continue;
      for (int k = 0; k < o->GetMarkerCount(); ++k) {
        TZDoublePoint p;
        o->GetMarker(k, p);
        // Mirrors about the middle of the group's bounds, so the group stays in its place: with
        // bounds of 10 to 30, x 12 goes to 28.
        if (subCom == 0) p.X = x1 + x2 - p.X;
        else p.Y = y1 + y2 - p.Y;
        o->SetMarker(k, p);
      }
    }
  }
  UpdateFrames();
  RepaintHosts();
}

void TCustomMarkerLayer::ChangeOrder(int subCom) {
  if (!guard_) return;
  int first = -1, lastSel = -1;
  for (int i = 0; i < objects_->Count(); ++i)
    if (objects_->GetItem(i)->SelectionIndex >= 0) {
      if (first < 0) first = i;
      lastSel = i;
    }
  if (first < 0) return;
  int n = objects_->Count();
  // With fewer than two objects beyond the selection, a single step forward is the same as going
  // all the way to the front; the next line does the same for backward.
  if (subCom == 2 && n - 1 - lastSel < 2) subCom = 0;
  if (subCom == 3 && first < 2) subCom = 1;
  // The moved objects in their order: each selected object, then the rest of its group.
  std::vector<int> moved;
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    TZMarkerObject* o = objects_->GetItem(i);
    if (o->SelectionIndex < 0 || taken[static_cast<std::size_t>(i)]) continue;
    moved.push_back(i);
    taken[static_cast<std::size_t>(i)] = true;
    for (int j = 0; j < n; ++j)
      if (!taken[static_cast<std::size_t>(j)] && objects_->GetItem(j)->Group == o->Group) {
        moved.push_back(j);
        taken[static_cast<std::size_t>(j)] = true;
      }
  }
  std::vector<int> rest;
  for (int i = 0; i < n; ++i)
    if (!taken[static_cast<std::size_t>(i)]) rest.push_back(i);
  // Where the moved block goes among the rest.
  std::size_t at = 0;
  auto restBefore = [&](int limit) {
    std::size_t c = 0;
    for (int r : rest)
      if (r < limit) ++c;
    return c;
  };
  switch (subCom) {
    case 0: at = rest.size(); break;
    case 1: at = 0; break;
    // One step forward puts the block behind the next object: of five objects with 1 selected,
    // rest is 0, 2, 3, 4 and two of them lie below 1 + 2 = 3, so the order becomes 0, 2, 1, 3, 4.
    // One step backward with 3 selected counts those below 2 and gives 0, 1, 3, 2, 4.
    case 2: at = restBefore(lastSel + 2); break;
    default: at = restBefore(first - 1); break;
  }
  std::vector<int> order(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at));
  order.insert(order.end(), moved.begin(), moved.end());
  order.insert(order.end(), rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
  // Copies in the new order, then the old objects go.
  for (int i : order) {
    TZMarkerObject* src = objects_->GetItem(i);
    TZMarkerObject& copy = objects_->Add();
    copy.Assign(*src);
    copy.Group = src->Group;
    // The copy takes over the SelectionIndex, so the existing frames find their owners again
    // through FrameOwner.
    copy.SelectionIndex = src->SelectionIndex;
    copy.Operation = src->Operation;
  }
  // The copies stand behind the n old objects; once those are deleted, from the end, the copies
  // move down to start at 0.
  for (int i = n - 1; i >= 0; --i) objects_->Delete(i);
  currentObject_ = -1;
  RepaintHosts();
  Mirror([subCom](TCustomMarkerLayer& l) { l.ChangeOrder(subCom); });
}

void TCustomMarkerLayer::GroupCommand(int subCom) {
  if (!guard_ || !frames_) return;
  std::vector<std::uint32_t> groups;
  for (int i = 0; i < objects_->Count(); ++i) {
    TZMarkerObject* o = objects_->GetItem(i);
    if (o->SelectionIndex >= 0) groups.push_back(o->Group);
  }
  auto inGroups = [&](std::uint32_t g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
  std::vector<int> members;
  for (int i = 0; i < objects_->Count(); ++i)
    if (inGroups(objects_->GetItem(i)->Group)) members.push_back(i);
  // Grouping gives the members one new number and a single frame; ungrouping gives each its own
  // number and its own frame. The old frames stand for the old groups, so the selection is dropped
  // and built again. SelectCurrent is not mirrored here because the twin runs the whole command
  // itself.
  if (subCom == 0) {
    for (int i : members) objects_->GetItem(i)->Group = nextGroup_;
    SelectCurrent(false, false);
    if (!members.empty()) {
      currentObject_ = members.front();
      SelectCurrent(true, false);
    }
    ++nextGroup_;
  } else {
    for (int i : members) objects_->GetItem(i)->Group = nextGroup_++;
    SelectCurrent(false, false);
    for (int i : members) {
      currentObject_ = i;
      SelectCurrent(true, false);
    }
  }
  currentObject_ = -1;
  Mirror([subCom](TCustomMarkerLayer& l) { l.GroupCommand(subCom); });
}

void TCustomMarkerLayer::ChangeSmoothness(int subCom) {
  if (!guard_) return;
  std::vector<std::uint32_t> groups;
  for (int i = 0; i < objects_->Count(); ++i)
    if (objects_->GetItem(i)->SelectionIndex >= 0) groups.push_back(objects_->GetItem(i)->Group);
  // Works on whole groups: a member without a SelectionIndex is changed too when its group is
  // selected. Smoothness does not go below 1.
  for (int j = 0; j < objects_->Count(); ++j) {
    TZMarkerObject* o = objects_->GetItem(j);
    if (std::find(groups.begin(), groups.end(), o->Group) == groups.end()) continue;
    objects_->NotifyObject(true, oaSmooth, j);
    if (subCom == 0) o->SetSmooth(o->Smooth() == 1 ? 2 : o->Smooth() + 1);
    else if (o->Smooth() > 1) o->SetSmooth(o->Smooth() - 1);
    objects_->NotifyObject(false, oaSmooth, j);
  }
  UpdateFrames();
  RepaintHosts();
  Mirror([subCom](TCustomMarkerLayer& l) { l.ChangeSmoothness(subCom); });
}

void TCustomMarkerLayer::DeleteNode() {
  if (!guard_) return;
  TZMarkerObject* o = objects_->GetItem(currentObject_);
  // Goes ahead only when a node is current, or none at all, and not a place on a segment.
  if (o && currentT_ == 0 && currentPoint_ < 0) {
    if (o->GetMarkerCount() > 0) dragging_ = false;
    // A last single node, or a node of a two-node type, cannot go without ending the shape, so the
    // object is deleted along with its group.
    if (o->GetMarkerCount() == 1 || MarkerLayerTwoNodeType(o->OType)) {
      DeleteObject(currentObject_);
    } else if (o->GetMarkerCount() > 0) {
      // Without a current node the last one is taken.
      int node = currentNode_ < 0 ? o->GetMarkerCount() - 1 : currentNode_;
      objects_->NotifyMarker(true, maDelete, node, currentObject_);
      o->Marker().erase(o->Marker().begin() + node);
      objects_->NotifyMarker(false, maDelete, node, currentObject_);
      currentNode_ = currentObject_ = -1;
      RepaintHosts();
    }
  }
  Mirror([](TCustomMarkerLayer& l) { l.DeleteNode(); });
}

void TCustomMarkerLayer::SelectAllCommand() {
  curObjectType_ = prevObjectType_ = otRect;
  finished_ = true;
  TRect r;
  if (!GetImageRect(r)) return;
  // AddRects makes no oaAdd notification calls itself, so the pair around it is sent from here.
  objects_->NotifyObject(true, oaAdd, objects_->Count() - 1);
  AddRects({TRect{0, 0, r.Right, r.Bottom}});
  finished_ = true;
  EnforceOnly();
  objects_->NotifyObject(false, oaAdd, objects_->Count() - 1);
  RepaintObject(objects_->Count() - 1);
  FlushInvalidations();
}

void TCustomMarkerLayer::PropertiesClosed() {
  propertiesForm_ = nullptr;
  BuildPopupMenu(nullptr);
}

void TCustomMarkerLayer::ShowProperties() {
  if (gMarkerPropertiesHost) gMarkerPropertiesHost->ShowProperties(*this);
}

void TCustomMarkerLayer::BuildPopupMenu(IZLayerSupport* host) {
  // Held back while a command runs; CommandClick clears commandBusy_ and rebuilds once at the end.
  // The next line reads the clipboard state afresh, so Paste is right even if ClipboardChanged was
  // not called.
  if (commandBusy_ || (ComponentState() & csLoading)) return;
  if (IZMarkerClipboardHost* clip = MarkerClipboardHost()) clipboardHasData_ = clip->HasFormat(MarkerClipboardMime);
  auto has = [this](TStandardCom c) { return ((standardCommand_ >> c) & 1) != 0; };
  auto ml = [this](TMLState b) { return (mlState_ & MLBit(b)) != 0; };
  TNotifyEvent click = [this](TZComponent* sender) { CommandClick(sender); };
  // Packs command and variant into one tag as st * 256 + sub, which CommandClick takes apart
  // again, so sub must stay below 256.
  auto add = [&](const char* group, const char* caption, const char* hint, TStandardCom st, int sub, bool enabled,
                 bool checked, int groupIndex, bool allowAllUp = true, bool visible = true, std::uint16_t key = 0,
                 TShiftState shift = 0) {
    RegisterCommand(*group ? ViewText(group) : "", ViewText(caption) + hint, click, groupIndex, allowAllUp, checked,
                    enabled, visible, nullptr, st * 256 + sub, cpBoth, shift, key);
  };
  bool selection = frames_ != nullptr;
  int firstSel = -1, lastSel = -1;
  bool lineSelected = false, smoothSelected = false, multiGroup = false;
  for (int i = 0; i < objects_->Count(); ++i) {
    TZMarkerObject* o = objects_->GetItem(i);
    if (o->SelectionIndex < 0) continue;
    if (firstSel < 0) firstSel = i;
    lastSel = i;
    if (o->OType == otLine || o->OType == otPolygon) {
      lineSelected = true;
      if (o->Smooth() > 1) smoothSelected = true;
    }
    // multiGroup becomes true when a selected object shares its group with another one; without
    // that there is nothing to ungroup.
    for (int j = 0; j < objects_->Count(); ++j)
      if (j != i && objects_->GetItem(j)->Group == o->Group) multiGroup = true;
  }
  if (has(scFixObjectButtons))
    add("", "Fix object buttons", "|Lock add", scFixObjectButtons, 10, true, ml(mlsFixObjectButtons), -1);
  if (has(scObjectType)) {
    static const char* captions[8] = {"Point", "Line", "Polygon", "Rectangle", "Vector", "Circle", "Ellipse",
                                      "Ratio ellipse"};
    static const char* hints[8] = {"|Point", "|Line", "|Polygon", "|Rectangle", "|Vector", "|Circle", "|Ellipse",
                                   "|Ratioellipse"};
    for (int t = 0; t < 8; ++t) {
      bool allowed = (objectType_ >> t) & 1;
      add("New", captions[t], hints[t], scObjectType, t, allowed, t == curObjectType_, 1000,
          ml(mlsFixObjectButtons), allowed);
    }
  }
  if (has(scSmooth) && (objectType_ & (OTBit(otLine) | OTBit(otPolygon)))) {
    add("Current object", "Increase smoothness", "|Increase smoothness", scSmooth, 0, lineSelected, false, 0);
    add("Current object", "Decrease smoothness", "|Decrease smoothness", scSmooth, 1, smoothSelected, false, 0);
  }
  if (has(scFreeHandDraw))
    add("Drag mode", "Free hand drawing", "|Free hand draw", scFreeHandDraw, 99,
        curObjectType_ == otLine || curObjectType_ == otPolygon, ml(mlsFreeHandDraw), -1);
  if (has(scDrag))
    add("Drag mode", "Drag and resize object", "|Drag object", scDrag, 0, true, ml(mlsDragFull), 1001, true, true,
        'O', ssCtrl);
  if (has(scEditNode))
    add("Drag mode", "Drag or insert nodes", "|One node", scEditNode, 1, true, ml(mlsDragInsertNode), 1001, true,
        true, 'E', ssCtrl);
  if (has(scOnlyMoveNode))
    add("Drag mode", "Drag nodes", "|Move node", scOnlyMoveNode, 3, true, ml(mlsDragNode), 1001, true, true, 'W',
        ssCtrl);
  if (has(scRotate))
    add("Drag mode", "Rotate object", "|Rotate object", scRotate, 2, true, ml(mlsDragRotate), 1001, true, true, 'R',
        ssCtrl);
  if (has(scDeleteNode)) {
    TZMarkerObject* cur = objects_->GetItem(currentObject_);
    // Needs a current node, not a place on a segment, and a mode that edits nodes. Types other
    // than line and polygon are left out.
    bool enabled = cur && currentNode_ >= 0 && currentT_ == 0 && (ml(mlsDragNode) || ml(mlsDragInsertNode)) &&
                   (cur->OType == otLine || cur->OType == otPolygon);
    add("Current object", "Delete node", "|Delete node", scDeleteNode, 0, enabled, false, 0);
  }
  if (has(scDelete))
    add("Current object", "Delete object", "|Delete object", scDelete, 0, selection, false, 0, true, true, 0x2E);
  if (has(scShowNumbers)) add("", "Show numbers", "|Show numbers", scShowNumbers, 0, true, ml(mlsShowNumbers), -1);
  if (has(scShowNodes)) add("", "Show nodes", "|Show nodes", scShowNodes, 1, true, ml(mlsShowNodes), -1);
  if (has(scFlip)) {
    add("Flip", "Flip horizontal", "|Flip horizontal", scFlip, 0, selection, false, 0);
    add("Flip", "Flip vertical", "|Flip vertical", scFlip, 1, selection, false, 0);
  }
  if (has(scBringTo)) {
    // Forward needs an unselected place above the highest owner, backward one below the lowest.
    bool front = selection && lastSel < objects_->Count() - 1, back = selection && firstSel > 0;
    add("Order", "Bring To Front", "|Bring To Front", scBringTo, 0, front, false, 0);
    add("Order", "Send To Back", "|Send To Back", scBringTo, 1, back, false, 0);
    add("Order", "Bring Forward", "|Bring Forward", scBringTo, 2, front, false, 0);
    add("Order", "Send Backward", "|Send Backward", scBringTo, 3, back, false, 0);
  }
  if (has(scGroup)) {
    add("Group", "Group objects", "|Group", scGroup, 0, frames_ && frames_->Count() > 1, false, 1003);
    add("Group", "Ungroup objects", "|UnGroup", scGroup, 1, multiGroup, false, 1003);
  }
  if (has(scEdit)) {
    add("Edit", "Cut", "|Cut", scEdit, 0, selection, false, 0, true, true, 'X', ssCtrl);
    add("Edit", "Copy", "|Copy", scEdit, 1, selection, false, 0, true, true, 'C', ssCtrl);
    add("Edit", "Paste", "|Paste", scEdit, 2, clipboardHasData_, false, 0, true, true, 'V', ssCtrl);
  }
  if (has(scClear)) add("", "Clear", "|Clear", scClear, 0, objects_->Count() > 0, false, 0);
  if (has(scSelectAll)) {
    TRect r;
    bool known = GetImageRect(r);
    add("", "Select all", "|Select all", scSelectAll, 0, known, false, 0, true, known, 'A', ssCtrl);
  }
  if (has(scProperties))
    add("", "Properties", "|Properties", scProperties, 0, true, propertiesForm_ != nullptr, 1002);
  TZGraphLayer::BuildPopupMenu(host);
}

void TCustomMarkerLayer::CommandClick(TZComponent* sender) {
  if (!sender) return;
  int tag = sender->Tag;
  int stCom = tag / 256, subCom = tag % 256;
  // During the command the tag holds just the variant. The packed value is put back at the end,
  // since the next click on the same item decodes it again.
  sender->Tag = subCom;
  if (OnCommand) OnCommand(this, stCom, subCom, true);
  commandBusy_ = true;
  switch (stCom) {
    case scDelete: DeleteSelected(); break;
    case scClear: ClearObjects(sender); break;
    case scFlip: FlipSelected(subCom); break;
    case scBringTo: ChangeOrder(subCom); break;
    case scGroup: GroupCommand(subCom); break;
    case scSmooth: ChangeSmoothness(subCom); break;
    case scDeleteNode: DeleteNode(); break;
    case scSelectAll: SelectAllCommand(); break;
    case scProperties: ShowProperties(); break;
    case scObjectType: {
      auto t = static_cast<TObjectType>(subCom);
      // Choosing the active type again switches drawing off, unless the buttons are locked.
      if (!(mlState_ & MLBit(mlsFixObjectButtons)) && t == curObjectType_) t = otNone;
      SetCurObjectType(t);
      break;
    }
    case scDrag:
    case scOnlyMoveNode:
    case scEditNode:
    case scRotate:
    case scFixObjectButtons:
    case scFreeHandDraw: {
      TMLStateSet s = mlState_;
      // These six commands share one branch, so sub alone tells them apart: 0 to 3 index the modes
      // below, 10 is the lock and 99 free hand drawing. The values must match those given in
      // BuildPopupMenu.
      if (subCom == 10) s ^= MLBit(mlsFixObjectButtons);
      else if (subCom == 99) s ^= MLBit(mlsFreeHandDraw);
      else {
        static const TMLState modes[4] = {mlsDragFull, mlsDragInsertNode, mlsDragRotate, mlsDragNode};
        if (subCom < 0 || subCom > 3) break;
        TMLStateSet bit = MLBit(modes[subCom]);
        // At most one drag mode is active after this: choosing the active one turns it off,
        // choosing another replaces it.
        s = (s & bit) ? static_cast<TMLStateSet>(s & ~MLDragModes) : static_cast<TMLStateSet>((s & ~MLDragModes) | bit);
      }
      SetMLState(s);
      break;
    }
    case scShowNumbers:
    case scShowNodes:
      SetMLState(mlState_ ^ MLBit(subCom == 0 ? mlsShowNumbers : mlsShowNodes));
      break;
    case scEdit:
      if (subCom == 2) PasteFromClipboard();
      else CopyToClipboard(subCom);
      break;
    default: break;
  }
  commandBusy_ = false;
  if (OnCommand) OnCommand(this, stCom, subCom, false);
  sender->Tag = tag;
  BuildPopupMenu(nullptr);
  // The command may have changed the twin through Mirror, so its menu is rebuilt as well.
  if (Other()) Other()->BuildPopupMenu(nullptr);
}
