/*
 * Hosts the 3D fabric engine in a dialog and turns toolbar, slider and mouse input into engine
 * calls. The constructor makes no engine; the first successful Show3DView does, so the panel,
 * slider and action handlers test engine_ and do nothing before that. Show3DView reads the spin
 * boxes and sends the document's fabric, so a changed box counts only from its next run.
 * closeEvent drops the engine and saves the two repeat limits, which the next dialog reads back.
 */
#include "view3d/ui/Fabric3DF.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/IniFile.h"
#include "platform/DelphiMath.h"
#include "frame/FormTranslator.h"
#include "frame/ui/ScreenRoom.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"
#include "view3d/ui/Weave3DView.h"

namespace {
// Shared by the constructor's reads and closeEvent's writes; both must use the same section or the
// saved limits are not found again.
constexpr const char* Section = "3D Fabric";


}  // namespace

// Returned by reference so that the constructor can store itself here and the destructor can clear
// it.
TFabric3DForm*& Fabric3DForm() {
  static TFabric3DForm* form = nullptr;
  return form;
}

TFabric3DForm::TFabric3DForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("Fabric3DForm");
  translator_ = std::make_unique<TFormTranslator>("Fabric3DForm");
  translator_->Add("Caption", "Vue 3D du tissu", [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  auto label = [this](const char* key, const char* french) {
    auto* l = new QLabel(this);
    l->setObjectName(key);
    translator_->Add(key, french, [l](const std::string& t) { l->setText(QString::fromStdString(t)); });
    return l;
  };
  // Closing destroys the dialog, so the next opening starts from the constructor's values, apart
  // from the two limits kept in the ini file.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar3D");
  bar->addAction(AddAction("Act3DView", "Vue 3D", [this] { Show3DView(); }));
  auto* group = new QActionGroup(this);
  const std::pair<const char*, const char*> layers[] = {
      {"ActOneLayer", "Monocouche"}, {"ActDoubleLayer", "Double couche"}, {"ActTripleLayer", "Triple couche"}};
  // The index is also the mode given to SetLayerMode: 0 for one layer, 1 for two, 2 for three. The
  // order of the table therefore matters.
  for (int tag = 0; tag < 3; ++tag) {
    QAction* a = AddAction(layers[tag].first, layers[tag].second, [this, tag] {
      if (!engine_) return;
      engine_->SetLayerMode(tag);
      engine_->BuildFabric();
    });
    a->setCheckable(true);
    a->setChecked(tag == 0);
    // An action group is exclusive by default, so checking one layer action unchecks the other
    // two.
    group->addAction(a);
    bar->addAction(a);
  }
  bar->addAction(AddAction("ActFrontSide", "Face Avant", [this] {
    if (engine_) engine_->ShowFrontSide();
  }));
  bar->addAction(AddAction("ActBackSide", "Face Arriere", [this] {
    if (engine_) engine_->ShowBackSide();
  }));
  bar->addAction(AddAction("ActRotateFabric", "Tourner le tissu", [this] {
    if (!engine_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    engine_->RotateFabric(true);
    QApplication::restoreOverrideCursor();
  }));
  bar->addWidget(label("SeparationLabel", "Ecartement"));
  separationTB_ = new QSlider(Qt::Horizontal, this);
  separationTB_->setObjectName("SeparationTB");
  // The slider holds tenths, since it only has whole positions: 1 to 200 stands for 0.1 to 20.0,
  // and the start value 10 for 1.0.
  separationTB_->setRange(1, 200);
  separationTB_->setValue(10);
  separationTB_->setPageStep(20);
  separationTB_->setTickInterval(20);
  separationTB_->setTickPosition(QSlider::TicksBelow);
  separationTB_->setMinimumWidth(160);
  connect(separationTB_, &QSlider::valueChanged, this, [this](int v) {
    if (!engine_) return;
    engine_->SetSeparation(v / 10.0f);
    engine_->BuildFabric();
  });
  // The engine is told that a drag is under way until the release, which clears the flag and
  // renders once more, so the last picture is not one drawn in the moving state.
  connect(separationTB_, &QSlider::sliderPressed, this, [this] {
    if (engine_) engine_->SetMoving(true);
  });
  connect(separationTB_, &QSlider::sliderReleased, this, [this] {
    if (!engine_) return;
    engine_->SetMoving(false);
    engine_->Render();
  });
  bar->addWidget(separationTB_);
  root->addWidget(bar);

  panel_ = new TPanelRendu3D(this);
  panel_->setObjectName("PanelRendu3D1");
  panel_->setMinimumSize(300, 240);
  panel_->On3DPaint = [this] {
    if (engine_) engine_->Render();
  };
  panel_->OnResize = [this](int w, int h) {
    if (engine_) engine_->Resize(w, h);
  };
  panel_->OnMouseDown = [this](QMouseEvent* e) {
    if (engine_) engine_->MouseDown(View3DButton(*e), View3DShiftState(*e), int(e->position().x()), int(e->position().y()));
  };
  panel_->OnMouseMove = [this](QMouseEvent* e) {
    if (engine_) engine_->MouseMove(View3DShiftState(*e), int(e->position().x()), int(e->position().y()));
  };
  panel_->OnMouseUp = [this](QMouseEvent* e) {
    if (!engine_) return;
    const TShiftState s = View3DShiftState(*e);
    // Alt is tested before Ctrl, so a release with both held zooms out. A release with either key
    // is a zoom and is not passed on as a mouse up.
    if (s & ssAlt)
      engine_->ZoomOut();
    else if (s & ssCtrl)
      engine_->ZoomIn();
    else
      engine_->MouseUp(View3DButton(*e), s, int(e->position().x()), int(e->position().y()));
  };
  root->addWidget(panel_, 1);

  auto* quality = new QToolBar(this);
  quality->setObjectName("QualityBar");
  quality->addWidget(label("QualityLabel", "Qualité :"));
  // Adds a caption and its spin box to the quality bar. The caption's key is the box's name plus
  // "Label", for example "LargEditLabel".
  auto edit = [&](const char* caption, const char* name, int low, int high, int value) {
    // A gap before each caption, so that it does not run into the box before it.
    QLabel* l = label((std::string(name) + "Label").c_str(), caption);
    l->setContentsMargins(8, 0, 3, 0);
    quality->addWidget(l);
    QSpinBox* s = AddEdit(name, low, high, value);
    quality->addWidget(s);
    return s;
  };
  const TIniFile ini(SettingsFile());
  sommets_ = edit("NB sommets", "NBSommetsEdit", 2, 20, 5);
  segments_ = edit("NB Segments", "NBSegmentsEdit", 2, 20, 5);
  // Start thread and start pick count from 1 for the user; Show3DView subtracts 1 before the
  // engine gets them.
  departX_ = edit("Depart Fil", "DepartXEdit", 1, 100000, 1);
  departY_ = edit("Depart duite", "DepartYEdit", 1, 100000, 1);
  // The stored limit is clamped while still a long long, so a huge value in the file cannot wrap
  // when narrowed to int: 50000 becomes 10000, and 0 becomes 2.
  larg_ = edit("Limite Largeur", "LargEdit", 2, 10000,
               int(std::clamp<long long>(ini.ReadInteger(Section, "Max Repeat X", 300), 2, 10000)));
  haut_ = edit("Limite Hauteur", "HautEdit", 2, 10000,
               int(std::clamp<long long>(ini.ReadInteger(Section, "Max Repeat Y", 300), 2, 10000)));
  root->addWidget(quality);
  translator_->Attach();
  ResizeWithinScreen(*this, QSize(1040, 680));
  // There is no engine yet, so this greys out the layer, side and turn actions and leaves only
  // Act3DView usable.
  UpdateActions();
  Fabric3DForm() = this;
}

// The engine goes first, while the panel it draws on still exists; child widgets are deleted
// later, by the base destructor. The pointer is cleared only if it still names this dialog.
TFabric3DForm::~TFabric3DForm() {
  engine_.reset();
  if (Fabric3DForm() == this) Fabric3DForm() = nullptr;
}

std::string TFabric3DForm::SettingsFile() const { return dm_.Settings.AppDataProductFolder + "Vexa-Weave.ini"; }

// Each command is followed by UpdateActions, so the command that makes the engine also enables the
// actions that need it. The object name set here is what UpdateActions searches by.
QAction* TFabric3DForm::AddAction(const char* name, const char* caption, std::function<void()> run) {
  auto* a = new QAction(this);
  a->setObjectName(name);
  translator_->Add(name, caption, [a](const std::string& t) { a->setText(QString::fromStdString(t)); });
  connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
    run();
    UpdateActions();
  });
  return a;
}

QSpinBox* TFabric3DForm::AddEdit(const char* name, int low, int high, int value) {
  auto* s = new QSpinBox(this);
  s->setObjectName(name);
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

// Finds the actions by object name, so a renamed action would silently drop out of the enabling.
void TFabric3DForm::UpdateActions() {
  for (auto name : {"ActOneLayer", "ActDoubleLayer", "ActTripleLayer", "ActFrontSide", "ActBackSide", "ActRotateFabric"})
    if (auto* a = findChild<QAction*>(name)) a->setEnabled(engine_ != nullptr);
}

// Can be run again at will: the engine is made once, while the limits, start point, mesh quality
// and fabric are read afresh on each call.
void TFabric3DForm::Show3DView() {
  const TFabricDocument& d = dm_.Doc();
  RepeatLimitX = Fabric3DRepeatLimit(d.WarpRepeat, d.DraftingRepeat, larg_->value());
  RepeatLimitY = Fabric3DRepeatLimit(d.WeftRepeat, d.PegPlanPicks, haut_->value());
  if (!engine_ && Orvel3DLoaded()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor is a stack, so it has to be restored on the exception path too before
    // the exception goes on to the caller.
    try {
      engine_ = CreateOrvel3Dinstance();
      if (engine_) {
        TPanelRendu3D* panel = panel_;
        engine_->Init(
            [panel] {
              // The table must be installed before the context is asked for, because
              // CreateRenderingContext returns null without it.
              InitGLCallTable();
              return CreateRenderingContext(true, panel, nullptr);
            },
            panel_->width(), panel_->height());
        engine_->Resize(panel_->width(), panel_->height());
        // Slider moves made before the engine existed were ignored, so the separation is taken
        // from the slider's present position.
        engine_->SetParameters(0, 0, 300.0f, 1.3f, 1.0f, 1.0f, separationTB_->value() / 10.0f);
        engine_->FitZoom(RepeatLimitX, RepeatLimitY);
      }
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
  }
  // Still null when the engine library is not loaded or gave no instance; the fabric is then not
  // sent and the actions stay disabled.
  if (!engine_) return;
  engine_->SetStartPoint(departX_->value() - 1, departY_->value() - 1);
  SendFabricTo3DView(dm_, *engine_, sommets_->value(), segments_->value(), RepeatLimitX, RepeatLimitY);
  UpdateActions();
}

// With the engine gone, a late paint or mouse event finds engine_ null and does nothing. The
// limits are read from the boxes, so a changed limit is saved even if the view was never refreshed
// with it.
void TFabric3DForm::closeEvent(QCloseEvent* e) {
  engine_.reset();
  TIniFile ini(SettingsFile());
  ini.WriteInteger(Section, "Max Repeat X", larg_->value());
  ini.WriteInteger(Section, "Max Repeat Y", haut_->value());
  ini.UpdateFile();
  UpdateActions();
  QDialog::closeEvent(e);
}
