// "Assistant fil virtuel": the designer of one virtual yarn of one
// colourway. It edits a copy of the yarn's record, previews the generated
// picture with its hairs, reads and writes virtual-yarn files, and on OK
// writes the definition back and rebuilds the yarn's pictures. Modeless,
// one instance.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "document/ParamYarnImage.h"
#include "document/formats/VirtualYarnFile.h"
#include "simulation/VirtualYarnDesign.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TDM;
class TDibImage;
class TDistordedYarn;
class TFormTranslator;
class TProcessedYarn;

// Opens the virtual-yarn designer on one yarn, or reloads the open one.
// warp: the warp yarn (else weft); colourway and slot 0-based.
void OpenVirtualYarnDesigner(TDM& dm, bool warp, int colourway, int slot, QWidget* parent = nullptr);

// A picture shown at a scale, smoothed.
class TYarnPictureView : public QWidget {
public:
  explicit TYarnPictureView(double scale, QWidget* parent = nullptr);
  // A 32-bit display-RGB picture (blue, green, red, alpha bytes).
  void SetPicture(const TDibImage& picture);
  const QImage& Picture() const { return image_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  double scale_;
  QImage image_;
};

// A colour slot's swatch: accepts drops from the colour atlas's list and
// opens the picker on a click.
class TYarnColourSwatch : public QWidget {
public:
  TYarnColourSwatch(int index, QWidget* parent);
  int Index() const { return index_; }
  void SetColour(const QColor& c);
  QColor Colour() const { return colour_; }
  std::function<void(int index, int libraryIndex)> Dropped;
  std::function<void(int index)> Clicked;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  int index_;
  QColor colour_;
};

class TVirtualYarnform : public QWidget {
  Q_OBJECT
public:
  explicit TVirtualYarnform(TDM& dm, QWidget* parent = nullptr);
  ~TVirtualYarnform() override;

  // Controls from the work record; record from the controls.
  void LoadYarnParams();
  void StoreYarnParams(bool withoutName);
  // The values the controls show, and showing values (of a record or a file).
  TVirtualYarnValues ControlValues() const;
  void ShowValues(const TVirtualYarnValues& values);

  void Preview();
  void Simulate();
  void Ok();
  // The virtual-yarn file: asked through the user interface; false when
  // nothing was read or written (cancelled, refused, failed).
  bool OpenFile();
  bool SaveFile();
  // Hairs from source's opaque pixels into target.
  void AddHairs(const TDibImage& source, TDibImage& target, float factor);
  // A colour into slot index (0-based): swatch painted, box ticked.
  void SetSlotColour(int index, const TLabBytes& lab);
  void AdjustColour(int index);
  void PickColour(int index);
  void DropLibraryColour(int index, int libraryIndex);

  // The modal colour picker and the colour adjustment dialog; tests replace them.
  std::function<bool(TLabBytes&)> Picker;
  std::function<bool()> AdjustDialog;

  std::array<TLabBytes, 10> Slots{};

  QTabWidget* Tabs = nullptr;
  QLineEdit* NameEdit = nullptr;
  QComboBox* YarnTypeCB = nullptr;
  QSpinBox* RangeEdit = nullptr;
  QTableWidget* GrilleMatiere = nullptr;
  QDoubleSpinBox* fil_titre = nullptr;
  QComboBox* TitreCb = nullptr;
  QSpinBox* RetorsEdit = nullptr;
  QSpinBox* fil_torsion = nullptr;
  QComboBox* TwistCB = nullptr;
  QDoubleSpinBox* fil_densite = nullptr;
  QDoubleSpinBox* fil_prix = nullptr;
  QSpinBox* ContrastEdit = nullptr;
  QSpinBox* RondeurEdit = nullptr;
  QAction* ActCompressRelief = nullptr;
  QAction* ActCompressRondeur = nullptr;
  QSpinBox* PilositeEdit = nullptr;
  QSpinBox* DensPoilEdit = nullptr;
  QCheckBox* DelavableCB = nullptr;
  QSpinBox* PrelavageEdit = nullptr;
  QSpinBox* Edit_TailleCarreau = nullptr;
  QSpinBox* EspacementEdit = nullptr;
  QCheckBox* FibreOrienteCB = nullptr;
  std::array<QCheckBox*, 10> ColorCB{};
  std::array<TYarnColourSwatch*, 10> Panel{};
  std::array<QSlider*, 10> TB{};
  std::array<QAction*, 10> ActAdjustColor{};
  QCheckBox* cbtitle = nullptr;
  TYarnPictureView* YarnPreview = nullptr;
  QSlider* TrackBar_AmplitudeHorizontale = nullptr;
  QSlider* TrackBar_AmplitudeVerticale = nullptr;
  QSlider* TrackBar_VariationVerticale = nullptr;
  TYarnPictureView* ImgView32_ImageResultat = nullptr;
  QAction* ActOpen = nullptr;
  QAction* ActsaveAs = nullptr;
  QAction* ActPreview = nullptr;
  QAction* ActSimulate = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void BuildControls();
  void HeaderFont();
  void RangeEditChange();
  void TwistCBChange();
  void YarnTypeCBChange();
  void DeformationChange();
  void PaintSlot(int index);
  void FreeModels();

  TDM& dm_;
  std::unique_ptr<TFormTranslator> translator_;
  std::unique_ptr<TDistordedYarn> sourceYarn_, targetYarn_;
  std::unique_ptr<TProcessedYarn> processed_;
};

// The open designer, or none.
extern QPointer<TVirtualYarnform> VirtualYarnform;
// The copy being edited and the slot it came from; filled by the opening.
TParamYarnImage& VirtualYarnWorkRecord();
TVirtualYarnSlot& VirtualYarnTarget();
