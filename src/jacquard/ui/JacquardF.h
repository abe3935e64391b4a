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
#include <memory>
#include <string>
#include <vector>

#include "dobby/TechSection.h"
#include "document/FabricObserver.h"
#include "jacquard/CardViews.h"
#include "jacquard/LisageGrid.h"
#include "jacquard/PointPaperEdit.h"
#include "jacquard/WeaveArea.h"
#include "platform/BinaryStream.h"

class QAction;
class QComboBox;
class QDockWidget;
class QMainWindow;
class QMenu;
class QToolBar;
class QPainter;
class QLabel;
class QLineEdit;
class QMimeData;
class QPagedPaintDevice;
class QSize;
class QSlider;
class QTabWidget;
class TFabric3DObject;
class TLisageGrid;
class QSplitter;
class TDM;
class TDrawDown;
class TJacquardDesign;
class TPointPaperPalette;
class TSelvedgeGrid;
class TZDataBitMap;
class TDibImage;
class TWhisperSplitter;
class TZImageBox;
struct TCellRect;

class TFormTranslator;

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

  // The card side ("Armure Finale"): the card, its pick and end strips and
  // the selvedge map, at CartonZoom cells.
  TDrawDown* ZArmure() const { return zArmure_; }
  TDrawDown* ZCarton() const { return zCarton_; }
  TDrawDown* ZRentrage() const { return zRentrage_; }
  TDrawDown* ZLisieres() const { return zLisieres_; }
  QWidget* PanelArmure() const { return panelArmure_; }
  QDockWidget* FinalWeaveTB() const { return finalWeaveTB_; }
  // The card's tool bar, for the tools of the card that come with their own
  // panels (the float search adds its buttons here).
  QToolBar* CardToolBar() const { return cardBar_; }
  QSlider* BlendTB() const { return blendBar_; }
  QSlider* ZoomArmure() const { return cardZoomBar_; }
  QAction* ActLockWeave() const { return lockWeave_; }
  QAction* ActShowJacquardInColor() const { return inColour_; }
  QAction* ActBlendCarton() const { return blend_; }
  QAction* ActGlobalvueWeave() const { return globalWeaveView_; }
  QAction* ActMoveWeave() const { return moveWeave_; }
  QWidget* WeaveGlobalPanel() const { return weaveGlobalPanel_; }
  TZImageBox* ZGlobalWeave() const { return zGlobalWeave_; }
  int CartonZoom() const { return cartonZoom_; }
  void SetCartonZoom(int zoom);
  TCardLook CardLook() const;
  void LayoutCartonViews();
  void RefreshCartonViews() override;
  void DrawCartonView();
  void DrawPickStripView();
  void DrawEndStripView();
  void DrawSelvedgeView();
  void CentreCartonViewOn(int x, int y);
  void SetWeaveOverviewVisible(bool visible);
  void WeaveOverviewDragBy(int dx, int dy);
  // A library weave dropped on card cell (x, pick y); false when refused.
  bool DropCardWeave(int x, int y, const std::string& name, const TBytes& picture);
  // Another tool's marks over the card, painted after its grid; the tool
  // redraws them through OnCartonViewDrawn when the card was drawn again.
  void SetCartonOverlay(std::function<void(TDrawDown*, QPainter&)> overlay);
  std::function<void()> OnCartonViewDrawn;
  // A press on the card while ActMoveWeave is checked (the area whose weave moves).
  std::function<void(int x, int y)> OnAreaPress;
  // A library weave for design colour (or the single weave of shaded and
  // photo designs), as both drops give it; false when unreadable.
  bool PutDroppedWeave(int colour, const std::string& name, const TBytes& picture);

  // The selvedge weaves ("Lisieres").
  QDockWidget* LisieresPanel() const { return lisieresPanel_; }
  TSelvedgeGrid* LisiereGrid() const { return lisiereGrid_; }
  QMenu* PopupLisieres() const { return popupLisieres_; }
  QAction* ActShowLisieres() const { return showLisieres_; }
  QAction* ActDeleteAllSelvedges() const { return deleteSelvedges_; }
  QAction* ActDoubleSelvedgesOnRegulator() const { return doubleSelvedges_; }
  QAction* ActInvertWeaveLisiere() const { return invertLisiere_; }
  QAction* ActFlipWeaveLisiere() const { return flipLisiere_; }
  QAction* ActMirrorWeaveLisiere() const { return mirrorLisiere_; }
  QAction* ActModifWeaveLisiere() const { return modifLisiere_; }
  QAction* ActMoveWeaveFromLisiere() const { return moveFromLisiere_; }
  QComboBox* LisiereWeaveNameFindEdit() const { return lisiereNameEdit_; }
  // The selvedge row (1..16) the popup acts on.
  int PopupSelvedgeRow() const { return popupSelvedgeRow_; }
  void SetPopupSelvedgeRow(int row) { popupSelvedgeRow_ = row; }
  void RefreshSelvedgeThumbnails();
  void BuildSelvedgeThumbnail(int k, int width, int height);
  bool AssignSelvedgeWeaveByName(const std::string& name);
  // A library picture (or, when null, selvedge row fromRow's weave) onto selvedge row row (1..16).
  void DropSelvedgeWeave(int row, const TBytes* picture, int fromRow);
  void RegenerateSelvedges();
  // The weave the start-point arrows move (the lisage issue brings the arrows).
  bool MoveFromSelvedge() const { return moveFromSelvedge_; }
  int MovedSelvedge() const { return movedSelvedge_; }
  QWidget* MoveWeavePanel() const { return moveWeavePanel_; }

  // The weave editor, modal: the weave to edit (empty for a new one) and its
  // name in, the edited weave out (null after Cancel). Tests replace it.
  std::function<std::unique_ptr<TZDataBitMap>(std::unique_ptr<TZDataBitMap>, std::string& name)> EditWeave;

  // The lisage ("Lisage"): the grid Grid1 of weaves per colour, warp and
  // lat, its popup, and the name choices through the weave library.
  QDockWidget* LisageTb() const { return lisageTb_; }
  TLisageGrid* Grid1() const { return grid1_; }
  QMenu* PopupLisage() const { return popupLisage_; }
  // An action of the lisage, the popup, the start-point or area arrows or
  // the compound preview, by its object name ("ActResetlisage").
  QAction* LisageAction(const char* name) const;
  QLineEdit* WeaveNameEdit() const { return weaveNameEdit_; }
  QComboBox* WeaveNameFindEdit() const { return weaveNameFindEdit_; }
  void BuildLisageGrid() override;
  void RepaintJacquardGrid() override;
  void BuildCellThumbnail(int colour, int warp, int height, int width, int lat);
  const QImage& CellThumbnail(int colour, int warp, int lat) const;
  void FillWeaveNameList();
  bool AssignCellWeaveByName(const std::string& name);
  // The editor's text of a link cell (the spin's value or typed).
  void ApplyLisageLinkEdit(int column, int row, const QString& text);
  // A drop on grid cell (column, row): a library weave, another cell, or a memo's text.
  void DropOnLisageCell(int column, int row, const QMimeData* data, bool leftShift);
  // Ctrl on a weave cell: the colour-shade flag.
  void LisageCtrlPress(int column, int row);
  // The cell the popup acts on, as a right click sets it.
  void SetPopupCell(int column, int row);
  TLisageCellRef PopupWeaveCell() const;
  // The drag picture of a cell weave: 32 x 32, red where the weave is not white.
  QImage LisageDragPicture(const TLisageCellRef& cell) const;
  // The lisage on pages: every cell framed, weaves with their names and points.
  void PrintLisage(QPagedPaintDevice& device);
  void PaintLisagePrint(QPainter& p, QSize page, const std::function<bool()>& newPage);
  // ActPrintLisage after its print dialog: the preview, with the grid white meanwhile.
  void PreviewLisagePrint(class QPrinter& printer);
  // The weave editor in multi-layer mode for a colour's resulting weave:
  // the resulting weave out (null after Cancel). Tests replace it.
  std::function<std::unique_ptr<TZDataBitMap>(int colour, std::string& name)> EditResultingWeave;

  // Start points ("Point de départ"): the four arrows of MoveWeavePanel move
  // the weave chosen from the lisage popup or the selvedge popup; the cell
  // is kept, its weave looked up at each press.
  void MoveWeaveStart(int tag);
  void UpdateMoveArrows();
  // The area tool: a press on the card with ActMoveWeave checked, and the area arrows.
  QWidget* MoveWeaveAreaPanel() const { return moveWeaveAreaPanel_; }
  void AreaPress(int x, int pick);
  void MoveWeaveArea(int tag);
  const TAreaMove& Area() const { return area_; }

  // The compound-weave preview ("Armure").
  QDockWidget* CompoundWeaveTB() const { return compoundWeaveTb_; }
  QLineEdit* WarpEdit() const { return warpEdit_; }
  QLineEdit* WeftEdit() const { return weftEdit_; }
  QTabWidget* CompoundTab() const { return compoundTab_; }
  TZImageBox* ZMulticouche() const { return zMulticouche_; }
  QWidget* PanelRendu3D1() const { return panelRendu3D_; }
  QSlider* SeparationTB() const { return separationBar_; }
  // Grid1ClickCell on a colour's button cell; false after IDS_10.
  bool OpenCompoundPreview(int colour);
  void CreateResultLayer();
  const TZDataBitMap& ResultLayer() const { return *resultLayer_; }
  int ResultColour() const { return resultColour_; }
  // The 3D view: its maker (null while the 3D views are not there: the tab
  // stays disabled) and the object once made.
  std::function<std::unique_ptr<TFabric3DObject>()> Create3DView;
  TFabric3DObject* Fabric3D() const { return fabric3D_.get(); }
  void Show3DView();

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
  void BuildRightPanel();
  void BuildSelvedgePanel();
  void BuildLisagePanel();
  void BuildLisagePopup();
  void BuildMovePanels();
  void BuildCompoundPreview();
  void LisageCellsChanged(const std::vector<TLisageCellRef>& cells, bool regenerate);
  void LisageRegenerate();
  void UpdateLisageActions();
  TDibImage* MovedWeave() const;
  void Update3DActions();
  void BuildWeaveOverview();
  void ConnectCardViews();
  void CardPress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  void CardRelease(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
  TCardStripInput CardStripInput() const;
  void PaintCartonGrid(TDrawDown* v, QPainter& p, int stage);
  void PaintPickStripGrid(QPainter& p, int stage);
  void PaintEndStripGrid(QPainter& p, int stage);
  void PaintWeaveOverviewRect();
  void SelvedgeWeaveChanged(int k);
  void UpdateCardActions();
  void PendingLayouts();
  void BuildOverview();
  // An overview: a tool window with its zoom bar over a picture box, on
  // which the view's rectangle is drawn and dragged to scroll the view.
  struct TOverviewNames {
    const char* Panel;
    const char* Box;
    const char* ZoomIn;
    const char* ZoomOut;
    const char* Fit;
  };
  void BuildOverviewPanel(const TOverviewNames& names, int top, QWidget*& panel, TZImageBox*& box, bool& dragging,
                          int& dragX, int& dragY, std::function<TCellRect()> viewRect,
                          std::function<void(int, int)> dragBy);
  static void PaintOverviewFrame(TZImageBox* box, const QWidget* panel, const TCellRect& r);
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
  bool PaintGridCells(TDrawDown* v, QPainter& p, QImage& cache, bool withGrid = true);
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
  QMainWindow* rightDocks_ = nullptr;
  QMainWindow* leftDocks_ = nullptr;
  QDockWidget* finalWeaveTB_ = nullptr;
  QWidget* panelArmure_ = nullptr;
  QToolBar* cardBar_ = nullptr;
  TDrawDown* zArmure_ = nullptr;
  TDrawDown* zCarton_ = nullptr;
  TDrawDown* zRentrage_ = nullptr;
  TDrawDown* zLisieres_ = nullptr;
  QSlider* cardZoomBar_ = nullptr;
  QSlider* blendBar_ = nullptr;
  QAction* lockWeave_ = nullptr;
  QAction* inColour_ = nullptr;
  QAction* blend_ = nullptr;
  QAction* globalWeaveView_ = nullptr;
  QAction* moveWeave_ = nullptr;
  QWidget* weaveGlobalPanel_ = nullptr;
  TZImageBox* zGlobalWeave_ = nullptr;
  bool weaveDragging_ = false;
  int weaveDragX_ = 0, weaveDragY_ = 0;
  int cartonZoom_ = 10;
  int cardLaidOutEnds_ = -1, cardLaidOutPicks_ = -1, laidOutSelvedgeWidth_ = 0;
  QPoint lastPickCell_;
  Qt::MouseButton cardHeld_ = Qt::NoButton;
  Qt::MouseButton pickHeld_ = Qt::NoButton;
  Qt::MouseButton endHeld_ = Qt::NoButton;
  QImage cardCells_, pickStripCells_, endStripCells_, selvedgeCells_;
  std::function<void(TDrawDown*, QPainter&)> cartonOverlay_;
  bool splitterMoving_ = false, designLayoutPending_ = false, cartonLayoutPending_ = false;
  QDockWidget* lisieresPanel_ = nullptr;
  TSelvedgeGrid* lisiereGrid_ = nullptr;
  QMenu* popupLisieres_ = nullptr;
  QAction* showLisieres_ = nullptr;
  QAction* deleteSelvedges_ = nullptr;
  QAction* doubleSelvedges_ = nullptr;
  QAction* invertLisiere_ = nullptr;
  QAction* flipLisiere_ = nullptr;
  QAction* mirrorLisiere_ = nullptr;
  QAction* modifLisiere_ = nullptr;
  QAction* moveFromLisiere_ = nullptr;
  QComboBox* lisiereNameEdit_ = nullptr;
  int popupSelvedgeRow_ = 0;
  bool moveFromSelvedge_ = false;
  int movedSelvedge_ = -1;
  QWidget* moveWeavePanel_ = nullptr;
  std::map<std::uint64_t, QImage> numberStamps_;
  QDockWidget* lisageTb_ = nullptr;
  TLisageGrid* grid1_ = nullptr;
  QMenu* popupLisage_ = nullptr;
  QLineEdit* weaveNameEdit_ = nullptr;
  QComboBox* weaveNameFindEdit_ = nullptr;
  std::map<std::string, QAction*> lisageActions_;
  std::vector<QImage> cellThumbnails_;
  std::vector<const TDibImage*> thumbnailSources_;
  QPoint popupCell_{-1, -1};
  TLisageCellRef movedCell_;
  bool movingWeave_ = false;
  QWidget* moveWeaveAreaPanel_ = nullptr;
  TAreaMove area_;
  QDockWidget* compoundWeaveTb_ = nullptr;
  QLineEdit* warpEdit_ = nullptr;
  QLineEdit* weftEdit_ = nullptr;
  QTabWidget* compoundTab_ = nullptr;
  TZImageBox* zMulticouche_ = nullptr;
  QWidget* panelRendu3D_ = nullptr;
  QSlider* separationBar_ = nullptr;
  std::unique_ptr<TZDataBitMap> resultLayer_;
  int resultColour_ = 0;
  std::vector<int> compoundWarpSequence_, compoundWeftSequence_;
  std::unique_ptr<TFabric3DObject> fabric3D_;
  // The window's captions and hints, following the program's language.
  std::unique_ptr<TFormTranslator> texts_;
  void BuildTranslator();
};

extern QPointer<TJacquardFrom> JacquardForm;

// The maker that each point-paper window made from now on takes as its
// Create3DView; the 3D views install it at start-up (they live above this
// library). Unset, the windows have no 3D view.
std::function<std::unique_ptr<TFabric3DObject>()>& Jacquard3DObjectMaker();
