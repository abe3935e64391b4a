// The point-paper window ("Mise en carte"): the design with its warp and weft
// patterns in three grid views that scroll together, the palette strip and
// the drawing tools in the middle; the side panels fold through their
// splitters. It holds only view state; the rules of the layout and of the
// pattern presses are PointPaperEdit's, the cells PointPaperViews'.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dobby/TechSection.h"
#include "document/FabricObserver.h"
#include "jacquard/PointPaperEdit.h"

class QAction;
class QPainter;
class QLabel;
class QSlider;
class QSplitter;
class TDM;
class TDrawDown;
class TJacquardDesign;
class TPointPaperPalette;
class TWhisperSplitter;
class TZImageBox;

class TJacquardFrom : public QWidget, public IFabricObserver {
  Q_OBJECT
public:
  TJacquardFrom(TDM& dm, TJacquardDesign* design, QWidget* parent = nullptr);
  ~TJacquardFrom() override;

  TDrawDown* ZMEC() const { return zmec_; }
  TDrawDown* ZEchLatWarp() const { return warp_; }
  TDrawDown* ZEchLatWeft() const { return weft_; }
  QAction* ActLockdrawing() const { return lock_; }
  QAction* ActPoint() const { return point_; }
  QAction* ActPipette() const { return pipette_; }
  QAction* ActRealTimeUpdate() const { return realTime_; }
  QAction* ActInsertBand() const { return insertBand_; }
  QAction* ActRemoveWeftInDesign() const { return removeWeft_; }
  QAction* ActGlobalvueMEC() const { return globalView_; }
  // The side panels and the splitters that fold them (the ribbon's
  // ActShowLisage, Actshowfinalweave and ActShowMEC drive them).
  QWidget* PanelLeft() const { return panelLeft_; }
  QWidget* PanelMiddle() const { return panelMiddle_; }
  QWidget* PanelRight() const { return panelRight_; }
  TWhisperSplitter* LeftSplitter() const { return leftSplitter_; }
  TWhisperSplitter* RightSplitter() const { return rightSplitter_; }
  QWidget* ColorWindow() const;
  // The dialogs' OK, after they set the exchange variables.
  void InsertBand();
  void RemoveWefts(const std::array<bool, 16>& mask);
  // The design overview ("Vue Globale") and its drag of the shown rectangle.
  QWidget* MECGlobalPanel() const { return globalPanel_; }
  TZImageBox* ZGlobalMEC() const { return zGlobal_; }
  void SetOverviewVisible(bool visible);
  void OverviewDragBy(int dx, int dy);
  // A library weave dropped on design cell (x, line y); false when refused.
  bool DropWeave(int x, int y, const std::string& name, const std::vector<std::uint8_t>& picture);
  QLabel* SizeLabel() const { return sizeLabel_; }
  // The C key held over the weft pattern edits the lat table only.
  void SetKeyC(bool held) { keyC_ = held; }

  int DesignZoom() const { return designZoom_; }
  void SetDesignZoom(int zoom);
  int CurrentPaletteIndex() const { return currentPaletteIndex_; }
  void SetCurrentPaletteIndex(int i);
  // Regenerations run on a release; tests count them.
  std::function<void()> OnRegenerate;

  void LayoutViews();
  void RepaintDesignViews();
  void DrawDesignView() override;
  void DrawWarpPatternView() override;
  void DrawWeftPatternView() override;
  void JacquardLayoutViews() override { LayoutViews(); }
  void BuildPalette();
  void UpdateActions();
  // The view colours, the technical section's own set-up.
  void InitColours() { colours_.InitColours(); }
  // Brings the cell (x, line y) to the middle of the point paper.
  void CentreDesignViewOn(int x, int y);

  // IFabricObserver
  void CloseFabricWindows() override;

protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

private:
  void BuildMiddlePanel();
  void BuildOverview();
  void ConnectDesignViews();
  void PointerOverDesign(Qt::KeyboardModifiers m, int x, int y);
  void DesignPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void DesignRelease(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void WeftPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void Regenerate();
  TLattageInput LattageInput() const;
  void ShowRefusal(const std::string& key);
  bool ShowWarpUse() const;
  bool ShowWeftUse() const;
  void PaintWarpOverlay(QPainter& p, int stage);
  void PaintWeftOverlay(QPainter& p, int stage);
  void PaintOverviewRect();
  // The view's cells magnified with the navy grid drawn in, one blit.
  bool PaintGridCells(TDrawDown* v, QPainter& p, QImage& cache);
  const QImage& NumberStamp(int n, int scale, QRgb colour);
  void SetStatus(const std::string& text);

  TDM& dm_;
  TJacquardDesign* design_;
  QSplitter* splitter1_ = nullptr;
  QSplitter* splitter2_ = nullptr;
  QWidget* panelLeft_ = nullptr;
  QWidget* panelMiddle_ = nullptr;
  QWidget* panelRight_ = nullptr;
  TWhisperSplitter* leftSplitter_ = nullptr;
  TWhisperSplitter* rightSplitter_ = nullptr;
  TDrawDown* warp_ = nullptr;
  TDrawDown* weft_ = nullptr;
  TDrawDown* zmec_ = nullptr;
  TPointPaperPalette* palette_ = nullptr;
  QWidget* colorWindow_ = nullptr;
  QSlider* zoomBar_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QAction* lock_ = nullptr;
  QAction* point_ = nullptr;
  QAction* pipette_ = nullptr;
  QAction* realTime_ = nullptr;
  QAction* insertBand_ = nullptr;
  QAction* removeWeft_ = nullptr;
  bool keyC_ = false;
  QWidget* globalPanel_ = nullptr;
  TZImageBox* zGlobal_ = nullptr;
  QAction* globalView_ = nullptr;
  bool globalDragging_ = false;
  int globalDragX_ = 0, globalDragY_ = 0;
  int designZoom_ = 8;
  int currentPaletteIndex_ = 0;
  bool closing_ = false;
  bool statusShown_ = false;
  bool sized_ = false;
  Qt::MouseButton held_ = Qt::NoButton;
  Qt::MouseButton weftHeld_ = Qt::NoButton;
  TWeftDrag weftDrag_;
  TTechSection colours_;
  QImage mecCells_;
  std::map<std::uint64_t, QImage> numberStamps_;
};

extern QPointer<TJacquardFrom> JacquardForm;
