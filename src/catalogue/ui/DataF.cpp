/*
 * Builds and runs the dialog for a fabric's technical data: reed, widths, ends, picks, beams,
 * names, memos and costs. The constructor makes the controls, moves them onto a scrolled page and
 * fills them from the document through FormCreate. While the user types, the change rules
 * recompute dependent figures and write some, such as reed number and total ends, into the
 * document at once; the rest waits for OKBtnClick, which gathers a TDataFormEntries for
 * ApplyDataFormEntries. The Work arrays hold the exact values, in the document's units, behind the
 * rounded text of the two grids.
 */
#include "catalogue/ui/DataF.h"

#include <QAction>
#include <algorithm>
#include <array>
#include <iterator>
#include <vector>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "assistants/ui/WeaveRepeatF.h"
#include "catalogue/DataFormLayout.h"
#include "catalogue/ui/CareCodesF.h"
#include "catalogue/ui/FormDesigner.h"
#include "dobby/TechDobbyF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/UnitSpinValue.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/QtText.h"
#include "frame/ui/ScreenRoom.h"
#include "frame/ui/UnitSpinEdit.h"

// Set by the form's constructor; the QPointer turns null by itself when the form is destroyed, so
// test it before use.
QPointer<TDataForm> DataForm;

namespace {

constexpr const char* FormName = "DataForm";

QString Text(const std::string& key, const char* french) { return Q(FormText(FormName, key, french)); }

// Pick list sections, in the order of TDataForm::PickLists.
constexpr const char* PickSections[] = {"Weave", "Design", "Drafting", "Quality", "Finishing", "Customer"};

// Days since 30 December 1899, as the document keeps dates.
const QDate DateBase(1899, 12, 30);

QString Fixed(long double v, int decimals, char sep) { return Q(FixedNumberText(v, decimals, sep)); }

// Unit factors are divided by, so zero, a negative number, NaN and infinity all become 1: figures
// then show in the document's own unit.
long double SafeFactor(long double f) { return f > 0 && std::isfinite(double(f)) ? f : 1.0L; }

// The grids' in-place editing: a hidden edit of the form is put over the
// cell; it takes the cell's text and gives its text back.
class TEditLinkDelegate : public QStyledItemDelegate {
public:
  using TCanEdit = std::function<bool(int column, int row)>;
  using TCommit = std::function<void(int column, int row, const QString& text)>;
  // pick is a plain function pointer, so only lambdas without captures fit; it gets the form as an
  // argument instead. The form is the parent and frees the delegate.
  TEditLinkDelegate(TUnitSpinEdit* (*pick)(TDataForm&, int row), TDataForm& form, TCanEdit canEdit, TCommit commit)
      : QStyledItemDelegate(&form), pick_(pick), form_(form), canEdit_(std::move(canEdit)), commit_(std::move(commit)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // A null editor tells the view that the cell cannot be edited. The question also makes the
    // form note the row or column, which commit_ uses later.
    if (!canEdit_(index.column(), index.row())) return nullptr;
    // A fresh editor with the settings of the form's hidden edit.
    const TUnitSpinEdit* model = pick_(form_, index.row());
    auto* e = new TUnitSpinEdit(parent);
    e->SetDecimal(model->Decimal());
    e->SetFactorUnit(model->FactorUnit());
    e->SetVisibleButton(false);
    e->setFrame(false);
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<TUnitSpinEdit*>(editor)->setText(index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* e = static_cast<TUnitSpinEdit*>(editor);
    TUnitSpinEdit* link = pick_(form_, index.row());
    // The hidden edit gets the text before commit_ runs, since the form reads the number back from
    // that edit with ValueOf. The model is not written here: commit_ sets the cell.
    link->setText(e->text());
    commit_(index.column(), index.row(), e->text());
  }

private:
  TUnitSpinEdit* (*pick_)(TDataForm&, int row);
  TDataForm& form_;
  TCanEdit canEdit_;
  TCommit commit_;
};

// Equal limits, like the default 0 and 0, mean no range where ValueOf reads them.
TUnitSpinEdit* NumberEdit(QWidget* parent, const char* name, int decimals, long double min = 0, long double max = 0) {
  auto* e = new TUnitSpinEdit(parent);
  e->setObjectName(name);
  e->SetDecimal(decimals);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  return e;
}

// A computed figure into a read-only edit, which would beep at a change of its text.
void ShowComputed(TUnitSpinEdit* e, long double value) {
  if (!e->isReadOnly()) return e->SetValue(value);
  e->setReadOnly(false);
  e->SetValue(value);
  e->setReadOnly(true);
}

TUnitSpinEdit* ReadOnly(TUnitSpinEdit* e, bool buttons = false) {
  e->setReadOnly(true);
  e->SetVisibleButton(buttons);
  return e;
}

}  // namespace

// ---- look-up edits ----

TLookupEdit::TLookupEdit(QWidget* parent) : QLineEdit(parent) {
  // textEdited comes from the user's typing alone, so a name set by the form is not completed.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { Complete(t); });
}

void TLookupEdit::keyPressEvent(QKeyEvent* event) {
  // The flag is up only while the base class handles the key. textEdited comes in that time, and
  // without the flag the part just deleted would be completed again at once.
  deleting_ = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
  QLineEdit::keyPressEvent(event);
  deleting_ = false;
}

void TLookupEdit::Complete(const QString& text) {
  if (!List || deleting_) return;
  const int caret = cursorPosition();
  // Only what stands before the caret is looked up. If "sa" is answered with "satin", the text
  // becomes "satin" and setSelection(5, -3) selects backwards from the end, so that the caret
  // stands at 2 and the next key replaces "tin".
  auto c = List->Complete(text.left(caret).toStdString());
  if (!c) return;
  const QString completed = Q(c->Text);
  if (completed == text) return;
  const QSignalBlocker block(this);
  setText(completed);
  // The rest of the item is selected, the caret stays after the typed characters.
  setSelection(int(completed.size()), caret - int(completed.size()));
}

void TLookupEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (List) List->Grow(text().toStdString());
}

// ---- labelled edits ----

TLabeledEdit::TLabeledEdit(QWidget* parent) : QWidget(parent) {
  EditLabel = new QLabel(this);
  Edit = new QLineEdit(this);
}

void TLabeledEdit::resizeEvent(QResizeEvent*) {
  // In a box 40 high with a label of 16 the edit starts at 17 and gets 23; a box too low gives it
  // 0, not a negative height.
  const int h = EditLabel->sizeHint().height();
  EditLabel->setGeometry(0, 0, width(), h);
  Edit->setGeometry(0, h + 1, width(), std::max(0, height() - h - 1));
}

// ---- the form ----

TDataForm::TDataForm(TDM& dm, TSettingsFolders folders, QWidget* parent)
    : QDialog(parent), dm_(dm), folders_(std::move(folders)) {
  setObjectName(FormName);
  // The form deletes itself when closed, so it must be made with new, and whoever runs it must
  // hold a QPointer, as AttachDataFormCommands does.
  setAttribute(Qt::WA_DeleteOnClose);
  translator_ = std::make_unique<TFormTranslator>(FormName);
  Tr("Caption", "Données Techniques", [this](const QString& t) { setWindowTitle(t); });
  DataForm = this;
  BuildControls();
  // The controls go onto the page inside the scroll area, as they were placed.
  page_ = new QWidget;
  page_->setObjectName("DataPage");
  // A copy of the list, because each setParent takes an entry out of children() during the loop.
  const QObjectList built = children();
  for (QObject* o : built)
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) {
      // A change of parent hides a widget, so its own hidden state is read before and set again
      // after; the grids' hidden edits stay hidden that way.
      const bool hidden = w->isHidden();
      w->setParent(page_);
      w->setHidden(hidden);
    }
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("DataScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(page_);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(scroll_);
  SetPageSize(QSize(1016, 770));
  // The plain captions go in before FormCreate, whose ApplyUnitCaptions then puts captions with
  // units over some of them.
  translator_->Apply();
  FD = new TFormDesigner(page_);
  FD->setObjectName("FD");
  FormCreate();
  // The captions FormCreate wrote are written again in each language, and
  // the places fitted to them.
  translator_->OnChange = [this](int) {
    ApplyGridCaptions();
    ApplyUnitCaptions();
    FitCaptions();
  };
  translator_->Attach();
}

void TDataForm::Tr(const std::string& key, const char* french, std::function<void(const QString&)> set) {
  // The setter is kept and can run again for another language, so whatever it captures has to live
  // as long as the form.
  translator_->Add(key, french, [set = std::move(set)](const std::string& t) { set(Q(t)); });
}

// The child edits are still alive in this body, as QWidget deletes them afterwards; SavePickLists
// needs their text and focus.
TDataForm::~TDataForm() {
  // The pick lists are written when the form goes, however it was closed.
  SavePickLists();
}

void TDataForm::BuildControls() {
  // Every control sits directly on the form at its own place, so that the
  // layout mode can move it and the layout file can keep it.
  auto label = [this](const char* name, const char* french, int x, int y, int w = 200) {
    auto* l = new QLabel(this);
    // The object name matters beyond this method: LayoutControls hands it to the layout file and
    // leaves out a control without one. For the captions made here it is also the translation key.
    l->setObjectName(name);
    Tr(name, french, [l](const QString& t) { l->setText(t); });
    l->setGeometry(x, y, w, 16);
    return l;
  };
  auto place = [](QWidget* w, int x, int y, int width, int height = 22) {
    w->setGeometry(x, y, width, height);
    return w;
  };

  // Reed and widths.
  Label3 = label("Label3", "Dents/Cm (peigne/fini)", 8, 8);
  place(ED_DentsCm = NumberEdit(this, "ED_DentsCm", 4), 8, 26, 96);
  place(ED_DentsCmFini = ReadOnly(NumberEdit(this, "ED_DentsCmFini", 4)), 110, 26, 96);
  ED_DentsCmFini->setEnabled(false);
  Label2 = label("Label2", "Largeur au peigne (cm)", 8, 54);
  place(Ed_Largeur_au_peigne = ReadOnly(NumberEdit(this, "Ed_Largeur_au_peigne", 4)), 8, 72, 130);
  Label5 = label("Label5", "Laize écrue (cm)", 8, 100);
  place(ED_LaizeEcrue = NumberEdit(this, "ED_LaizeEcrue", 4), 8, 118, 130);
  Label6 = label("Label6", "Laize finie (cm)", 8, 146);
  place(Ed_LaizeFinie = NumberEdit(this, "Ed_LaizeFinie", 4), 8, 164, 130);
  label("Label7", "Séparateur (%)", 8, 192);
  place(Ed_separateur = NumberEdit(this, "Ed_separateur", 2, 0, 100), 8, 210, 130);

  // Ends and selvedges.
  label("Label8", "Nb fils chaine total", 224, 8);
  place(Ed_NbFilsChaine = NumberEdit(this, "Ed_NbFilsChaine", 0), 224, 26, 130);
  Label14 = label("Label14", "Nb fils / Cm Ecru", 224, 54);
  place(Ed_Fils = ReadOnly(NumberEdit(this, "Ed_Fils", 4)), 224, 72, 130);
  Label42 = label("Label42", "Nb Fils/ cm (fini)", 224, 100);
  place(Ed_FilsFini = ReadOnly(NumberEdit(this, "Ed_FilsFini", 4)), 224, 118, 130);
  label("Label9", "Lisières (fils/dents)", 224, 146);
  place(Ed_PiquageLisieres = NumberEdit(this, "Ed_PiquageLisieres", 0), 224, 164, 90);
  suiButton1 = new QPushButton(this);
  Tr("suiButton1", "Appliquer", [this](const QString& t) { suiButton1->setText(t); });
  suiButton1->setObjectName("suiButton1");
  place(suiButton1, 318, 163, 70, 24);
  label("Label10", "Fils lisières début", 224, 192);
  place(Ed_LisiereGauche = NumberEdit(this, "Ed_LisiereGauche", 0, 0, 1000), 224, 210, 130);
  label("Label11", "Fils lisières fin", 224, 238);
  place(Ed_LisiereDroite = NumberEdit(this, "Ed_LisiereDroite", 0, 0, 1000), 224, 256, 130);

  // Weft.
  Label1 = label("Label1", "Nb duites/ cm (metier)", 408, 8);
  place(Ed_duites = NumberEdit(this, "Ed_duites", 4), 408, 26, 130);
  Label41 = label("Label41", "Nb duites/ cm (fini)", 408, 54);
  place(Ed_duitesFini = ReadOnly(NumberEdit(this, "Ed_duitesFini", 4)), 408, 72, 130);
  label("Label12", "Retrait (%)", 408, 100);
  place(RetraitEdit = NumberEdit(this, "RetraitEdit", 2, 0, 100), 408, 118, 130);
  label("Label13", "Dechet Trame (%)", 408, 146);
  place(Ed_DechetTrame = NumberEdit(this, "Ed_DechetTrame", 2, 0, 100), 408, 164, 130);
  label("Label15", "Longueur finie :", 408, 192);
  place(Longfinie = NumberEdit(this, "Longfinie", 2), 408, 210, 130);

  // The grids and their hidden editors.
  DensiteGrid = new QTableWidget(17, 2, this);
  DensiteGrid->setObjectName("DensiteGrid");
  place(DensiteGrid, 560, 8, 190, 240);
  // Beam b stands in column b + 1. Rows 1 to 3 are entered: weaving-in percent, losses as a
  // length, waste percent. Row 4 is the computed length.
  RouleauGrid = new QTableWidget(5, 17, this);
  RouleauGrid->setObjectName("RouleauGrid");
  place(RouleauGrid, 8, 296, 1000, 128);
  for (QTableWidget* g : {DensiteGrid, RouleauGrid}) {
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  }
  DensiteGrid->setColumnWidth(0, 70);
  DensiteGrid->setColumnWidth(1, 96);
  RouleauGrid->setColumnWidth(0, 110);
  for (int c = 1; c <= 16; ++c) RouleauGrid->setColumnWidth(c, 64);
  // The grids' in-place editors copy decimals and unit factor from the first three of these, which
  // also take the typed text so that ValueOf can turn it into the document's unit.
  ReductionSpinEdit = NumberEdit(this, "ReductionSpinEdit", 4);
  PertesSpinEdit = NumberEdit(this, "PertesSpinEdit", 4);
  RouleauSpinEdit = NumberEdit(this, "RouleauSpinEdit", 2);
  PSpinEdit = NumberEdit(this, "PSpinEdit", 4);
  for (auto* e : {ReductionSpinEdit, PertesSpinEdit, RouleauSpinEdit, PSpinEdit}) e->hide();

  DensiteGrid->setItemDelegate(new TEditLinkDelegate(
      [](TDataForm& f, int) { return f.ReductionSpinEdit; }, *this,
      [this](int column, int row) {
        if (column < 1 || row < 1) return false;
        EditedDensityRow = row;
        return true;
      },
      [this](int column, int row, const QString& text) {
        SetCell(DensiteGrid, column, row, text);
        // The exact number goes into the array before DensiteGridCellsChanged, which hands entry 0
        // on to Ed_duites. Grid row 3 writes entry 2.
        WorkDensities[std::size_t(EditedDensityRow - 1)] = ValueOf(ReductionSpinEdit);
        DensiteGridCellsChanged();
      }));
  RouleauGrid->setItemDelegate(new TEditLinkDelegate(
      [](TDataForm& f, int row) { return row == 2 ? f.PertesSpinEdit : f.RouleauSpinEdit; }, *this,
      [this](int column, int row) {
        // Row 4 is computed by RecomputeBeamLengths, so it is refused here along with the
        // captions.
        if (column < 1 || row < 1 || row > 3) return false;
        EditedBeamColumn = column;
        return true;
      },
      [this](int column, int row, const QString& text) {
        SetCell(RouleauGrid, column, row, text);
        // Rows 1 and 3 have no array: RecomputeBeamLengths reads them from the cells, so the text
        // set above is enough for them.
        if (row == 2) WorkBeamLosses[std::size_t(EditedBeamColumn - 1)] = ValueOf(PertesSpinEdit);
        RecomputeBeamLengths();
      }));

  // Names.
  auto lookup = [this, &label, &place](TLookupEdit*& edit, const char* name, const char* labelName, const char* text,
                                      int x, int y) {
    label(labelName, text, x, y);
    edit = new TLookupEdit(this);
    edit->setObjectName(name);
    place(edit, x, y + 18, 180);
  };
  lookup(EditArmure, "EditArmure", "Label16", "Nom de l'armure", 8, 432);
  lookup(EditDessin, "EditDessin", "Label17", "Nom du dessin", 8, 476);
  lookup(RentrageNameEdit, "RentrageNameEdit", "Label18", "Rentrage", 8, 520);
  label("Label19", "Nom du carton", 8, 564);
  CartonNameEdit = new QLineEdit(this);
  CartonNameEdit->setObjectName("CartonNameEdit");
  place(CartonNameEdit, 8, 582, 180);
  lookup(QualiteEdit, "QualiteEdit", "Label20", "Qualité :", 200, 432);
  lookup(FinitionEdit, "FinitionEdit", "Label21", "Finition :", 200, 476);
  lookup(ClientEdit, "ClientEdit", "Label22", "Client :", 200, 520);
  label("Label23", "Livraison", 200, 564);
  LivraisonEdit = new QDateEdit(this);
  LivraisonEdit->setObjectName("LivraisonEdit");
  LivraisonEdit->setCalendarPopup(true);
  // QDateEdit by itself begins at 14 September 1752 and would move an earlier stored date, which
  // OK would then write back changed.
  LivraisonEdit->setMinimumDate(QDate(100, 1, 1));
  place(LivraisonEdit, 200, 582, 180);

  for (int i = 0; i < ArticleTextCount; ++i) {
    auto* t = new TLabeledEdit(this);
    t->setObjectName(QString("Text%1").arg(i + 1));
    t->EditLabel->setText(QString("Text%1").arg(i + 1));
    // Two columns: text 3, counted from 0, lands at x 542 and y 474.
    place(t, 392 + (i % 2) * 150, 432 + (i / 2) * 42, 144, 40);
    Texts[std::size_t(i)] = t;
  }

  // Comments.
  auto memo = [this, &label, &place](QPlainTextEdit*& m, const char* name, const char* labelName, const char* text,
                                    int x, int y) {
    label(labelName, text, x, y, 220);
    m = new QPlainTextEdit(this);
    m->setObjectName(name);
    place(m, x, y + 18, 220, 60);
  };
  memo(OurdissageMemo, "OurdissageMemo", "Label24", "Commentaire pour l'ourdissage", 700, 432);
  memo(RentrageMemo, "RentrageMemo", "Label25", "Commentaire pour le rentrage", 700, 514);
  memo(TissageMemo, "TissageMemo", "Label26", "Commentaire pour le tissage", 700, 596);
  memo(FinitionMemo, "FinitionMemo", "Label27", "Commentaire pour la finition", 700, 678);

  // Production costs.
  CostsBox = new QGroupBox(this);
  Tr("CostsBox", "Coûts de production", [this](const QString& t) { CostsBox->setTitle(t); });
  CostsBox->setObjectName("CostsBox");
  place(CostsBox, 768, 8, 240, 220);
  auto* cg = new QGridLayout(CostsBox);
  auto* coeff = new QLabel(CostsBox);
  Tr("CoeffLabel", "Coeff", [coeff](const QString& t) { coeff->setText(t); });
  cg->addWidget(coeff, 0, 2);
  // The order is a rule: the coefficient and cost arrays in FormCreate and the entries in
  // OKBtnClick use the same six positions.
  const char* costNames[][3] = {{"Ourdissage :", "OurdissageCoeff", "OurdissageEdit"},
                                {"Rentrage :", "RentrageCoeff", "RentrageEdit"},
                                {"Tissage :", "TissageCoeff", "TissageEdit"},
                                {"Visite :", "VisiteCoeff", "VisiteEdit"},
                                {"Teinture :", "TeintureCoeff", "TeintureEdit"},
                                {"Apprêt :", "AppretCoeff", "AppretEdit"}};
  for (int i = 0; i < 6; ++i) {
    auto* caption = new QLabel(CostsBox);
    Tr(std::string(costNames[i][2]) + "Label", costNames[i][0], [caption](const QString& t) { caption->setText(t); });
    cg->addWidget(caption, i + 1, 0);
    CostAmounts[std::size_t(i)] = NumberEdit(CostsBox, costNames[i][2], 2);
    CostAmounts[std::size_t(i)]->SetVisibleButton(false);
    CostCoeffs[std::size_t(i)] = NumberEdit(CostsBox, costNames[i][1], 2, 0, 10);
    CostCoeffs[std::size_t(i)]->SetIncrement(0.1L);
    CostCoeffs[std::size_t(i)]->SetValue(1);
    cg->addWidget(CostAmounts[std::size_t(i)], i + 1, 1);
    cg->addWidget(CostCoeffs[std::size_t(i)], i + 1, 2);
  }

  // Buttons and actions.
  OKBtn = new QPushButton(this);
  Tr("OKBtn", "Ok", [this](const QString& t) { OKBtn->setText(t); });
  OKBtn->setObjectName("OKBtn");
  place(OKBtn, 768, 244, 110, 28);
  CancelBtn = new QPushButton(this);
  Tr("CancelBtn", "Annuler", [this](const QString& t) { CancelBtn->setText(t); });
  CancelBtn->setObjectName("CancelBtn");
  place(CancelBtn, 890, 244, 110, 28);
  dxButton1 = new QPushButton(this);
  Tr("dxButton1", "Rapports", [this](const QString& t) { dxButton1->setText(t); });
  dxButton1->setObjectName("dxButton1");
  place(dxButton1, 400, 256, 140, 28);
  ActEntretien = new QAction(this);
  Tr("ActEntretien", "Entretien", [this](const QString& t) { ActEntretien->setText(t); });
  ActEntretien->setObjectName("ActEntretien");
  Tr("ActEntretien.Hint", "Code d'entretien", [this](const QString& t) { ActEntretien->setToolTip(t); });
  ActBarCode = new QAction(this);
  Tr("ActBarCode", "Code Barre", [this](const QString& t) { ActBarCode->setText(t); });
  ActBarCode->setObjectName("ActBarCode");
  Tr("ActBarCode.Hint", "Codes Barre", [this](const QString& t) { ActBarCode->setToolTip(t); });
  ActSetup = new QAction(this);
  Tr("ActSetup", "Personnaliser", [this](const QString& t) { ActSetup->setText(t); });
  ActSetup->setObjectName("ActSetup");
  Tr("ActSetup.Hint", "Personnaliser l'interface", [this](const QString& t) { ActSetup->setToolTip(t); });
  ActSetup->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
  ActSetup->setShortcutContext(Qt::WindowShortcut);
  // No visible button carries this action, so it is added to the form itself; a shortcut needs a
  // widget to work.
  addAction(ActSetup);
  TntBitBtn1 = new QToolButton(this);
  TntBitBtn1->setObjectName("TntBitBtn1");
  TntBitBtn1->setDefaultAction(ActEntretien);
  TntBitBtn1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  place(TntBitBtn1, 560, 256, 90, 28);
  TntBitBtn2 = new QToolButton(this);
  TntBitBtn2->setObjectName("TntBitBtn2");
  TntBitBtn2->setDefaultAction(ActBarCode);
  TntBitBtn2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  place(TntBitBtn2, 660, 256, 90, 28);
  SetupBtn = new QPushButton("Personnaliser", this);
  SetupBtn->setObjectName("SetupBtn");
  SetupBtn->hide();
  connect(SetupBtn, &QPushButton::clicked, ActSetup, &QAction::trigger);


  // Events.
  connect(ED_DentsCm, &TUnitSpinEdit::Changed, this, [this] { ED_DentsCmChange(); });
  connect(Ed_NbFilsChaine, &TUnitSpinEdit::Changed, this, [this] { Ed_NBFilsChaineChange(); });
  connect(ED_LaizeEcrue, &TUnitSpinEdit::Changed, this, [this] { ED_LaizeEcrueChange(); });
  connect(Ed_LaizeFinie, &TUnitSpinEdit::Changed, this, [this] { Ed_LaizeFinieChange(); });
  connect(RetraitEdit, &TUnitSpinEdit::Changed, this, [this] { RetraitEditChange(); });
  // Loom picks and shrinkage both change the finished density, so one rule serves both edits.
  connect(Ed_duites, &TUnitSpinEdit::Changed, this, [this] { RetraitEditChange(); });
  connect(Ed_duites, &QLineEdit::editingFinished, this, [this] { Ed_duitesExit(); });
  connect(Longfinie, &TUnitSpinEdit::Changed, this, [this] { RecomputeBeamLengths(); });
  connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
  connect(dxButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { dxButton1Click(); }); });
  connect(ActEntretien, &QAction::triggered, this, [this] { RunGuarded([this] { ActEntretienExecute(); }); });
  connect(ActBarCode, &QAction::triggered, this, [this] { RunGuarded([this] { ActBarCodeExecute(); }); });
  connect(ActSetup, &QAction::triggered, this, [this] { RunGuarded([this] { ActSetupExecute(); }); });
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    RunGuarded([this] { OKBtnClick(); });
    // The form closes after OKBtnClick in either case, also when that came back early with its two
    // messages.
    accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

char TDataForm::DecimalSeparator() const {
  const QString p = locale().decimalPoint();
  // A separator of several characters or beyond ASCII, like the Arabic one, does not fit a plain
  // char and becomes a point.
  return p.size() == 1 && p.at(0).unicode() < 128 ? char(p.at(0).unicode()) : '.';
}

// Column first, row second, the reverse of Qt's item(row, column); SetCell, EditCell and
// CellNumber keep the same order.
QString TDataForm::Cell(QTableWidget* grid, int column, int row) const {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

void TDataForm::SetCell(QTableWidget* grid, int column, int row, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  // An item is made when the cell has none, so callers may use item() right after.
  if (!item) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

// Does by code what in-place editing does, through the same delegate: a cell the delegate refuses
// stays as it is, and an accepted text runs the commit rules.
void TDataForm::EditCell(QTableWidget* grid, int column, int row, const QString& text) {
  const QModelIndex index = grid->model()->index(row, column);
  auto* delegate = grid->itemDelegate();
  QWidget* editor = delegate->createEditor(grid->viewport(), QStyleOptionViewItem(), index);
  if (!editor) return;
  delegate->setEditorData(editor, index);
  static_cast<QLineEdit*>(editor)->setText(text);
  delegate->setModelData(editor, grid->model(), index);
  delete editor;
}

std::optional<long double> TDataForm::CellNumber(QTableWidget* grid, int column, int row) const {
  // A text that ParseFormNumber cannot read gives no value, which the callers treat differently
  // from 0.
  return ParseFormNumber(Cell(grid, column, row).toStdString(), DecimalSeparator());
}

long double TDataForm::ValueOf(const TUnitSpinEdit* e) const {
  // The edit's value follows a typed text when it loses the focus; a text
  // given to it since (an in-place editor's) is read here the same way.
  const auto typed = ParseFormNumber(e->text().toStdString(), DecimalSeparator());
  if (!typed) return e->Value();
  // This is what the edit shows for its value: 12.34567 with factor 1 and 4 decimals is 12.3457.
  const long double shown = std::nearbyint(double(e->Value() / e->FactorUnit()) * std::pow(10.0, e->Decimal())) /
                            std::pow(10.0L, e->Decimal());
  // A text equal to the rounded value was not changed, so the exact one is kept; otherwise each
  // reading would cut 12.34567 to 12.3457.
  if (std::fabs(double(*typed - shown)) < 1e-12) return e->Value();
  long double v = *typed;
  // The limits are compared in the shown unit, so clamping comes before the factor: with factor
  // 100 a typed 1.5 gives 150.
  if (e->MinValue() != e->MaxValue()) v = std::clamp(v, e->MinValue(), e->MaxValue());
  return v * e->FactorUnit();
}

// ---- derived values ----

long double TDataForm::FinishedWeftDensity(int index) const {
  if (index < 0 || index >= DataFormIndices) return 0;
  // An unreadable shrinkage or density cell is passed on as no value, not as 0. The cell's text
  // only decides whether there is a density; the number comes from WorkDensities, which is not
  // rounded.
  const auto shrinkage = ParseFormNumber(RetraitEdit->text().toStdString(), DecimalSeparator());
  const bool cell = CellNumber(DensiteGrid, 1, index + 1).has_value();
  // The leading :: reaches the free function; without it the name would mean this method.
  return ::FinishedWeftDensity(dm_.Doc(), index, cell ? std::optional(WorkDensities[std::size_t(index)]) : std::nullopt,
                               shrinkage ? std::optional(RetraitEdit->Value()) : std::nullopt);
}

long double TDataForm::MeanFinishedWeftDensity() const {
  std::array<long double, DataFormIndices> finished{};
  for (int i = 0; i < DataFormIndices; ++i) finished[std::size_t(i)] = FinishedWeftDensity(i);
  return ::MeanFinishedWeftDensity(dm_.Doc(), finished);
}

void TDataForm::RecomputeBeamLengths() {
  dm_.CountEndsPerBeam();
  const char sep = DecimalSeparator();
  const long double lengthFactor = SafeFactor(dm_.Settings.LengthUnitFactor);
  const long double shrinkage = RetraitEdit->Value();
  // Only the columns of beams in use are computed; those after them keep their row 4 and their
  // entry in WorkBeamLengths.
  for (int b = 0; b < dm_.CountUsedBeams(); ++b) {
    const int c = b + 1;
    // The two percentages come from the cell text. For the loss the cell only tells whether one is
    // given, and WorkBeamLosses has the exact length.
    const long double length =
        BeamLengthOf(Longfinie->Value(), CellNumber(RouleauGrid, c, 1), CellNumber(RouleauGrid, c, 2).has_value(),
                     CellNumber(RouleauGrid, c, 3), shrinkage, WorkBeamLosses[std::size_t(b)]);
    WorkBeamLengths[std::size_t(b)] = length;
    // The array keeps the full length; only the cell is divided by the unit factor and rounded to
    // 4 decimals.
    SetCell(RouleauGrid, c, 4, Fixed(length / lengthFactor, 4, sep));
    RouleauGrid->item(4, c)->setForeground(Qt::blue);
    RouleauGrid->item(4, c)->setFlags(Qt::ItemIsEnabled);
  }
}

// ---- live rules ----

void TDataForm::ED_DentsCmChange() {
  // A reed number of 0, as in a cleared edit, changes nothing: the last figures stay, in the
  // document too.
  if (ED_DentsCm->Value() == 0) return;
  const std::int32_t dents = dm_.CountTotalDents();
  dm_.Doc().ReedNumber = ED_DentsCm->Value();
  const auto width = ReedWidthOf(dents, ED_DentsCm->Value());
  if (!width) return;
  // The finished count in the next step is worked out from this width, so the width comes first.
  ShowComputed(Ed_Largeur_au_peigne, *width);
  if (auto fini = FinishedDentsOf(*width, ED_DentsCm->Value(), Ed_LaizeFinie->Value())) ShowComputed(ED_DentsCmFini, *fini);
}

void TDataForm::Ed_NBFilsChaineChange() {
  auto& d = dm_.Doc();
  // Cut to whole ends and held to the range of a 32-bit integer before the cast, which is
  // undefined outside it. It is stored first because the rules read TotalEnds from the document.
  d.TotalEnds = std::int32_t(std::clamp<long double>(std::trunc(Ed_NbFilsChaine->Value()), INT32_MIN, INT32_MAX));
  ED_DentsCmChange();
  const long double raw = ED_LaizeEcrue->Value(), fini = Ed_LaizeFinie->Value();
  // Both widths are divisors. With 4800 ends a raw width of 160 gives a density of 30 and a
  // finished width of 150 gives 32; if either width is 0, both densities stay as they were.
  if (raw == 0 || fini == 0) return;
  d.WarpDensity = d.TotalEnds / raw;
  ShowComputed(Ed_Fils, d.WarpDensity);
  d.WarpFinishedDensity = d.TotalEnds / fini;
  ShowComputed(Ed_FilsFini, d.WarpFinishedDensity);
  if (auto v = FinishedDentsOf(Ed_Largeur_au_peigne->Value(), ED_DentsCm->Value(), fini)) ShowComputed(ED_DentsCmFini, *v);
}

void TDataForm::ED_LaizeEcrueChange() {
  const long double raw = ED_LaizeEcrue->Value();
  // A width of 0 is an edit not filled in yet, or cleared: the density keeps its last value
  // instead of being divided by zero.
  if (raw == 0) return;
  auto& d = dm_.Doc();
  d.WarpDensity = d.TotalEnds / raw;
  ShowComputed(Ed_Fils, d.WarpDensity);
}

void TDataForm::Ed_LaizeFinieChange() {
  const long double fini = Ed_LaizeFinie->Value();
  if (fini == 0) return;
  auto& d = dm_.Doc();
  d.WarpFinishedDensity = d.TotalEnds / fini;
  ShowComputed(Ed_FilsFini, d.WarpFinishedDensity);
  // The reed width is taken from its read-only edit, where ED_DentsCmChange last put it, so that
  // rule has to run when the reed or the ends change.
  if (auto v = FinishedDentsOf(Ed_Largeur_au_peigne->Value(), ED_DentsCm->Value(), fini)) ShowComputed(ED_DentsCmFini, *v);
}

void TDataForm::RetraitEditChange() {
  // The rule writes into the density grid and the loom picks edit, whose own
  // rules lead back here: once is enough.
  if (retraitDepth_ > 0) return;
  ++retraitDepth_;
  // Row 1 of the grid and the loom picks edit are the same figure, so its text and exact value are
  // copied over before the mean is taken from them.
  SetCell(DensiteGrid, 1, 1, Ed_duites->text());
  if (Ed_duites->Value() != WorkDensities[0]) WorkDensities[0] = Ed_duites->Value();
  const long double mean = MeanFinishedWeftDensity();
  dm_.Doc().WeftFinishedDensity = mean;
  ShowComputed(Ed_duitesFini, mean);
  // The beam lengths depend on the shrinkage too, and RetraitEdit starts this rule only.
  RecomputeBeamLengths();
  --retraitDepth_;
}

void TDataForm::Ed_duitesExit() {
  // Leaving the edit settles its typed text, so entry 0 is taken over once more.
  if (Ed_duites->Value() != WorkDensities[0]) WorkDensities[0] = Ed_duites->Value();
}

void TDataForm::DensiteGridCellsChanged() {
  // The first density also stands in Ed_duites. The rule is still called after it, because a
  // change in another row leaves Ed_duites as it is and would start nothing.
  if (!Cell(DensiteGrid, 1, 1).isEmpty() && CellNumber(DensiteGrid, 1, 1)) Ed_duites->SetValue(WorkDensities[0]);
  RetraitEditChange();
}

// ---- buttons ----

void TDataForm::suiButton1Click() {
  // ValueOf reads the text even when the edit has not yet taken it as its value. The denting is
  // applied only when the number differs from the document's.
  const auto n = std::int32_t(std::trunc(ValueOf(Ed_PiquageLisieres)));
  if (n != dm_.Doc().SelvedgeEndsPerDent) ApplySelvedgeDenting(dm_.Doc(), n);
}

void TDataForm::dxButton1Click() {
  if (!DataFormRepeatDialog()(dm_, this)) return;
  // The first rule puts the edit's total ends into the document and works out the reed width and
  // warp densities again; the second does the picks, their mean and the beam lengths.
  Ed_NBFilsChaineChange();
  RetraitEditChange();
}

void TDataForm::ActEntretienExecute() {
  TEntretienForm f(dm_, this);
  DataFormDialogRunner()(f);
}

void TDataForm::ActBarCodeExecute() {
  TBarcodeForm f(dm_, this);
  DataFormDialogRunner()(f);
}

// ---- opening ----

void TDataForm::FillBeamGrid() {
  const auto& d = dm_.Doc();
  const char sep = DecimalSeparator();
  const long double lengthFactor = SafeFactor(dm_.Settings.LengthUnitFactor);
  for (int b = 0; b < DataFormIndices; ++b) {
    const int c = b + 1;
    SetCell(RouleauGrid, c, 0, QString::number(c));
    SetCell(RouleauGrid, c, 1, Q(GeneralNumberText(d.BeamWeavingIn[std::size_t(b)], sep)));
    // Only the loss is a length and gets converted: with a factor of 0.5 a stored 3 is shown as
    // 6.0000. The percentages in rows 1 and 3 go in as they are.
    SetCell(RouleauGrid, c, 2, Fixed(d.BeamWarpLoss[std::size_t(b)] / lengthFactor, 4, sep));
    SetCell(RouleauGrid, c, 3, Q(GeneralNumberText(d.BeamWarpWaste[std::size_t(b)], sep)));
    RouleauGrid->item(0, c)->setFlags(Qt::ItemIsEnabled);
  }
}

// Runs again for each language and must come before ApplyUnitCaptions, which writes captions with
// units over some of these. SetCell changes the text alone, so the heading cells keep their flags
// and colour.
void TDataForm::ApplyGridCaptions() {
  SetCell(RouleauGrid, 0, 0, Text("IDS_40", "Rouleaux"));
  SetCell(RouleauGrid, 0, 1, Text("IDS_41", "Embuvage (%)"));
  SetCell(RouleauGrid, 0, 3, Text("IDS_46", "Déchets (%)"));
  SetCell(RouleauGrid, 0, 2, Text("IDS_128", "Pertes (m)"));
  SetCell(RouleauGrid, 0, 4, Text("IDS_43", "Longueur (m)"));
  SetCell(DensiteGrid, 0, 0, Text("IDS_44", "Densité"));
  SetCell(DensiteGrid, 1, 0, Text("IDS_45", "Duites/Cm"));
}

void TDataForm::ApplyUnitCaptions() {
  TSettingsFile settings(folders_.SettingsFileName(), folders_);
  for (int i = 0; i < ArticleTextCount; ++i)
    Texts[std::size_t(i)]->EditLabel->setText(Q(settings.Text(*SettingKey::Fields[std::size_t(i)])));
  // When there are no caption keys for the chosen unit, the plain captions stay; the same holds
  // for the densities and lengths below.
  if (auto k = WidthCaptionKeys(settings.Integer(SettingKey::UnitsWidth))) {
    Label2->setText(Text(k->Reed, "Largeur au peigne"));
    Label5->setText(Text(k->Raw, "Laize écrue"));
    Label6->setText(Text(k->Finished, "Laize finie"));
  }
  if (auto k = DensityCaptionKeys(settings.Integer(SettingKey::UnitsDensity))) {
    Label3->setText(Text(k->Reed, "Dents (peigne/fini)"));
    Label14->setText(Text(k->GreyEnds, "Nb fils Ecru"));
    Label42->setText(Text(k->FinishedEnds, "Nb fils (fini)"));
    Label1->setText(Text(k->LoomPicks, "Nb duites (metier)"));
    Label41->setText(Text(k->FinishedPicks, "Nb duites (fini)"));
    SetCell(DensiteGrid, 1, 0, Text(k->GridHeader, "Duites"));
  }
  if (auto k = LengthCaptionKeys(settings.Integer(SettingKey::UnitsLenght))) {
    SetCell(RouleauGrid, 0, 4, Text(k->Length, "Longueur"));
    SetCell(RouleauGrid, 0, 2, Text(k->Loss, "Pertes"));
  }
}

void TDataForm::FitCaptions() {
  // A layout file keeps the places its user chose, and so does the layout mode.
  if (layoutFromFile_ || movedByHand_) return;
  // Each language is fitted from the places the form was built with.
  if (builtPlaces_.empty()) {
    // Taken once, before any shift. Later languages start from these places again, so that the
    // shifts do not add up.
    for (QWidget* w : page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) builtPlaces_.emplace_back(w, w->geometry());
  } else {
    // The window keeps the size it has: it only grows where a language needs it.
    for (const auto& [w, place] : builtPlaces_)
      if (w) w->setGeometry(place);
  }
  // A label's box is wider than its words by default; what it needs is its words.
  const auto needs = [](const QWidget* w) {
    // For this measure a label may be narrower than its box and a button never is; anything else
    // needs the width it has.
    if (qobject_cast<const QLabel*>(w)) return w->sizeHint().width();
    return qobject_cast<const QAbstractButton*>(w) ? std::max(w->width(), w->sizeHint().width()) : w->width();
  };
  // Above the beam grid the controls stand in five columns: a column whose
  // captions need more room in this language pushes those right of it, and
  // the two buttons under the density grid stand side by side.
  constexpr int starts[] = {8, 224, 408, 560, 768};
  constexpr int count = int(std::size(starts));
  std::array<std::vector<QWidget*>, count> columns;
  for (QWidget* w : page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Controls level with the beam grid or below it are not moved. TntBitBtn2 is placed by itself
    // further down, because it stands beside TntBitBtn1 and not under it.
    if (w->isWindow() || w->isHidden() || w->y() >= RouleauGrid->y() || w == TntBitBtn2) continue;
    // The search goes from the right to the first column that starts no more than 8 pixels right
    // of the control: suiButton1 at 318 passes 768, 560 and 408 and stops at 224, column 1.
    int k = count - 1;
    while (k > 0 && starts[k] > w->x() + 8) --k;
    columns[std::size_t(k)].push_back(w);
  }
  int shift = 0, right = 0;
  for (int k = 0; k < count; ++k) {
    int needed = 0;
    for (QWidget* w : columns[std::size_t(k)]) {
      // The need is measured from the column's start at the unshifted x; the control then moves by
      // the sum of the shifts of the columns to its left.
      needed = std::max(needed, w->x() - starts[k] + needs(w));
      w->setGeometry(w->x() + shift, w->y(), std::max(w->width(), needs(w)), w->height());
      right = std::max(right, w->geometry().right());
    }
    if (k == 3) {
      // right() is the last pixel inside, so + 11 leaves a gap of 10, as built: 560 and a width of
      // 90 give a right of 649, and 660 is where the second button was placed.
      const int x = std::max(TntBitBtn2->x() + shift, TntBitBtn1->geometry().right() + 11);
      TntBitBtn2->setGeometry(x, TntBitBtn2->y(), needs(TntBitBtn2), TntBitBtn2->height());
      // The shift is taken off again, because needed counts from the column's unshifted start.
      needed = std::max(needed, TntBitBtn2->geometry().right() + 1 - shift - starts[k]);
    }
    // Column 0 has 224 - 8 - 8 = 208 pixels of room; a need of 230 moves all columns after it by
    // 22. Room to spare gives 0, so nothing moves left.
    if (k + 1 < count) shift += std::max(0, needed - (starts[k + 1] - starts[k] - 8));
  }
  // One pixel because right() is inclusive and 8 for the margin: the cost box as built ends at
  // 1007, and 1007 + 9 is the page width of 1016.
  if (right + 9 > PageSize().width()) SetPageSize(QSize(right + 9, PageSize().height()));
}

void TDataForm::FormCreate() {
  auto& d = dm_.Doc();
  const char sep = DecimalSeparator();
  // A density is per unit of length, so its factor is the inverse: a DensityUnitFactor of 10 makes
  // 0.1, and a stored 20 is shown as 20 / 0.1 = 200.
  const long double density = 1 / SafeFactor(dm_.Settings.DensityUnitFactor);
  const long double width = SafeFactor(dm_.Settings.WidthUnitFactor);
  const long double length = SafeFactor(dm_.Settings.LengthUnitFactor);
  UnitFactorsLoading = true;
  // The factors are set before the values below, so that each value is shown in the user's unit.
  for (auto* e : {ED_DentsCm, ED_DentsCmFini, Ed_Fils, Ed_FilsFini, Ed_duites, Ed_duitesFini, ReductionSpinEdit})
    e->SetFactorUnit(density);
  for (auto* e : {Ed_LaizeFinie, ED_LaizeEcrue, Ed_Largeur_au_peigne}) e->SetFactorUnit(width);
  for (auto* e : {Longfinie, PertesSpinEdit, PSpinEdit}) e->SetFactorUnit(length);
  UnitFactorsLoading = false;
  Ed_LisiereGauche->SetMaxValue(1000);
  Ed_LisiereDroite->SetMaxValue(1000);

  lookup_ = dm_.Settings.LookupLists;
  if (lookup_) {
    const TIniFile file(PickListFileName(folders_.AppDataProductFolder));
    // Same order as PickSections and PickLists; an edit in the wrong place would feed another
    // field's list, and SavePickLists would write it to that section. Without lookup_ no list is
    // attached here.
    TLookupEdit* edits[] = {EditArmure, EditDessin, RentrageNameEdit, QualiteEdit, FinitionEdit, ClientEdit};
    for (std::size_t i = 0; i < PickLists.size(); ++i) {
      PickLists[i].Load(file, PickSections[i]);
      edits[i]->List = &PickLists[i];
    }
  }
  Ed_LisiereGauche->setEnabled(!d.JacquardMode);
  Ed_LisiereDroite->setEnabled(!d.JacquardMode);

  FillBeamGrid();
  ApplyGridCaptions();
  for (int i = 0; i < DataFormIndices; ++i) {
    SetCell(DensiteGrid, 0, i + 1, QString::number(i + 1));
    DensiteGrid->item(i + 1, 0)->setFlags(Qt::ItemIsEnabled);
    SetCell(DensiteGrid, 1, i + 1, Fixed(d.WeftDensities[std::size_t(i)] / density, 4, sep));
  }
  // The fixed row and column: headers, not cells to edit.
  auto fixed = [this](QTableWidgetItem* item) {
    if (!item) return;
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().button());
  };
  // Done once the captions and numbers are in, since a cell without an item is passed over and
  // would stay editable.
  for (int c = 0; c < 17; ++c) fixed(RouleauGrid->item(0, c));
  for (int r = 0; r < 5; ++r) fixed(RouleauGrid->item(r, 0));
  for (int c = 0; c < 2; ++c) fixed(DensiteGrid->item(0, c));
  for (int r = 0; r < 17; ++r) fixed(DensiteGrid->item(r, 0));

  LoadLayout();
  ApplyUnitCaptions();

  Ed_duites->SetValue(d.WeftDensities[0]);
  ShowComputed(Ed_Largeur_au_peigne, d.ReedSpace);
  ED_DentsCm->SetValue(d.ReedNumber);
  Ed_separateur->SetValue(d.SeparatorPercent);
  ED_LaizeEcrue->SetValue(d.RawWidth);
  Ed_LaizeFinie->SetValue(d.FinishedWidth);
  Ed_NbFilsChaine->SetValue(d.TotalEnds);
  Ed_PiquageLisieres->SetValue(d.SelvedgeEndsPerDent);
  Ed_LisiereGauche->SetValue(d.LeftSelvedgeEnds);
  Ed_LisiereDroite->SetValue(d.RightSelvedgeEnds);
  Ed_DechetTrame->SetValue(d.WeftWaste);
  EditArmure->setText(Q(d.WeaveName));
  EditDessin->setText(Q(d.DesignName));
  RetraitEdit->SetValue(d.Shrinkage);
  // The whole part is the day: 45000.75 becomes 15 March 2023. OKBtnClick looks after the
  // fraction.
  LivraisonEdit->setDate(DateBase.addDays(qint64(std::floor(d.DeliveryDate))));
  CartonNameEdit->setText(Q(d.CardName));
  QualiteEdit->setText(Q(d.QualityText));
  FinitionEdit->setText(Q(d.FinishingText));
  ClientEdit->setText(Q(d.CustomerText));
  const float coeffs[] = {d.WarpingCostCoeff, d.DraftingCostCoeff, d.WeavingCostCoeff,
                          d.VisitingCostCoeff, d.DyingCostCoeff, d.FinishingCostCoeff};
  const std::int64_t costs[] = {d.WarpingCost, d.DraftingCost, d.WeavingCost,
                                d.VisitingCost, d.DyingCost, d.FinishingCost};
  for (std::size_t i = 0; i < 6; ++i) {
    CostCoeffs[i]->SetValue(coeffs[i]);
    // Costs are stored as whole ten-thousandths: 125000 is shown as 12.5.
    CostAmounts[i]->SetValue(static_cast<long double>(costs[i]) / 10000);
  }
  Ed_LaizeFinieChange();
  ED_LaizeEcrueChange();
  ShowComputed(Ed_duitesFini, MeanFinishedWeftDensity());
  auto lines = [](const std::vector<std::string>& memo) {
    QStringList l;
    for (const auto& s : memo) l << Q(s);
    return l.join('\n');
  };
  OurdissageMemo->setPlainText(lines(d.WarpingMemo));
  RentrageMemo->setPlainText(lines(d.DraftingMemo));
  TissageMemo->setPlainText(lines(d.WeavingMemo));
  FinitionMemo->setPlainText(lines(d.FinishingMemo));
  // The document's texts are used from index 1, the edits from 0.
  for (int i = 0; i < ArticleTextCount; ++i) Texts[std::size_t(i)]->Edit->setText(Q(d.ArticleTexts[std::size_t(i + 1)]));
  RentrageNameEdit->setText(Q(d.DraftingName));
  Longfinie->SetValue(d.FinishedLength);

  for (int i = 0; i < DataFormIndices; ++i) {
    // Filled last, because rules started by the values set above may write here: RetraitEditChange
    // sets density 0 and RecomputeBeamLengths the lengths. After this loop the arrays hold the
    // document's own values.
    WorkDensities[std::size_t(i)] = d.WeftDensities[std::size_t(i)];
    WorkBeamLengths[std::size_t(i)] = d.BeamWarpLength[std::size_t(i)];
    WorkBeamLosses[std::size_t(i)] = d.BeamWarpLoss[std::size_t(i)];
  }
  // Without a colourway both the care code and the bar code buttons are off, as they follow these
  // actions.
  const bool colourways = d.ColourwayCount > 0;
  ActEntretien->setEnabled(colourways);
  ActBarCode->setEnabled(colourways);
}

void TDataForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show fills the grid, so a form hidden and shown again keeps what the user
  // typed. The mean and the beam lengths are worked out again here because FormCreate fills the
  // Work arrays only at its end.
  if (shown_++) return;
  FillBeamGrid();
  ShowComputed(Ed_duitesFini, MeanFinishedWeftDensity());
  RecomputeBeamLengths();
}

// ---- OK ----

void TDataForm::OKBtnClick() {
  // A value being typed counts as entered.
  for (auto* e : findChildren<TUnitSpinEdit*>())
    if (e->isVisible() && !e->isReadOnly()) e->SetValue(ValueOf(e));
  // Comes after the loop, so that the lengths follow a value that was still being typed.
  RecomputeBeamLengths();
  TDataFormEntries e;
  e.LoomPicks = Ed_duites->Value();
  e.ReedNumber = ED_DentsCm->Value();
  e.SeparatorPercent = Ed_separateur->Value();
  e.RawWidth = ED_LaizeEcrue->Value();
  e.FinishedWidth = Ed_LaizeFinie->Value();
  e.TotalEnds = std::int32_t(std::clamp<long double>(std::trunc(Ed_NbFilsChaine->Value()), INT32_MIN, INT32_MAX));
  e.SelvedgeEndsPerDent = std::int32_t(std::trunc(Ed_PiquageLisieres->Value()));
  e.LeftSelvedgeEnds = std::int32_t(std::trunc(Ed_LisiereGauche->Value()));
  e.RightSelvedgeEnds = std::int32_t(std::trunc(Ed_LisiereDroite->Value()));
  // Both the cell texts and the exact arrays are handed over, the texts to show what was entered.
  // Rows 1 to 4 of the beam grid become entries 0 to 3.
  for (int i = 0; i < DataFormIndices; ++i) {
    e.DensityCells[std::size_t(i)] = Cell(DensiteGrid, 1, i + 1).toStdString();
    for (int r = 0; r < 4; ++r) e.BeamCells[std::size_t(i)][std::size_t(r)] = Cell(RouleauGrid, i + 1, r + 1).toStdString();
  }
  e.WorkDensities = WorkDensities;
  e.WorkBeamLengths = WorkBeamLengths;
  e.WorkBeamLosses = WorkBeamLosses;
  e.WeftWaste = Ed_DechetTrame->Value();
  e.WeaveName = EditArmure->text().toStdString();
  e.DesignName = EditDessin->text().toStdString();
  e.FinishedLength = Longfinie->Value();
  e.WarpFinishedDensity = Ed_FilsFini->Value();
  e.WarpDensity = Ed_Fils->Value();
  e.WeftFinishedDensity = Ed_duitesFini->Value();
  e.Shrinkage = RetraitEdit->Value();
  // The picker holds a date only: an unchanged day keeps the stored time of day.
  const auto& d = dm_.Doc();
  const qint64 day = DateBase.daysTo(LivraisonEdit->date());
  // With 45000.75 stored, an unchanged day 45000 gives back 45000.75, while the next day gives
  // 45001.
  e.DeliveryDate = day == qint64(std::floor(d.DeliveryDate)) ? d.DeliveryDate : double(day);
  e.CardName = CartonNameEdit->text().toStdString();
  e.QualityText = QualiteEdit->text().toStdString();
  e.FinishingText = FinitionEdit->text().toStdString();
  e.CustomerText = ClientEdit->text().toStdString();
  for (std::size_t i = 0; i < 6; ++i) {
    e.CostCoeffs[i] = float(CostCoeffs[i]->Value());
    e.CostAmounts[i] = CostAmounts[i]->Value();
  }
  auto lines = [](const QPlainTextEdit* m) {
    std::vector<std::string> out;
    // split would make one empty line of an empty text, but an empty memo has to give no lines.
    if (m->toPlainText().isEmpty()) return out;
    for (const QString& l : m->toPlainText().split('\n')) out.push_back(l.toStdString());
    return out;
  };
  e.Memos = {lines(OurdissageMemo), lines(RentrageMemo), lines(TissageMemo), lines(FinitionMemo)};
  for (int i = 0; i < ArticleTextCount; ++i) e.Texts[std::size_t(i)] = Texts[std::size_t(i)]->Edit->text().toStdString();
  e.DraftingName = RentrageNameEdit->text().toStdString();

  const TDataFormOkResult r = ApplyDataFormEntries(dm_, e, DecimalSeparator());
  // When the entries were not written, the user gets a warning and then the total of ends from the
  // result, and the dobby window is left alone.
  if (!r.Written) {
    UI().ShowMessage(FormText(FormName, "IDS_3"), TMsgKind::Warning);
    UI().ShowMessage(FormText(FormName, "IDS_4") + std::to_string(r.RaisedTotalEnds) + FormText(FormName, "IDS_5"),
                     TMsgKind::Information);
    return;
  }
  if (TechDobbyForm) TechDobbyForm->LayoutViews();
}

// ---- pick lists and layout ----

void TDataForm::SavePickLists() {
  // With the lists switched off none were loaded, so saving could put empty lists over the stored
  // ones.
  if (!lookup_) return;
  // Closed from the field itself: the field is left now.
  for (TLookupEdit* e : {EditArmure, EditDessin, RentrageNameEdit, QualiteEdit, FinitionEdit, ClientEdit})
    if (e->hasFocus() && e->List) e->List->Grow(e->text().toStdString());
  TIniFile file(PickListFileName(folders_.AppDataProductFolder));
  // A file that cannot be read is left as it is, not replaced by these lists alone.
  if (file.Unreadable()) return;
  for (std::size_t i = 0; i < PickLists.size(); ++i) PickLists[i].Save(file, PickSections[i]);
  file.UpdateFile();
}

namespace {

// The controls the layout keeps: the form's own children, hidden ones too.
std::vector<QWidget*> LayoutControls(QWidget* form) {
  std::vector<QWidget*> out;
  for (QObject* o : form->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->objectName().isEmpty() &&
                                              w->objectName() != "FDOverlay")
      out.push_back(w);
  return out;
}

}  // namespace

void TDataForm::LoadLayout() {
  const std::string name = DataFormLayoutFileName(folders_.AppDataProductFolder);
  if (!FileExists(name)) return;
  // Set as soon as a file exists: from then on FitCaptions moves nothing, whatever the language.
  layoutFromFile_ = true;
  const TIniFile file(name);
  TFormLayout layout;
  const auto controls = LayoutControls(page_);
  for (QWidget* w : controls)
    layout.Controls.push_back({w->objectName().toStdString(), w->x(), w->y(), w->height(), w->width()});
  layout.WindowHeight = PageSize().height();
  layout.WindowWidth = PageSize().width();
  // The present places are put in first, ReadFormLayout works on that structure, and the loop
  // applies every entry by index. So controls and layout.Controls must keep the same order; in an
  // entry the height stands before the width.
  ReadFormLayout(file, layout);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const auto& c = layout.Controls[i];
    // A negative size becomes 0 here, and the window below gets at least 1 x 1.
    controls[i]->setGeometry(c.Left, c.Top, std::max(c.Width, 0), std::max(c.Height, 0));
  }
  SetPageSize(QSize(std::max(layout.WindowWidth, 1), std::max(layout.WindowHeight, 1)));
}

void TDataForm::SetPageSize(QSize size) {
  // The minimum is what brings up the scroll bars: the page grows with the window but never gets
  // smaller than this. The thickness of a bar goes along to ResizeWithinScreen.
  page_->setMinimumSize(size);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  ResizeWithinScreen(*this, size, QSize(bar, bar));
}

void TDataForm::SaveLayout() {
  TIniFile file(DataFormLayoutFileName(folders_.AppDataProductFolder));
  // As with the pick lists, an unreadable file is not overwritten.
  if (file.Unreadable()) return;
  TFormLayout layout;
  for (QWidget* w : LayoutControls(page_))
    layout.Controls.push_back({w->objectName().toStdString(), w->x(), w->y(), w->height(), w->width()});
  // The page as the user sized the window, never less than it is laid out for.
  const QSize size = page_->isVisible() ? page_->size().expandedTo(PageSize()) : PageSize();
  layout.WindowHeight = size.height();
  layout.WindowWidth = size.width();
  WriteFormLayout(file, layout);
  if (!file.UpdateFile()) UI().ShowMessage("Unable to write to " + file.FileName(), TMsgKind::Error);
}

void TDataForm::ActSetupExecute() {
  // The action is a switch: one call starts the layout mode, the next offers to save and ends it.
  // After No the controls stay where they were put, but only as long as this form lives.
  if (FD->Active()) {
    if (UI().Ask(FormText(FormName, "IDS_0", "Voulez-vous enregistrer la configuration actuelle?"), TMsgButtons::YesNo) ==
        TAnswer::Yes)
      SaveLayout();
  }
  FD->SetActive(!FD->Active());
  // Set from the first call on, so that a change of language does not fit the captions over places
  // moved by hand.
  movedByHand_ = true;
}

// ---- commands ----

std::function<int(QDialog&)>& DataFormDialogRunner() {
  // Handed out by reference, so that the way dialogs are run can be replaced in one place for all
  // who call it; exec is the default.
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

// Replaceable in the same way. dxButton1Click recomputes the form only after a true.
std::function<bool(TDM&, QWidget*)>& DataFormRepeatDialog() {
  static std::function<bool(TDM&, QWidget*)> run = [](TDM& dm, QWidget* parent) {
    return RunWeaveRepeatDialog(dm, parent);
  };
  return run;
}

void AttachDataFormCommands(TMainWindow& form, TDM& dm) {
  // The handler keeps references to both, so the window and the data module have to outlive it.
  form.Actions().Attach("ActData", [&form, &dm](QAction*) {
    auto* f = new TDataForm(dm, form.Folders(), &form);
    // With exec the form closes, WA_DeleteOnClose frees it and the guard turns null, so nothing is
    // deleted twice. A runner that returns without closing the form leaves the guard set.
    QPointer<TDataForm> guard(f);
    DataFormDialogRunner()(*f);
    // The form frees itself when it closes; what is left of it goes now.
    if (guard) delete guard.data();
  });
}
