// "Convertisseur armure jacquard vers mise en carte": a jacquard weave
// picture, basic weaves taken from rectangles drawn on it (the region
// layer), the design found window by window and laid over the picture (the
// raster layer), cleaned, saved or imported into the point paper.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <random>
#include <vector>

#include "assistants/Depavage.h"

class QAction;
class QSlider;
class QSpinBox;
class QTableWidget;
class TDM;
class TMainWindow;
class TZDataBitMap;
class TZImageBox;
class TZRasterLayer;
class TZRegionLayer;

class TDepavageForm : public QMainWindow {
  Q_OBJECT
public:
  TDepavageForm(TMainWindow& main, TDM& dm, QWidget* parent = nullptr);
  ~TDepavageForm() override;

  TZImageBox* ZImageBox1 = nullptr;
  std::unique_ptr<TZRegionLayer> RegionLayer;
  std::unique_ptr<TZRasterLayer> ZRasterLayer1;
  QSlider* OpaciteTB = nullptr;
  QTableWidget* Grid1 = nullptr;
  QSpinBox *SeuilEdit = nullptr, *CleaningEdit = nullptr, *NBChaineEdit = nullptr, *NBTrameEdit = nullptr;
  QAction *ActOpenCard = nullptr, *ActAddWeave = nullptr, *Actprocess = nullptr, *ActBrute = nullptr;
  QAction *ActCleaning = nullptr, *ActRemoveBackGround = nullptr, *ActSave = nullptr, *ActImportIntoLisage = nullptr;

  // State the commands work on.
  const TCellMap& WeavePicture() const { return weave_; }
  const TSampleRect& SampleRect() const { return sample_; }
  const std::vector<TCellMap>& BasicWeaves() const { return weaves_; }
  const std::vector<TColor>& WeaveColours() const { return colours_; }
  const TCellMap& DesignResult() const { return design_; }
  const std::vector<TColor>& DesignPalette() const { return palette_; }
  bool HasDesign() const { return !design_.Empty(); }
  // Pixels a side of a shown cell: the picture and the layers work in shown pixels.
  int CellPixels() const { return cellPixels_; }
  bool BackgroundPresent() const { return HasDesign() && int(palette_.size()) == int(weaves_.size()) + 1; }

  void SetWeavePicture(TCellMap picture);
  bool LoadWeavePicture(const std::string& fileName);
  void ActAddWeaveExecute();
  void ActprocessExecute();
  // False when the input box was cancelled.
  bool ActRemoveBackGroundExecute();
  bool SaveDesign(const std::string& fileName);
  void ActImportIntoLisageExecute();
  void DeleteWeave(int index);
  void SetWeaveColour(int index, TColor colour);
  void UpdateActions();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FitCells();
  void RegionLayerObject();
  void ShowDesign();
  void FillGrid();
  void ShowPicture();
  void MouseOverPicture(int x, int y);

  TMainWindow& main_;
  TDM& dm_;
  TCellMap weave_, design_;
  std::unique_ptr<TZDataBitMap> pictureMap_, designMap_;
  std::vector<TCellMap> weaves_;
  std::vector<TBitmap32> thumbnails_;
  std::vector<TColor> colours_;
  std::vector<TColor> palette_;
  std::vector<int> order_;
  TSampleRect sample_;
  bool snapping_ = false;
  bool fitted_ = false;
  int cellPixels_ = 1;
  std::mt19937 random_{std::random_device{}()};
};

extern QPointer<TDepavageForm> DepavageForm;
// Creates the converter once, as a document window, and brings it forward.
TDepavageForm* ShowDepavageForm(TMainWindow& main, TDM& dm);
