// The report designer's model, without a window: the open template and its
// page, the selected objects, placing, moving and sizing on a snapping
// grid, the alignment commands, cut, copy, paste and delete, keyboard
// nudging and an undo stack of whole templates. The canvas stacks the
// page's bands from the top, each under a caption strip; coordinates here
// are canvas units (report units from the page's printable top left).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/DesignTemplate.h"
#include "reports/ReportDesignCatalog.h"

struct TDesignRef {
  int Band = -1, Object = -1;
  bool Valid() const { return Band >= 0 && Object >= 0; }
  bool operator==(const TDesignRef&) const = default;
};

struct TDesignBox {
  double X = 0, Y = 0, W = 0, H = 0;
  double Right() const { return X + W; }
  double Bottom() const { return Y + H; }
  bool Contains(double x, double y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
  bool operator==(const TDesignBox&) const = default;
};

enum class TDesignHandle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

enum class TDesignAlign {
  Lefts, HorizontalCentres, Rights, Tops, VerticalCentres, Bottoms,
  CentreInBand, SpaceHorizontally, SpaceVertically, SameWidth, SameHeight
};

class TReportDesigner {
public:
  static constexpr double BandCaptionHeight = 16;
  static constexpr double HandleSize = 5;

  double GridStep = 4;  // report units
  bool SnapToGrid = true;

  TReportDesigner();
  explicit TReportDesigner(TDesignTemplate t);

  const TDesignTemplate& Template() const { return template_; }
  // A new template replaces the open one: selection and undo start afresh.
  void Reset(TDesignTemplate t);
  bool Modified() const { return modified_; }
  void MarkSaved() { modified_ = false; }

  int PageIndex() const { return page_; }
  void SetPage(int index);
  const TDesignPage& Page() const { return template_.Pages[std::size_t(page_)]; }
  // The printable width of the page in units.
  double PageWidth() const;
  double CanvasHeight() const;
  // The top of a band's area (below its caption) on the canvas.
  double BandTop(int band) const;
  // The band whose caption or area holds y; -1 below the last.
  int BandAt(double y) const;
  const TDesignNode& Object(TDesignRef ref) const;
  TDesignBox ObjectBox(TDesignRef ref) const;  // canvas units
  std::vector<TDesignRef> AllObjects() const;

  // Selection: the order of selecting; the first leads alignment.
  const std::vector<TDesignRef>& Selection() const { return selection_; }
  bool Selected(TDesignRef ref) const;
  TDesignRef HitTest(double x, double y) const;
  TDesignHandle HandleAt(double x, double y) const;
  TDesignBox HandleBox(const TDesignBox& box, TDesignHandle h) const;
  // A click: the object alone, or with shift added or removed; nothing clears.
  void Click(TDesignRef ref, bool shift);
  void Select(std::vector<TDesignRef> refs);
  void SelectAll();
  // Every object inside the canvas rectangle (a rubber band).
  void SelectInside(const TDesignBox& area, bool add);

  double Snap(double v, bool noSnap) const;
  // Dragging: BeginDrag keeps where the selection was, DragBy moves it by
  // the offset from there (the first selected object's corner snaps) and
  // EndDrag moves objects into the band under their top; one undo step.
  void BeginDrag();
  void DragBy(double dx, double dy, bool noSnap);
  void ResizeBy(TDesignHandle handle, double dx, double dy, bool noSnap);
  void EndDrag();
  bool Dragging() const { return dragging_ || bandDrag_ >= 0; }
  // The band whose bottom edge lies within a few units of y; -1 for none.
  int BandEdgeAt(double y) const;
  // Dragging a band's bottom edge sets its height (snapped, never below 0);
  // EndDrag ends it, one undo step.
  void BeginBandResize(int band);
  void ResizeBandBy(double dy, bool noSnap);
  // Arrow keys: a unit, or a grid step with fast; shift sizes instead.
  void Nudge(int dx, int dy, bool size, bool fast);
  void Align(TDesignAlign command);

  // A new object of kind in the band at the band-relative box; a box of no
  // size takes the kind's initial size. Selects it; returns it.
  TDesignRef Insert(const std::string& kind, int band, TDesignBox box);
  void Delete();
  // The clipboard holds the objects as written; Paste puts them into the
  // first selected object's band, or the band given, a grid step lower right.
  void Copy();
  void Cut();
  void Paste(int band = -1);
  bool CanPaste() const { return !clipboard_.empty(); }

  // Property edits of the selected objects (one undo step each).
  void SetProperty(const std::string& key, const std::string& value);
  void SetText(const std::string& text);
  void SetBox(TDesignRef ref, const TDesignBox& bandBox);
  // Band edits.
  int AddBand(const std::string& kind, const std::string& dataSet);
  void DeleteBand(int band);
  void SetBandProperty(int band, const std::string& key, const std::string& value);
  // Paper size and margins (mm) of the open page; refused (false, nothing
  // changed) when the margins would leave no room.
  bool SetPageProperty(const std::string& key, const std::string& value);
  void AddPage();
  void DeletePage();

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Undo();
  void Redo();

private:
  struct TSnapshot {
    TDesignTemplate Template;
    int Page = 0;
    std::vector<TDesignRef> Selection;
  };
  TDesignNode& MutableObject(TDesignRef ref);
  TDesignBand& MutableBand(int band);
  void Checkpoint();
  // Undo and redo: the state goes onto to, the last of from comes back.
  void Step(std::vector<TSnapshot>& from, std::vector<TSnapshot>& to);
  void SetObjectBox(TDesignNode& object, const TDesignBox& box);
  TDesignBox BandBox(TDesignRef ref) const;
  std::string UniqueName(const std::string& kind) const;

  TDesignTemplate template_;
  int page_ = 0;
  std::vector<TDesignRef> selection_;
  std::vector<TSnapshot> undo_, redo_;
  std::vector<TDesignNode> clipboard_;
  std::vector<TDesignBox> dragStart_;
  bool dragging_ = false, dragMoved_ = false;
  int bandDrag_ = -1;
  double bandStart_ = 0;
  bool modified_ = false;
};

// The enabled states of the report's data sets. The designer on a kind runs
// with the data sets of that kind; afterwards, also when it failed, the
// single-fabric set is enabled and the several-fabrics one disabled.
struct TReportDataSetStates {
  bool Article = true, Warp = true, Weft = true, MultiFabric = false;
  bool operator==(const TReportDataSetStates&) const = default;
};
template <class F>
void DesignWithDataSets(TReportDataSetStates& states, TReportDesignKind kind, F&& design) {
  if (kind == TReportDesignKind::MultiFabric) {
    states.Article = states.Warp = states.Weft = false;
    states.MultiFabric = true;
  } else if (kind == TReportDesignKind::Normal) {
    states.MultiFabric = false;
  }
  struct TRestore {
    TReportDataSetStates& s;
    bool multi;
    ~TRestore() {
      if (!multi) return;
      s.Article = s.Warp = s.Weft = true;
      s.MultiFabric = false;
    }
  } restore{states, kind == TReportDesignKind::MultiFabric};
  design();
}
