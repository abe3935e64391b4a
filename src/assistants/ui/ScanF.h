// "Numérisation de tissé-teints": the window in which the user paints the
// warp colour of every pixel column and the weft colour of every pixel row
// over a picture of a yarn-dyed fabric, marks where the pattern repeats or
// mirrors, and converts the marks into the fabric's warp and weft sequences.
// A child window of the main window's document area, not modal.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "assistants/ScanFabric.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QScrollArea;
class QSlider;
class TDM;
class TScanView;

class TScanForm : public QWidget {
  Q_OBJECT
public:
  explicit TScanForm(TDM& dm, QWidget* parent = nullptr);
  ~TScanForm() override;

  QAction* Command(const char* name) const;
  QLineEdit* ResolEdit() const { return resolEdit_; }
  QSlider* Slider(const char* name) const;
  QCheckBox* WarpSymmetry() const { return symchaine_; }
  QCheckBox* WeftSymmetry() const { return symtrame_; }
  const QImage& Picture() const { return picture_; }
  const QImage& WarpLayer() const { return warpLayer_; }
  const QImage& WeftLayer() const { return weftLayer_; }
  TScanAxis& Warp() { return warp_; }
  TScanAxis& Weft() { return weft_; }
  double Scale() const;

  // A picture file as the fabric to scan; false, after the message, when it cannot be read.
  bool LoadPicture(const QString& path);
  void SetPicture(const QImage& picture, int dotsPerInch);
  void ActOpenExecute();
  void ActScanExecute();
  // Mouse on the picture: column x from the left, pixel row from the top.
  void IMGFabricMouseDown(Qt::MouseButton button, int x, int pixelRow);
  void IMGFabricMouseMove(Qt::MouseButtons buttons, int x, int pixelRow);
  void ActConvertExecute();
  void DrawWarp();
  void DrawWeft();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  friend class TScanView;
  void DrawWarpLine(int x);
  void DrawWeftLine(int r);
  void UpdateCommands();
  QColor MarkColour(bool weft, int index) const;

  TDM& dm_;
  QImage picture_, warpLayer_, weftLayer_;
  TScanAxis warp_, weft_;
  bool undoPending_ = true;
  TScanView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLineEdit* resolEdit_ = nullptr;
  QCheckBox* symchaine_ = nullptr;
  QCheckBox* symtrame_ = nullptr;
};

extern QPointer<TScanForm> ScanForm;
// ActScanFabric: the window as a child of the main window's document area.
TScanForm* OpenScanForm(QWidget* documentArea, TDM& dm);
