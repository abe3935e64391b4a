/*
 * Finds the reference colours nearest to a measured one and lets the user gather them into a
 * chosen list. A loaded spectrum is turned into Lab, the search fills results_ with indices into
 * base_, and RefreshLists rebuilds both list widgets from results_ and chosen_. Row numbers in the
 * widgets are therefore positions in those vectors, so a change to either vector has to be
 * followed by RefreshLists. The lists reach their colours and report drops through callbacks the
 * form sets. The caller's list is touched only after the dialog is accepted.
 */
#include "colourtools/ui/CloseColoursFinderF.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "colour/CMProfile.h"
#include "colour/Colorimetry.h"
#include "colour/SpectralReferences.h"
#include "colourtools/ColourSheets.h"
#include "colourtools/ui/ColourSheetPrint.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "reports/ReportTemplate.h"

// Empty unless someone sets it; RunCloseColoursFinder tests it before use.
std::function<void(TCloseQTXColorsFinderForm&)> CloseColoursFinderShown;

namespace {

constexpr const char* FinderFormName = "CloseQTXColorsFinderForm";

// The fallback serves twice: when the store lacks the key, and when the key exists but its text in
// this language is empty.
std::string FinderText(const char* key, const char* fallback, int language) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey(FinderFormName, key)) return fallback;
  std::string t = store.Text(FinderFormName, key, language);
  return t.empty() ? std::string(fallback) : t;
}

// Without a display profile the starting values remain, so every colour comes out as the mid grey
// 128, 128, 128.
QColor FinderDisplayColour(long double L, long double a, long double b) {
  std::uint8_t r = 128, g = 128, bl = 128;
  if (DisplayProfile) DisplayProfile->LabToRGB(EncodeLabL(float(L)), EncodeLabAB(float(a)), EncodeLabAB(float(b)), r, g, bl);
  return QColor(r, g, bl);
}

void FinderPaintPanel(QPushButton* panel, const QColor& c) {
  // The caption takes the complement of the background: on 200, 30, 10 it is written in 55, 225,
  // 245.
  const QColor text(255 - c.red(), 255 - c.green(), 255 - c.blue());
  panel->setStyleSheet(QString("background-color: %1; color: %2; border: 1px solid gray;").arg(c.name(), text.name()));
}

// Name at 2 pixels, swatch from 46 to 4 pixels before the right edge, a red
// square when the printer cannot print the colour.
class TFinderItemDelegate : public QStyledItemDelegate {
public:
  explicit TFinderItemDelegate(TCloseColourList* list) : QStyledItemDelegate(list), list_(list) {}
  // Draws the standard item first, in a rectangle cut short on the right, then the swatch over the
  // freed space. For an item whose right edge is at 199, the name's rectangle ends at 149, the
  // swatch runs from 153 to 195 and the gamut mark starts at 149.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // The name keeps clear of the swatch.
    o.rect.setRight(o.rect.right() - 50);
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    const QRect r = option.rect;
    p->save();
    // ColourAt may be unset, or return null for a row its vector does not have; the item is then
    // drawn without swatch or mark.
    if (const TColorLib* c = list_->ColourAt ? list_->ColourAt(index.row()) : nullptr) {
      p->fillRect(QRect(QPoint(r.right() - 46, r.top() + 2), QPoint(r.right() - 4, r.bottom() - 2)),
                  FinderDisplayColour(c->L, c->A, c->B));
      // The mark needs a printer profile that can answer the question; without one no colour is
      // marked, which does not mean that it is printable.
      if (PrinterProfile && PrinterProfile->HasLabToRGB() && !PrinterProfile->IsLabInGamut(float(c->L), float(c->A), float(c->B)))
        p->fillRect(QRect(r.right() - 50, r.top() + 7, 2, 2), Qt::red);
    }
    p->restore();
  }

private:
  TCloseColourList* list_;
};

}  // namespace

TCloseColourList::TCloseColourList(const char* name, QWidget* parent) : QListWidget(parent) {
  setObjectName(name);
  setAcceptDrops(true);
  // setItemDelegate does not take ownership; the delegate is freed because the list is its parent.
  setItemDelegate(new TFinderItemDelegate(this));
}

void TCloseColourList::mousePressEvent(QMouseEvent* e) {
  // The base class goes first so that the pressed row is already current when a drag starts: the
  // drop handlers read the current row, not the drag data.
  QListWidget::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) {
    pressed_ = e->position().toPoint();
    pressing_ = true;
  }
}

void TCloseColourList::mouseMoveEvent(QMouseEvent* e) {
  // The distance is the sum of both axes, so 3 pixels across and 2 down start a drag. The button
  // test is needed because releasing the button does not clear pressing_.
  if (pressing_ && (e->buttons() & Qt::LeftButton) && (e->position().toPoint() - pressed_).manhattanLength() >= 5 &&
      currentRow() >= 0) {
    // Cleared before exec, which runs its own event loop until the drop, so that one press starts
    // one drag.
    pressing_ = false;
    auto* data = new QMimeData;
    // The data carries just the name of the source list, which is what Accepts compares on the
    // other side.
    data->setData(CloseColourMimeType, objectName().toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The drop handler may rebuild this list's rows before exec returns, so nothing here may hold
    // on to an item across the call. The result is ignored: the form moves the entries itself.
    drag->exec(Qt::MoveAction);
    return;
  }
  QListWidget::mouseMoveEvent(e);
}

// The sender's object name must equal PartnerName. A list refuses its own drags because the form
// gives each list the other's name as partner.
bool TCloseColourList::Accepts(const QMimeData* data) const {
  return data && data->hasFormat(CloseColourMimeType) && QString::fromUtf8(data->data(CloseColourMimeType)) == PartnerName;
}

void TCloseColourList::dragEnterEvent(QDragEnterEvent* e) {
  if (Accepts(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void TCloseColourList::dragMoveEvent(QDragMoveEvent* e) {
  if (Accepts(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

// The base class is not called, so Qt inserts no item of its own; the callback changes the form's
// vectors and the rows are rebuilt from them.
void TCloseColourList::dropEvent(QDropEvent* e) {
  if (!Accepts(e->mimeData())) return e->ignore();
  e->acceptProposedAction();
  if (DroppedFromPartner) DroppedFromPartner();
}

std::string TCloseQTXColorsFinderForm::Text(const char* key, const char* fallback) const {
  // A language of 0 is looked up at each call, so such texts follow the store's active language at
  // that moment.
  return FinderText(key, fallback, language_ > 0 ? language_ : TTranslationStore::Instance().Language());
}

// Loads both libraries, builds the widgets, and connects the search settings last, once their
// starting values are in place. No search runs here, since no wanted colour exists yet.
TCloseQTXColorsFinderForm::TCloseQTXColorsFinderForm(const TCloseFinderPaths& paths, int language, QWidget* parent)
    : QDialog(parent), paths_(paths), language_(language) {
  setObjectName(FinderFormName);
  auto q = [this](const char* key, const char* fallback) { return QString::fromStdString(Text(key, fallback)); };
  setWindowTitle(q("Caption", "Recherche dans les coloris existants"));
  // A missing or unreadable library stays empty: the search then finds nothing.
  try {
    if (!paths_.QTXLibrary.empty()) qtx_.LoadFromFile(paths_.QTXLibrary);
  } catch (const std::exception&) {
    // An exception can come after some colours were read; clearing keeps a partial library out of
    // the search. The same holds for base_ below.
    qtx_.Colors.clear();
  }
  try {
    if (!paths_.BaseLibrary.empty()) LoadColorLibFile(base_, paths_.BaseLibrary);
  } catch (const std::exception&) {
    base_.clear();
  }

  auto* layout = new QVBoxLayout(this);
  auto* group = new QLabel(q("GroupLabel", "Recherche de coloris multi-instruments"), this);
  group->setStyleSheet("font-weight: bold;");
  layout->addWidget(group);
  paramLabel_ = new QLabel(this);
  paramLabel_->setObjectName("LabelParamCoul");
  layout->addWidget(paramLabel_);

  auto* top = new QHBoxLayout;
  wantedPanel_ = new QPushButton(q("PanelAskedCol", "Coloris demandé"), this);
  wantedPanel_->setObjectName("PanelAskedCol");
  wantedPanel_->setMinimumSize(120, 48);
  wantedPanel_->setToolTip(q("LoadAskedCol", "Charger la mesure Datacolor du coloris demandé"));
  connect(wantedPanel_, &QPushButton::clicked, this, [this] { LoadAskedCol(); });
  wantedLabel_ = new QLabel(this);
  wantedLabel_->setObjectName("LabelAskedCol");
  top->addWidget(wantedPanel_);
  top->addWidget(wantedLabel_, 1);
  selectedPanel_ = new QPushButton(this);
  selectedPanel_->setObjectName("PanelSelectedCol");
  selectedPanel_->setMinimumSize(120, 48);
  selectedPanel_->setFlat(true);
  auto* selectedLabels = new QVBoxLayout;
  selectedLabel_ = new QLabel(this);
  selectedLabel_->setObjectName("LabelSelectedCol");
  selectedQtxLabel_ = new QLabel(this);
  selectedQtxLabel_->setObjectName("LabelSelectedQTX");
  selectedLabels->addWidget(selectedLabel_);
  selectedLabels->addWidget(selectedQtxLabel_);
  top->addWidget(selectedPanel_);
  top->addLayout(selectedLabels, 1);
  layout->addLayout(top);

  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(q("MaxCountLabel", "Nombre max de coloris :"), this));
  maxCount_ = new QSpinBox(this);
  maxCount_->setObjectName("SE_NbMaxCol");
  maxCount_->setRange(1, 1000);
  maxCount_->setValue(10);
  options->addWidget(maxCount_);
  useThreshold_ = new QCheckBox(q("CB_UseSeuil", "Seuil Delta E"), this);
  useThreshold_->setObjectName("CB_UseSeuil");
  options->addWidget(useThreshold_);
  threshold_ = new QDoubleSpinBox(this);
  threshold_->setObjectName("se_DE_Threshold");
  threshold_->setRange(0, 1000);
  threshold_->setDecimals(2);
  threshold_->setSingleStep(1.0);
  threshold_->setValue(2.0);
  // The dialog writes its numbers with a decimal comma itself.
  threshold_->setLocale(QLocale(QLocale::French));
  // Hidden until the check box is ticked; the toggled handler below shows and hides it.
  threshold_->setVisible(false);
  options->addWidget(threshold_);
  insideGamut_ = new QCheckBox(q("InsideGamutCB", "Dans le gamut"), this);
  insideGamut_->setObjectName("InsideGamutCB");
  options->addWidget(insideGamut_);
  options->addStretch(1);
  layout->addLayout(options);

  auto* tools = new QHBoxLayout;
  layout->addLayout(tools);
  auto tool = [&](const char* name, const char* hint, void (TCloseQTXColorsFinderForm::*handler)()) {
    tools->addWidget(AddTool(name, hint, handler));
  };
  tool("LoadAskedCol", "Charger la mesure Datacolor du coloris demandé", &TCloseQTXColorsFinderForm::LoadAskedCol);
  tool("FindCloseColors", "Recherche des coloris proches", &TCloseQTXColorsFinderForm::FindCloseColors);
  tool("ActLoadCLR", "Charger un fichier clr", &TCloseQTXColorsFinderForm::LoadCLR);
  tool("ActSavCLR", "Sauver dans un fichier clr", &TCloseQTXColorsFinderForm::SavCLR);
  tool("ActPrintListeProches", "Imprimer les coloris proches", &TCloseQTXColorsFinderForm::PrintListeProches);
  tool("ActPrintListeChoisis", "Imprimer les coloris choisis", &TCloseQTXColorsFinderForm::PrintListeChoisis);
  tool("ActClearColChoisis", "Vider la liste des coloris choisis", &TCloseQTXColorsFinderForm::ClearColChoisis);
  tools->addStretch(1);

  auto* lists = new QGridLayout;
  baseName_ = new QLabel(this);
  baseName_->setObjectName("LabelNomCLRRef");
  qtxName_ = new QLabel(this);
  qtxName_->setObjectName("LabelNomQTXRef");
  lists->addWidget(new QLabel(q("BaseLibLabel", "Bibliothèque de référence ZELMORA :"), this), 0, 0);
  lists->addWidget(baseName_, 1, 0);
  lists->addWidget(qtxName_, 2, 0);
  lists->addWidget(new QLabel(q("ChosenLabel", "Coloris choisis"), this), 2, 2);
  resultList_ = new TCloseColourList("ColorList", this);
  chosenList_ = new TCloseColourList("ColChoisisList", this);
  resultList_->PartnerName = "ColChoisisList";
  chosenList_->PartnerName = "ColorList";
  // Goes from row to results_ to base_: with results_ holding 7 and 2, row 1 shows base_[2]. The
  // pointer belongs to base_, and the range check covers a row asked for while widget and vector
  // differ.
  resultList_->ColourAt = [this](int row) -> const TColorLib* {
    return row >= 0 && std::size_t(row) < results_.size() ? base_[std::size_t(results_[std::size_t(row)])].get() : nullptr;
  };
  chosenList_->ColourAt = [this](int row) -> const TColorLib* {
    return row >= 0 && std::size_t(row) < chosen_.size() ? chosen_[std::size_t(row)].get() : nullptr;
  };
  // A drop on the chosen list adds; one on the results removes.
  chosenList_->DroppedFromPartner = [this] { AddColToChoice(); };
  // Takes out the current row of the chosen list and pays no heed to ticks, unlike
  // RemColFromChoice. The selection is dropped because the rows after the erased one move up.
  resultList_->DroppedFromPartner = [this] {
    const int row = chosenList_->currentRow();
    if (row < 0 || std::size_t(row) >= chosen_.size()) return;
    chosen_.erase(chosen_.begin() + row);
    selected_.reset();
    RefreshLists();
  };
  lists->addWidget(resultList_, 3, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  middle->addWidget(AddTool("ActAddColToChoice", "Ajouter les couleurs selectionnées", &TCloseQTXColorsFinderForm::AddColToChoice));
  auto* all = AddTool("AddAll", "Ajouter toutes les couleurs", &TCloseQTXColorsFinderForm::AddAllTicked);
  // Replaces the text set by AddTool; the tool tip keeps the full wording.
  all->setText(">>");
  middle->addWidget(all);
  middle->addWidget(AddTool("RemColFromChoice", "Retirer les couleurs selectionnées", &TCloseQTXColorsFinderForm::RemColFromChoice));
  middle->addStretch(1);
  lists->addLayout(middle, 3, 1);
  lists->addWidget(chosenList_, 3, 2);
  layout->addLayout(lists, 1);
  connect(resultList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Select(false, resultList_->row(item)); });
  connect(chosenList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Select(true, chosenList_->row(item)); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(q("Ok", "OK"), this);
  ok_->setObjectName("OkBtn");
  cancel_ = new QPushButton(q("Cancel", "Annuler"), this);
  cancel_->setObjectName("CancelBtn");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // Any change of the search's settings searches again.
  connect(maxCount_, &QSpinBox::valueChanged, this, [this] { FindCloseColors(); });
  connect(threshold_, &QDoubleSpinBox::valueChanged, this, [this] { FindCloseColors(); });
  // The new state of the box matters to the search as well as to the display: unticking it
  // searches again without the threshold.
  connect(useThreshold_, &QCheckBox::toggled, this, [this](bool on) {
    threshold_->setVisible(on);
    FindCloseColors();
  });
  connect(insideGamut_, &QCheckBox::toggled, this, [this] { FindCloseColors(); });

  baseName_->setText(QString::fromStdString(ExtractFileName(paths_.BaseLibrary)));
  qtxName_->setText(QString::fromStdString(ExtractFileName(paths_.QTXLibrary)));
  resize(760, 560);
  RefreshLists();
}

// The name serves three times: as object name, as translation key and as the key for Tool. The
// hint is the fallback for both text and tool tip. The caller still has to put the button in a
// layout.
QToolButton* TCloseQTXColorsFinderForm::AddTool(const char* name, const char* hint,
                                                void (TCloseQTXColorsFinderForm::*handler)()) {
  auto* b = new QToolButton(this);
  b->setObjectName(name);
  const QString text = QString::fromStdString(Text(name, hint));
  b->setText(text);
  b->setToolTip(text);
  connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
  tools_[name] = b;
  return b;
}

// Gives null for a name that AddTool was not called with.
QToolButton* TCloseQTXColorsFinderForm::Tool(const char* name) const {
  auto it = tools_.find(name);
  return it == tools_.end() ? nullptr : it->second;
}

// Reads into a local library first, so a file that fails to load, or holds no colour or several,
// leaves the previous wanted colour and its results in place.
bool TCloseQTXColorsFinderForm::LoadAskedColourFile(const std::string& fileName) {
  TQTXColorLib one;
  bool ok = false;
  try {
    ok = one.LoadFromFile(fileName) && one.Count() == 1;
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    UI().ShowMessage(Text("IDS_6", "Incorrect file, please choose a file containing only one asked color"),
                     TMsgKind::Error);
    RefreshLists();
    return false;
  }
  wanted_ = one.Colors[0].Spectrum;
  FindCloseColors();
  return true;
}

void TCloseQTXColorsFinderForm::LoadAskedCol() {
  TFileDialogRequest request;
  request.Title = Text("IDS_5", "Wanted color choice");
  request.Filter = "Fichier QTX (*.qtx)|*.qtx";
  request.DefaultExt = "qtx";
  if (auto file = UI().AskFileName(request)) LoadAskedColourFile(*file);
}

// Does nothing without a wanted colour, which lets the settings call it at any time. Otherwise it
// reads the settings afresh from the widgets, replaces results_ and rebuilds the lists, which also
// clears their ticks.
void TCloseQTXColorsFinderForm::FindCloseColors() {
  if (!wanted_) return;
  selected_.reset();
  // If the spectrum cannot be converted, the earlier results and rows stay as they are.
  if (!SpectrumToLab(*wanted_, wantedLab_[0], wantedLab_[1], wantedLab_[2])) return;
  TCloseColourSearch search;
  search.MaxCount = maxCount_->value();
  search.UseThreshold = useThreshold_->isChecked();
  search.Threshold = float(threshold_->value());
  search.InsideGamut = insideGamut_->isChecked();
  // The search is handed a profile object, not a pointer, so an empty one stands in when there is
  // no printer profile.
  static const TCMProfile none;
  results_ = FindCloseBaseColours(wantedLab_[0], wantedLab_[1], wantedLab_[2], qtx_, base_,
                                  PrinterProfile ? *PrinterProfile : none, search);
  RefreshLists();
}

// Brings the widgets in line with results_ and chosen_, keeping the vectors' order, so that row i
// is element i. Ticks and current rows are lost, so handlers must read them before calling this.
void TCloseQTXColorsFinderForm::RefreshLists() {
  const auto& sel = CurrentSelection();
  paramLabel_->setText(QString::fromStdString(Text("IDS_2", "Current illuminant") + " : " +
                                              IlluminantName(sel.CurrentIlluminant) + "   " +
                                              Text("IDS_3", "Standard observer angle") + " : " +
                                              std::to_string(sel.CurrentObserver) + " " + Text("IDS_4", "degrees")));
  auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& n : names) {
      // Passing the list to the constructor appends the item and gives the list ownership.
      auto* item = new QListWidgetItem(QString::fromStdString(n), list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  };
  std::vector<std::string> names;
  for (int i : results_) names.push_back(base_[std::size_t(i)]->Name);
  fill(resultList_, names);
  names.clear();
  for (const auto& c : chosen_) names.push_back(c->Name);
  fill(chosenList_, names);
  ShowDetails();
}

void TCloseQTXColorsFinderForm::Select(bool chosenList, int row) {
  // Kept as list and row, not as a pointer, since the colours may be erased; the code that changes
  // the rows resets it.
  selected_ = std::make_pair(chosenList, row);
  ShowDetails();
}

// Fills in as much as is known: the wanted colour, then the clicked colour's library values, then
// its measurement from the QTX library, and last the difference. Each missing piece ends the
// chain, and the labels cleared beforehand stay blank.
void TCloseQTXColorsFinderForm::ShowDetails() {
  if (wanted_) {
    wantedLabel_->setText(QString::fromStdString(FinderLabCaption("DataColor", wantedLab_[0], wantedLab_[1], wantedLab_[2])));
    FinderPaintPanel(wantedPanel_, FinderDisplayColour(wantedLab_[0], wantedLab_[1], wantedLab_[2]));
  } else {
    wantedLabel_->clear();
  }
  const TColorLib* c = nullptr;
  // An out of range row gives null here and is shown like no selection at all.
  if (selected_) c = (selected_->first ? chosenList_ : resultList_)->ColourAt(selected_->second);
  selectedLabel_->clear();
  selectedQtxLabel_->clear();
  selectedPanel_->setText({});
  if (!c) {
    selectedPanel_->setStyleSheet({});
    return;
  }
  selectedLabel_->setText(QString::fromStdString(FinderLabCaption("EyeOne", double(c->L), double(c->A), double(c->B))));
  FinderPaintPanel(selectedPanel_, FinderDisplayColour(c->L, c->A, c->B));
  // The two libraries are linked by name alone: a reference colour without a namesake in the QTX
  // library shows no measurement and no difference.
  const int q = qtx_.IndexOfName(c->Name);
  if (q < 0) return;
  float L, a, b;
  if (!SpectrumToLab(qtx_.Colors[std::size_t(q)].Spectrum, L, a, b)) return;
  selectedQtxLabel_->setText(QString::fromStdString(FinderLabCaption("DataColor", L, a, b)));
  // The difference is between the wanted colour and the QTX measurement, not the reference
  // library's own Lab values shown above it.
  if (wanted_)
    selectedPanel_->setText(QString::fromStdString(
        "DeltaE " + FinderNumber(TCMProfile::DeltaE2000(wantedLab_[0], wantedLab_[1], wantedLab_[2], L, a, b, 1, 1, 1))));
}

// Takes the ticked rows and the current one together: with row 0 current and row 2 ticked, both
// are passed on in row order. A row that is current and ticked is passed once.
void TCloseQTXColorsFinderForm::AddColToChoice() {
  const int current = resultList_->currentRow();
  for (int i = 0; i < resultList_->count(); ++i)
    if (i == current || resultList_->item(i)->checkState() == Qt::Checked)
      AddChosenColour(chosen_, *base_[std::size_t(results_[std::size_t(i)])]);
  RefreshLists();
}

// Works on ticks alone: the current row does not count, and with nothing ticked nothing is added.
void TCloseQTXColorsFinderForm::AddAllTicked() {
  for (int i = 0; i < resultList_->count(); ++i)
    if (resultList_->item(i)->checkState() == Qt::Checked)
      AddChosenColour(chosen_, *base_[std::size_t(results_[std::size_t(i)])]);
  RefreshLists();
}

void TCloseQTXColorsFinderForm::RemColFromChoice() {
  bool any = false;
  // Runs from the end so that an erasure leaves the rows still to be visited in place. With rows 1
  // and 3 ticked, 3 goes first and 1 is still right; going upwards, erasing 1 would turn 3 into 2.
  for (int i = chosenList_->count() - 1; i >= 0; --i)
    if (chosenList_->item(i)->checkState() == Qt::Checked) {
      chosen_.erase(chosen_.begin() + i);
      any = true;
    }
  // The current row is the second choice, used when no row was ticked.
  if (!any) {
    const int row = chosenList_->currentRow();
    if (row >= 0 && std::size_t(row) < chosen_.size()) chosen_.erase(chosen_.begin() + row);
  }
  selected_.reset();
  RefreshLists();
}

void TCloseQTXColorsFinderForm::ClearColChoisis() {
  // Any answer other than Yes, including a closed question, keeps the list.
  if (UI().Ask(Text("IDS_16", "Do you really want to remove all colors from the list?"), TMsgButtons::YesNo) !=
      TAnswer::Yes)
    return;
  chosen_.clear();
  selected_.reset();
  RefreshLists();
}

void TCloseQTXColorsFinderForm::LoadCLR() {
  TFileDialogRequest request;
  request.Filter = "Fichier bibliothèque de coloris ZELMORA (*.clr)|*.clr";
  request.DefaultExt = "clr";
  const auto file = UI().AskFileName(request);
  if (!file) return;
  // Read into a local list and moved over at the end, so a failed load leaves the chosen colours
  // untouched. A successful one replaces them and does not add to them.
  TColorLibList list;
  try {
    if (!LoadColorLibFile(list, *file)) {
      UI().ShowMessage("Unable to read " + *file, TMsgKind::Error);
      return;
    }
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return;
  }
  chosen_ = std::move(list);
  selected_.reset();
  RefreshLists();
}

void TCloseQTXColorsFinderForm::SavCLR() {
  TFileDialogRequest request;
  request.Filter = "Fichier bibliothèque de coloris ZELMORA (*.clr)|*.clr";
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto file = UI().AskFileName(request);
  if (!file) return;
  // The file written is the one ChosenListFileName derives from the picked name, and the error
  // message names that one.
  const std::string name = ChosenListFileName(*file);
  if (!SaveColorLibFile(chosen_, name)) UI().ShowMessage("Unable to write to " + name, TMsgKind::Error);
}

void TCloseQTXColorsFinderForm::PrintListeProches() { PrintColours(false); }
void TCloseQTXColorsFinderForm::PrintListeChoisis() { PrintColours(true); }

// Prints the ticked rows, or the whole list when none is ticked; an empty list ends it before the
// print job is prepared. Each row becomes a sheet line with name, library, code, difference and
// printer colour.
void TCloseQTXColorsFinderForm::PrintColours(bool chosenList) {
  TCloseColourList* list = chosenList ? chosenList_ : resultList_;
  if (list->count() == 0) return;
  std::vector<int> rows;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) rows.push_back(i);
  if (rows.empty())
    for (int i = 0; i < list->count(); ++i) rows.push_back(i);
  if (!PrepareColourSheetPrintJob()) return;
  // Has to come before the loop, which takes the printer colours from PrinterProfile.
  LoadSheetPrinterProfile();
  const std::string fileName = ExtractFileName(paths_.BaseLibrary);
  std::vector<TColourSheetRow> sheet;
  for (int i : rows) {
    // Dereferenced without a test: this relies on the widget having exactly the rows of its
    // vector, as RefreshLists leaves it.
    const TColorLib& c = *list->ColourAt(i);
    // The difference starts empty and the colour white; they stay so without a wanted colour or a
    // usable measurement, and without a printer profile.
    TColourSheetRow r{c.Name, fileName, LibraryCodeCoul(c.L, c.A, c.B), "", {255, 255, 255}};
    const int q = qtx_.IndexOfName(c.Name);
    float L, a, b;
    if (wanted_ && q >= 0 && SpectrumToLab(qtx_.Colors[std::size_t(q)].Spectrum, L, a, b)) {
      char text[32];
      // Two decimals, so 1.234 prints as 1.23; snprintf cuts off whatever would not fit in the
      // buffer.
      std::snprintf(text, sizeof text, "%.2f",
                    double(TCMProfile::DeltaE2000(wantedLab_[0], wantedLab_[1], wantedLab_[2], L, a, b, 1, 1, 1)));
      r.DeltaE = text;
    }
    if (PrinterProfile) PrinterProfile->LabFloatToRGB(float(c.L), float(c.A), float(c.B), r.Rgb[0], r.Rgb[1], r.Rgb[2]);
    sheet.push_back(std::move(r));
  }
  // Errors in parsing the template, filling the sheet or showing it all end in one message, with
  // the dialog still open.
  try {
    TReportTemplate report = TReportTemplate::Parse(CloseColoursSheetTemplateText());
    ShowColourSheet(this, PrepareColourSheet(report, ColourSheetDataSet, sheet, false, ColourSheetRunSettings()));
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}

bool RunCloseColoursFinder(TColorLibList& callerList, int language, QWidget* parent) {
  const TCloseFinderPaths paths = ReadCloseFinderPaths(CloseFinderSettingsFile(ConfigFolder()));
  TCloseQTXColorsFinderForm form(paths, language, parent);
  // Asked before the dialog appears. Cancelling the file choice does not end the run: the dialog
  // opens without a wanted colour, and one can be loaded there.
  form.LoadAskedCol();
  // Deep copies, so edits in the dialog cannot reach the caller's colours before OK.
  for (const auto& c : callerList) form.Chosen().push_back(std::make_unique<TColorLib>(*c));
  // Needed because Chosen gives direct access to the vector: the search above has already drawn
  // the lists, without these colours.
  form.RefreshLists();
  // The zero timer fires once exec runs its event loop, so the hook meets a running dialog. With
  // the form as context, the call is dropped if the form is destroyed first.
  if (CloseColoursFinderShown)
    QTimer::singleShot(0, &form, [&form] { CloseColoursFinderShown(form); });
  if (form.exec() != QDialog::Accepted) return false;
  // Reached on OK alone. Copies are made again because the form, which owns its colours, is
  // destroyed on return.
  callerList.clear();
  for (const auto& c : form.Chosen()) callerList.push_back(std::make_unique<TColorLib>(*c));
  return true;
}
