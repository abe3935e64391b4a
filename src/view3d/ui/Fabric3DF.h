// The fabric 3D view dialog ("Vue 3D du tissu"): the open fabric as a woven
// sample, drawn by the 3D fabric engine on a host panel, with the layer,
// side and turn commands, the layer separation and the mesh quality.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "view3d/Orvel3DEngine.h"

class QAction;
class QSlider;
class TFormTranslator;
class QSpinBox;
class TDM;
class TPanelRendu3D;

class TFabric3DForm : public QDialog {
  Q_OBJECT
public:
  TFabric3DForm(TDM& dm, QWidget* parent = nullptr);
  ~TFabric3DForm() override;

  // Act3DView: makes the engine on first use, then feeds the fabric.
  void Show3DView();
  TOrvel3DEngine* Engine() const { return engine_.get(); }
  TPanelRendu3D* Host() const { return panel_; }
  int RepeatLimitX = 0, RepeatLimitY = 0;
  // "Vexa-Weave.ini" in the per-user product folder.
  std::string SettingsFile() const;
  void UpdateActions();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  QAction* AddAction(const char* name, const char* caption, std::function<void()> run);
  QSpinBox* AddEdit(const char* name, int low, int high, int value);

  TDM& dm_;
  std::unique_ptr<TOrvel3DEngine> engine_;
  std::unique_ptr<TFormTranslator> translator_;
  TPanelRendu3D* panel_ = nullptr;
  QSlider* separationTB_ = nullptr;
  QSpinBox* sommets_ = nullptr;
  QSpinBox* segments_ = nullptr;
  QSpinBox* departX_ = nullptr;
  QSpinBox* departY_ = nullptr;
  QSpinBox* larg_ = nullptr;
  QSpinBox* haut_ = nullptr;
};

// The dialog while it is open; null otherwise.
TFabric3DForm*& Fabric3DForm();
