/*
 * Shows the dialog that starts a new jacquard fabric, together with the box of densities, counts,
 * plies and materials it is built around. The remembered values are read from the product folder
 * and shown in the box. Go reads them back, builds a blank fabric, writes the values to the folder
 * and then opens a picture as the design. The box converts between widgets and a plain record with
 * Show and Entries, so the dialog never handles single fields. Unit factors must be set before
 * values are shown, which the box's constructor sees to.
 */
#include "assistants/ui/JacquardWF.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "document/DM.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MaterialList.h"
#include "frame/UnitSpinValue.h"
#include "frame/ui/QtText.h"
#include "frame/ui/UnitSpinEdit.h"

namespace {

TUnitSpinEdit* ContextureEdit(QWidget* parent, const char* name, long double value) {
  auto* e = new TUnitSpinEdit(parent);
  e->setObjectName(name);
  // Negative densities or counts would make a fabric of negative width.
  e->SetMinValue(0);
  e->SetMaxValue(9999);
  e->SetValue(value);
  e->setMinimumWidth(80);
  return e;
}

// The list index itself is what Show and Entries exchange as the unit, so the order of
// CountUnitNames carries meaning: reordering it would change the unit of remembered values.
QComboBox* UnitList(QWidget* parent, const char* name) {
  auto* cb = new QComboBox(parent);
  cb->setObjectName(name);
  for (const char* unit : CountUnitNames) cb->addItem(unit);
  cb->setCurrentIndex(0);
  return cb;
}

QComboBox* MaterialList(QWidget* parent, const char* name) {
  auto* cb = new QComboBox(parent);
  cb->setObjectName(name);
  // A material may be typed freely, and NoInsert keeps such an entry from being added to the list.
  cb->setEditable(true);
  cb->setInsertPolicy(QComboBox::NoInsert);
  FollowLanguageInMaterialList(cb);
  // The default is given as the stored name, as Show does with remembered materials;
  // StoredMaterial makes the way back in Entries.
  ShowStoredMaterial(cb, "Coton");
  return cb;
}

QSpinBox* PliesEdit(QWidget* parent, const char* name) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(name);
  // At least one ply, as a yarn cannot have none.
  e->setRange(1, MaxYarnPlies);
  e->setValue(1);
  return e;
}

// A density factor of the preferences that is no size (0, unset) shows per centimetre.
long double DensityEditFactor(long double densityUnitFactor) {
  // The edit takes the inverse of the preference: 2 gives 0.5. Zero, negative, NaN and infinite
  // factors give 1, which also keeps the division away from zero. The test is made as a double, so
  // a value too large for one counts as infinite.
  return densityUnitFactor > 0 && std::isfinite(double(densityUnitFactor)) ? 1.0L / densityUnitFactor : 1.0L;
}

}  // namespace

// The names are looked up at each call and not kept, so the yarns are named by the texts in force
// when the fabric is built.
TNewFabricYarnNames NewJacquardYarnNames() {
  TNewFabricYarnNames n;
  n.White = FormText("NewJacForm", "IDS_0", "White");
  n.Cyan = FormText("NewJacForm", "IDS_21", "Cyan");
  n.Magenta = FormText("NewJacForm", "IDS_22", "Magenta");
  n.Yellow = FormText("NewJacForm", "IDS_23", "Yellow");
  return n;
}

// Only the object names of the two density edits come from the caller; all other widgets have
// fixed names.
TNewFabricContextureBox::TNewFabricContextureBox(long double densityUnitFactor, const char* warpDensityName,
                                                 const char* weftDensityName, QWidget* parent)
    : QGroupBox(QString::fromUtf8("Contexture"), parent) {
  setObjectName("ContextureBox");
  WarpDensityEdit = ContextureEdit(this, warpDensityName, 28);
  WeftDensityEdit = ContextureEdit(this, weftDensityName, 20);
  TitreChaineEdit = ContextureEdit(this, "TitreChaineEdit", 24);
  TitreTrameEdit = ContextureEdit(this, "TitreTrameEdit", 24);
  RetorsChaineEdit = PliesEdit(this, "RetorsChaineEdit");
  RetorsTrameEdit = PliesEdit(this, "RetorsTrameEdit");
  TitreChaineCb = UnitList(this, "TitreChaineCb");
  TitreTrameCb = UnitList(this, "TitreTrameCb");
  MatiereChaineCb = MaterialList(this, "MatiereChaineCb");
  MatiereTrameCb = MaterialList(this, "MatiereTrameCb");

  // The factors are set in a row; the values loaded afterwards show the texts.
  UnitFactorsLoading = true;
  const long double factor = DensityEditFactor(densityUnitFactor);
  WarpDensityEdit->SetFactorUnit(factor);
  WeftDensityEdit->SetFactorUnit(factor);
  UnitFactorsLoading = false;

  auto* grid = new QGridLayout(this);
  // The index in Headers is not the grid column: the "/", the unit list and the "X" fill columns
  // 2, 4 and 5, which have no header. The fourth header, index 3, thus stands in column 7.
  auto header = [this, grid](int index, int column, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    grid->addWidget(l, 0, column);
    Headers[index] = l;
  };
  header(0, 1, "DensityLabel", "Densité");
  header(1, 3, "CountLabel", "Titre");
  header(2, 6, "PliesLabel", "Retors");
  header(3, 7, "MaterialLabel", "Matière");
  WarpLabel = new QLabel(QString::fromUtf8("Chaîne"), this);
  WarpLabel->setObjectName("WarpLabel");
  WeftLabel = new QLabel(QString::fromUtf8("Trame"), this);
  WeftLabel->setObjectName("WeftLabel");
  // Places one yarn system on a line that reads density / count unit X plies material, in the
  // columns the headers expect.
  auto row = [this, grid](int r, QLabel* label, QWidget* density, QWidget* count, QWidget* unit, QWidget* plies,
                          QWidget* material) {
    grid->addWidget(label, r, 0);
    grid->addWidget(density, r, 1);
    grid->addWidget(new QLabel("/", this), r, 2);
    grid->addWidget(count, r, 3);
    grid->addWidget(unit, r, 4);
    grid->addWidget(new QLabel("X", this), r, 5);
    grid->addWidget(plies, r, 6);
    grid->addWidget(material, r, 7);
  };
  row(1, WarpLabel, WarpDensityEdit, TitreChaineEdit, TitreChaineCb, RetorsChaineEdit, MatiereChaineCb);
  row(2, WeftLabel, WeftDensityEdit, TitreTrameEdit, TitreTrameCb, RetorsTrameEdit, MatiereTrameCb);
  // Extra width goes to the material, whose names are the longest entries to show.
  grid->setColumnStretch(7, 1);
}

// The callbacks hold pointers to this box and its labels, so the translator must not outlive them.
// In TNewJacForm it is a member and is destroyed before the child widgets.
void TNewFabricContextureBox::Translate(TFormTranslator& translator) {
  translator.Add("GroupBox1", "Contexture", [this](const std::string& t) { setTitle(Q(t)); });
  translator.Add("WarpLabel", "Chaîne", [this](const std::string& t) { WarpLabel->setText(Q(t)); });
  translator.Add("WeftLabel", "Trame", [this](const std::string& t) { WeftLabel->setText(Q(t)); });
  // Each header's object name is the key and its present text the default, so this must run while
  // the labels still have the texts from the constructor.
  for (QLabel* header : Headers)
    translator.Add(header->objectName().toStdString(), header->text().toStdString(),
                   [header](const std::string& t) { header->setText(Q(t)); });
}

QPushButton* AddNewFabricGoRow(QDialog* form, QVBoxLayout* box, std::function<void()> go) {
  auto* row = new QHBoxLayout;
  auto* btn = new QPushButton("Go", form);
  btn->setObjectName("GoBtn");
  // As the default button of the dialog, it is also triggered by Enter.
  btn->setDefault(true);
  btn->setMinimumWidth(100);
  row->addStretch();
  row->addWidget(btn);
  box->addLayout(row);
  // With the form as context, the connection ends when the form is destroyed, so the callback
  // cannot run on a dead dialog.
  QObject::connect(btn, &QPushButton::clicked, form, [go = std::move(go)] { go(); });
  return btn;
}

void TNewFabricContextureBox::Show(const TNewFabricContexture& c) {
  WarpDensityEdit->SetValue(c.WarpDensity);
  WeftDensityEdit->SetValue(c.WeftDensity);
  TitreChaineEdit->SetValue(c.WarpTitle);
  TitreTrameEdit->SetValue(c.WeftTitle);
  RetorsChaineEdit->setValue(c.WarpPlies);
  RetorsTrameEdit->setValue(c.WeftPlies);
  TitreChaineCb->setCurrentIndex(c.WarpUnit);
  TitreTrameCb->setCurrentIndex(c.WeftUnit);
  ShowStoredMaterial(MatiereChaineCb, c.WarpMaterial);
  ShowStoredMaterial(MatiereTrameCb, c.WeftMaterial);
}

// The reverse of Show: what it returns can be shown again or stored as it is.
TNewFabricContexture TNewFabricContextureBox::Entries() const {
  TNewFabricContexture c;
  c.WarpDensity = WarpDensityEdit->Value();
  c.WeftDensity = WeftDensityEdit->Value();
  c.WarpTitle = TitreChaineEdit->Value();
  c.WeftTitle = TitreTrameEdit->Value();
  c.WarpPlies = RetorsChaineEdit->value();
  c.WeftPlies = RetorsTrameEdit->value();
  // A combo box without a selection reports -1, which becomes 0, the first unit.
  c.WarpUnit = std::max(TitreChaineCb->currentIndex(), 0);
  c.WeftUnit = std::max(TitreTrameCb->currentIndex(), 0);
  c.WarpMaterial = StoredMaterial(MatiereChaineCb);
  c.WeftMaterial = StoredMaterial(MatiereTrameCb);
  return c;
}

TNewJacForm::TNewJacForm(TDM& dm, std::string appDataProductFolder, QWidget* parent)
    : QDialog(parent), dm_(dm), folder_(std::move(appDataProductFolder)) {
  setObjectName("NewJacForm");
  setWindowTitle(QString::fromUtf8("Assistant tissu Jacquard"));
  auto* box = new QVBoxLayout(this);
  Contexture = new TNewFabricContextureBox(dm.Settings.DensityUnitFactor, "WarpEdit", "WeftEdit", this);
  // Shortcuts to the edits inside the box, which stays their owner.
  WarpEdit = Contexture->WarpDensityEdit;
  WeftEdit = Contexture->WeftDensityEdit;
  box->addWidget(Contexture);

  JTBox = new QGroupBox("Type de Jacquard", this);
  JTBox->setObjectName("JT");
  JT = new QButtonGroup(this);
  auto* jtRow = new QHBoxLayout(JTBox);
  const char* kinds[] = {"Couleur Réduite", "True colors"};
  // The button ids 0 and 1 are what JTIndex returns and what BuildBlankJacquardFabric receives, so
  // the order of the names matters.
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kinds[i]), JTBox);
    r->setObjectName(QString("JT%1").arg(i));
    JT->addButton(r, i);
    jtRow->addWidget(r);
  }
  // One kind is checked from the start; otherwise checkedId would return -1.
  JT->button(0)->setChecked(true);
  box->addWidget(JTBox);

  GoBtn = AddNewFabricGoRow(this, box, [this] { GoBtnClick(); });

  // Replaces the defaults set by the box with the remembered values, after the unit factors are in
  // place.
  Contexture->Show(ReadJacquardContexture(folder_));

  translator_ = std::make_unique<TFormTranslator>("NewJacForm");
  translator_->Add("Caption", "Assistant tissu Jacquard", [this](const std::string& t) { setWindowTitle(Q(t)); });
  Contexture->Translate(*translator_);
  translator_->Add("JT", "Type de Jacquard", [this](const std::string& t) { JTBox->setTitle(Q(t)); });
  translator_->Add("JT.Items0", "Couleur Réduite", [this](const std::string& t) { JT->button(0)->setText(Q(t)); });
  translator_->Add("JT.Items1", "True colors", [this](const std::string& t) { JT->button(1)->setText(Q(t)); });
  translator_->Attach();
}

TNewJacForm::~TNewJacForm() = default;

int TNewJacForm::JTIndex() const { return JT->checkedId(); }

void TNewJacForm::SetJTIndex(int index) {
  // An index without a button gives null and leaves the choice unchanged.
  if (auto* b = JT->button(index)) b->setChecked(true);
}

void TNewJacForm::GoBtnClick() {
  // The order matters: the values are remembered only once the fabric has been built, and before
  // the picture step, so trouble with the picture does not lose them. The picture comes last
  // because it needs the new fabric to go into.
  RunGuarded([this] {
    // Plies are the dobby assistant's to remember; here they only make the yarns.
    const TNewFabricContexture c = Contexture->Entries();
    BuildBlankJacquardFabric(dm_, c, JTIndex(), NewJacquardYarnNames());
    WriteJacquardContexture(folder_, c);
    dm_.OpenPictureAsDesign();
  });
  // The document is reset whatever the picture step did: the new fabric goes on.
  accept();
}
