/*
 * Shows the simulated cloth in a panel beside its controls, and animates it from a timer. Controls
 * change the cloth or camera in scene_ and call Redraw, which only schedules a paint; the panel
 * then calls Render through On3DPaint. The timer advances the cloth and asks for a paint only when
 * its Revision differs from the one last drawn. The face and back pictures are shared outside the
 * form: they have to be set before it is made, and LoadTextures is called again when they are
 * replaced. ReleaseScene ends it all and is reached from both closeEvent and the destructor.
 */
#include "view3d/ui/Sim3DF.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <chrono>

#include "frame/FormTranslator.h"
#include "view3d/ui/ContextsOpenGL.h"
#include "view3d/ui/PanelRendu3D.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Narrowing keeps the low, fast-changing part of the clock, so successive viewers normally get
// different seeds.
unsigned ClockSeed() {
  return unsigned(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

// Holds the open viewer, set at the end of the constructor and cleared on closing; OpenSim3DViewer
// uses it to choose between a new window and new textures.
TSim3DForm*& Sim3DForm() {
  static TSim3DForm* form = nullptr;
  return form;
}

// When set, it replaces the clock seed in the constructor, so that a test can build the same
// meshes each time.
std::optional<unsigned>& TSim3DForm::SeedForTests() {
  static std::optional<unsigned> seed;
  return seed;
}

TSim3DForm::TSim3DForm(QWidget* parent) : QWidget(parent) {
  setObjectName("Sim3DForm");
  setWindowTitle("3D Simulation");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  viewer_ = new TPanelRendu3D(this);
  viewer_->setObjectName("GLSceneViewer1");
  viewer_->setMinimumSize(200, 200);
  root->addWidget(viewer_, 1);

  auto* side = new QWidget(this);
  side->setObjectName("ControlPanel");
  side->setFixedWidth(230);
  auto* column = new QVBoxLayout(side);
  translator_ = std::make_unique<TFormTranslator>("Sim3DForm");
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, side);
    b->setObjectName(name);
    translator_->Add(name, caption, [b](const std::string& t) { b->setText(Q(t)); });
    column->addWidget(b);
    return b;
  };
  auto label = [&](const char* key, const char* caption, QWidget* owner, QLayout* into) {
    auto* l = new QLabel(caption, owner);
    translator_->Add(key, caption, [l](const std::string& t) { l->setText(Q(t)); });
    into->addWidget(l);
  };

  QPushButton* reset = button("RezetBtn", "Initialiser");
  connect(reset, &QPushButton::clicked, this, [this] { scene_.Cloth.Reset(); Redraw(); });
  const std::pair<const char*, const char*> folds[4] = {{"bdBtn", "Pli en bas à droite"},
                                                        {"hgBtn", "Pli en haut à gauche"},
                                                        {"bgBtn", "Pli en bas à gauche"},
                                                        {"hdBtn", "Pli en haut à droite"}};
  // Runs parallel to folds: entry i is the corner that button i folds, so both lists must keep the
  // same order.
  const TSim3DCorner corners[4] = {TSim3DCorner::BottomRight, TSim3DCorner::TopLeft, TSim3DCorner::BottomLeft,
                                   TSim3DCorner::TopRight};
  for (int i = 0; i < 4; ++i) {
    foldButtons_[i] = button(folds[i].first, folds[i].second);
    // The corner is copied into the handler because the array ends with the constructor.
    connect(foldButtons_[i], &QPushButton::clicked, this, [this, corner = corners[i]] {
      scene_.Cloth.FoldCorner(corner);
      Redraw();
    });
  }

  label("ZoomLabel", "Zoom :", side, column);
  zoomTb_ = AddBar("zoomTb", 1, 40, 10);
  column->addWidget(zoomTb_);
  connect(zoomTb_, &QSlider::valueChanged, this, [this](int v) { ZoomChanged(v); });

  auto* anim = new QGroupBox("Animations", side);
  anim->setObjectName("AnimRG");
  translator_->Add("AnimRG", "Animations", [anim](const std::string& t) { anim->setTitle(Q(t)); });
  auto* animLayout = new QVBoxLayout(anim);
  animRg_ = new QButtonGroup(this);
  const char* items[3] = {"Statique", "Ondulation", "Repli du tissu"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(items[i], anim);
    r->setObjectName(QString("AnimRG%1").arg(i));
    translator_->Add("AnimRG.Item" + std::to_string(i), items[i], [r](const std::string& t) { r->setText(Q(t)); });
    // The button's id is the item number that AnimationChosen receives and passes to
    // ChooseAnimation: 0 still, 1 wave, 2 fold.
    animRg_->addButton(r, i);
    animLayout->addWidget(r);
  }
  // idClicked comes only from a user's click, so this initial check starts no animation.
  animRg_->button(0)->setChecked(true);
  connect(animRg_, &QButtonGroup::idClicked, this, [this](int id) { AnimationChosen(id); });
  column->addWidget(anim);

  auto* options = new QGroupBox("Options d'animation", side);
  options->setObjectName("OptionsGB");
  translator_->Add("OptionsGB", "Options d'animation", [options](const std::string& t) { options->setTitle(Q(t)); });
  auto* optionLayout = new QVBoxLayout(options);
  label("SpeedLabel", "Vitesse :", options, optionLayout);
  speedTb_ = AddBar("SpeedTB", 2, 6, 5);
  optionLayout->addWidget(speedTb_);
  label("FreqLabel", "Fréquence :", options, optionLayout);
  freqTb_ = AddBar("FreqTB", 1, 4, 2);
  optionLayout->addWidget(freqTb_);
  label("AmpLabel", "Amplitude :", options, optionLayout);
  ampTb_ = AddBar("AmpTB", 1, 10, 6);
  optionLayout->addWidget(ampTb_);
  label("RepliLabel", "Amplitude du repli :", options, optionLayout);
  repliTb_ = AddBar("RepliTB", 1, 30, 19);
  optionLayout->addWidget(repliTb_);
  column->addWidget(options);
  column->addStretch(1);
  root->addWidget(side);
  translator_->Add("Caption", "3D Simulation", [this](const std::string& t) { setWindowTitle(Q(t)); });
  translator_->Attach();

  connect(speedTb_, &QSlider::valueChanged, this, [this](int v) { scene_.Cloth.SetSpeed(v); });
  connect(freqTb_, &QSlider::valueChanged, this, [this](int v) { scene_.Cloth.SetFrequency(v); });
  // The fold amplitude bar shares the amplitude's handler; the fold reads its position on each tick.
  connect(ampTb_, &QSlider::valueChanged, this, [this](int) { scene_.Cloth.SetAmplitude(ampTb_->value()); });
  connect(repliTb_, &QSlider::valueChanged, this, [this](int) { scene_.Cloth.SetAmplitude(ampTb_->value()); });

  // The form's creation.
  TSim3DCloth& cloth = scene_.Cloth;
  cloth.MeshRows = cloth.MeshCols = 32;
  cloth.TextureSpan = 800;
  // The meshes get the test seed when there is one, otherwise one from the clock.
  cloth.BuildMeshes(SeedForTests() ? *SeedForTests() : ClockSeed());
  LoadTextures();
  // The bars got their positions before their handlers were connected, so the cloth has to be
  // given the starting values by hand, here and for speed and amplitude below.
  cloth.SetFrequency(freqTb_->value());
  cloth.FoldLift = 2;
  cloth.AnimPhase = 0;
  cloth.SetSpeed(speedTb_->value());
  cloth.SetAmplitude(ampTb_->value());
  // Both animations start off, to match the still item checked above.
  cloth.WaveOn = cloth.FoldOn = false;
  scene_.Camera.SceneScale = 1;
  // The hint follows the scale from the start (the form's "0%" was never true).
  zoomTb_->setToolTip(Q(Sim3DZoomHint(zoomTb_->value())));
  // Speed and amplitude wait for the wave animation; AnimationChosen enables them for item 1.
  speedTb_->setEnabled(false);
  ampTb_->setEnabled(false);

  viewer_->On3DPaint = [this] { Render(); };
  // Only notes the position, so that the first move of a drag is measured from the press.
  viewer_->OnMouseDown = [this](QMouseEvent* e) {
    LastMouseX = int(e->position().x());
    LastMouseY = int(e->position().y());
  };
  viewer_->OnMouseMove = [this](QMouseEvent* e) {
    const int x = int(e->position().x()), y = int(e->position().y());
    // Differences are old minus new: a drag of 10 pixels to the right gives dx = -10. The position
    // is updated on moves without a button too, so a later drag does not start with a jump.
    const int dx = LastMouseX - x, dy = LastMouseY - y;
    LastMouseX = x;
    LastMouseY = y;
    if (e->buttons() & Qt::LeftButton) {
      // The vertical movement goes first, the horizontal second.
      scene_.Camera.MoveAroundTarget(dy, dx);
      Redraw();
    }
  };
  InitGLCallTable();
  // Four samples a pixel smooth the cloth's edges.
  context_ = std::make_unique<TContextOGLOnScreen>(viewer_, 4);

  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");
  // A tick every 30 ms, at most about 33 a second.
  timer_->setInterval(30);
  connect(timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  timer_->start();
  Sim3DForm() = this;
}

// Covers a form destroyed without being closed. After a close the context is already gone, and
// ReleaseScene skips the step that needs it.
TSim3DForm::~TSim3DForm() {
  ReleaseScene();
  if (Sim3DForm() == this) Sim3DForm() = nullptr;
}

QSlider* TSim3DForm::AddBar(const char* name, int low, int high, int position) {
  auto* bar = new QSlider(Qt::Horizontal, this);
  bar->setObjectName(name);
  bar->setRange(low, high);
  bar->setValue(position);
  // The default page step of 10 would cross the whole range of the shorter bars, such as 1 to 4.
  bar->setPageStep(1);
  bar->setTickPosition(QSlider::TicksBelow);
  return bar;
}

// Used by the constructor and again by OpenSim3DViewer when a viewer is already open; the update
// makes the new pictures visible even if the cloth is at rest.
void TSim3DForm::LoadTextures() {
  scene_.SetTextures(Sim3DFrontPicture().get(), Sim3DBackPicture().get());
  if (viewer_) viewer_->update();
}

// The context has to be current before the scene draws, and Present follows the drawing to hand
// the frame to the panel. Since this runs inside the panel's paint, the presented frame is painted
// at once and schedules no further paint.
void TSim3DForm::Render() {
  if (!context_ || !context_->MakeCurrent()) return;
  scene_.Render(viewer_->width(), viewer_->height());
  // Remembered so that the timer can tell whether the cloth has changed since this frame.
  drawnRevision_ = scene_.Cloth.Revision;
  context_->Present();
}

// Qt merges repeated updates into one paint, so several changes in a row cost one frame.
void TSim3DForm::Redraw() {
  if (viewer_) viewer_->update();
}

// Scale and hint are both worked out from the bar's position, so the wheel, which moves the bar,
// needs no code of its own for them.
void TSim3DForm::ZoomChanged(int position) {
  scene_.Camera.SceneScale = Sim3DZoomScale(position);
  zoomTb_->setToolTip(Q(Sim3DZoomHint(position)));
  Redraw();
}

void TSim3DForm::AnimationChosen(int item) {
  for (QPushButton* b : foldButtons_) b->setEnabled(true);
  if (item == 1) {
    speedTb_->setEnabled(true);
    ampTb_->setEnabled(true);
  }
  scene_.Cloth.ChooseAnimation(item);
  Redraw();
}

// The fold amplitude is read from its bar at each tick, so moving the bar acts on a fold in
// progress. A cloth at rest keeps its Revision and causes no repaint.
void TSim3DForm::Timer1Timer() {
  scene_.Cloth.Tick(repliTb_->value());
  if (scene_.Cloth.Revision != drawnRevision_) Redraw();
}

void TSim3DForm::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y();
  // A purely horizontal scroll has no vertical part and is left to the base class.
  if (steps == 0) return QWidget::wheelEvent(e);
  // Wheel towards the user: one step up the zoom bar; away: one down.
  zoomTb_->setValue(zoomTb_->value() + (steps < 0 ? 1 : -1));
  e->accept();
}

void TSim3DForm::ReleaseScene() {
  // Stopped first, so that no tick works on the scene while it is being taken apart.
  if (timer_) timer_->stop();
  // The textures and meshes go with the context they were made in.
  if (context_) context_->MakeCurrent();
  // From here on Render returns at once, so a paint that arrives late draws nothing new.
  context_.reset();
  scene_.Cloth = TSim3DCloth{};
  scene_.Front = scene_.Back = TSim3DTexture{};
  // Drops the shared pictures as well, so they do not outlive the viewer on its account.
  Sim3DFrontPicture().reset();
  Sim3DBackPicture().reset();
}

// Delete-on-close destroys the form only later, so the scene is released here at once. Clearing
// the pointer makes an opening in the meantime build a new viewer.
void TSim3DForm::closeEvent(QCloseEvent* e) {
  scene_.Cloth.Reset();
  ReleaseScene();
  if (Sim3DForm() == this) Sim3DForm() = nullptr;
  QWidget::closeEvent(e);
}

// In the document area the parent is a sub-window, and closing that passes the close on to this
// form; without one the form closes itself.
void TSim3DForm::CloseViewer() {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->close();
  else
    close();
}
