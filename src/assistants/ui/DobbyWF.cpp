/*
 * Lets the user pick one of three preset weaves and a contexture, then builds a blank dobby fabric
 * from them. The chosen button's id selects the preset, which is copied to weave_ and drawn by the
 * small preview. The contexture boxes start from values read from the product folder. The go
 * button passes the entries and weave_ to the builder, stores the entries for next time and closes
 * the dialog.
 */
#include "assistants/ui/DobbyWF.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "assistants/ui/JacquardWF.h"
#include "document/DM.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"
#include "frame/ui/UnitSpinEdit.h"

TDobbyWeavePreview::TDobbyWeavePreview(const TMatrix& weave, QWidget* parent) : QWidget(parent), weave_(weave) {
  setObjectName("PaintBox1");
  setFixedSize(80, 80);
}

void TDobbyWeavePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QColor(0, 0, 128));
  // Row 0 of the weave lies at the bottom: i = 0 is drawn at y = 70 and i = 7 at y = 0.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      p.setBrush(DobbyPreviewCellWhite(weave_, i, j) ? Qt::white : Qt::black);
      // Corners (10j, 70 - 10i) and (10j + 10, 80 - 10i): the pen's square over the cell.
      p.drawRect(10 * j, 70 - 10 * i, 9, 9);
    }
}

TDobbyWizardFrom::TDobbyWizardFrom(TDM& dm, std::string appDataProductFolder, QWidget* parent)
    : QDialog(parent), dm_(dm), folder_(std::move(appDataProductFolder)) {
  setObjectName("DobbyWizardFrom");
  setWindowTitle(QString::fromUtf8("Assistant tissu armuré"));
  auto* box = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  RGArmureBox = new QGroupBox("Armure", this);
  RGArmureBox->setObjectName("RGArmure");
  RGArmure = new QButtonGroup(this);
  auto* items = new QVBoxLayout(RGArmureBox);
  // The position in this list is the button's id, the index given to DobbyPresetWeave and the
  // number in the translation key, so the order must not change on its own.
  const char* weaves[] = {"Toile", "Serge 2/2", "Double Serge"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(weaves[i], RGArmureBox);
    r->setObjectName(QString("RGArmure%1").arg(i));
    RGArmure->addButton(r, i);
    items->addWidget(r);
  }
  RGArmure->button(0)->setChecked(true);
  top->addWidget(RGArmureBox);
  PaintBox1 = new TDobbyWeavePreview(weave_, this);
  top->addWidget(PaintBox1, 0, Qt::AlignCenter);
  top->addStretch();
  box->addLayout(top);
  connect(RGArmure, &QButtonGroup::idClicked, this, [this] { RGArmureClick(); });

  Contexture = new TNewFabricContextureBox(dm.Settings.DensityUnitFactor, "ChaineEdit", "TrameEdit", this);
  ChaineEdit = Contexture->WarpDensityEdit;
  TrameEdit = Contexture->WeftDensityEdit;
  box->addWidget(Contexture);

  GoBtn = AddNewFabricGoRow(this, box, [this] { GoBtnClick(); });

  Contexture->Show(ReadDobbyContexture(folder_));
  // Checking a button from code does not emit idClicked, so the first weave has to be loaded by
  // hand. SetRGArmureIndex does the same.
  RGArmureClick();

  translator_ = std::make_unique<TFormTranslator>("DobbyWizardFrom");
  translator_->Add("Caption", "Assistant tissu armuré", [this](const std::string& t) { setWindowTitle(Q(t)); });
  Contexture->Translate(*translator_);
  translator_->Add("RGArmure", "Armure", [this](const std::string& t) { RGArmureBox->setTitle(Q(t)); });
  for (int i = 0; i < 3; ++i)
    translator_->Add("RGArmure.Items" + std::to_string(i), weaves[i],
                     [this, i](const std::string& t) { RGArmure->button(i)->setText(Q(t)); });
  translator_->Attach();
}

TDobbyWizardFrom::~TDobbyWizardFrom() = default;

int TDobbyWizardFrom::RGArmureIndex() const { return RGArmure->checkedId(); }

void TDobbyWizardFrom::SetRGArmureIndex(int index) {
  if (auto* b = RGArmure->button(index)) b->setChecked(true);
  RGArmureClick();
}

void TDobbyWizardFrom::RGArmureClick() {
  TMatrix preset = DobbyPresetWeave(RGArmureIndex());
  // An index without a preset gives an empty matrix, and the former weave is then kept.
  if (!preset.empty()) weave_ = std::move(preset);
  PaintBox1->update();
}

void TDobbyWizardFrom::GoBtnClick() {
  RunGuarded([this] {
    const TNewFabricContexture c = Contexture->Entries();
    BuildBlankDobbyFabric(dm_, c, weave_, FormText("DobbyWizardFrom", "IDS_0", "White"));
    // Comes after the build, so an exception there leaves the stored contexture as it was.
    WriteDobbyContexture(folder_, c);
  });
  accept();
}
