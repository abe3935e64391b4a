// The point-paper window ("Mise en carte"): the design with its warp and weft
// patterns in three grid views that scroll together, the palette strip and
// the drawing tools. It holds only view state; the rules of the layout and of
// the pattern presses are PointPaperEdit's.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dobby/TechSection.h"
#include "document/FabricObserver.h"
#include "jacquard/PointPaperEdit.h"

class QAction;
class QPainter;
class QLabel;
class QSlider;
class TDM;
class TDrawDown;
class TJacquardDesign;
class TPointPaperPalette;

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
  // The dialogs' OK, after they set the exchange variables.
  void InsertBand();
  void RemoveWefts(const std::array<bool, 16>& mask);
  // The design overview ("Vue Globale") and its drag of the shown rectangle.
  QWidget* MECGlobalPanel() const { return globalPanel_; }
  void SetOverviewVisible(bool visible);
  void OverviewDragBy(int dx, int dy);
  // A library weave dropped on design cell (x, line y); false when refused.
  bool DropWeave(int x, int y, const std::string& name, const std::vector<std::uint8_t>& picture);
  QLabel* SizeLabel() const { return sizeLabel_; }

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

  // IFabricObserver
  void CloseFabricWindows() override;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

private:
  void PointerOverDesign(Qt::KeyboardModifiers m, int x, int y);
  void DesignPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void DesignRelease(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void Regenerate();
  TLattageInput LattageInput() const;
  void ShowRefusal(const std::string& key);

  TDM& dm_;
  TJacquardDesign* design_;
  TDrawDown* warp_ = nullptr;
  TDrawDown* weft_ = nullptr;
  TDrawDown* zmec_ = nullptr;
  TPointPaperPalette* palette_ = nullptr;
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
  class TZImageBox* zGlobal_ = nullptr;
  QAction* globalView_ = nullptr;
  bool globalDragging_ = false;
  int globalDragX_ = 0, globalDragY_ = 0;
  int designZoom_ = 8;
  int currentPaletteIndex_ = 0;
  bool closing_ = false;
  Qt::MouseButton held_ = Qt::NoButton;
  TWeftDrag weftDrag_;
  TTechSection colours_;
  void PaintWeftOverlay(QPainter& p, int stage);
};

extern QPointer<TJacquardFrom> JacquardForm;
