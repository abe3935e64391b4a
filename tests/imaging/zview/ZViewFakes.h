// A view and a window as the zoom views will be, reduced to what the layers
// and their support use, with a canvas that records its calls.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/zview/ZBitmapLink.h"
#include "imaging/zview/ZCanvasSupport.h"
#include "imaging/zview/ZComponent.h"
#include "imaging/zview/ZGraphLayer.h"
#include "imaging/zview/ZLayerInterfaces.h"
#include "imaging/zview/ZLayerSupport.h"
#include "imaging/zview/ZViewHelpers.h"

// Turns drawing calls into lines of text, such as "Rectangle 1 2 5 6", and draws no pixels. Tests
// compare these lines, so a change to the format or to the order of the arguments breaks them.
class TRecordingCanvas : public TZCanvas {
public:
  std::vector<std::string> Calls;
  // Gives an empty string when nothing was drawn, so a test can compare without checking first.
  std::string Last() const { return Calls.empty() ? "" : Calls.back(); }

  void LineTo(int x, int y) override {
    // Logs the start as well as the end of the line. This must come before MoveTo, because the
    // start is read from PenPos.
    Log("LineTo", {PenPos.X, PenPos.Y, x, y});
    MoveTo(x, y);
  }
  // The colour is left out of the entry, so a test that cares about it has to look at the pen or
  // brush some other way.
  void Pixel(int x, int y, TColor) override { Log("Pixel", {x, y}); }
  void Polyline(const std::vector<TPoint>& p) override { Log("Polyline", Flat(p)); }
  void Polygon(const std::vector<TPoint>& p) override { Log("Polygon", Flat(p)); }
  void PolyBezier(const std::vector<TPoint>& p) override { Log("PolyBezier", Flat(p)); }
  void Rectangle(int a, int b, int c, int d) override { Log("Rectangle", {a, b, c, d}); }
  void Ellipse(int a, int b, int c, int d) override { Log("Ellipse", {a, b, c, d}); }
  void RoundRect(int a, int b, int c, int d, int w, int h) override { Log("RoundRect", {a, b, c, d, w, h}); }
  void Arc(int a, int b, int c, int d, int e, int f, int g, int h) override { Log("Arc", {a, b, c, d, e, f, g, h}); }
  void Chord(int a, int b, int c, int d, int e, int f, int g, int h) override { Log("Chord", {a, b, c, d, e, f, g, h}); }
  void Pie(int a, int b, int c, int d, int e, int f, int g, int h) override { Log("Pie", {a, b, c, d, e, f, g, h}); }
  void FillRect(const TRect& r) override { Log("FillRect", {r.Left, r.Top, r.Right, r.Bottom}); }
  // Keeps the fill style as a number and drops the colour.
  void FloodFill(int x, int y, TColor, TFillStyle s) override { Log("FloodFill", {x, y, int(s)}); }
  void Draw(int x, int y, const TZGraphic& g) override { Log("Draw", {x, y, g.Width, g.Height}); }
  // Records the target rectangle but not the graphic's size, unlike Draw.
  void StretchDraw(const TRect& r, const TZGraphic&) override { Log("StretchDraw", {r.Left, r.Top, r.Right, r.Bottom}); }
  // The text becomes part of the name, ahead of the coordinates: "TextOut abc 3 4".
  void TextOut(int x, int y, const std::string& t) override { Log("TextOut " + t, {x, y}); }

private:
  // Lays points out as x, y pairs: (1, 2), (3, 4) become 1 2 3 4, so an entry has twice as many
  // numbers as points.
  static std::vector<int> Flat(const std::vector<TPoint>& p) {
    std::vector<int> v;
    for (auto& q : p) v.insert(v.end(), {q.X, q.Y});
    return v;
  }
  void Log(const std::string& name, const std::vector<int>& args) {
    std::ostringstream s;
    s << name;
    for (int a : args) s << ' ' << a;
    Calls.push_back(s.str());
  }
};

// Plays three roles for a layer. Layer management is passed on to a TZLayerSupport member, while
// invalidation and host questions are answered from public fields that a test can set or read.
class TFakeView : public TZComponent, public IZLayerSupport, public IZQueuedView, public IZLayerHostView {
public:
  TFakeView() {
    Izc.Canvas = &Canvas;
    Support.Presenter = nullptr;
  }
  ~TFakeView() override {
    // Withdraws pending invalidations before announcing the end, so the queue is not left with a
    // pointer to this view. Both calls stand in this destructor because Canvas, Izc and Support
    // still exist here; by the time the base destructor runs they are gone.
    CancelInvalidate(this);
    NotifyDestruction();
  }

  TRecordingCanvas Canvas;
  TZCanvasSupport Izc;
  TZLayerSupport Support{this};
  // Answers both ParentCanInvalidate and ParentHasHandle; set it to false to act as a view whose
  // window does not exist yet.
  bool Handle = true;
  bool HasCanvas = true;
  // Requests in the order they came in. An entry without a value stands for a call with a null
  // rectangle.
  std::vector<std::optional<TRect>> Invalidated;
  // Kept apart from the flags in Support: the layer host methods use this field, SetHostFlags and
  // GetHostFlags use the support's.
  std::uint8_t Flags = 1;
  int Joins = 0, Leaves = 0;

  // IZLayerSupport, handed to the support as a view does.
  int GetLayerCount() override { return Support.GetLayerCount(); }
  TCustomZGraphLayer* GetLayer(int i) override { return Support.GetLayer(i); }
  void AddLayer(TZComponent* l) override { Support.AddLayer(l); }
  void RemoveLayer(TZComponent* l) override { Support.RemoveLayer(l); }
  void SetActiveLayer(TCustomZGraphLayer* l) override { Support.SetActiveLayer(l); }
  TCustomZGraphLayer* GetActiveLayer() override { return Support.GetActiveLayer(); }
  void UpdateLayerButton(TCustomZGraphLayer* l, int code) override { Support.UpdateLayerButton(l, code); }
  void InvalidateOrder() override { Support.InvalidateOrder(); }
  void RepaintLayerButton(TCustomZGraphLayer* l) override { Support.RepaintLayerButton(l); }
  void AddCommandButton(TCustomZGraphLayer* l, const std::string& c, const std::string& i, TNotifyEvent o, int g,
                        bool a, bool d, bool e, bool v, std::shared_ptr<const TZGraphic> gl, int t) override {
    Support.AddCommandButton(l, c, i, std::move(o), g, a, d, e, v, std::move(gl), t);
  }
  void SetHostFlags(std::uint8_t f) override { Support.SetHostFlags(f); }
  std::uint8_t GetHostFlags() override { return Support.GetHostFlags(); }

  // IZQueuedView.
  bool ParentCanInvalidate() override { return Handle; }
  // Copies the rectangle, since the caller's pointer need not stay valid after the call.
  void InvalidateParent(const TRect* r) override { Invalidated.push_back(r ? std::optional<TRect>(*r) : std::nullopt); }

  // IZLayerHostView.
  TZComponent* ViewComponent() override { return this; }
  IZCanvasSupport* CanvasSupport() override {
    // Set again on each call, so switching HasCanvas takes effect the next time a layer asks. The
    // support itself is returned even then, with a null Canvas inside.
    Izc.Canvas = HasCanvas ? &Canvas : nullptr;
    return &Izc;
  }
  bool ParentHasHandle() override { return Handle; }
  int ParentClientWidth() override { return 400; }
  int ParentClientHeight() override { return 300; }
  void JoinClipboardChain() override { ++Joins; }
  void LeaveClipboardChain() override { ++Leaves; }
  std::uint8_t GetLayerHostFlags() override { return Flags; }
  void SetLayerHostFlags(std::uint8_t f) override { Flags = f; }
};

// A work window whose answers are plain fields. It holds bare pointers and deletes none of them,
// so the test keeps the controls and the lens alive.
class TFakeWindow : public TZComponent, public IZWorkWindow {
public:
  ~TFakeWindow() override { NotifyDestruction(); }
  std::vector<TZComponent*> Controls;
  TZComponent* Lens = nullptr;
  bool Stereo = false;
  int GetImageControlCount() override { return static_cast<int>(Controls.size()); }
  // The index is not checked; it has to be from 0 to GetImageControlCount() - 1.
  TZComponent* GetImageControl(int i) override { return Controls[static_cast<std::size_t>(i)]; }
  TZComponent* GetLens() override { return Lens; }
  bool IsStereo() override { return Stereo; }
};

// A layer that paints its caption into a shared log.
inline void LogPaints(TCustomZGraphLayer& layer, std::vector<std::string>& log) {
  // The handler holds references to the layer and the log, so both must still exist whenever the
  // layer paints. The caption is read at paint time, so a later rename shows up in the log.
  layer.OnPaint = [&log, &layer](TZComponent*, IZCanvasSupport&) { log.push_back(layer.Caption()); };
}

// A sequence of count frames that all show one picture.
class TFakeFrames : public IZFrameSource {
public:
  // Stores the frame pointer without owning it; the picture has to stay alive for as long as
  // CurrentFrame may be called.
  TFakeFrames(int count, TZDataBitMap* frame) : count_(count), frame_(frame) {}
  int FrameCount() override { return count_; }
  TZDataBitMap* CurrentFrame() override { return frame_; }

private:
  int count_;
  TZDataBitMap* frame_;
};
