// The jacquard assistant's window over the assistant's generation.
#include "assistants/ui/JacqWizardF.h"

#include <QAction>
#include <QBrush>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "assistants/SequenceParsers.h"
#include "document/DM.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/ScopeGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/TranslatedControl.h"

// A QPointer turns null by itself when the dialog is destroyed, so whoever opens the assistant
// need not reset it.
QPointer<TJacqWizardForm2> JacqWizardForm2;

// Returned by reference so that a caller can assign another runner. The static is built on the
// first call, which keeps it usable whatever the order of static initialisation.
std::function<int(QDialog&)>& AssistantDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

namespace {

constexpr const char* FormName = "JacqWizardForm2";

// With only the enabled flag, the cell can be neither selected nor edited.
QTableWidgetItem* Fixed(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  // The range comes before the value, because a QSpinBox clamps to the range it has at that
  // moment. A stored value outside the limits is therefore shown as the nearest limit.
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

}  // namespace

// The widgets are first filled from the stored settings, then connected, laid out and finally
// handed to the translator, whose callbacks need the cells and list items to exist.
TJacqWizardForm2::TJacqWizardForm2(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(QStringLiteral("JacqWizardForm2"));
  setWindowTitle(QStringLiteral("Assistant Jacquard"));
  const TJacqWizardValues v = LoadJacqWizard(dm);

  auto* tools = new QToolBar(this);
  tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto action = [&](QAction*& a, const char* name, const char* hint, const char* glyph) {
    a = tools->addAction(GlyphIcon(glyph), QString::fromUtf8(hint));
    // The object name is also the translation key: the loop near the end of the constructor
    // appends ".Hint" to it.
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromUtf8(hint));
  };
  action(ActResetChaine, "ActResetChaine", "Initialiser les séquences chaine", "colours-warp");
  action(ActResetTrame, "ActResetTrame", "Initialiser les séquences trame", "colours-weft");
  action(ActCopyChaine, "ActCopyChaine", "Uniformiser les séquences chaine", "yarns-even");
  action(ActCopyTrame, "ActCopyTrame", "Uniformiser les séquences trame", "yarns-odd");
  action(ActStraightPattern, "ActStraightPattern", "Sequence suivie sur tout la mise en carte", "draft-straight");

  // One row more than there are colours, for the header in row 0.
  Grid1 = new QTableWidget(int(v.Rows.size()) + 1, 3, this);
  Grid1->setObjectName(QStringLiteral("Grid1"));
  Grid1->horizontalHeader()->hide();
  Grid1->verticalHeader()->hide();
  // The header cells start empty but must exist, since the translator writes their titles through
  // item() without a null check.
  for (int c = 0; c < 3; ++c) Grid1->setItem(0, c, Fixed(QString()));
  for (int c = 0; c < int(v.Rows.size()); ++c) {
    const TJacqWizardRow& row = v.Rows[std::size_t(c)];
    auto* number = Fixed(QString::number(c + 1));
    const QColor colour(RedOf(row.Colour), GreenOf(row.Colour), BlueOf(row.Colour));
    number->setBackground(colour);
    // Keeps the number readable on its own colour: a grey of 40 gets white digits, a grey of 200
    // black ones.
    number->setForeground(colour.lightness() < 128 ? Qt::white : Qt::black);
    Grid1->setItem(c + 1, 0, number);
    // Only the two sequence columns of the colour rows are edited.
    Grid1->setItem(c + 1, 1, new QTableWidgetItem(QString::fromStdString(row.Warp)));
    Grid1->setItem(c + 1, 2, new QTableWidgetItem(QString::fromStdString(row.Weft)));
  }
  Grid1->setColumnWidth(0, 60);
  Grid1->setColumnWidth(1, 150);
  Grid1->setColumnWidth(2, 150);

  Memo1 = new QPlainTextEdit(QString::fromStdString(v.Density), this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  totalwarp = new QLabel(this);
  totalwarp->setObjectName(QStringLiteral("totalwarp"));
  RegulateurList = new QListWidget(this);
  RegulateurList->setObjectName(QStringLiteral("RegulateurList"));
  // The items are created without text; the translator's "IDS_3" callback numbers them.
  for (int n = 0; n < 16; ++n) {
    auto* item = new QListWidgetItem(RegulateurList);
    // The lines can be ticked but not selected or edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(v.Regulators[std::size_t(n)] ? Qt::Checked : Qt::Unchecked);
  }
  ChaineEdit = Spin(this, "ChaineEdit", 1, JacqWizardMaxLayers, v.Warps);
  TrameEdit = Spin(this, "TrameEdit", 1, JacqWizardMaxLayers, v.Lats);
  PrioriteChaineEdit = Spin(this, "PrioriteChaineEdit", 1, JacqWizardMaxPriority, v.WarpPriority);
  PrioriteTrameEdit = Spin(this, "PrioriteTrameEdit", 1, JacqWizardMaxPriority, v.WeftPriority);

  okBtn = new QPushButton(QStringLiteral("OK"), this);
  okBtn->setObjectName(QStringLiteral("okBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
  ApplyBtn = new QPushButton(QStringLiteral("Appliquer"), this);
  ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));

  // The fill function receives the colour index but ignores it, so every colour gets the same
  // "1A".
  connect(ActResetChaine, &QAction::triggered, this, [this] { FillColumn(1, [](int) { return QStringLiteral("1A"); }); });
  connect(ActResetTrame, &QAction::triggered, this, [this] { FillColumn(2, [](int) { return QStringLiteral("1A"); }); });
  // The first colour's text is read again for each row. That is harmless because row 0 is only
  // overwritten with its own text.
  connect(ActCopyChaine, &QAction::triggered, this, [this] { FillColumn(1, [this](int) { return CellText(0, 1); }); });
  connect(ActCopyTrame, &QAction::triggered, this, [this] { FillColumn(2, [this](int) { return CellText(0, 2); }); });
  connect(ActStraightPattern, &QAction::triggered, this, [this] {
    // The texts come from the counts now in the spin boxes, applied or not, and are built once for
    // each column before filling.
    const QString warps = QString::fromStdString(StraightPatternText(ChaineEdit->value()));
    const QString lats = QString::fromStdString(StraightPatternText(TrameEdit->value()));
    FillColumn(1, [&](int) { return warps; });
    FillColumn(2, [&](int) { return lats; });
  });
  // Copying row 1 into the others needs two colours.
  ActCopyChaine->setEnabled(Grid1->rowCount() > 2);
  ActCopyTrame->setEnabled(Grid1->rowCount() > 2);
  // The memo already has its text here, so this connection does not fire for it; the direct
  // Memo1Change call further down shows the first total.
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TJacqWizardForm2::Memo1Change);
  connect(ApplyBtn, &QPushButton::clicked, this, &TJacqWizardForm2::ApplyBtnClick);
  connect(okBtn, &QPushButton::clicked, this, &TJacqWizardForm2::okBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* sequences = new QGroupBox(QStringLiteral("Séquences"), this);
  (new QVBoxLayout(sequences))->addWidget(Grid1);
  auto* densities = new QGroupBox(QStringLiteral("Densités"), this);
  auto* dl = new QVBoxLayout(densities);
  dl->addWidget(Memo1);
  dl->addWidget(totalwarp);
  auto* regulators = new QGroupBox(QStringLiteral("Régulateurs"), this);
  (new QVBoxLayout(regulators))->addWidget(RegulateurList);
  auto* counts = new QGridLayout;
  auto* warpsLabel = new QLabel(QStringLiteral("Nombre de chaines :"), this);
  counts->addWidget(warpsLabel, 0, 0);
  counts->addWidget(ChaineEdit, 0, 1);
  auto* latsLabel = new QLabel(QStringLiteral("Nombre de lats :"), this);
  counts->addWidget(latsLabel, 1, 0);
  counts->addWidget(TrameEdit, 1, 1);
  auto* priority = new QGroupBox(QStringLiteral("Couleur de mise en carte prioritaire"), this);
  auto* pl = new QGridLayout(priority);
  auto* warpPriority = new QLabel(QStringLiteral("Chaine"), this);
  pl->addWidget(warpPriority, 0, 0);
  pl->addWidget(PrioriteChaineEdit, 0, 1);
  auto* weftPriority = new QLabel(QStringLiteral("Trame"), this);
  pl->addWidget(weftPriority, 1, 0);
  pl->addWidget(PrioriteTrameEdit, 1, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(densities, 2);
  right->addWidget(regulators, 3);
  right->addLayout(counts);
  right->addWidget(priority);
  auto* middle = new QHBoxLayout;
  middle->addWidget(sequences, 3);
  middle->addLayout(right, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (auto* b : {okBtn, CancelBtn, ApplyBtn}) buttons->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tools);
  all->addLayout(middle);
  all->addLayout(buttons);
  resize(720, 560);

  Memo1Change();
  // Each entry pairs a key and its French default with a callback that sets the text. All entries
  // are added before Attach.
  translator_ = std::make_unique<TFormTranslator>(FormName);
  translator_->Add("IDS_0", "Couleur", [this](const std::string& t) { Grid1->item(0, 0)->setText(QString::fromStdString(t)); });
  translator_->Add("IDS_1", "Chaine", [this](const std::string& t) { Grid1->item(0, 1)->setText(QString::fromStdString(t)); });
  translator_->Add("IDS_2", "Trame", [this](const std::string& t) { Grid1->item(0, 2)->setText(QString::fromStdString(t)); });
  // The default ends with a space because the number is appended directly: the first line reads
  // "Lat 1" and the last "Lat 16".
  translator_->Add("IDS_3", "Lat ", [this](const std::string& t) {
    for (int n = 0; n < RegulateurList->count(); ++n)
      RegulateurList->item(n)->setText(QString::fromStdString(t) + QString::number(n + 1));
  });
  AddTranslated(*translator_, this, "Caption", "Assistant Jacquard", "windowTitle");
  // The tooltip set when the action was made serves as the default text. Each hint is registered
  // twice, once for the action's text and once for its tooltip.
  for (QAction* a : {ActResetChaine, ActResetTrame, ActCopyChaine, ActCopyTrame, ActStraightPattern}) {
    const std::string name = a->objectName().toStdString(), hint = a->toolTip().toStdString();
    AddTranslated(*translator_, a, name + ".Hint", hint, "text");
    AddTranslated(*translator_, a, name + ".Hint", hint, "toolTip");
  }
  AddTranslated(*translator_, sequences, "SequencesBox", "Séquences", "title");
  AddTranslated(*translator_, densities, "DensitiesBox", "Densités", "title");
  AddTranslated(*translator_, regulators, "RegulatorsBox", "Régulateurs", "title");
  AddTranslated(*translator_, priority, "PriorityBox", "Couleur de mise en carte prioritaire", "title");
  AddTranslated(*translator_, warpsLabel, "WarpsLabel", "Nombre de chaines :");
  AddTranslated(*translator_, latsLabel, "LatsLabel", "Nombre de lats :");
  AddTranslated(*translator_, warpPriority, "WarpPriorityLabel", "Chaine");
  AddTranslated(*translator_, weftPriority, "WeftPriorityLabel", "Trame");
  AddTranslated(*translator_, CancelBtn, "CancelBtn", "Annuler");
  AddTranslated(*translator_, ApplyBtn, "ApplyBtn", "Appliquer");
  translator_->Attach();
}

// Defined here, where TFormTranslator is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TJacqWizardForm2::~TJacqWizardForm2() = default;

// Colours count from 0 and the header takes row 0, so colour 0 is read from row 1. A missing cell
// reads as an empty text.
QString TJacqWizardForm2::CellText(int colour, int column) const {
  const QTableWidgetItem* item = Grid1->item(colour + 1, column);
  return item ? item->text() : QString();
}

void TJacqWizardForm2::SetCellText(int colour, int column, const QString& text) {
  // A cell that does not exist is skipped, not created.
  if (QTableWidgetItem* item = Grid1->item(colour + 1, column)) item->setText(text);
}

void TJacqWizardForm2::FillColumn(int column, const std::function<QString(int)>& text) {
  // The bound leaves out the header row: with 4 rows, c runs from 0 to 2.
  for (int c = 0; c + 1 < Grid1->rowCount(); ++c) SetCellText(c, column, text(c));
}

void TJacqWizardForm2::Memo1Change() {
  // The total is worked out from the whole text again at each change, so it follows typing and
  // pasting alike.
  totalwarp->setText(QString::number(SequenceTextTotal(Memo1->toPlainText().toStdString())));
}

// Reads the widgets back into the form that LoadJacqWizard delivered, in the same colour order.
// The colour value itself goes out as 0, since the dialog edits only the sequences.
TJacqWizardValues TJacqWizardForm2::Collect() const {
  TJacqWizardValues v;
  for (int c = 0; c + 1 < Grid1->rowCount(); ++c)
    v.Rows.push_back({0, CellText(c, 1).toStdString(), CellText(c, 2).toStdString()});
  v.Density = Memo1->toPlainText().toStdString();
  // Bounded by the list as well as by 16, so an item that does not exist is never dereferenced.
  for (int n = 0; n < 16 && n < RegulateurList->count(); ++n)
    v.Regulators[std::size_t(n)] = RegulateurList->item(n)->checkState() == Qt::Checked;
  v.Warps = ChaineEdit->value();
  v.Lats = TrameEdit->value();
  v.WarpPriority = PrioriteChaineEdit->value();
  v.WeftPriority = PrioriteTrameEdit->value();
  return v;
}

void TJacqWizardForm2::RefreshJacquardForm() {
  // The pointer is null while the point-paper window is closed, and then there is nothing to
  // refresh.
  if (!JacquardForm) return;
  JacquardForm->LayoutViews();
  JacquardForm->BuildLisageGrid();
}

void TJacqWizardForm2::ApplyBtnClick() {
  // Declared before the guard, so it still exists when the guard runs at the end of the scope. It
  // is not const: the guard shows the counts as the generation left them, which may differ from
  // those typed.
  TJacqWizardValues v = Collect();
  // The counts and the point-paper window follow even when the generation fails.
  TScopeGuard after([&] {
    ChaineEdit->setValue(v.Warps);
    TrameEdit->setValue(v.Lats);
    RefreshJacquardForm();
  });
  ApplyJacqWizard(dm_, v);
}

void TJacqWizardForm2::okBtnClick() {
  // Applying comes first because it writes the counts back into the spin boxes. The second Collect
  // then stores those counts, not the ones in place before the generation. If applying throws,
  // nothing is stored and the dialog stays open.
  ApplyBtnClick();
  const bool kindChanged = StoreJacqWizard(dm_, Collect());
  // Observers hear of the fabric kind only when storing the settings changed it; they get the
  // values now in the document.
  if (kindChanged) {
    const auto& d = dm_.Doc();
    dm_.NotifyObservers([&d](IFabricObserver& o) { o.ShowJacquardKind(d.JacquardFabricKind, d.JacquardWarpLayers, d.JacquardWeftLayers); });
  }
  // Refreshed a second time, because the refresh inside ApplyBtnClick ran before the settings were
  // stored.
  RefreshJacquardForm();
  accept();
}
