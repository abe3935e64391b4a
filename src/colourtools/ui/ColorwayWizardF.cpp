/*
 * Runs the window that proposes new colourways, draws a sample of each and adds the ticked ones to
 * the document. Changing a blocked slot or the mode rebuilds the proposal tables in ChoixRGClick.
 * ActProcessExecute checks the run and freezes its counts, then Step draws one sample per turn of
 * the event loop until EndRun. ActValidExecute maps each ticked thumbnail back to its pair of
 * proposals through the same counts and tables. The samples start from the colours copied when the
 * window opened, and a global pointer keeps it to one open wizard.
 */
#include "colourtools/ui/ColorwayWizardF.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "colourtools/ui/CheckThumbList.h"
#include "colourtools/ui/VarianteF.h"
#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/QtText.h"
#include "frame/ui/ScreenRoom.h"

// Becomes null by itself when the window is destroyed. closeEvent clears it earlier, because the
// deletion comes later than the close.
QPointer<TColorwayWizardForm> ColorwayWizardForm;

namespace {

// FillSlotList stores a slot's colour under this role, and the delegate reads it back.
constexpr int SlotColourRole = Qt::UserRole + 1;

// A slot of a check list: the check mark, its letter, then a swatch of its colour.
class TSlotItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    p->save();
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight());
    QStyleOptionViewItem check(o);
    // The style gives the mark's place. The base delegate uses the same rectangle to test clicks,
    // so the mark is drawn where a click toggles it.
    check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, w);
    check.state = check.state & ~QStyle::State_HasFocus;
    // The primitive reads On or Off from the state flags and not from checkState, so the value is
    // carried over by hand.
    check.state |= o.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, p, w);
    // What remains right of the mark. In a cell from 0 to 63 with the mark ending at 18, the
    // letter starts at 22 and the swatch runs from 40 to 52.
    const QRect item(check.rect.right() + 2, o.rect.top(), o.rect.right() - check.rect.right() - 2, o.rect.height());
    p->setPen(o.palette.text().color());
    p->drawText(QRect(item.left() + 2, item.top(), 18, item.height()), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::DisplayRole).toString());
    const QRect swatch(QPoint(item.left() + 20, item.top() + 2), QPoint(item.right() - 10, item.bottom() - 2));
    // In a very narrow cell the swatch's left side passes its right, and it is left out.
    if (swatch.isValid()) {
      p->fillRect(swatch, index.data(SlotColourRole).value<QColor>());
      p->setPen(Qt::black);
      p->drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {64, 24}; }
};

QListWidget* MakeSlotList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setItemDelegate(new TSlotItemDelegate(list));
  // One column a slot, as a check list of that many columns shows them.
  list->setFlow(QListView::LeftToRight);
  list->setWrapping(true);
  list->setUniformItemSizes(true);
  // Clicks change the check marks only; no slot can be selected.
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFixedHeight(64);
  return list;
}

// Copies row by row, four bytes a pixel, so the picture must hold 32-bit pixels: 50 pixels wide
// means 200 bytes a row. The result owns its pixels and outlives the picture.
QImage ToQImage(const TDibImage& picture) {
  QImage image(picture.GetWidth(), picture.GetHeight(), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), picture.GetScanLine(y), std::size_t(image.width()) * 4);
  return image;
}

// Name serves as object name and translation key, and Caption is the first text. Tag matters only
// to the selection actions: 1 selects all, 2 selects none, and any other value inverts.
struct TWizardAction {
  const char* Name;
  const char* Caption;
  int Tag;
};
// The order also places the buttons, two to a row.
constexpr TWizardAction WizardActions[] = {
    {"ActProcess", "Lancer les proposistions", 0},  {"ActStop", "Arrêter..", 0},
    {"ActSelectAll", "Tout Selectionner", 1},       {"ActSelectNone", "Tout deselectionner", 2},
    {"ActInvertSelection", "Inverser la selection", 0}, {"ActValid", "Ajouter les variantes selectionnées", 0},
};

}  // namespace

TColorwayWizardForm::TColorwayWizardForm(TDM& dm, TMainWindow* mainForm, QWidget* parent)
    : QWidget(parent), dm_(dm), main_(mainForm) {
  setObjectName("ColorwayWizardForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Assistant variante");
  // Comes first, because the buttons and the translator look the actions up by name further down.
  BuildActions();

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  layout->addLayout(left, 0);
  auto* warpBox = new QGroupBox("Coloris chaine à Bloquer", this);
  warpBox->setObjectName("ChaineGroup");
  warpList_ = MakeSlotList(warpBox, "ChaineListbox");
  (new QVBoxLayout(warpBox))->addWidget(warpList_);
  auto* weftBox = new QGroupBox("Coloris trame à Bloquer", this);
  weftBox->setObjectName("TrameGroup");
  weftList_ = MakeSlotList(weftBox, "TrameListBox");
  (new QVBoxLayout(weftBox))->addWidget(weftList_);
  left->addWidget(warpBox);
  left->addWidget(weftBox);

  auto* modeBox = new QGroupBox("Type de variante", this);
  modeBox->setObjectName("ChoixRG");
  auto* modeLayout = new QHBoxLayout(modeBox);
  mode_ = new QButtonGroup(this);
  // Mode() casts these ids straight to TWizardMode, so the order of the captions must follow that
  // of the modes.
  int id = 0;
  for (const char* caption : {"Chaine", "Trame", "Les deux"}) {
    auto* radio = new QRadioButton(caption, modeBox);
    radio->setObjectName(QString("ChoixRG%1").arg(id));
    mode_->addButton(radio, id++);
    modeLayout->addWidget(radio);
  }
  mode_->button(0)->setChecked(true);
  left->addWidget(modeBox);

  auto* sizeRow = new QHBoxLayout;
  auto* sizeLabel = new QLabel("Taille des échantillons", this);
  sizeLabel->setObjectName("SizeLabel");
  size_ = new QSpinBox(this);
  size_->setObjectName("SizeEdit");
  // The lower limit keeps a size of zero from reaching the sample calculations.
  size_->setRange(1, 1000);
  size_->setValue(50);
  sizeRow->addWidget(sizeLabel);
  sizeRow->addWidget(size_);
  sizeRow->addWidget(new QLabel("mm", this));
  sizeRow->addStretch(1);
  left->addLayout(sizeRow);
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName("NBPropLabel");
  left->addWidget(countLabel_);

  auto* buttons = new QGridLayout;
  int i = 0;
  for (const auto& a : WizardActions) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(Action(a.Name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fifth action (i = 4) goes to row 2, column 0, and the sixth beside it.
    buttons->addWidget(b, i / 2, i % 2);
    ++i;
  }
  left->addLayout(buttons);
  left->addStretch(1);

  thumbs_ = new TCheckThumbList(this);
  thumbs_->setObjectName("ieThumb");
  thumbs_->setMinimumWidth(360);
  layout->addWidget(thumbs_, 1);

  // The callbacks hold plain pointers to child widgets. As a member, the translator is destroyed
  // before the base class deletes those children.
  translator_ = std::make_unique<TFormTranslator>("ColorwayWizardForm");
  translator_->Add("Caption", "Assistant variante", [this](const std::string& t) { setWindowTitle(Q(t)); });
  translator_->Add("ChaineListbox", "Coloris chaine à Bloquer", [warpBox](const std::string& t) { warpBox->setTitle(Q(t)); });
  translator_->Add("TrameListBox", "Coloris trame à Bloquer", [weftBox](const std::string& t) { weftBox->setTitle(Q(t)); });
  translator_->Add("ChoixRG", "Type de variante", [modeBox](const std::string& t) { modeBox->setTitle(Q(t)); });
  translator_->Add("SizeLabel", "Taille des échantillons", [sizeLabel](const std::string& t) { sizeLabel->setText(Q(t)); });
  for (const auto& a : WizardActions) {
    QAction* action = Action(a.Name);
    translator_->Add(a.Name, a.Caption, [action](const std::string& t) { action->setText(Q(t)); });
  }
  translator_->Attach();

  // The opening: the source colourway, its weave and its colours.
  const auto& d = dm_.Doc();
  // Remembered now, so that ActValidExecute builds on this colourway even if another one has
  // become current since.
  source_ = d.CurrentColourway;
  if (!d.JacquardMode) dm_.ComposeWeaveMatrix();
  // Copies, so later colour edits in the document do not change the starting point of the samples.
  warpColours_ = d.WarpColours;
  weftColours_ = d.WeftColours;
  FillSlotList(warpList_, d.WarpColourCount, warpColours_);
  FillSlotList(weftList_, d.WeftColourCount, weftColours_);

  // Connected after the lists are filled. Each inserted or changed item could otherwise start a
  // recount, where the single call below is enough.
  connect(mode_, &QButtonGroup::idClicked, this, [this](int) { RunGuarded([this] { ChoixRGClick(); }); });
  for (QListWidget* list : {warpList_, weftList_})
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { RunGuarded([this] { ChoixRGClick(); }); });
  connect(thumbs_, &TCheckThumbList::TicksChanged, this, [this] { UpdateActions(); });
  ColorwayWizardForm = this;
  ChoixRGClick();
  UpdateActions();
  resize(900, 560);
}

TColorwayWizardForm::~TColorwayWizardForm() {
  // Only its own entry is cleared: a new wizard may have registered between this one's close and
  // its deletion.
  if (ColorwayWizardForm == this) ColorwayWizardForm = nullptr;
}

// Returns null for an unknown name. Callers use the result unchecked, so their names must match
// WizardActions.
QAction* TColorwayWizardForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TColorwayWizardForm::BuildActions() {
  for (const auto& a : WizardActions) {
    auto* action = new QAction(Q(a.Caption), this);
    action->setObjectName(a.Name);
    action->setProperty("Tag", a.Tag);
    addAction(action);
  }
  // Wraps each handler in RunGuarded. The wrapped lambda is copied into the connection, so
  // capturing by value is what keeps it valid.
  auto guard = [](auto f) { return [f] { RunGuarded(f); }; };
  connect(Action("ActProcess"), &QAction::triggered, this, guard([this] { ActProcessExecute(); }));
  connect(Action("ActStop"), &QAction::triggered, this, guard([this] { ActStopExecute(); }));
  // The three selection actions share one handler that goes by the Tag.
  for (auto name : {"ActSelectAll", "ActSelectNone", "ActInvertSelection"}) {
    QAction* a = Action(name);
    connect(a, &QAction::triggered, this, guard([this, a] { SelectionExecute(a->property("Tag").toInt()); }));
  }
  connect(Action("ActValid"), &QAction::triggered, this, guard([this] { ActValidExecute(); }));
}

void TColorwayWizardForm::FillSlotList(QListWidget* list, int count, const std::array<TColor, MaxColourSlots>& colours) {
  const auto& letters = dm_.Doc().ColourLetters;
  list->clear();
  // The count is clamped to the size of the colour and letter arrays.
  for (int k = 0; k < std::clamp(count, 0, MaxColourSlots); ++k) {
    const std::string& letter = letters[std::size_t(k)];
    // A slot without a letter shows its number from one: the third becomes "3".
    auto* item = new QListWidgetItem(Q(letter.empty() ? std::to_string(k + 1) : letter));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // An item without a check state gets no check box, so the state is set even though it is the
    // unchecked one.
    item->setCheckState(Qt::Unchecked);
    const TColor c = colours[std::size_t(k)];
    item->setData(SlotColourRole, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
    list->addItem(item);
  }
}

// Entry k stands for slot k, because FillSlotList adds the slots in order. An empty list gives an
// empty vector.
std::vector<bool> TColorwayWizardForm::Blocked(QListWidget* list) const {
  std::vector<bool> blocked(std::size_t(list->count()));
  for (int k = 0; k < list->count(); ++k) blocked[std::size_t(k)] = list->item(k)->checkState() == Qt::Checked;
  return blocked;
}

// With no button checked the id is -1, which the clamp turns into the first mode.
TWizardMode TColorwayWizardForm::Mode() const { return TWizardMode(std::clamp(mode_->checkedId(), 0, 2)); }

void TColorwayWizardForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ChoixRGClick();
}

// Counts the proposals for the present marks and mode, shows the number and rebuilds both tables.
// It runs at opening, on showing, after each change of a mark or mode and at the start of a run.
void TColorwayWizardForm::ChoixRGClick() {
  const std::vector<bool> warpBlocked = Blocked(warpList_), weftBlocked = Blocked(weftList_);
  const int nWarp = warpList_->count(), nWeft = weftList_->count();
  const std::uint64_t warp = CountProposals(nWarp, warpBlocked), weft = CountProposals(nWeft, weftBlocked);
  const TWizardCounts counts = ProposalCounts(Mode(), warp, weft);
  std::uint64_t shown = Mode() == TWizardMode::Warp ? warp : Mode() == TWizardMode::Weft ? weft : counts.Samples();
  // Catches a product too large for 64 bits without computing it. With 2^40 warp and 2^30 weft
  // proposals, UINT64_MAX / 2^40 is 2^24 - 1, less than 2^30, so the largest number is shown. The
  // test for zero protects the division.
  if (Mode() == TWizardMode::Both && warp > 0 && weft > UINT64_MAX / warp) shown = UINT64_MAX;
  countLabel_->setText(Q(ProposalCountText(shown)));
  // The tables of a run that would be refused are not built: that is where the time went.
  warpTable_ = nWarp <= MaxWizardSlots && warp <= MaxWizardProposals ? BuildProposals(nWarp, warpBlocked)
                                                                     : std::vector<TProposal>{};
  // Built whatever the mode, since Step looks up a warp and a weft proposal for each sample.
  weftTable_ = nWeft <= MaxWizardSlots && weft <= MaxWizardProposals ? BuildProposals(nWeft, weftBlocked)
                                                                     : std::vector<TProposal>{};
}

// Collected afresh at each use. The colours are those of the opening, while the document, settings
// and zoom are the present ones. Without a main window the zoom counts as 100 percent.
TSampleSource TColorwayWizardForm::Source() const {
  TSampleSource s;
  s.Doc = &dm_.Doc();
  s.WarpColours = warpColours_;
  s.WeftColours = weftColours_;
  s.FirstEndAtRight = dm_.Settings.FirstEndAtRight;
  s.IndependentSelvedges = dm_.Settings.IndependentSelvedges;
  s.DesignZoomPercent = main_ ? main_->DesignZoomPercent : 100;
  return s;
}

void TColorwayWizardForm::ActProcessExecute() {
  if (running_) return;
  // Rebuilds the tables, so that they match the counts taken just below.
  ChoixRGClick();
  const TWizardMode mode = Mode();
  const TWizardCounts counts =
      ProposalCounts(mode, CountProposals(warpList_->count(), Blocked(warpList_)), CountProposals(weftList_->count(), Blocked(weftList_)));
  // Refuses before anything is cleared, so the thumbnails of an earlier run survive a refusal.
  if (const auto refused = RefuseWizardRun(warpList_->count(), weftList_->count(), counts)) {
    UI().ShowMessage(*refused, TMsgKind::Warning);
    return;
  }
  const auto thumb = ThumbnailSize(size_->value(), dm_.Settings.DisplayWidthValue);
  // Both the thumbnail size and the sample size must be possible, or the run does not start.
  if (!thumb || !SampleSize(Source(), size_->value())) {
    UI().ShowMessage(FormText("ColorwayWizardForm", "BadSampleSize",
                              "Taille d'échantillon impossible avec ce zoom et cette largeur d'affichage"),
                     TMsgKind::Warning);
    return;
  }
  thumbs_->Clear();
  thumbs_->SetThumbnailSize(*thumb);
  // Kept for the whole run and after it: Step and ActValidExecute both use it to turn a sample
  // number into a pair of proposals.
  counts_ = counts;
  next_ = 0;
  thumbSize_ = *thumb;
  // Forgets the previous run's picture, so a first sample that fails to draw shows white instead.
  last_ = QImage();
  stopRequested_ = false;
  running_ = true;
  // Held until EndRun or closeEvent releases it.
  busy_ = std::make_unique<TBusyCursor>();
  UpdateActions();
  // The first sample also waits for the event loop, so the window can show the new button states.
  // With this as context, the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [this] { Step(); });
}

// Draws sample next_, adds its thumbnail and queues the next call. Exactly one thumbnail is added
// per completed sample, even when the drawing fails, so thumbnail k remains sample k.
void TColorwayWizardForm::Step() {
  if (!running_) return;
  // Closing the window (the program closing closes it too) requests the stop.
  if (stopRequested_ || next_ >= counts_.Samples()) {
    EndRun();
    return;
  }
  const bool ok = RunGuarded([this] {
    const TSampleProposals at = SampleProposals(next_, counts_);
    // at() throws on an index beyond the table instead of reading past its end.
    const TProposal& warp = warpTable_.at(std::size_t(at.Warp));
    const TProposal& weft = weftTable_.at(std::size_t(at.Weft));
    TDibImage picture;
    // A sample that does not draw keeps the previous picture.
    if (RenderProposalThumbnail(Source(), warp, weft, size_->value(), thumbSize_, dm_.Settings.ThreadCount, picture))
      last_ = ToQImage(picture);
    // Reached only when no sample of this run has been drawn yet.
    if (last_.isNull()) {
      last_ = QImage(thumbSize_, thumbSize_, QImage::Format_RGB32);
      last_.fill(Qt::white);
    }
    std::vector<std::string> letters(dm_.Doc().ColourLetters.begin(), dm_.Doc().ColourLetters.end());
    const QString details = QString("%1 - %2 x %3 - %4 - From Vexa-Weave")
                                .arg(next_ + 1)
                                .arg(last_.width())
                                .arg(last_.height())
                                .arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    thumbs_->AddThumbnail(last_, Q(ProposalCaption(letters, warp, weft)), details);
    dm_.StepProgress(std::int64_t(next_ + 1), std::int64_t(counts_.Samples()));
  });
  // Advanced after the block, which uses next_ for the lookup, the text and the progress.
  ++next_;
  if (!ok) {
    EndRun();
    return;
  }
  // One sample a turn of the event loop, so that Stop and the window answer.
  QTimer::singleShot(0, this, [this] { Step(); });
}

// The common end of a finished, a stopped and a failed run. The thumbnails drawn so far stay, all
// unticked, and can still be chosen.
void TColorwayWizardForm::EndRun() {
  running_ = false;
  thumbs_->SetTicks(std::vector<bool>(std::size_t(thumbs_->Count()), false));
  dm_.SetProgress(0);
  busy_.reset();
  // Comes after running_ is cleared, because the button states depend on it.
  UpdateActions();
}

// Sets a flag only. The sample being drawn is completed, and the next Step ends the run.
void TColorwayWizardForm::ActStopExecute() {
  if (running_) stopRequested_ = true;
}

// Works on a copy of the ticks and writes it back in one call.
void TColorwayWizardForm::SelectionExecute(int tag) {
  std::vector<bool> ticks = thumbs_->Ticks();
  if (tag == 1) SelectAllProposals(ticks);
  else if (tag == 2) SelectNoProposal(ticks);
  else InvertProposalSelection(ticks);
  thumbs_->SetTicks(ticks);
}

void TColorwayWizardForm::ActValidExecute() {
  const std::vector<bool> ticks = thumbs_->Ticks();
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    if (!ticks[k]) continue;
    const TSampleProposals at = SampleProposals(k, counts_);
    // The tables are rebuilt whenever a mark changes, so a pair that no longer fits them is passed
    // over.
    if (at.Warp >= warpTable_.size() || at.Weft >= weftTable_.size()) continue;
    // Past 100 colourways the rest are skipped without a word.
    AddProposalColourway(dm_, source_, warpTable_[std::size_t(at.Warp)], weftTable_[std::size_t(at.Weft)]);
  }
  // Runs once after the loop rather than per colourway, and only while that window exists.
  if (VarianteForm) VarianteForm->FormCreate();
}

void TColorwayWizardForm::UpdateActions() {
  Action("ActStop")->setEnabled(running_);
  Action("ActProcess")->setEnabled(!running_);
  // Adding needs a finished run and at least one tick. TicksChanged calls this method, so the
  // button follows each tick.
  Action("ActValid")->setEnabled(!running_ && thumbs_->Count() > 0 && thumbs_->TickedCount() > 0);
}

void TColorwayWizardForm::closeEvent(QCloseEvent* e) {
  stopRequested_ = true;
  // A Step already queued sees this and returns without touching the tables cleared below.
  running_ = false;
  busy_.reset();
  warpTable_.clear();
  weftTable_.clear();
  // The deletion comes later, so the pointer is cleared now. ShowColourwayWizard can then open a
  // new window at once.
  if (ColorwayWizardForm == this) ColorwayWizardForm = nullptr;
  // The surrounding frame has to go as well, or it would stay behind empty. The cast gives null
  // when the wizard stands outside a document area.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->deleteLater();
  e->accept();
}

// Opens the wizard, or brings the open one to the front, marks and thumbnails intact.
TColorwayWizardForm* ShowColourwayWizard(TMainWindow& form, TDM& dm) {
  if (!ColorwayWizardForm) {
    auto* wizard = new TColorwayWizardForm(dm, &form);
    QMdiSubWindow* frame = form.DocumentArea()->addSubWindow(wizard);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    ResizeWithinArea(*frame, {940, 600});
    frame->show();
  }
  // Set by now in either case, because the constructor registers the new window in this pointer.
  TColorwayWizardForm* wizard = ColorwayWizardForm;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(wizard->parentWidget())) form.DocumentArea()->setActiveSubWindow(frame);
  wizard->show();
  wizard->raise();
  return wizard;
}
