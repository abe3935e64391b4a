/*
 * Proposes random stripe sequences for the warp, the weft or both and puts them into the fabric at
 * once. rightbtnClick checks the settings, runs the generator and applies its bands through
 * history_, from which leftbtnClick takes one step back. showEvent records the sequences in
 * opened_, and reject restores them from there, while OK keeps what is in the fabric and recounts
 * its colours. During a search generating_ blocks a second one, and abort_ carries Escape or a
 * close request to the generator, which works only because the search lets events through at
 * intervals.
 */
#include "assistants/ui/RandomF.h"

#include <algorithm>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dobby/DesignF.h"
#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

// Turns null by itself when the form is destroyed.
QPointer<Trandomform> randomform;

namespace {

std::string RandomText(const char* key, const char* french) { return FormText("randomform", key, french); }
QString RandomCaption(const char* key, const char* french) { return QString::fromStdString(RandomText(key, french)); }

QSpinBox* RandomSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

// Builds two spin boxes that limit each other, each change of one moving the bound of the other.
// With 300 and 400 the minimum can go from 1 to 400 and the maximum from 300 to 1000. The label is
// left empty for UpdateRangeLabels.
TRangeBar RandomRange(QWidget* parent, const char* name, int lo, int hi) {
  TRangeBar bar{RandomSpin(parent, (std::string(name) + "Min").c_str(), 1, 1000, lo),
                RandomSpin(parent, (std::string(name) + "Max").c_str(), 1, 1000, hi), new QLabel(parent)};
  bar.Label->setObjectName(QString(name) + "Label");
  // The two positions never cross.
  QObject::connect(bar.Min, &QSpinBox::valueChanged, bar.Max, [max = bar.Max](int v) { max->setMinimum(v); });
  QObject::connect(bar.Max, &QSpinBox::valueChanged, bar.Min, [min = bar.Min](int v) { min->setMaximum(v); });
  // The start values were set before the connections existed, so the first pair of bounds has to
  // be put in by hand.
  bar.Max->setMinimum(lo);
  bar.Min->setMaximum(hi);
  return bar;
}

// The name is both the object name and the translation key, so changing it also changes which text
// is looked up.
QCheckBox* RandomCheck(QWidget* parent, const char* name, const char* french, bool checked) {
  auto* c = Following(new QCheckBox(parent), "randomform", name, french);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

std::string SeqFileMessage(const std::string& path, bool newer) {
  return "Le fichier " + ExtractFileName(path) +
         (newer ? " a été réalisée avec un version plus récente de ce logiciel !" : " n'est pas un fichier sequence !");
}

// One request serves both directions, which keeps filter and extension alike; only saving asks
// before overwriting.
TFileDialogRequest SeqDialog(bool save) {
  TFileDialogRequest r;
  r.Title = save ? RandomText("SaveTitle", "Sauver une proposition de séquence")
                 : RandomText("OpenTitle", "Ouvrir une proposition de séquence");
  r.Filter = "Sequence de fils|*.seq";
  r.DefaultExt = "seq";
  r.Save = save;
  r.ConfirmOverwrite = save;
  return r;
}

}  // namespace

Trandomform::Trandomform(TDM& dm, std::function<bool()> designOpen, QWidget* parent)
    : QDialog(parent), dm_(dm), designOpen_(std::move(designOpen)), random_(std::random_device{}()) {
  setObjectName("randomform");
  FollowLanguage(this, "randomform", "Caption", "Assistant Designer", "windowTitle");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // Draws from 0 to n - 1 inclusive, so Random(6) gives 0 to 5. n must be at least 1, as the
  // distribution needs its lower bound not to exceed its upper one.
  Random = [this](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random_)); };
  auto* box = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;

  auto* propos = Following(new QGroupBox(this), "randomform", "ProposRG", "Propositions", "title");
  auto* proposBox = new QVBoxLayout(propos);
  ProposRG = new QButtonGroup(propos);
  const char* const kinds[][2] = {{"ProposRG.0", "Chaine et Trame"}, {"ProposRG.1", "Chaine"}, {"ProposRG.2", "Trame"}};
  // The index becomes the button's id, and rightbtnClick reads it as the kind: 0 for warp and
  // weft, 1 for warp, 2 for weft.
  for (int i = 0; i < 3; ++i) {
    auto* r = Following(new QRadioButton(propos), "randomform", kinds[i][0], kinds[i][1]);
    ProposRG->addButton(r, i);
    proposBox->addWidget(r);
  }
  ProposRG->button(0)->setChecked(true);
  left->addWidget(propos);

  auto* counts = new QGridLayout;
  // The upper limit of 16 matches the 16 rows of Grid1, so each colour that can be asked for has a
  // row of limits.
  SpinEdit3 = RandomSpin(this, "SpinEdit3", 2, 16, 6);
  SpinEdit4 = RandomSpin(this, "SpinEdit4", 2, 16, 6);
  counts->addWidget(Following(new QLabel(this), "randomform", "WarpColoursLabel", "Nombre de couleurs à utiliser en chaine"), 0, 0);
  counts->addWidget(SpinEdit3, 0, 1);
  counts->addWidget(Following(new QLabel(this), "randomform", "WeftColoursLabel", "Nombre de couleurs à utiliser en trame"), 1, 0);
  counts->addWidget(SpinEdit4, 1, 1);
  left->addLayout(counts);
  Cb1 = RandomCheck(this, "Cb1", "Trame = Chaine", true);
  cb2 = RandomCheck(this, "cb2", "Symétrie", true);
  left->addWidget(Cb1);
  left->addWidget(cb2);

  RangeBarBand = RandomRange(this, "RangeBarBand", 1, 30);
  RangeBarRapport = RandomRange(this, "RangeBarRapport", 300, 400);
  for (TRangeBar* bar : {&RangeBarBand, &RangeBarRapport}) {
    auto* row = new QHBoxLayout;
    row->addWidget(bar->Min);
    row->addWidget(bar->Max);
    row->addWidget(bar->Label, 1);
    left->addLayout(row);
    connect(bar->Min, &QSpinBox::valueChanged, this, [this] { UpdateRangeLabels(); });
    connect(bar->Max, &QSpinBox::valueChanged, this, [this] { UpdateRangeLabels(); });
  }
  // One registration serves both labels: the text handed over is ignored because UpdateRangeLabels
  // looks up both captions itself.
  FollowLanguageBy(this, "randomform", "BandLabel", "", [this](const QString&) { UpdateRangeLabels(); });

  auto* nav = new QHBoxLayout;
  leftbtn = new QPushButton("<", this);
  leftbtn->setObjectName("leftbtn");
  FollowLanguage(leftbtn, "randomform", "leftbtnHint", "Position précédente", "toolTip");
  // Hidden until a proposal has been applied, as there is nothing to step back to before that.
  leftbtn->setVisible(false);
  RightBtn = new QPushButton(">", this);
  RightBtn->setObjectName("RightBtn");
  FollowLanguage(RightBtn, "randomform", "RightBtnHint", "Proposition suivante", "toolTip");
  SaveBtn = Following(new QPushButton(this), "randomform", "SaveBtn", "Sauver");
  SaveBtn->setObjectName("SaveBtn");
  OpenBtn = Following(new QPushButton(this), "randomform", "OpenBtn", "Ouvrir");
  OpenBtn->setObjectName("OpenBtn");
  nav->addWidget(leftbtn);
  nav->addWidget(RightBtn);
  nav->addStretch();
  nav->addWidget(SaveBtn);
  nav->addWidget(OpenBtn);
  left->addLayout(nav);
  left->addStretch();
  auto* closeRow = new QHBoxLayout;
  auto* ok = Following(new QPushButton(this), "MessageForm", "OK", "OK");
  ok->setObjectName("SeSkinButton1");
  auto* cancel = Following(new QPushButton(this), "MessageForm", "Cancel", "Annuler");
  cancel->setObjectName("SeSkinButton2");
  closeRow->addStretch();
  closeRow->addWidget(ok);
  closeRow->addWidget(cancel);
  left->addLayout(closeRow);
  box->addLayout(left);

  auto* right = new QVBoxLayout;
  CustomBandCB = RandomCheck(this, "CustomBandCB", "Personnalisé", false);
  PercentCB = RandomCheck(this, "PercentCB", "% Actif", false);
  FixedCB = RandomCheck(this, "FixedCB", "Nombre exact", false);
  // Both options depend on "Personnalisé", which starts unchecked; CustomBandCBClick enables them
  // with it.
  PercentCB->setEnabled(false);
  FixedCB->setEnabled(false);
  auto* options = new QHBoxLayout;
  options->addWidget(CustomBandCB);
  options->addWidget(PercentCB);
  options->addWidget(FixedCB);
  right->addLayout(options);
  Grid1 = new QTableWidget(16, 4, this);
  Grid1->setObjectName("Grid1");
  Grid1->verticalHeader()->hide();
  // Creates the four header items. A new table has none, and horizontalHeaderItem would return
  // null to the title callbacks below and to the handlers that switch "%" and "Nb".
  Grid1->setHorizontalHeaderLabels({QString(), QString(), QString(), QString()});
  const char* const titles[][2] = {{"IDS_2", "Couleurs"}, {"Grid1.1", "Min"}, {"Grid1.2", "Max"}, {"Grid1.3", "Nb"}};
  for (int c = 0; c < 4; ++c)
    FollowLanguageBy(Grid1, "randomform", titles[c][0], titles[c][1],
                     [grid = Grid1, c](const QString& t) { grid->horizontalHeaderItem(c)->setText(t); });
  const auto& letters = dm.Doc().ColourLetters;
  for (int r = 0; r < 16; ++r) {
    auto* letter = new QTableWidgetItem(QString::fromStdString(letters[std::size_t(r)]));
    // Enabled alone makes the letter neither editable nor selectable; the other three columns keep
    // the default flags and can be typed in.
    letter->setFlags(Qt::ItemIsEnabled);
    Grid1->setItem(r, 0, letter);
    Grid1->setItem(r, 1, new QTableWidgetItem("20"));
    Grid1->setItem(r, 2, new QTableWidgetItem("30"));
    Grid1->setItem(r, 3, new QTableWidgetItem(""));
  }
  // Each title whole, in every language.
  for (int c = 0; c < 4; ++c) Grid1->setColumnWidth(c, std::max(60, Grid1->horizontalHeader()->sectionSizeHint(c)));
  right->addWidget(Grid1, 1);
  box->addLayout(right, 1);

  connect(RightBtn, &QPushButton::clicked, this, [this] { rightbtnClick(); });
  connect(leftbtn, &QPushButton::clicked, this, [this] { leftbtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { SeSkinButton1Click(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SeSkinButton2Click(); });
  connect(CustomBandCB, &QCheckBox::clicked, this, [this] { CustomBandCBClick(); });
  connect(PercentCB, &QCheckBox::clicked, this, [this] { PercentCBClick(); });
  connect(FixedCB, &QCheckBox::clicked, this, [this] { FixedCBClick(); });
  resize(720, 520);
}

// Both labels are rewritten whichever box moved; band limits 1 and 30 read "Largeur: 1 à 30 fils"
// in the French text.
void Trandomform::UpdateRangeLabels() {
  RangeBarBand.Label->setText(RandomCaption("BandLabel", "Largeur: %1 à %2 fils").arg(RangeBarBand.Min->value()).arg(RangeBarBand.Max->value()));
  RangeBarRapport.Label->setText(RandomCaption("RepeatLabel", "Entre: %1 et %2 fils").arg(RangeBarRapport.Min->value()).arg(RangeBarRapport.Max->value()));
}

// Disabling a box does not uncheck it. FixedCBClick is called so that the repeat limits follow:
// with "Nombre exact" still ticked but disabled, they become editable again.
void Trandomform::CustomBandCBClick() {
  PercentCB->setEnabled(CustomBandCB->isChecked());
  FixedCB->setEnabled(CustomBandCB->isChecked());
  FixedCBClick();
}

// This option and "Nombre exact" exclude each other, yet both may be off. setChecked does not emit
// clicked, so unticking the other box does not run its handler, and the header and repeat limits
// must be brought up to date here.
void Trandomform::PercentCBClick() {
  if (PercentCB->isChecked()) FixedCB->setChecked(false);
  Grid1->horizontalHeaderItem(3)->setText(PercentCB->isChecked() ? "%" : "Nb");
  RangeBarRapport.Min->setEnabled(!(FixedCB->isEnabled() && FixedCB->isChecked()));
  RangeBarRapport.Max->setEnabled(RangeBarRapport.Min->isEnabled());
}

// Mirror of PercentCBClick; the repeat limits are locked only while exact counts are both ticked
// and available.
void Trandomform::FixedCBClick() {
  if (FixedCB->isChecked()) PercentCB->setChecked(false);
  Grid1->horizontalHeaderItem(3)->setText(PercentCB->isChecked() ? "%" : "Nb");
  RangeBarRapport.Min->setEnabled(!(FixedCB->isEnabled() && FixedCB->isChecked()));
  RangeBarRapport.Max->setEnabled(RangeBarRapport.Min->isEnabled());
}

// Gathers the form's state for one generation. The number of colours is a parameter because warp
// and weft may each need their own, while the rest is common to both. The grid texts are passed on
// unparsed, and one that is not an integer comes back as an error in the result.
TStripeSettings Trandomform::Settings(int colours) const {
  TStripeSettings s;
  s.Colours = colours;
  s.Percent = PercentCB->isChecked();
  s.Fixed = FixedCB->isChecked();
  s.Custom = CustomBandCB->isChecked();
  s.Symmetry = cb2->isChecked();
  s.BandMin = RangeBarBand.Min->value();
  s.BandMax = RangeBarBand.Max->value();
  s.RepeatMin = RangeBarRapport.Min->value();
  s.RepeatMax = RangeBarRapport.Max->value();
  // A cell without an item counts as empty text.
  const auto cell = [this](int r, int c) {
    const QTableWidgetItem* item = Grid1->item(r, c);
    return item ? item->text().toStdString() : std::string();
  };
  // Copies all 16 rows even when fewer colours are asked for; the Colours field carries the number
  // wanted.
  for (int r = 0; r < 16; ++r) {
    s.MinText[std::size_t(r)] = cell(r, 1);
    s.MaxText[std::size_t(r)] = cell(r, 2);
    s.AmountText[std::size_t(r)] = cell(r, 3);
  }
  return s;
}

// The colour number and the offending text come from the result itself. An error value without a
// case of its own shows nothing.
void Trandomform::ShowGenerationError(const TStripeResult& r) {
  switch (r.Error) {
    case TStripeError::BelowMin:
      UI().ShowMessage(RandomText("IDS_5", "% of threads lower then the minimum stripe range for thread n° ") +
                       std::to_string(r.Colour));
      break;
    case TStripeError::NotAnInteger:
      UI().ShowMessage("'" + r.Text + "' " + RandomText("NotInteger", "n'est pas une valeur entière correcte"),
                       TMsgKind::Error);
      break;
    case TStripeError::TooLong:
      UI().ShowMessage(RandomText("TooLong", "La proposition dépasserait 5000 fils : rien n'a été changé."),
                       TMsgKind::Warning);
      break;
    case TStripeError::NoFit:
      UI().ShowMessage(RandomText("NoFit", "Aucune proposition ne respecte ces limites : rien n'a été changé."),
                       TMsgKind::Warning);
      break;
    default: break;
  }
}

// While a search runs, Escape only raises the stop flag and is kept from QDialog, which would
// otherwise treat it as a request to close.
void Trandomform::keyPressEvent(QKeyEvent* e) {
  if (generating_ && e->key() == Qt::Key_Escape) {
    abort_ = true;
    return;
  }
  QDialog::keyPressEvent(e);
}

// The generating_ test is needed because processEvents, called during the search, can deliver
// another click on this same button.
void Trandomform::rightbtnClick() {
  if (!designOpen_() || generating_) return;
  // checkedId is -1 when no button is checked; that case is taken as kind 0, warp and weft.
  const int kind = std::max(0, ProposRG->checkedId());
  // Kinds 0 and 1 start from the warp's number of colours; only the weft alone uses SpinEdit4.
  const int n = kind == 2 ? SpinEdit4->value() : SpinEdit3->value();
  if (PercentCB->isChecked()) {
    TStripeSettings s = Settings(n);
    // Warp and weft generated apart: each must add up to 100 on its own rows.
    const bool complete = kind == 0 && !Cb1->isChecked()
                              ? StripePercentagesComplete(s, SpinEdit3->value()) && StripePercentagesComplete(s, SpinEdit4->value())
                              : StripePercentagesComplete(s, n);
    if (!complete) {
      UI().ShowMessage(RandomText("IDS_0", "Total of percentage is not 100% !"));
      return;
    }
  }
  generating_ = true;
  abort_ = false;
  std::vector<std::uint8_t> warp, weft;
  {
    TBusyCursor busy;
    // Reseeds the form's own engine for each proposal. A Random put in from outside does not draw
    // from random_ and keeps its own sequence.
    random_.seed(std::random_device{}());
    int bands = 0;
    // Escape ends a long search: the bands found so far are the proposal.
    const auto aborted = [this, &bands] {
      if (++bands % 256 == 0) QApplication::processEvents();
      return abort_;
    };
    // The second result stays as constructed unless the weft needs its own stripes, and the loop
    // below then has to find no error in it. abort_ is not cleared between the two, so Escape
    // during the first also reaches the second.
    const TStripeResult first = GenerateStripes(Settings(n), Random, aborted);
    TStripeResult second;
    if (first.Error == TStripeError::None && kind == 0 && !Cb1->isChecked())
      second = GenerateStripes(Settings(SpinEdit4->value()), Random, aborted);
    // Cleared before any message is shown and before each return; left set, it would block further
    // proposals and make reject do no more than raise abort_.
    generating_ = false;
    for (const TStripeResult* r : {&first, static_cast<const TStripeResult*>(&second)})
      if (r->Error != TStripeError::None) {
        ShowGenerationError(*r);
        return;
      }
    // The single result belongs to the weft for kind 2 and to the warp otherwise. With "Trame =
    // Chaine" ticked, kind 0 uses the same bands for both.
    if (kind == 2) weft = first.Bands;
    else {
      warp = first.Bands;
      if (kind == 0) weft = Cb1->isChecked() ? first.Bands : second.Bands;
    }
  }
  // A search stopped before it found anything must not replace a sequence with nothing. Kind 0
  // needs both sides filled, kind 1 only the warp and kind 2 only the weft.
  if ((kind != 2 && warp.empty()) || (kind != 1 && weft.empty())) return;
  // history_ is passed along so that leftbtnClick can later restore from it; the step-back button
  // is shown only after this call.
  ApplyStripeProposal(dm_, history_, kind, warp, weft);
  leftbtn->setVisible(true);
  Redraw();
}

// There is one step back, not a list of them, so the button hides after use whether or not
// anything was restored. The next proposal shows it again.
void Trandomform::leftbtnClick() {
  if (!designOpen_()) return;
  if (RestoreStripeProposal(dm_, history_)) Redraw();
  leftbtn->setVisible(false);
}

void Trandomform::Redraw() {
  dm_.NotifyObservers([](IFabricObserver& o) { o.DrawTissu(); });
}

// Writes from the fabric, not from the form's settings. A cancelled file dialog returns silently,
// while a failed write is reported with its reason.
void Trandomform::SaveBtnClick() {
  const auto path = UI().AskFileName(SeqDialog(true));
  if (!path) return;
  if (!SaveStripeSequenceFile(dm_, *path))
    UI().ShowMessage(RandomText("SaveFailed", "La séquence n'a pas pu être enregistrée : ") + LastWriteError(),
                     TMsgKind::Error);
}

// A refused file returns after its message, without a redraw. After a successful load the drawing
// is renewed only if the design is open.
void Trandomform::OpenBtnClick() {
  const auto path = UI().AskFileName(SeqDialog(false));
  if (!path) return;
  switch (LoadStripeSequenceFile(dm_, *path)) {
    case TSeqFileResult::Ok: break;
    case TSeqFileResult::Newer: UI().ShowMessage(SeqFileMessage(*path, true), TMsgKind::Warning); return;
    default: UI().ShowMessage(SeqFileMessage(*path, false), TMsgKind::Warning); return;
  }
  if (designOpen_()) Redraw();
}

// Without an open design this only closes the form. Otherwise the undo snapshot comes before the
// colour counts are set, and these are counted from the colours in use at that moment. DesignForm
// may be null, and the counts are still renewed then.
void Trandomform::SeSkinButton1Click() {
  if (designOpen_()) {
    dm_.TakeUndoSnapshot();
    if (DesignForm) {
      DesignForm->securitechaine();
      DesignForm->securitetrame();
    }
    dm_.SetWarpColourCount(dm_.CountWarpColoursUsed());
    dm_.SetWeftColourCount(dm_.CountWeftColoursUsed());
  }
  accept();
}

// Goes through the overridden reject, so the button, Escape and closing the window all restore in
// the same way.
void Trandomform::SeSkinButton2Click() { reject(); }

void Trandomform::showEvent(QShowEvent* e) {
  // What "Annuler" returns to: the sequences as this opening found them. The
  // window system's own shows (a restore from an icon) open nothing.
  if (e->spontaneous()) {
    QDialog::showEvent(e);
    return;
  }
  const auto& d = dm_.Doc();
  // The clamp keeps the copied range between one entry and MaxSequenceEntries: a repeat of 40
  // copies entries 0 to 39, and a repeat of 0 still copies one. The repeat itself is recorded
  // unclamped.
  opened_.Warp = {true, d.WarpRepeat, std::vector<std::uint8_t>(d.WarpSequence.begin(), d.WarpSequence.begin() + std::clamp(d.WarpRepeat, 1, MaxSequenceEntries))};
  opened_.Weft = {true, d.WeftRepeat, std::vector<std::uint8_t>(d.WeftSequence.begin(), d.WeftSequence.begin() + std::clamp(d.WeftRepeat, 1, MaxSequenceEntries))};
  // Zero is the value reject looks for before it restores from this record.
  opened_.LastProposal = 0;
  QDialog::showEvent(e);
}

// During a search a close request only stops the search, and the form stays open; it takes another
// request to close it. Otherwise the sequences are put back and redrawn before the dialog ends.
void Trandomform::reject() {
  if (generating_) {
    abort_ = true;
    return;
  }
  if (opened_.LastProposal == 0) {
    RestoreStripeProposal(dm_, opened_);
    Redraw();
  }
  QDialog::reject();
}
