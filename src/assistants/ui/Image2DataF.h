// "Conversion d'images en données techniques": a document window that reads
// a drafting or a peg plan of the dobby fabric from a picture of a squared
// drawing. The user opens the picture, crops it to a rectangle drawn on the
// view, flips it, gives the number of shafts and converts it.
#pragma once

#include <QWidget>
#include <memory>

#include "imaging/ZDataBitMap.h"

class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TDM;
class TMainWindow;
class TZImageBox;
class TZImageRectLayer;

class TImage2DataForm : public QWidget {
  Q_OBJECT
public:
  explicit TImage2DataForm(TDM& dm, QWidget* parent = nullptr);
  ~TImage2DataForm() override;

  TZDataBitMap& Picture() { return picture_; }
  TZImageBox& View() { return *view_; }
  TZImageRectLayer& SelectionLayer() { return *layer_; }
  QSpinBox& ShaftsEdit() { return *nbCadres_; }
  QRadioButton& DraftingKind() { return *drafting_; }
  QRadioButton& PegPlanKind() { return *pegPlan_; }
  QPushButton& ConvertButton() { return *convert_; }
  QSlider& ZoomBar() { return *zoom_; }
  bool UndoPending = true;

  // Loads a picture file as grey; false (after the message) when it is refused.
  bool OpenPicture(const std::string& path);
  void Open();
  void Scan();
  void Crop();
  void Flip(bool vertical);
  void Convert();

private:
  void ShowPicture();

  TDM& dm_;
  TZDataBitMap picture_;
  TZImageBox* view_ = nullptr;
  std::unique_ptr<TZImageRectLayer> layer_;
  QSpinBox* nbCadres_ = nullptr;
  QRadioButton* drafting_ = nullptr;
  QRadioButton* pegPlan_ = nullptr;
  QPushButton* convert_ = nullptr;
  QSlider* zoom_ = nullptr;
};

// A new converter window, maximised; it is freed when closed.
TImage2DataForm* ShowImage2DataForm(TMainWindow& form, TDM& dm);
