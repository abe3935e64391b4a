// What the main window's jacquard commands ask of the point-paper window:
// its design panel, its two collapsible side panels (the lisage on the
// left, the final weave on the right) and the rebuilds that follow a change
// of the layer counts or of the towel mode. The open window answers through
// an adapter; tests put a recording window in its place.
#pragma once

class QWidget;
class TJacquardFrom;
class TWhisperSplitter;

class IPointPaperWindow {
public:
  virtual ~IPointPaperWindow() = default;
  // Each null while the window has no such panel.
  virtual QWidget* DesignPanel() const = 0;
  virtual TWhisperSplitter* LisageSplitter() const = 0;
  virtual TWhisperSplitter* FinalWeaveSplitter() const = 0;
  // The lisage grid again, for the fabric's layer counts.
  virtual void BuildLisageGrid() = 0;
  virtual void LayoutViews() = 0;
};

// The open point-paper window through the interface, or null when none is
// open: its middle panel holds the design, its left splitter folds the
// lisage and its right one the final weave.
IPointPaperWindow* OpenPointPaperWindow();
// The same for a given window (null: none).
IPointPaperWindow* PointPaperWindowOf(TJacquardFrom* form);
