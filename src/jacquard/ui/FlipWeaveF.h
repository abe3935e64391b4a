// The weave library browser and weave editor: a modal dialog with the
// library list and the editing view of one weave ("Géneral"), and the
// multi-layer composition ("Multicouches"). Callers hand a weave over (or
// none) and take one back after OK; Cancel hands nothing back.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/FabricTypes.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRegionLayer.h"
#include "jacquard/LayerComposition.h"
#include "jacquard/UndoRedo.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeaveTransforms.h"

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDM;
class TLayerGridWidget;
class TWeave3DHost;
class QSlider;
class TWeaveTileList;
class TZDataBitMap;
class TZImageBox;
class TZImageRectLayer;

// The weave name last shown in the editor, for the whole program.
std::string& LastWeaveName();

// The thumbnail of a base weave at the target height (cells red when the warp
// is up, white otherwise, outlined in black); small weaves keep 8 pixels a cell.
QImage LayerThumbnail(const TZDataBitMap& weave, int target = 44);
// A picture of any depth as a weave: grey, then 128 and above weft up.
// False with a reason (weave untouched) when unreadable or too large.
bool ImportWeavePicture(const std::string& path, TZDataBitMap& weave, std::string& error);
// The weave as a .bmp, written to a temporary file renamed over path.
bool ExportWeavePicture(const std::string& path, const TZDataBitMap& weave);

class TFlipWeaveForm : public QDialog {
  Q_OBJECT
public:
  // exchange: null when the caller wants no weave back; else empty or the
  // weave to edit (8-bit, one byte a cell).
  TFlipWeaveForm(TDM& dm, std::unique_ptr<TZDataBitMap> exchange, QWidget* parent = nullptr);
  ~TFlipWeaveForm() override;

  bool LibraryMode = false;
  bool MultiLayerMode = false;
  // Opens on the multi-layer tab ("Multicouches").
  void ShowMultiLayerTab();

  // After OK the caller's weave (null when none was wanted); null after Cancel.
  std::unique_ptr<TZDataBitMap> TakeExchangeWeave() { return std::move(exchange_); }

  TZDataBitMap& Weave() { return *weave_; }
  TUndoRedo& UndoRing() { return undo_; }
  TLayerComposition& Layers() { return layers_; }
  TWeaveLibrary& Library() { return library_; }
  TZImageBox& EditView() { return *zArmure_; }
  TZImageBox& ResultView() { return *zMulticouche_; }
  TZImageRectLayer& SelectionLayer() { return *selLayer_; }
  TLayerGridWidget& LayerGrid() { return *layerGrid_; }
  TWeaveTileList& WeaveList() { return *weaveList_; }
  TWeaveTileList& LayerWeaveList() { return *layerList_; }
  QAction* Action(const char* name) const;
  QPushButton* OkButton() const { return okBtn_; }

  int SelLeft = 0, SelTop = 0, SelRight = 0, SelBottom = 0;
  int LastCellX = -1, LastCellY = -1;

  // The idle update of the actions' enabled states and the selection reset.
  void UpdateActions();
  // Shows the edited weave after it changed size or cells.
  void ShowWeave();
  // Clears the ring and pushes the weave as its first snapshot.
  void RestartHistory();
  // The layer's rectangle in cells; updates the selection and the status text.
  void SelectionChanged();
  void Copy();
  void Crop();
  void Paste();
  void OpenLibraryWeave();
  void InjectIntoFabric();
  void ImportPicture();
  void ExportPicture();
  void Compose();
  void UseResult();
  void RebuildLayerGrid();
  // A tile's or a cell's weave dropped on grid cell (warp, weft).
  void DropLibraryWeave(int warp, int weft, const TBytes& picture);
  void DropGridCell(int fromWarp, int fromWeft, int warp, int weft);
  // Set-up for the point-paper form.
  void SetYarnMaps(const class TJacquardDesign& design, int colour) { layers_.SetYarnMaps(design, colour); }
  void SetLayerCounts(int colour, int warpYarns, int weftYarns);
  void SetWarpColor(int index, TColor colour);
  void SetWeftColor(int index, TColor colour);
  bool SetLayerWeaveFromDib(int warp, int weft, const class TDibImage& image);
  const QImage& Thumbnail(int warp, int weft);
  void RebuildThumbnail(int warp, int weft);
  void SetEnlarge(int value);
  bool MarkerViewOn() const;
  // The colour dialog; tests answer it.
  std::function<std::optional<TColor>(TColor)> PickColour;

  // Mouse on the editing and result views, in bitmap units.
  void EditMouseDown(int button, double x, double y);
  void EditMouseMove(unsigned shift, double x, double y);
  void EditMouseUp();
  void ResultMouse(bool down, unsigned shift, int button, double x, double y);
  QString PositionText() const;
  // The 3D view beside the tabs: null without a 3D view maker installed.
  TWeave3DHost* Host3D() const { return host3D_.get(); }
  // Act3DView: makes the view on first use and shows the active tab's weave.
  void Show3DView();
  void ShowWeaveIn3D();
  void ShowResultIn3D();

protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

private:
  void BuildGeneralTab(QWidget* page);
  void BuildMultiLayerTab(QWidget* page);
  QAction* AddAction(const char* name, const QString& caption, std::function<void()> run);
  void Edited();  // repaint and push
  bool RasterHoldsWeave() const;
  void PaintCell(int x, int y, unsigned shift);
  bool ClipSelection(int& w, int& h);
  void RefreshNames();
  void FillLibraryLists();
  void ApplyTransform(const std::function<void(TZDataBitMap&)>& op, bool newHistory);
  void PaintResultMarkers();
  void LayerMenu(int warp, int weft, QPoint global);
  void ChangeFloatColour(bool weft);
  void LayerTransform(const std::function<void(TZDataBitMap&)>& op);
  QWidget* Build3DPane();
  // A painted cell or a new result shows in the 3D view.
  void Update3DView();

  TDM& dm_;
  std::unique_ptr<TZDataBitMap> exchange_;
  std::unique_ptr<TZDataBitMap> weave_, clip_;
  int clipWidth_ = 0, clipHeight_ = 0;
  bool shown_ = false;
  bool listClicked_ = false;
  bool snapping_ = false;
  TUndoRedo undo_;
  TWeaveLibrary library_;
  TLayerComposition layers_;
  std::array<std::array<QImage, TLayerComposition::MaxYarns>, TLayerComposition::MaxYarns> thumbs_;
  int popupCol_ = 0, popupRow_ = 0;

  QTabWidget* tabs_ = nullptr;
  TZImageBox* zArmure_ = nullptr;
  TZImageBox* zMulticouche_ = nullptr;
  std::unique_ptr<TZImageRectLayer> selLayer_;
  QLabel* posLabel_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
  QSpinBox* nbCadres_ = nullptr;
  QSpinBox* nbDuites_ = nullptr;
  QSpinBox* decal_ = nullptr;
  QSpinBox* spreadX_ = nullptr;
  QSpinBox* spreadY_ = nullptr;
  QSpinBox* nbChaine_ = nullptr;
  QSpinBox* nbTrame_ = nullptr;
  QSpinBox* enlarge_ = nullptr;
  QLineEdit* chaineEdit_ = nullptr;
  QLineEdit* trameEdit_ = nullptr;
  QComboBox* weaveNameEdit_ = nullptr;
  QComboBox* layerWeaveEdit_ = nullptr;
  TWeaveTileList* weaveList_ = nullptr;
  TWeaveTileList* layerList_ = nullptr;
  TLayerGridWidget* layerGrid_ = nullptr;
  std::unique_ptr<TWeave3DHost> host3D_;
  QSpinBox* factorEdit_ = nullptr;
  QSlider* separationTB_ = nullptr;
};
