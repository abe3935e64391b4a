/*
 * Lets the user view and change the repeats of the weave, the shaft count and the denting, with
 * charts of heddles per shaft and ends per beam. FormCreate fills the widgets from the document at
 * the end of construction. OK collects the fields and applies them together, while the denting and
 * reduction buttons change the document at once. RunWeaveRepeatDialog runs the dialog modally and
 * refreshes the technical view after an accepted run.
 */
#include "assistants/ui/WeaveRepeatF.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "assistants/WeaveRepeat.h"
#include "dobby/DesignF.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/QtText.h"
#include "frame/ui/UnitSpinEdit.h"

namespace {

constexpr const char* FormName = "WeaveRepeatform";

QString Text(const char* key, const char* french) { return Q(FormText(FormName, key, french)); }

TUnitSpinEdit* IntegerEdit(QWidget* parent, const char* name, long double min = 0, long double max = 0) {
  auto* e = new TUnitSpinEdit(parent);
  e->setObjectName(name);
  e->SetDecimal(0);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->setMinimumWidth(80);
  return e;
}

// Each channel falls between 0 and 254, as the bound is exclusive. The bars get new colours at
// each opening, so a colour identifies nothing.
QColor RandomColour() {
  auto* r = QRandomGenerator::global();
  return QColor(int(r->bounded(255)), int(r->bounded(255)), int(r->bounded(255)));
}

// Passes on the text as it stands in the field together with the field's value rounded to a whole
// number, so the reading does not rest on the spin box's value alone.
std::int32_t EditNumber(const TUnitSpinEdit* e) {
  return RepeatFromText(e->text().toStdString(), std::int32_t(std::llround(double(e->Value()))));
}

}  // namespace


TWeaveRepeatform::TWeaveRepeatform(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(FormName);
  setWindowTitle(Text("Caption", "Rapports"));
  auto* box = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  box->addLayout(top);

  auto* dobby = new QGroupBox(Text("DobbyGroup", "Tissage Armuré"), this);
  auto* dg = new QGridLayout(dobby);
  NBCadresEdit = IntegerEdit(dobby, "NBCadresEdit", 2, 100);
  CompressBtn = new QPushButton(Text("CompressBtn", "Auto réduction"), dobby);
  CompressBtn->setObjectName("CompressBtn");
  CompressBtn->setToolTip(Text("CompressBtn.Hint", "Auto reduce drafting and pegplan repeat"));
  dg->addWidget(new QLabel(Text("ShaftLabel", "Nombre de cadres :"), dobby), 0, 0);
  dg->addWidget(NBCadresEdit, 0, 1);
  dg->addWidget(CompressBtn, 1, 0, 1, 2);

  auto* warp = new QGroupBox(Text("WarpGroup", "Chaine"), this);
  auto* wg = new QGridLayout(warp);
  RentrageLabel = new QLabel(Text("RentrageLabel", "Armure :"), warp);
  ChaineEdit = IntegerEdit(warp, "ChaineEdit");
  OurdissageEdit = IntegerEdit(warp, "OurdissageEdit");
  PiquageEdit = IntegerEdit(warp, "PiquageEdit", 2, 10000);
  PiquageBtn = new QPushButton(Text("PiquageBtn", "Régulier"), warp);
  PiquageBtn->setObjectName("PiquageBtn");
  wg->addWidget(RentrageLabel, 0, 0);
  wg->addWidget(ChaineEdit, 0, 1);
  wg->addWidget(new QLabel(Text("OurdissageLabel", "Ourdissage :"), warp), 1, 0);
  wg->addWidget(OurdissageEdit, 1, 1);
  wg->addWidget(new QLabel(Text("PiquageLabel", "Nb Fils / Dts"), warp), 2, 0);
  wg->addWidget(PiquageEdit, 2, 1);
  wg->addWidget(PiquageBtn, 2, 2);

  auto* weft = new QGroupBox(Text("WeftGroup", "Trame"), this);
  auto* tg = new QGridLayout(weft);
  CartonLabel = new QLabel(Text("CartonLabel", "Armure :"), weft);
  TrameEdit = IntegerEdit(weft, "TrameEdit");
  NavettageEdit = IntegerEdit(weft, "NavettageEdit");
  RegulateurEdit = IntegerEdit(weft, "RegulateurEdit");
  regulatorcount = new QLabel(weft);
  regulatorcount->setObjectName("regulatorcount");
  tg->addWidget(CartonLabel, 0, 0);
  tg->addWidget(TrameEdit, 0, 1);
  tg->addWidget(new QLabel(Text("NavettageLabel", "Navettage :"), weft), 1, 0);
  tg->addWidget(NavettageEdit, 1, 1);
  tg->addWidget(new QLabel(Text("RegulateurLabel", "Regulateur :"), weft), 2, 0);
  tg->addWidget(RegulateurEdit, 2, 1);
  tg->addWidget(new QLabel(Text("TotalLabel", "Total :"), weft), 3, 0);
  tg->addWidget(regulatorcount, 3, 1);

  top->addWidget(dobby, 0, Qt::AlignTop);
  top->addWidget(warp, 0, Qt::AlignTop);
  top->addWidget(weft, 0, Qt::AlignTop);

  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  box->addWidget(Label2);

  Pages = new QTabWidget(this);
  auto* heddles = new QWidget(Pages);
  auto* hl = new QVBoxLayout(heddles);
  LissesGrid = new QTableWidget(2, 1, heddles);
  LissesGrid->setObjectName("LissesGrid");
  LissesGrid->horizontalHeader()->hide();
  LissesGrid->verticalHeader()->hide();
  LissesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LissesGrid->setFixedHeight(2 * 24 + 20);
  LisseChart = new TBarChart(Text("LisseChart", "Répartition des lisses."), QString(), heddles);
  LisseChart->setObjectName("LisseChart");
  hl->addWidget(LissesGrid);
  hl->addWidget(LisseChart, 1);
  Pages->addTab(heddles, Text("HeddlesPage", "Nombre de lisses"));
  Chart1 = new TBarChart(Text("Chart1", "Répartition des fils."), QString(), Pages);
  Chart1->setObjectName("Chart1");
  Pages->addTab(Chart1, Text("BeamsPage", "Nombre de fils au rouleau"));
  box->addWidget(Pages, 1);

  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton("OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(Text("CancelBtn", "Annuler"), this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  box->addLayout(buttons);

  connect(OkBtn, &QPushButton::clicked, this, [this] {
    // The dialog closes only if the guarded step reports success; after a failure it stays open
    // with the entries in place.
    if (RunGuarded([this] { OkBtnClick(); })) accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PiquageBtn, &QPushButton::clicked, this, [this] { RunGuarded([this] { PiquageBtnClick(); }); });
  connect(CompressBtn, &QPushButton::clicked, this, [this] { RunGuarded([this] { CompressBtnClick(); }); });
  resize(720, 520);
  // Runs last because it writes into widgets created above without testing them.
  FormCreate();
}

// Loads the document's figures into the fields. A jacquard design has no shaft settings here: its
// shaft field and reduction button are disabled, and the method returns before the heddle and beam
// counts, leaving those charts empty.
void TWeaveRepeatform::FormCreate() {
  auto& d = dm_.Doc();
  CompressBtn->setEnabled(!d.JacquardMode);
  ChaineEdit->SetValue(d.DraftingRepeat);
  TrameEdit->SetValue(d.PegPlanPicks);
  OurdissageEdit->SetValue(d.WarpRepeat);
  NavettageEdit->SetValue(d.WeftRepeat);
  // The limits are set before the value; otherwise the count could be held to the 2 to 100 given
  // at construction.
  const TShaftCountRange shaftRange = WeaveRepeatShaftRange(d.ShaftCount);
  NBCadresEdit->SetMinValue(shaftRange.Min);
  NBCadresEdit->SetMaxValue(shaftRange.Max);
  NBCadresEdit->SetValue(d.ShaftCount);
  RegulateurEdit->SetValue(d.RegulatorRepeat);
  PiquageEdit->SetValue(dm_.GetRegularEndsPerDent(true));
  NBCadresEdit->setEnabled(!d.JacquardMode);
  if (!d.JacquardMode) {
    RentrageLabel->setText(Text("IDS_0", "Rentrage :"));
    CartonLabel->setText(Text("IDS_1", "Carton :"));
  }
  // Without a height the label stays empty.
  if (auto h = JacquardDesignHeight(d)) {
    // The separator has to fit in one char. One with no Latin-1 form, such as the Arabic decimal
    // separator, converts to 0, and the call below then falls back to a point.
    const char sep = QLocale().decimalPoint().isEmpty() ? '.' : QLocale().decimalPoint().at(0).toLatin1();
    Label2->setText(Text("IDS_2", "Hauteur du dessin (fini) : ") + Q(DesignHeightText(*h, sep ? sep : '.')) +
                    Text("IDS_3", " cm"));
  }
  regulatorcount->setText(QString::number(CountRegulatorPicks(d)) + Text("IDS_5", " coups"));
  if (d.JacquardMode) return;

  // Fills HeddlesPerShaft, which the lines below read, so it has to come first.
  dm_.CountHeddlesPerShaft();
  // Holds the count to the size of the array, so the loop cannot index past its end.
  const int shafts = std::clamp(d.ShaftCount, 0, int(dm_.HeddlesPerShaft.size()));
  // One column more than there are shafts, for the row titles: 8 shafts make 9 columns, with shaft
  // 1 in column 1. The count is set before the cells because QTableWidget drops items outside its
  // range.
  LissesGrid->setColumnCount(shafts + 1);
  LissesGrid->setItem(0, 0, new QTableWidgetItem(Text("IDS_7", "Cadre")));
  LissesGrid->setItem(1, 0, new QTableWidgetItem(Text("IDS_8", "Nombre")));
  std::vector<TBarChart::TBar> heddleBars;
  for (int k = 0; k < shafts; ++k) {
    const int n = dm_.HeddlesPerShaft[std::size_t(k)];
    LissesGrid->setItem(0, k + 1, new QTableWidgetItem(QString::number(k + 1)));
    LissesGrid->setItem(1, k + 1, new QTableWidgetItem(QString::number(n)));
    heddleBars.push_back({Text("IDS_6", "Cadre ") + QString::number(k + 1), n, RandomColour()});
  }
  LisseChart->SetBars(std::move(heddleBars));
  LissesGrid->resizeColumnsToContents();

  // Refreshes EndsPerBeam before the bars are read from it.
  dm_.CountEndsPerBeam();
  std::vector<TBarChart::TBar> beamBars;
  for (int b = 0; b < dm_.CountUsedBeams(); ++b)
    beamBars.push_back({Text("IDS_9", "Rouleau ") + QString::number(b + 1), dm_.EndsPerBeam[std::size_t(b)], RandomColour()});
  Chart1->SetBars(std::move(beamBars));
}

// Gathers the fields and applies them in one call. The four repeats go over as typed text, so
// their reading is left to ApplyWeaveRepeats; shaft count and regulator are turned into numbers
// here.
void TWeaveRepeatform::OkBtnClick() {
  TWeaveRepeatEntries e;
  e.DraftingRepeat = ChaineEdit->text().toStdString();
  e.PegPlanPicks = TrameEdit->text().toStdString();
  e.WarpRepeat = OurdissageEdit->text().toStdString();
  e.WeftRepeat = NavettageEdit->text().toStdString();
  const TShaftCountRange shaftRange = WeaveRepeatShaftRange(dm_.Doc().ShaftCount);
  // The number may come from typed text, so it is held to the permitted range again, worked out
  // from the document's present shaft count.
  e.ShaftCount = std::clamp(EditNumber(NBCadresEdit), shaftRange.Min, shaftRange.Max);
  e.RegulatorRepeat = EditNumber(RegulateurEdit);
  // Kept for RunWeaveRepeatDialog, which asks after the run whether the shaft count changed.
  shaftsChanged_ = ApplyWeaveRepeats(dm_, e);
  if (TechDobbyForm) TechDobbyForm->LayoutViews();
  if (DesignForm) DesignForm->DrawTissu();
}

// Applies the denting straight to the document, without waiting for OK. A refused value brings the
// warning and leaves the technical view without a new layout.
void TWeaveRepeatform::PiquageBtnClick() {
  const std::int32_t v = EditNumber(PiquageEdit);
  if (!ApplyRegularDenting(dm_, v)) {
    UI().ShowMessage("Le nombre de fils par dent n'est pas sous multiple du rapport de rentrage !", TMsgKind::Warning);
    return;
  }
  if (TechDobbyForm) TechDobbyForm->LayoutViews();
}

// Also works on the document at once, then redraws the open views.
void TWeaveRepeatform::CompressBtnClick() {
  CompressWeaveRepeats(dm_);
  if (DesignForm) DesignForm->DrawTissu();
  if (TechDobbyForm) TechDobbyForm->LayoutViews();
  // Puts the reduced repeats back into the fields. OK applies whatever the fields hold, so old
  // figures left there would be applied over the reduction.
  ChaineEdit->SetValue(dm_.Doc().DraftingRepeat);
  TrameEdit->SetValue(dm_.Doc().PegPlanPicks);
}

// The stored runner is handed out by reference, so assigning to it changes how later dialogs are
// run.
std::function<int(QDialog&)>& WeaveRepeatDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

// Returns true only for an accepted dialog. The dialog lives on the stack until the end, so its
// answer about the shaft count can still be read after it has closed.
bool RunWeaveRepeatDialog(TDM& dm, QWidget* parent) {
  TWeaveRepeatform dialog(dm, parent);
  if (WeaveRepeatDialogRunner()(dialog) != QDialog::Accepted) return false;
  if (TechDobbyForm) {
    // A different number of shafts calls for a new layout of the views; otherwise redrawing them
    // in place is enough.
    if (dialog.ShaftCountChanged()) TechDobbyForm->LayoutViews();
    else TechDobbyForm->RedrawAll();
  }
  return true;
}

void AttachWeaveRepeatCommands(TMainWindow& form, TDM& dm) {
  auto& A = form.Actions();
  // Both actions open the same dialog. Its result is not needed, as the refresh happens inside the
  // call.
  for (auto name : {"ActRepeat", "ActRepeatSmall"})
    A.Attach(name, [&form, &dm](QAction*) { RunWeaveRepeatDialog(dm, &form); });
}
