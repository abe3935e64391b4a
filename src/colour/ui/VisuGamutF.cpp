// The form around the gamut viewer: two tool bars, the loading of the
// comparison profile and of colour lists, the opacity and background
// controls, and the cadencer that turns the camera.
#include "colour/ui/VisuGamutF.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

#include "colour/CMProfile.h"
#include "colour/ColorLib.h"
#include "colour/ui/GamutSceneView.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"

// Runs the gamut window and ties its controls to one scene. Most actions change scene_ and then
// call Redraw, which asks the viewer for a repaint. OpenForColour is the way in: it reuses the
// form this pointer names or makes a new one, then sets the profile and the markers. The timer and
// the mouse both move the scene's camera, and the comparison profile is loaded separately and kept
// until it is replaced or the form closes.
TVisuGamutForm* VisuGamutForm = nullptr;

namespace {

constexpr const char* GamutFormName = "VisuGamut";

struct TGamutBackColour {
  const char* Name;
  QColor Colour;
};

// The system colours are read from the palette at the time of the call, so a later change of theme
// does not alter a list already filled.
std::vector<TGamutBackColour> GamutBackColours() {
  // Standard, then extended, then the system's colours.
  std::vector<TGamutBackColour> c = {
      {"Black", QColor(0, 0, 0)},        {"Maroon", QColor(128, 0, 0)},     {"Green", QColor(0, 128, 0)},
      {"Olive", QColor(128, 128, 0)},    {"Navy", QColor(0, 0, 128)},       {"Purple", QColor(128, 0, 128)},
      {"Teal", QColor(0, 128, 128)},     {"Gray", QColor(128, 128, 128)},   {"Silver", QColor(192, 192, 192)},
      {"Red", QColor(255, 0, 0)},        {"Lime", QColor(0, 255, 0)},       {"Yellow", QColor(255, 255, 0)},
      {"Blue", QColor(0, 0, 255)},       {"Fuchsia", QColor(255, 0, 255)},  {"Aqua", QColor(0, 255, 255)},
      {"White", QColor(255, 255, 255)},  {"Money Green", QColor(192, 220, 192)},
      {"Sky Blue", QColor(166, 202, 240)}, {"Cream", QColor(255, 251, 240)}, {"Medium Gray", QColor(160, 160, 164)},
  };
  const QPalette pal = QGuiApplication::palette();
  const std::pair<const char*, QPalette::ColorRole> roles[] = {
      {"Window", QPalette::Base},           {"Window Text", QPalette::Text},
      {"Button Face", QPalette::Button},    {"Button Text", QPalette::ButtonText},
      {"Highlight", QPalette::Highlight},   {"Highlight Text", QPalette::HighlightedText},
      {"Info Background", QPalette::ToolTipBase}, {"Info Text", QPalette::ToolTipText},
      {"Window Frame", QPalette::Shadow},   {"Background", QPalette::Window},
  };
  for (const auto& [name, role] : roles) c.push_back({name, pal.color(QPalette::Active, role)});
  return c;
}

// Made without a parent: the tool bar it is added to takes ownership. A null colour keeps the
// theme's text colour.
QLabel* GamutLabel(const QString& text, const QString& name, const char* colour) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  if (colour) l->setStyleSheet(QString("color: %1;").arg(colour));
  return l;
}

QSlider* GamutOpacityBar(const QString& name) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setObjectName(name);
  s->setRange(0, GamutOpacityMax);
  // Set before the constructor connects valueChanged, so the starting position triggers no rebuild
  // of a solid.
  s->setValue(GamutOpacityMax);
  s->setFixedWidth(90);
  // No channel is painted, only the thumb.
  s->setStyleSheet(
      "QSlider::groove:horizontal { background: transparent; height: 16px; }"
      "QSlider::handle:horizontal { background: palette(button); border: 1px solid palette(mid);"
      " width: 8px; margin: 0; border-radius: 2px; }");
  return s;
}

std::string GamutErrorText(const std::exception& e) { return e.what(); }

}  // namespace

std::string TVisuGamutForm::ProfilesFolder() { return IncludeTrailingSlash(ResourcesFolder()) + "colour/"; }

// The French text is the fallback in two cases: the store lacks the key, or it has the key but
// returns an empty text for this language.
std::string TVisuGamutForm::Text(const char* key, const char* french) const {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(GamutFormName, key)) return french;
  std::string t = store.Text(GamutFormName, key, language_);
  return t.empty() ? std::string(french) : t;
}

TVisuGamutForm::TVisuGamutForm(QWidget* parent) : QDialog(parent) {
  // Registers the form so that OpenForColour finds it instead of opening a second one.
  VisuGamutForm = this;
  // Must come before the first Text call, which looks up its words by language_.
  language_ = GamutViewLanguage;
  setObjectName("VisuGamutForm");
  // Closing deletes the form, so it has to be created with new and no pointer to it may be used
  // after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(Text("Caption", "Visualisation du Gamut")));
  auto q = [this](const char* key, const char* french) { return QString::fromStdString(Text(key, french)); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new QToolBar(this);
  top->setObjectName("ToolBar1");
  top->addWidget(GamutLabel(q("Label1", "Profil courrant") + " ", "Label1", "red"));
  labeProfCourant_ = GamutLabel({}, "LabeProfCourant", "navy");
  labeProfCourant_->setMinimumWidth(110);
  top->addWidget(labeProfCourant_);
  top->addSeparator();
  top->addWidget(GamutLabel(q("Label2", "Opacité : "), "Label2", nullptr));
  opacite1TB_ = GamutOpacityBar("Opacite1TB");
  top->addWidget(opacite1TB_);
  actModeFilaire1_ = top->addAction(q("ActModeFilaire", "Mode Filaire"));
  actModeFilaire1_->setObjectName("ActModeFilaire1");
  actModeFilaire1_->setCheckable(true);
  actRotate_ = top->addAction(q("ActRotate", "Rotation active"));
  actRotate_->setObjectName("ActRotate");
  actRotate_->setCheckable(true);
  actRotate_->setChecked(true);
  top->addSeparator();
  top->addWidget(GamutLabel(q("Label3", "Couleur de fond :") + " ", "Label3", nullptr));
  backColorBox_ = new QComboBox;
  backColorBox_->setObjectName("BackColorBox");
  backColorBox_->setMinimumContentsLength(11);
  // Filled before currentIndexChanged is connected, so choosing the first entry here does not
  // touch scene_.Background.
  FillBackColours();
  top->addWidget(backColorBox_);
  layout->addWidget(top);

  // viewer_ is set in both branches and can take the layout and event filter either way. glViewer_
  // is set only with OpenGL, which is why Redraw tests it.
  if (TGamutSceneView::OpenGLAvailable()) {
    glViewer_ = new TGamutSceneView(scene_, this);
    viewer_ = glViewer_;
  } else {
    auto* notice = new QLabel(q("NoOpenGL", "OpenGL n'est pas disponible : le gamut ne peut pas être dessiné."), this);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet("background: black; color: white;");
    viewer_ = notice;
  }
  // Without tracking, Qt reports moves only while a button is held; with it, mouse_ also hears of
  // those in between.
  viewer_->setMouseTracking(true);
  viewer_->installEventFilter(this);
  viewer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(viewer_, 1);

  auto* bottom = new QToolBar(this);
  bottom->setObjectName("ToolBar2");
  bottom->addWidget(GamutLabel(q("Label4", "Profil de comparaison") + " ", "Label4", "red"));
  labeProfCompar_ = GamutLabel({}, "LabeProfCompar", "navy");
  labeProfCompar_->setMinimumWidth(110);
  bottom->addWidget(labeProfCompar_);
  actOpen_ = bottom->addAction(q("ActOpen", "Charger"));
  actOpen_->setObjectName("ActOpen");
  actOpen_->setToolTip(q("ActOpenHint", "Charger profil de comparaison"));
  bottom->addSeparator();
  // Takes the same Label2 text as the upper bar; only the object name differs.
  bottom->addWidget(GamutLabel(q("Label2", "Opacité : "), "Label5", nullptr));
  opacite2TB_ = GamutOpacityBar("Opacite2TB");
  // Stays disabled, like the wireframe action beside it, until LoadCompareProfile has succeeded.
  opacite2TB_->setEnabled(false);
  bottom->addWidget(opacite2TB_);
  actModeFilaire2_ = bottom->addAction(q("ActModeFilaire", "Mode Filaire"));
  actModeFilaire2_->setObjectName("ActModeFilaire2");
  actModeFilaire2_->setCheckable(true);
  actModeFilaire2_->setEnabled(false);
  bottom->addSeparator();
  actOpenCLR_ = bottom->addAction(q("ActOpenCLR", "Bibliothèque de couleurs"));
  actOpenCLR_->setObjectName("ActOpenCLR");
  layout->addWidget(bottom);

  connect(actModeFilaire1_, &QAction::toggled, this, [this](bool on) {
    scene_.Wireframe1 = on;
    Redraw();
  });
  connect(actModeFilaire2_, &QAction::toggled, this, [this](bool on) {
    scene_.Wireframe2 = on;
    Redraw();
  });
  connect(actOpen_, &QAction::triggered, this, [this] { OpenCompareProfile(); });
  connect(actOpenCLR_, &QAction::triggered, this, [this] { OpenColourList(); });
  // Opacity is passed into the building of the solid, so each slider step calls BuildSolid again
  // rather than changing a drawing setting.
  connect(opacite1TB_, &QSlider::valueChanged, this, [this](int position) {
    opacity1_ = GamutOpacity(position);
    scene_.BuildSolid(currentProfile_, 1, opacity1_);
    Redraw();
  });
  connect(opacite2TB_, &QSlider::valueChanged, this, [this](int position) {
    opacity2_ = GamutOpacity(position);
    BuildCompareSolid();
    Redraw();
  });
  connect(backColorBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1 yields no item data and therefore an invalid colour, which leaves the
    // background as it was.
    const QColor c = backColorBox_->itemData(index).value<QColor>();
    if (!c.isValid()) return;
    // rgb() returns 0xAARRGGBB and the mask drops the alpha: Navy goes from 0xFF000080 to
    // 0x000080, the layout paintGL unpacks.
    scene_.Background = static_cast<std::uint32_t>(c.rgb() & 0xFFFFFF);
    Redraw();
  });

  // At 20 ms there are at most about 50 ticks a second. The interval sets smoothness, not speed,
  // because Tick passes on the time that really elapsed.
  cadencer_.setInterval(20);
  connect(&cadencer_, &QTimer::timeout, this, [this] { Tick(); });
  // Started before the timer, since Tick calls restart() and that needs a running clock.
  clock_.start();
  cadencer_.start();

  // The size is fixed first because the centring below uses it. On a free area of 1920 x 1080 at
  // the origin, the form moves to (959 - 420, 539 - 302) = (539, 237).
  setFixedSize(842, 606);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// A closed form is deleted later, and by then a new one may have registered itself. The comparison
// keeps this destructor from wiping out the newer pointer.
TVisuGamutForm::~TVisuGamutForm() {
  if (VisuGamutForm == this) VisuGamutForm = nullptr;
}

// update() only schedules a paint, so several calls in one event cost a single frame.
void TVisuGamutForm::Redraw() {
  if (glViewer_) glViewer_->update();
}

// Watches the viewer for mouse moves and translates Qt's buttons into the scene's own bit mask.
// Moves without a button still reach mouse_ but ask for no repaint; returning true keeps the event
// from the viewer itself.
bool TVisuGamutForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewer_ && event->type() == QEvent::MouseMove) {
    const auto* m = static_cast<QMouseEvent*>(event);
    unsigned buttons = 0;
    if (m->buttons() & Qt::LeftButton) buttons |= GamutLeftButton;
    if (m->buttons() & Qt::MiddleButton) buttons |= GamutMiddleButton;
    if (m->buttons() & Qt::RightButton) buttons |= GamutRightButton;
    mouse_.Move(scene_.Camera, buttons, static_cast<int>(m->position().x()), static_cast<int>(m->position().y()));
    if (buttons) Redraw();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TVisuGamutForm::FillBackColours() {
  for (const auto& c : GamutBackColours()) {
    QPixmap swatch(16, 12);
    swatch.fill(c.Colour);
    // The colour travels as item data, where the currentIndexChanged handler reads it back.
    backColorBox_->addItem(QIcon(swatch), c.Name, c.Colour);
  }
  backColorBox_->setCurrentIndex(0);
}

// Deletion follows only after the close, so the global pointer is cleared now; an OpenForColour
// call in between then makes a new form instead of reviving this one.
void TVisuGamutForm::closeEvent(QCloseEvent* event) {
  cadencer_.stop();
  compareProfile_.reset();
  if (VisuGamutForm == this) VisuGamutForm = nullptr;
  QDialog::closeEvent(event);
}

void TVisuGamutForm::Tick() {
  // The clock restarts even while rotation is off. After a ten-second pause the next step is still
  // about 0.02 s, and the camera does not jump.
  const double dt = clock_.restart() / 1000.0;
  if (!actRotate_->isChecked()) return;
  scene_.Camera.Rotate(dt);
  Redraw();
}

// Sets up the form but does not show it; that is left to the caller. The parent counts only when a
// new form is made. SetProfile runs first, so the converters are selected before RoundTripLab is
// called.
TVisuGamutForm& TVisuGamutForm::OpenForColour(TCMProfile* profile, float L, float a, float b, QWidget* parent) {
  TVisuGamutForm* form = VisuGamutForm ? VisuGamutForm : new TVisuGamutForm(parent);
  form->SetProfile(profile);
  form->ShowMarker1(L, a, b);
  // Without a Lab-to-RGB direction there is no reproduction to mark.
  if (profile && profile->HasLabToRGB()) {
    float L2 = 0, a2 = 0, b2 = 0;
    profile->RoundTripLab(L, a, b, L2, a2, b2);
    form->ShowMarker2(L2, a2, b2);
  }
  return *form;
}

// The pointer is kept without ownership and used again by the opacity slider, so the profile must
// outlive its use here. Null is accepted and empties the name label.
void TVisuGamutForm::SetProfile(TCMProfile* profile) {
  currentProfile_ = profile;
  if (profile) profile->SelectConverters();
  labeProfCourant_->setText(profile ? QString::fromStdString(profile->GetName()) : QString());
  const TGamutBuildResult result = scene_.BuildSolid(profile, 1, opacity1_);
  // Both results mean that Solid1 now belongs to this profile. Any other result goes on to clear
  // it.
  if (result == TGamutBuildResult::Built || result == TGamutBuildResult::Refilled) {
    Redraw();
    return;
  }
  // The solid of an earlier profile must not stand under this one's name.
  scene_.Solid1.Clear();
  Redraw();
  if (result == TGamutBuildResult::NoRGBToLab)
    UI().ShowMessage(profile->GetName() + ": " + Text("NoRGBToLab", "ce profil n'a pas de table RVB vers Lab."),
                     TMsgKind::Warning);
}

void TVisuGamutForm::ShowMarker1(float L, float a, float b) {
  scene_.ShowMarker1(L, a, b);
  Redraw();
}

void TVisuGamutForm::ShowMarker2(float L, float a, float b) {
  scene_.ShowMarker2(L, a, b);
  Redraw();
}

// Shared by the slider and by LoadCompareProfile. It does not repaint; both callers do that
// afterwards.
void TVisuGamutForm::BuildCompareSolid() {
  const TGamutBuildResult result = scene_.BuildSolid(compareProfile_.get(), 2, opacity2_);
  if (result != TGamutBuildResult::Built && result != TGamutBuildResult::Refilled) scene_.Solid2.Clear();
}

bool TVisuGamutForm::LoadCompareProfile(const std::string& fileName) {
  // The comparison shown stays until the new file has loaded whole.
  std::shared_ptr<TCMProfile> loaded;
  // Opening can fail in two ways, by an exception that carries its own text or by a null result,
  // reported as not found. Both return before any member has changed.
  try {
    loaded = OpenCMProfile(fileName);
  } catch (const std::exception& e) {
    UI().ShowMessage(GamutErrorText(e), TMsgKind::Error);
    return false;
  }
  if (!loaded) {
    UI().ShowMessage(Text("ProfileNotFound", "Profil introuvable : ") + fileName, TMsgKind::Error);
    return false;
  }
  loaded->SelectConverters();
  // After the move loaded is empty, so everything below goes through compareProfile_.
  compareProfile_ = std::move(loaded);
  labeProfCompar_->setText(QString::fromStdString(compareProfile_->GetName()));
  BuildCompareSolid();
  actModeFilaire2_->setEnabled(true);
  opacite2TB_->setEnabled(true);
  Redraw();
  // Only a warning: the profile stays loaded under its name and the result is still true.
  if (!compareProfile_->HasRGBToLab())
    UI().ShowMessage(
        compareProfile_->GetName() + ": " + Text("NoRGBToLab", "ce profil n'a pas de table RVB vers Lab."),
        TMsgKind::Warning);
  return true;
}

void TVisuGamutForm::OpenCompareProfile() {
  try {
    TFileDialogRequest request;
    request.Filter = Text("ProfileFilter", "Profil Plein (*.cmp)|*.cmp|Profil Réduit (*.cmr)|*.cmr");
    request.Folder = ProfilesFolder();
    // A cancelled dialog returns no file and changes nothing. LoadCompareProfile reports its own
    // opening errors; the catch here takes whatever else is thrown.
    if (auto file = UI().AskFileName(request)) LoadCompareProfile(*file);
  } catch (const std::exception& e) {
    UI().ShowMessage(GamutErrorText(e), TMsgKind::Error);
  }
}

// Three outcomes are told apart: a list that was read, a file refused with false, and an exception
// whose text is kept in refusal until the scene has been updated.
bool TVisuGamutForm::LoadColourList(const std::string& fileName) {
  TColorLibList list;
  bool read = false;
  std::string refusal;
  try {
    read = LoadColorLibFile(list, fileName);
  } catch (const std::exception& e) {
    refusal = GamutErrorText(e);
  }
  // The previous points go in every case; a failed read shows none.
  scene_.ClearLibraryPoints();
  if (read) scene_.SetLibraryPoints(list);
  Redraw();
  // An exception with an empty text also falls back to the general message, so the user never gets
  // a blank one.
  if (!read)
    UI().ShowMessage(refusal.empty() ? Text("NotAColourList", "Ce fichier n'est pas une bibliothèque de couleurs : ") +
                                           fileName
                                     : refusal,
                     TMsgKind::Error);
  return read;
}

// Sets no starting folder, unlike OpenCompareProfile. Cancelling leaves the points already shown
// in place, because clearing happens only in LoadColourList.
void TVisuGamutForm::OpenColourList() {
  try {
    TFileDialogRequest request;
    request.Title = Text("ClrTitle", "Ouvrir une bilbliothèques de couleurs");
    request.Filter = Text("ClrFilter", "Bilbliothèques de couleurs|*.CLR");
    if (auto file = UI().AskFileName(request)) LoadColourList(*file);
  } catch (const std::exception& e) {
    UI().ShowMessage(GamutErrorText(e), TMsgKind::Error);
  }
}
