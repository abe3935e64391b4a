// The vector shapes that marker layers draw over a zoomed picture: points,
// lines, polygons, rectangles, arrows, circles and ellipses made of nodes in
// bitmap coordinates, with groups, rotation about the group's anchor,
// Catmull-Rom smoothing, drawing, hit tests and the marching ants.
//
// A layer plugs in by implementing IZMarkerObjectOwner: it gives the style
// defaults that objects without their own style read, its group numbers, the
// drawing state (shadow pass, current object), the events, and repaints.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ZTypes.h"
#include "imaging/zview/ZCanvas.h"

class IZCanvasSupport;
class TZMarkerObject;
class TZMarkerObjectCollection;

enum TObjectType : std::uint8_t {
  otPoint, otLine, otPolygon, otRect, otVector, otCircle, otEllipse, otRatioEllipse, otNone
};

enum TMarkerStyle : std::uint8_t {
  msCross, msDiagCross, msCircle, msCircleCross, msCircleDiagCross, msRect, msRectCross, msRectDiagCross,
  msOwnerDraw
};

using TArrowStyle = std::uint8_t;
inline constexpr TArrowStyle aStartArrow = 1, aEndArrow = 2, aStartSide = 4, aEndSide = 8;

using TObjectOperation = std::uint8_t;
inline constexpr TObjectOperation opActive = 1, opVisible = 2;

// The default filter holds oaAdd .. oaPaste; the hover actions and oaNone lie above it.
enum TObjectAction : std::uint8_t {
  oaAdd, oaDelete, oaMove, oaResize, oaRotate, oaSmooth, oaSelect, oaUnSelect, oaClearAll, oaCopy, oaMarker, oaPaste,
  oaHighlight, oaRemHighLight, oaNone
};
using TObjectActions = std::uint16_t;
inline constexpr TObjectActions AllObjectActions = 4095;

enum TMarkerAction : std::uint8_t { maAdd, maInsert, maDelete, maMove };
using TMarkerActions = std::uint8_t;
inline constexpr TMarkerActions AllMarkerActions = 15;

// The four tables by type.
int RequiredNodeCount(TObjectType type);
bool HasFilledOutline(TObjectType type);
bool DrawsCentreNode(TObjectType type);
bool AllowsArrows(TObjectType type);
bool HasClosedSmoothing(TObjectType type);

struct TZDoublePoint {
  double X = 0;
  double Y = 0;
};

// The settings of a layer that objects without their own style follow.
struct TZMarkerLayerStyle {
  TColor PenColor = 0x00FF00;
  int PenWidth = 1;
  TPenStyle PenStyle = psSolid;
  TColor BrushColor = 0xFFFFFF;
  TBrushStyle BrushStyle = bsClear;
  int Smooth = 1;
  bool MarchingAnts = false;
  bool ShowNodes = true;
  bool ShowNumbers = true;
  TMarkerStyle MarkerStyle = msCross;
  int Size = 7;
  TArrowStyle ArrowStyle = 0;
};

// What a marker layer offers its objects and their collection.
class IZMarkerObjectOwner {
public:
  virtual ~IZMarkerObjectOwner() = default;
  virtual TZMarkerLayerStyle MarkerLayerStyle() = 0;
  virtual bool ApplyToAll() = 0;
  // The next group number; the layer's counter then grows by 1.
  virtual std::uint32_t TakeNextGroup() = 0;
  virtual bool InShadowPass() = 0;
  virtual TColor ShadowColor() = 0;
  virtual TColor ActiveColor() = 0;
  virtual int CurrentObjectIndex() = 0;
  // Owner-drawn nodes (msOwnerDraw).
  virtual void MeasureMarker(int objectIndex, int& sx1, int& sy1, int& sx2, int& sy2) {}
  virtual void DrawOwnerMarker(TZMarkerObject& object, int x, int y, TZCanvas& canvas) {}
  // The size of an object's number as drawn.
  virtual void NumberTextExtent(const std::string& text, int& width, int& height);
  // Called on every change, before the event filter (a region layer keeps its outline here).
  virtual void ObjectChanging(bool before, TObjectAction action, int num) {}
  virtual void MarkerChanging(bool before, TMarkerAction action, int markerIndex, int objectIndex) {}
  // The layer's events, for the actions that pass the filters.
  virtual void ObjectEvent(bool before, TObjectAction action, int num) {}
  virtual void MarkerEvent(bool before, TMarkerAction action, int objectIndex, int markerIndex) {}
  // Queues a repaint of one object on every view of the layer.
  virtual void RepaintObject(int objectIndex) {}
};

class TZMarker {
public:
  double X = 0;
  double Y = 0;
  void Assign(const TZMarker& source) {
    X = source.X;
    Y = source.Y;
  }
};

struct TZHitResult {
  int Node = -1;
  int Point = -1;
  double T = 0;
  bool Inside = false;
};

class TZMarkerObject {
public:
  // Made by a collection (which gives the owner); outside a layer the object
  // takes its style record at once.
  explicit TZMarkerObject(TZMarkerObjectCollection* collection);
  virtual ~TZMarkerObject();
  TZMarkerObject(const TZMarkerObject&) = delete;
  TZMarkerObject& operator=(const TZMarkerObject&) = delete;

  IZMarkerObjectOwner* Layer() const;
  TZMarkerObjectCollection* Collection() const { return collection_; }
  int Index() const;

  TObjectType OType = otPoint;
  std::uint32_t Value = 0;
  TObjectOperation Operation = opActive | opVisible;
  int SelectionIndex = -1;
  std::uint32_t Group = 0;

  // The nodes as stored (not rotated).
  std::vector<TZMarker>& Marker() { return nodes_; }
  const std::vector<TZMarker>& Marker() const { return nodes_; }
  int GetMarkerCount() const { return static_cast<int>(nodes_.size()); }
  void AddMarker(int index, double x, double y);
  // Through the rotation: P is turned back before it is stored, and turned on reading.
  virtual void SetMarker(int index, TZDoublePoint p);
  virtual void GetMarker(int index, TZDoublePoint& p) const;
  virtual void GetRectCorner(int corner, TZDoublePoint& p) const;

  bool HasStyle() const { return style_ != nullptr; }
  TColor Color() const;
  void SetColor(TColor v);
  int PenWidth() const;
  void SetPenWidth(int v);
  TPenStyle PenStyle() const;
  void SetPenStyle(TPenStyle v);
  TColor BrushColor() const;
  void SetBrushColor(TColor v);
  TBrushStyle BrushStyle() const;
  void SetBrushStyle(TBrushStyle v);
  int Smooth() const;
  void SetSmooth(int v);
  TMarkerStyle MarkerStyle() const;
  void SetMarkerStyle(TMarkerStyle v);
  int MarkerSize() const;
  void SetMarkerSize(int v);
  bool MarchingAnts() const;
  void SetMarchingAnts(bool v);
  TArrowStyle ArrowStyle() const;
  void SetArrowStyle(TArrowStyle v);
  float Angle() const;
  void SetAngle(float v);
  float AnchorX() const;
  void SetAnchorX(float v);
  float AnchorY() const;
  void SetAnchorY(float v);
  bool ShowNodes() const;
  void SetShowNodes(bool v);
  bool ShowNumber() const;
  void SetShowNumber(bool v);
  float AngleCos() const { return style_ ? style_->Cos : 1.0f; }
  float AngleSin() const { return style_ ? style_->Sin : 0.0f; }

  // Direction +1 turns by the angle about the anchor, -1 turns back.
  void Rotate(TZDoublePoint& p, int direction) const;
  void UpdateAnchor();
  int GetPointCount() const;
  void GetPoint(int index, TZDoublePoint& p) const;
  std::vector<TZDoublePoint> OutlinePoints() const;
  // minX, minY, maxX, maxY of the group's outline (and node marks).
  void GetGroupBounds(bool includeNodes, double& minX, double& minY, double& maxX, double& maxY) const;
  TRect GetBoundsRect() const;
  void MeasureMarker(int& sx1, int& sy1, int& sx2, int& sy2) const;
  void DrawMarker(TZCanvas& canvas, int x, int y);
  void Draw(IZCanvasSupport& izc, int index);
  bool ContainsPoint(double x, double y) const;
  void HitTest(IZCanvasSupport& izc, bool insideTest, TZHitResult& result, double x, double y) const;
  void GetRepaintRect(IZCanvasSupport& izc, TRect& r) const;

  // Copies type, nodes and style through the setters, and the 32-bit value.
  void Assign(const TZMarkerObject& source);

private:
  struct TStyle {
    TColor Color;
    int PenWidth;
    TPenStyle PenStyle;
    TColor BrushColor;
    TBrushStyle BrushStyle;
    int Smooth;
    TMarkerStyle MarkerStyle;
    int MarkerSize;
    bool MarchingAnts;
    TArrowStyle ArrowStyle;
    float Angle;
    float Cos;
    float Sin;
    float AnchorX;
    float AnchorY;
    bool ShowNodes;
    bool ShowNumber;
  };
  void EnsureStyle();
  TZMarkerLayerStyle Defaults() const;
  void DrawArrows(IZCanvasSupport& izc, TZCanvas& canvas, const std::vector<TZDoublePoint>& points);
  void NumberExtent(int& w, int& h) const;

  TZMarkerObjectCollection* collection_;
  std::vector<TZMarker> nodes_;
  std::unique_ptr<TStyle> style_;
};

class TZMarkerObjectCollection {
public:
  explicit TZMarkerObjectCollection(IZMarkerObjectOwner* owner = nullptr);
  ~TZMarkerObjectCollection();
  TZMarkerObjectCollection(const TZMarkerObjectCollection&) = delete;
  TZMarkerObjectCollection& operator=(const TZMarkerObjectCollection&) = delete;

  IZMarkerObjectOwner* Owner() const { return owner_; }
  TObjectActions ObjectActions = AllObjectActions;
  TMarkerActions MarkerActions = AllMarkerActions;

  int Count() const { return static_cast<int>(items_.size()); }
  TZMarkerObject* GetItem(int index) const;
  TZMarkerObject& Add();
  void Delete(int index);
  void Clear();
  int IndexOf(const TZMarkerObject* object) const;
  bool AnySelected() const;
  void NotifyObject(bool before, TObjectAction action, int num);
  void NotifyMarker(bool before, TMarkerAction action, int markerIndex, int objectIndex);
  // With the owner's ApplyToAll: one layer setting into every object (0..8).
  void ApplyLayerStyle(int what);

private:
  IZMarkerObjectOwner* owner_;
  std::vector<std::unique_ptr<TZMarkerObject>> items_;
};

// The timer of the marching ants; the user interface installs one, tests step it.
class IZTimerService {
public:
  virtual ~IZTimerService() = default;
  // Starts calling tick every intervalMs until Stop.
  virtual void Start(int intervalMs, std::function<void()> tick) = 0;
  virtual void Stop() = 0;
};
void SetMarchingAntsTimerService(IZTimerService* service);
void RegisterMarchingAnts(TZMarkerObject* object, bool on);
bool MarchingAntsRunning();
void MarchingAntsTick();
std::uint8_t MarchingAntsPhase();
void SetMarchingAntsPhase(std::uint8_t phase);
// Starts a dashed line at the running phase.
void StartMarchingAntsDash();
// Sets back-buffer pixel (x, y) to 0 or color (0x00RRGGBB) by the running dash bit.
bool MarchingAntsPixel(int x, int y, IZCanvasSupport& izc, std::uint32_t color);
