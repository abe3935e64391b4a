// The thumbnails are plain labels placed where the layout puts them on a
// widget inside the scroll box; the pictures are copied into pixmaps, so
// the rendered pictures are freed as soon as they are shown.
#include "reports/ui/VarSimulF.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ui/ZBitmapImage.h"
#include "simulation/SimulationOutputs.h"
#include "frame/ui/TranslatedControl.h"

namespace {

QPixmap VarSimulPixmap(const TDibImage& image) {
  return QPixmap::fromImage(DibToRgb888Image(image));
}

// The range comes before the value because a new spin box runs from 0 to 99 and clamps what it is
// given: 100 set first would become 99.
QSpinBox* VarSimulSpin(int min, int max, int value) {
  auto* s = new QSpinBox;
  s->setRange(min, max);
  s->setValue(value);
  return s;
}

}  // namespace

TVarSimulForm::TVarSimulForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  FollowLanguage(this, "VarSimulForm", "Caption", "Variantes", "windowTitle");
  // Closing destroys the dialog, so it has to be created with new, and pointers to it or its
  // public widgets end there.
  setAttribute(Qt::WA_DeleteOnClose);
  Render = [](TDM& d, double w, double h) { return SimulateFormPicture(d, w, h); };
  auto* root = new QHBoxLayout(this);
  auto* side = new QVBoxLayout;
  auto* form = new QFormLayout;
  LargeurEdit = VarSimulSpin(10, 10000, 100);
  HauteurEdit = VarSimulSpin(10, 10000, 100);
  ColonneEdit = VarSimulSpin(1, 50, 4);
  const auto label = [this](const char* key, const char* french) {
    auto* l = new QLabel;
    FollowLanguage(l, "VarSimulForm", key, french);
    return l;
  };
  form->addRow(label("WidthLabel", "Largeur des vignettes (mm) :"), LargeurEdit);
  form->addRow(label("HeightLabel", "Hauteur des vignettes (mm) :"), HauteurEdit);
  form->addRow(label("ColumnsLabel", "Nombre de colonnes :"), ColonneEdit);
  side->addLayout(form);
  VARCBList = new QListWidget;
  // Clamped, so a negative count gives an empty list and one too large stops at MaxColourways. Row
  // i stands for colourway i, which BuildSheet relies on; the list is filled only here.
  const int count = std::clamp(dm.Doc().ColourwayCount, 0, MaxColourways);
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(ColourwayCaption(dm, i)), VARCBList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  side->addWidget(VARCBList);
  auto* buttons = new QHBoxLayout;
  auto* all = new QPushButton;
  FollowLanguage(all, "VarSimulForm", "AllBtn", "Tous");
  auto* none = new QPushButton;
  FollowLanguage(none, "VarSimulForm", "NoneBtn", "Aucun");
  buttons->addWidget(all);
  buttons->addWidget(none);
  side->addLayout(buttons);
  auto* run = new QPushButton;
  FollowLanguage(run, "VarSimulForm", "RunBtn", "Lancer");
  side->addWidget(run);
  PB = new QProgressBar;
  // An explicit hide keeps the bar out of sight when the dialog shows its children.
  PB->hide();
  side->addWidget(PB);
  root->addLayout(side);
  ScrollBox1 = new QScrollArea;
  ScrollBox1->setMinimumSize(500, 400);
  root->addWidget(ScrollBox1, 1);
  // The buttons go through lambdas because clicked carries a checked flag, false for a plain
  // button, which a direct connection would pass on as ticked.
  connect(all, &QPushButton::clicked, this, [this] { SetAllTicked(true); });
  connect(none, &QPushButton::clicked, this, [this] { SetAllTicked(false); });
  connect(run, &QPushButton::clicked, this, [this] { BuildSheet(); });
}

void TVarSimulForm::SetAllTicked(bool ticked) {
  for (int i = 0; i < VARCBList->count(); ++i) VARCBList->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TVarSimulForm::BuildSheet() {
  TColourwaySheetRequest r;
  r.WidthMm = LargeurEdit->value();
  r.HeightMm = HauteurEdit->value();
  r.Columns = ColonneEdit->value();
  // One entry per row, unticked ones included, so the position remains the colourway number: rows
  // 0 and 2 of three give true, false, true.
  for (int i = 0; i < VARCBList->count(); ++i) r.Ticked.push_back(VARCBList->item(i)->checkState() == Qt::Checked);
  // An unset SelvedgesShown counts as false; calling an empty std::function would throw.
  r.SelvedgesShown = SelvedgesShown && SelvedgesShown();
  // The thumbnails of a previous run go first.
  delete ScrollBox1->takeWidget();
  cells_.clear();
  PB->setRange(0, VARCBList->count());
  PB->setValue(0);
  PB->show();
  try {
    cells_ = BuildColourwaySheet(dm_, r, Render, [this](int done) {
      PB->setValue(done);
      QApplication::processEvents();
      return true;
    });
  } catch (const std::exception&) {
    // A failed render ends the run with the colourways built so far.
  }
  PB->reset();
  PB->hide();
  sheet_ = new QWidget;
  int right = 0, bottom = 0;
  for (TColourwayCell& c : cells_) {
    auto* label = new QLabel(QString::fromStdString(c.Caption), sheet_);
    label->move(c.LabelLeft, c.LabelTop);
    auto* picture = new QLabel(sheet_);
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(c.PictureLeft, c.PictureTop, c.PictureWidth, c.PictureHeight);
    if (c.Picture) picture->setPixmap(VarSimulPixmap(*c.Picture));
    // The cell itself is emptied, hence the non-const reference above: after a run Cells() still
    // gives captions and positions, but no pictures.
    c.Picture.reset();
    right = std::max(right, c.PictureLeft + c.PictureWidth);
    bottom = std::max(bottom, c.PictureTop + c.PictureHeight);
  }
  // Pictures alone set the extent, plus 10 pixels: a furthest right edge of 820 gives a width of
  // 830, and no cells give 10 by 10.
  sheet_->resize(right + 10, bottom + 10);
  // Handed over last, filled and sized: the scroll area takes ownership and shows the widget with
  // its children, while labels added later would stay hidden until shown themselves.
  ScrollBox1->setWidget(sheet_);
}
