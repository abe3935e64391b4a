/*
 * Lets the user shift the warp pattern and see the effect at both edges of the fabric. The shift
 * lives in one static state that the controls and buttons change; the two boxes store nothing and
 * paint through DrawSide, which reads the state and the document anew each time. Each move
 * therefore ends in Moved, which asks for the repaint. Validating applies the state to the fabric
 * and redraws the other views, while cancelling just closes the window.
 */
#include "production/ui/CentrageF.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "production/WarpCentring.h"
#include "production/ui/WarpTexts.h"
#include "frame/ui/TranslatedControl.h"

namespace {

QColor CentrageColour(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// A paint surface without data of its own. The reference to the form holds because the box is its
// child and is deleted with it.
class TCentrageBox : public QWidget {
public:
  TCentrageBox(Tcentrageform& form, bool rightSide, const char* name) : QWidget(&form), form_(form), rightSide_(rightSide) {
    setObjectName(name);
    setMinimumSize(200, 200);
    setAutoFillBackground(false);
  }

protected:
  void paintEvent(QPaintEvent*) override { form_.DrawSide(*this, rightSide_); }

private:
  Tcentrageform& form_;
  bool rightSide_;
};

}  // namespace

TWarpCentring& Tcentrageform::State() {
  // Created on the first call and kept until the program ends, so it outlives the windows, which
  // delete themselves on closing.
  static TWarpCentring state;
  return state;
}

Tcentrageform::Tcentrageform(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
  setObjectName("centrageform");
  FollowLanguage(this, "centrageform", "Caption", "Centrage de l'ourdissage.", "windowTitle");
  setAttribute(Qt::WA_DeleteOnClose);
  // Each new window starts from a fresh state. As the state is shared, this also drops a shift
  // under way in another open centring window.
  State().Reset();

  auto* bar = new QToolBar(this);
  auto add = [&](const char* name, const char* caption, void (Tcentrageform::*slot)()) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
  };
  add("ActLeft", "Déplacer à gauche", &Tcentrageform::ActLeftExecute);
  add("ActRight", "Déplacer à droite", &Tcentrageform::ActRightExecute);
  add("ActautoCenter", "Centrage automatique", &Tcentrageform::ActautoCenterExecute);
  bar->addSeparator();
  add("ActValid", "Valider le centrage", &Tcentrageform::ActValidExecute);
  add("ActCancel", "Annuler", &Tcentrageform::ActCancelExecute);
  FollowLanguageInActions(this, "centrageform");

  step_ = new QSpinBox(this);
  step_->setObjectName("FilsEdit");
  step_->setRange(1, 1000);
  step_->setValue(1);
  // Connected after setValue, so building the window does not write the step; the state keeps what
  // Reset gave it until the user changes the box. The drafting check box below works the same way.
  connect(step_, &QSpinBox::valueChanged, this, [](int v) { State().Step = v; });
  scale_ = new QSpinBox(this);
  scale_->setObjectName("EchelleEdit");
  // The minimum of 1 matters: DrawSide divides the box width by this value.
  scale_->setRange(1, 40);
  scale_->setValue(10);
  moveDrafting_ = new QCheckBox(this);
  moveDrafting_->setObjectName("Checkrentrage");
  FollowLanguage(moveDrafting_, "centrageform", "Checkrentrage", "Décaler le rentrage avec l'ourdissage");
  moveDrafting_->setChecked(true);
  connect(moveDrafting_, &QCheckBox::toggled, this, [](bool on) { State().MoveDrafting = on; });
  left_ = new TCentrageBox(*this, false, "PaintBoxleft");
  right_ = new TCentrageBox(*this, true, "PaintBoxright");
  // Connected once both boxes exist, as the handler uses them.
  connect(scale_, &QSpinBox::valueChanged, this, [this] {
    left_->update();
    right_->update();
  });

  auto* fields = new QHBoxLayout;
  auto* stepLabel = new QLabel(this);
  FollowLanguage(stepLabel, "centrageform", "FilsLabel", "Fils");
  fields->addWidget(stepLabel);
  fields->addWidget(step_);
  fields->addSpacing(12);
  auto* scaleLabel = new QLabel(this);
  FollowLanguage(scaleLabel, "centrageform", "EchelleLabel", "Echelle");
  fields->addWidget(scaleLabel);
  fields->addWidget(scale_);
  fields->addSpacing(12);
  fields->addWidget(moveDrafting_);
  fields->addStretch(1);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(left_, 1);
  boxes->addSpacing(8);
  boxes->addWidget(right_, 1);
  auto* column = new QVBoxLayout(this);
  column->addWidget(bar);
  column->addLayout(fields);
  column->addLayout(boxes, 1);
  resize(1000, 500);
}

// Each end takes a column c pixels wide. From the top come the shaft rows, two dent rows, then the
// warp colour down to the bottom: with 8 shafts and c = 10 the shafts fill 0 to 80, the dents 80
// to 100 and the colour the rest.
void Tcentrageform::DrawSide(QWidget& box, bool rightSide) {
  QPainter p(&box);
  p.fillRect(box.rect(), Qt::white);
  const TFabricDocument& d = dm_.Doc();
  const TWarpCentring& state = State();
  const int c = scale_->value();
  const int shafts = std::max(0, int(d.ShaftCount));
  const int width = box.width(), height = box.height();
  p.setPen(Qt::black);
  for (int k = 0; k < shafts + 3; ++k) p.drawLine(0, k * c, width, k * c);
  const int visible = width / c;
  const std::int64_t total = std::max<std::int64_t>(d.TotalEnds, 0);
  for (int a = 0; a < visible && a < total; ++a) {
    // The box on the side of the first end counts up from end 0, the other counts down from the
    // last: with 1000 ends, column 0 shows end 0 in one and end 999 in the other.
    const bool fromStart = rightSide == dm_.Settings.FirstEndAtRight;
    const std::int64_t end = fromStart ? a : total - a - 1;
    // Column 0 lies at the outer edge of each box: in a right box 400 wide with c = 10 it starts
    // at x = 390.
    const int x = rightSide ? width - (a + 1) * c : a * c;
    const QColor colour = CentrageColour(d.WarpColours[state.Colour(d, end) % MaxColourSlots]);
    p.fillRect(QRect(x, (shafts + 2) * c, c, height - (shafts + 2) * c), colour);
    const std::int32_t shaft = state.Shaft(d, end);
    // Shaft 0 is the lowest shaft row, and a shaft outside the range is left undrawn.
    if (shaft >= 0 && shaft < shafts) p.fillRect(QRect(x, (shafts - shaft - 1) * c, c, c), colour);
    const std::uint8_t dent = state.Dent(d, end);
    if (dent <= 1) p.fillRect(QRect(x, (shafts + dent) * c, c, c), QColor(0, 0, 128));
    p.drawLine(x, 0, x, (shafts + 2) * c);
  }
}

void Tcentrageform::Moved() {
  // The state is shared: every open centring window shows the new shift.
  for (QWidget* w : parentWidget() ? parentWidget()->findChildren<Tcentrageform*>() : QList<Tcentrageform*>{this})
    w->update();
  left_->update();
  right_->update();
}

void Tcentrageform::ActLeftExecute() {
  State().MoveLeft(dm_.Doc());
  Moved();
}

void Tcentrageform::ActRightExecute() {
  State().MoveRight(dm_.Doc());
  Moved();
}

void Tcentrageform::ActautoCenterExecute() {
  State().AutoCentre(dm_.Doc());
  Moved();
}

void Tcentrageform::ActValidExecute() {
  // The fabric is changed first, because the redraws that follow must show the new warp.
  ApplyWarpCentring(dm_, State());
  if (TechDobbyForm) TechDobbyForm->RedrawAll();
  dm_.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
  close();
}

// The state is left as it is; the next window resets it when it opens.
void Tcentrageform::ActCancelExecute() { close(); }
