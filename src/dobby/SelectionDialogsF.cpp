/*
 * Builds three modal forms in code and passes their answers on through file-level variables
 * instead of return values. A constructor lays out spin boxes, adds the OK and Cancel row and ties
 * OK to the form's OkClick, which copies the fields into the variables and then accepts. The first
 * two forms start from the values stored last, while the paste form starts from fixed defaults.
 * Callers therefore read the variables after an accepted run; a cancelled one leaves them as they
 * were. The X boxes hold columns and the Y boxes rows, but the first row is in Y2Edit and the last
 * in Y1Edit.
 */
#include "dobby/SelectionDialogsF.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "frame/ui/OkCancelRow.h"
#include "frame/ui/QtText.h"
#include "platform/Translation.h"

// Read when the manual form opens outside jacquard mode and written there on OK; a jacquard run
// leaves it alone, so the last choice between peg plan and drafting survives.
std::int32_t ManualSelectionKind = 0;
std::int32_t ManualSelectionFirstCol = 1, ManualSelectionLastCol = 1;
std::int32_t ManualSelectionFirstRow = 1, ManualSelectionLastRow = 1;
std::int32_t PreciseSelectionFirstHook = 1, PreciseSelectionLastHook = 1;
std::int32_t PreciseSelectionFirstPick = 1, PreciseSelectionLastPick = 1;
std::int32_t PasteAtColumn = 1, PasteAtRow = 1;
bool PasteAtInsert = false;

namespace {

QSpinBox* SelectionDialogSpin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range has to come before the value: a new QSpinBox runs from 0 to 99 and would cut a
  // larger value down to that.
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

// The dialogs' texts, made for each use in the language of that time.
QString SelText(const char* key, const char* text) { return Q(FormText("DobbySelectForm", key, text)); }

// A group of two labelled edits, as "Début" and "Fin" show them.
QGroupBox* SelectionDialogGroup(QWidget* parent, const char* key, const char* caption, QLabel*& l1, QSpinBox* e1, QLabel*& l2,
                                QSpinBox* e2) {
  // The spin boxes are made by the caller with the dialog as parent and move under the group when
  // its layout takes them. The labels are made here without text and handed back through the
  // references, so the caller must fill them in.
  auto* g = new QGroupBox(SelText(key, caption), parent);
  auto* grid = new QGridLayout(g);
  l1 = new QLabel(g);
  l2 = new QLabel(g);
  grid->addWidget(l1, 0, 0);
  grid->addWidget(e1, 0, 1);
  grid->addWidget(l2, 1, 0);
  grid->addWidget(e2, 1, 1);
  return g;
}

}  // namespace

// Returns a reference to one shared function object, so assigning to the result changes how later
// callers run their dialogs, until it is assigned again. The default runs the dialog with exec and
// passes its result on.
std::function<int(QDialog&)>& TechDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

TDobbySelectForm::TDobbySelectForm(bool jacquard, QWidget* parent) : QDialog(parent), jacquard_(jacquard) {
  setObjectName("DobbySelectForm");
  setWindowTitle(SelText("ManualCaption", "Sélection manuelle"));
  auto* box = new QVBoxLayout(this);
  RG = new QGroupBox(SelText("KindBox", "Type de Sélection"), this);
  RG->setObjectName("RG");
  auto* rgBox = new QHBoxLayout(RG);
  CartonItem = new QRadioButton(SelText("PegPlanItem", "Carton"), RG);
  RentrageItem = new QRadioButton(SelText("DraftingItem", "Rentrage"), RG);
  rgBox->addWidget(CartonItem);
  rgBox->addWidget(RentrageItem);
  box->addWidget(RG);
  // The boxes are made in the order they are read on screen: first column, first row, last column,
  // last row. Qt's default tab order follows the order of creation, so reordering these lines can
  // change how Tab moves.
  X1Edit = SelectionDialogSpin(this, "X1Edit", 1, 30000, 1);
  Y2Edit = SelectionDialogSpin(this, "Y2Edit", 1, 30000, 1);
  X2Edit = SelectionDialogSpin(this, "X2Edit", 1, 30000, 1);
  Y1Edit = SelectionDialogSpin(this, "Y1Edit", 1, 30000, 1);
  box->addWidget(SelectionDialogGroup(this, "StartBox", "Début", X1Label, X1Edit, Y2Label, Y2Edit));
  box->addWidget(SelectionDialogGroup(this, "EndBox", "Fin", X2Label, X2Edit, Y1Label, Y1Edit));
  AddOkCancelRow(this, box, [this] { OkClick(); });
  // One connection is enough because radio buttons with the same parent exclude each other:
  // choosing either one toggles CartonItem. The handler writes to the four labels, so the groups
  // above must exist before a button can be checked.
  connect(CartonItem, &QRadioButton::toggled, this, [this] { RGClick(); });
  if (jacquard_) {
    // A jacquard selection is of ends and picks only.
    RG->hide();
    X1Label->setText(SelText("FirstEnd", "Premier fil : "));
    X2Label->setText(SelText("LastEnd", "Dernier fil :  : "));
    Y2Label->setText(SelText("FirstPick", "Premiere duite : "));
    Y1Label->setText(SelText("LastPick", "Derniere duite : "));
  } else {
    (ManualSelectionKind == 1 ? RentrageItem : CartonItem)->setChecked(true);
    // The call is needed when RentrageItem starts checked: CartonItem was never on, so it does not
    // toggle and the labels would stay empty.
    RGClick();
  }
  // The boxes were made with 1 and get the remembered values here, in both modes. A value outside
  // 1 to 30000 is brought to the nearest limit by the spin box, and OK would then store that
  // limit.
  X1Edit->setValue(ManualSelectionFirstCol);
  X2Edit->setValue(ManualSelectionLastCol);
  Y2Edit->setValue(ManualSelectionFirstRow);
  Y1Edit->setValue(ManualSelectionLastRow);
}

// Only the captions follow the kind; the numbers stay in their boxes. In a drafting the columns
// are ends and the rows shafts, while in a peg plan the columns are shafts and the rows picks, so
// the same 5 typed as first column means end 5 or shaft 5.
void TDobbySelectForm::RGClick() {
  if (RentrageItem->isChecked()) {
    X1Label->setText(SelText("FirstEnd", "Premier fil : "));
    X2Label->setText(SelText("LastEnd", "Dernier fil :  : "));
    Y2Label->setText(SelText("FirstShaft", "Premier cadre : "));
    Y1Label->setText(SelText("LastShaft", "Dernier cadre : "));
  } else {
    X1Label->setText(SelText("FirstShaft", "Premier cadre : "));
    X2Label->setText(SelText("LastShaftFirst", "Dernier cadre :  : "));
    Y2Label->setText(SelText("FirstPick", "Premiere duite : "));
    Y1Label->setText(SelText("LastPick", "Derniere duite : "));
  }
}

void TDobbySelectForm::OkClick() {
  // In jacquard mode the radio buttons are hidden and unchecked, so reading them would reset the
  // kind to 0.
  if (!jacquard_) ManualSelectionKind = RentrageItem->isChecked() ? 1 : 0;
  ManualSelectionFirstCol = X1Edit->value();
  ManualSelectionLastCol = X2Edit->value();
  // The row pair crosses the names: Y2Edit is the first row and Y1Edit the last, as in the
  // constructor.
  ManualSelectionFirstRow = Y2Edit->value();
  ManualSelectionLastRow = Y1Edit->value();
  accept();
}

TSelectSelForm::TSelectSelForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectSelForm");
  setWindowTitle(SelText("PreciseCaption", "Sélection précise"));
  auto* box = new QVBoxLayout(this);
  // The whole int range is allowed, so a stored value comes up as it is instead of being moved to
  // a limit.
  X1Edit = SelectionDialogSpin(this, "X1Edit", INT_MIN, INT_MAX, PreciseSelectionFirstHook);
  Y2Edit = SelectionDialogSpin(this, "Y2Edit", INT_MIN, INT_MAX, PreciseSelectionFirstPick);
  X2Edit = SelectionDialogSpin(this, "X2Edit", INT_MIN, INT_MAX, PreciseSelectionLastHook);
  Y1Edit = SelectionDialogSpin(this, "Y1Edit", INT_MIN, INT_MAX, PreciseSelectionLastPick);
  // Local pointers are enough for the labels: the groups own them and their texts do not change
  // after the constructor, as this form has no kind to switch.
  QLabel *a, *b, *c, *d;
  box->addWidget(SelectionDialogGroup(this, "StartBox", "Début", a, X1Edit, b, Y2Edit));
  box->addWidget(SelectionDialogGroup(this, "EndBox", "Fin", c, X2Edit, d, Y1Edit));
  a->setText(SelText("FirstHook", "Premier crochet : "));
  b->setText(SelText("FirstPickAccent", "Première duite : "));
  c->setText(SelText("LastHook", "Dernier crochet : "));
  d->setText(SelText("LastPickAccent", "Dernière duite : "));
  AddOkCancelRow(this, box, [this] { OkClick(); });
}

void TSelectSelForm::OkClick() {
  PreciseSelectionFirstHook = X1Edit->value();
  PreciseSelectionLastHook = X2Edit->value();
  PreciseSelectionFirstPick = Y2Edit->value();
  PreciseSelectionLastPick = Y1Edit->value();
  accept();
}

// Opens at column 1 and row 1 with pasting chosen, whatever was entered before; the PasteAt
// variables are written on OK but not read here.
TInsertForm::TInsertForm(QWidget* parent) : QDialog(parent) {
  setObjectName("InsertForm");
  FollowLanguage(this, "DobbySelectForm", "PasteCaption", "Coller/Inserer à la position", "windowTitle");
  auto* box = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  X1Edit = SelectionDialogSpin(this, "X1Edit", 1, 50000, 1);
  Y2Edit = SelectionDialogSpin(this, "Y2Edit", 1, 50000, 1);
  auto* columnLabel = new QLabel(this);
  FollowLanguage(columnLabel, "DobbySelectForm", "PasteColumn", "Premier crochet/ cadre : ");
  auto* pickLabel = new QLabel(this);
  FollowLanguage(pickLabel, "DobbySelectForm", "FirstPickAccent", "Première duite : ");
  grid->addWidget(columnLabel, 0, 0);
  grid->addWidget(X1Edit, 0, 1);
  grid->addWidget(pickLabel, 1, 0);
  grid->addWidget(Y2Edit, 1, 1);
  box->addLayout(grid);
  auto* rg = new QGroupBox(this);
  FollowLanguage(rg, "DobbySelectForm", "PasteMethod", "Méthode", "title");
  rg->setObjectName("MethodeRG");
  auto* rgBox = new QVBoxLayout(rg);
  PasteItem = new QRadioButton(rg);
  FollowLanguage(PasteItem, "DobbySelectForm", "PasteItem", "Coller à partir de la position");
  InsertItem = new QRadioButton(rg);
  FollowLanguage(InsertItem, "DobbySelectForm", "InsertItem", "Insertion à partir de la position");
  // The two buttons share a parent and exclude each other, so with one checked from the start
  // exactly one stays checked, and OkClick needs to ask InsertItem alone.
  PasteItem->setChecked(true);
  rgBox->addWidget(PasteItem);
  rgBox->addWidget(InsertItem);
  box->addWidget(rg);
  AddOkCancelRow(this, box, [this] { OkClick(); });
}

void TInsertForm::OkClick() {
  PasteAtColumn = X1Edit->value();
  PasteAtRow = Y2Edit->value();
  PasteAtInsert = InsertItem->isChecked();
  accept();
}
