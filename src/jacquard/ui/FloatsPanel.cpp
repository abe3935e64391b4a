/*
 * Builds the panel's limits, colour lists and tool bar, and runs the search, the walk and the
 * correction behind its buttons. A full search hands its floats to navigation_, which then holds
 * the current position; each walking step moves it, refreshes the buttons and label, and passes
 * the current float to the ShowFloat hook. Changes to a limit or a check only call MarksChanged
 * and leave the found floats as they are until the next search. The colour lists start empty and
 * are filled when the panel is shown.
 */
#include "jacquard/ui/FloatsPanel.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <tuple>

#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "jacquard/ui/CorrectF.h"
#include "jacquard/ui/SwatchListDelegate.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/QtText.h"
#include "frame/ui/TranslatedControl.h"

namespace {

QSpinBox* LimitEdit(QWidget* parent, const char* name) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(MinFloatLimit, MaxFloatLimit);
  s->setValue(DefaultFloatLimit);
  return s;
}

// The panel's texts follow the language for as long as the panel lives.
constexpr const char* FloatsTexts = "FloatsToolbar";

QAction* PanelAction(QWidget* parent, const char* name, const char* glyph, const char* hint) {
  auto* a = new QAction(GlyphIcon(glyph), QString(), parent);
  a->setObjectName(name);
  FollowLanguage(a, FloatsTexts, name, hint);
  FollowLanguage(a, FloatsTexts, name, hint, "toolTip");
  return a;
}

// The result is indexed by list row, which is also the colour code: three items with the second
// unchecked give true, false, true.
std::vector<bool> Checks(const QListWidget* list) {
  std::vector<bool> checks(std::size_t(list->count()));
  for (int i = 0; i < list->count(); ++i) checks[std::size_t(i)] = list->item(i)->checkState() == Qt::Checked;
  return checks;
}

}  // namespace

TFloatsPanel::TFloatsPanel(TDM& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("FloatsToolbar");
  FollowLanguage(this, FloatsTexts, "FloatsToolbar", "Flottés", "windowTitle");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);

  auto* limits = new QFormLayout;
  hauteur_ = LimitEdit(this, "HauteurEdit");
  largeur_ = LimitEdit(this, "LargeurEdit");
  for (const auto& [edit, key, text] : {std::tuple{hauteur_, "HauteurLabel", "Hauteur"}, std::tuple{largeur_, "LargeurLabel", "Largeur"}}) {
    auto* label = new QLabel(this);
    label->setObjectName(key);
    FollowLanguage(label, FloatsTexts, key, text);
    limits->addRow(label, edit);
  }
  top->addLayout(limits);

  auto* elements = new QGroupBox(this);
  elements->setObjectName("ElementsGroup");
  FollowLanguage(elements, FloatsTexts, "ElementsGroup", "Elements à prendre en compte", "title");
  auto* both = new QHBoxLayout(elements);
  both->setContentsMargins(4, 4, 4, 4);
  auto list = [&](const char* name, const char* key, const char* caption) {
    auto* box = new QGroupBox(elements);
    box->setObjectName(key);
    FollowLanguage(box, FloatsTexts, key, caption, "title");
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(2, 2, 2, 2);
    auto* w = new QListWidget(box);
    w->setMinimumWidth(120);
    w->setObjectName(name);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    w->setItemDelegate(new TSwatchListDelegate(TSwatchPlace::Left, w));
    l->addWidget(w);
    both->addWidget(box);
    return w;
  };
  warp_ = list("LBWarp", "WarpGroup", "Fils");
  weft_ = list("LbWeft", "WeftGroup", "Duites");
  top->addWidget(elements, 1);

  findAll_ = PanelAction(this, "ActFindAllFloats", "refresh", "Regenerer la recherche de flottés");
  first_ = PanelAction(this, "ActShowFirstFlaot", "first", "Premier flotté");
  previous_ = PanelAction(this, "ActPreviousFloat", "previous", "Flotté précedent");
  next_ = PanelAction(this, "ActNextFloat", "next", "Flotté suivant");
  last_ = PanelAction(this, "ActLastfloat", "last", "Dernier flotté");
  correct_ = PanelAction(this, "ActAutocorrectfloat", "validate",
                         "Correction automatque de flottés");
  auto* bar = new QToolBar(this);
  bar->setIconSize(QSize(20, 20));
  bar->addAction(findAll_);
  bar->addSeparator();
  bar->addAction(first_);
  bar->addAction(previous_);
  position_ = new QLabel(QString::fromStdString(navigation_.Label()), bar);
  position_->setObjectName("FloatPosLabel");
  position_->setAlignment(Qt::AlignCenter);
  position_->setMinimumWidth(56);
  bar->addWidget(position_);
  bar->addAction(next_);
  bar->addAction(last_);
  bar->addSeparator();
  bar->addAction(correct_);
  top->addWidget(bar);

  connect(findAll_, &QAction::triggered, this, [this] { ActFindAllFloatsExecute(); });
  connect(first_, &QAction::triggered, this, [this] { ActShowFirstFlaotExecute(); });
  connect(previous_, &QAction::triggered, this, [this] { ActPreviousFloatExecute(); });
  connect(next_, &QAction::triggered, this, [this] { ActNextFloatExecute(); });
  connect(last_, &QAction::triggered, this, [this] { ActLastfloatExecute(); });
  connect(correct_, &QAction::triggered, this, [this] { ActAutocorrectfloatExecute(); });
  // The hook is tested at each call, not here, because the owner can only set it once the
  // constructor has returned.
  auto marksChanged = [this] {
    if (MarksChanged) MarksChanged();
  };
  connect(hauteur_, &QSpinBox::valueChanged, this, marksChanged);
  connect(largeur_, &QSpinBox::valueChanged, this, marksChanged);
  connect(warp_, &QListWidget::itemChanged, this, marksChanged);
  connect(weft_, &QListWidget::itemChanged, this, marksChanged);
  UpdateActions();
}

int TFloatsPanel::Hauteur() const { return hauteur_->value(); }
int TFloatsPanel::Largeur() const { return largeur_->value(); }

TFloatFilter TFloatsPanel::Filter() const { return {Checks(warp_), Checks(weft_)}; }

void TFloatsPanel::RefillLists() {
  const TFabricDocument& d = dm_.Doc();
  const TFloatCard card(dm_.Doc());
  auto refill = [&d](QListWidget* list, int count, bool warp) {
    // An unchanged count keeps the items and with them the user's checks; a changed count rebuilds
    // the list with every colour checked again.
    if (list->count() == count) return;
    // Silences itemChanged while the list is rebuilt; otherwise filling it could call MarksChanged
    // for one item after another, with the list half full.
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i = 0; i < count; ++i) {
      // Codes above 255 share the last letter looked up: code 300 reads entry 255, while its
      // number in the text is still 301.
      const std::string letter = d.ColourLetters[std::size_t(std::min(i, 255))];
      const QString text =
          (warp ? Q(FormText("FloatsToolbar", "IDS_42", "Fil ")) : Q(FormText("FloatsToolbar", "IDS_43", "Duite "))) +
          QString::number(i + 1) + " - " + QString::fromStdString(letter);
      AddSwatchItem(list, text, warp ? WarpCodeColour(d, i) : WeftCodeColour(d, i), true);
    }
  };
  // Without card data the count is 0, which empties a list filled for an earlier card.
  refill(warp_, card.HoldsData() ? card.WarpCodeCount() : 0, true);
  refill(weft_, card.HoldsData() ? card.WeftCodeCount() : 0, false);
  UpdateActions();
}

void TFloatsPanel::UpdateActions() {
  const bool card = TFloatCard(dm_.Doc()).HoldsData();
  findAll_->setEnabled(card);
  correct_->setEnabled(card);
  // The walking buttons depend on the floats found and the position among them, not on the card,
  // so they are set apart from the two above.
  first_->setEnabled(navigation_.FirstEnabled());
  previous_->setEnabled(navigation_.PreviousEnabled());
  next_->setEnabled(navigation_.NextEnabled());
  last_->setEnabled(navigation_.LastEnabled());
  position_->setText(QString::fromStdString(navigation_.Label()));
}

void TFloatsPanel::ActFindAllFloatsExecute() {
  const TFloatCard card(dm_.Doc());
  if (!card.HoldsData()) return;
  {
    // This block ends the busy state before the first float is shown. The guard is destroyed
    // before the cursor object, so the progress and the status text are reset first, also when the
    // search is left by an exception.
    TBusyCursor busy;
    auto restore = MakeScopeGuard([this] {
      dm_.ResetProgress();
      MainWindowHooks().SetStatusText(2, std::string());
    });
    navigation_.SetFloats(FindAllFloats(card, Hauteur(), Largeur(), Filter(),
                                        [this](int step, int steps) { dm_.StepProgress(step, steps); }));
  }
  // Starts the walk at the first float of the new search; it also refreshes the buttons and the
  // label, even when nothing was found.
  ActShowFirstFlaotExecute();
}

void TFloatsPanel::ActShowFirstFlaotExecute() {
  navigation_.First();
  ShowCurrentFloat();
}

void TFloatsPanel::ActPreviousFloatExecute() {
  navigation_.Previous();
  ShowCurrentFloat();
}

void TFloatsPanel::ActNextFloatExecute() {
  navigation_.Next();
  ShowCurrentFloat();
}

void TFloatsPanel::ActLastfloatExecute() {
  navigation_.Last();
  ShowCurrentFloat();
}

// The buttons and the label are updated in any case, but the view moves only when there is a
// current float and the form has set its hook.
void TFloatsPanel::ShowCurrentFloat() {
  UpdateActions();
  if (auto pos = navigation_.CurrentFloat(); pos && ShowFloat) ShowFloat(*pos);
}

void TFloatsPanel::ActAutocorrectfloatExecute() {
  if (!TFloatCard(dm_.Doc()).HoldsData()) return;
  // The dialog starts from the limits shown in the panel now; exec blocks until it closes, and the
  // form is told to redraw only after OK.
  TCorrectForm dialog(dm_, Hauteur(), Largeur(), window());
  if (dialog.exec() == QDialog::Accepted && CardCorrected) CardCorrected();
}

void TFloatsPanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Runs synchronously inside setVisible, so a caller that shows the panel can read Filter right
  // afterwards with the lists matching the card's colour counts.
  RefillLists();
}
