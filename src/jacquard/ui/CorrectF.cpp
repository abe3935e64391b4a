/*
 * Lets the user choose which warp codes, weft codes and design colours a float correction touches,
 * and runs that correction on the document's card. The constructor builds the lists and charts,
 * then counts the floats to fill the charts; list rows are in code order, so the ticks can be read
 * back as vectors indexed by code. On OK, Choices gathers limits and ticks, one of two correction
 * routines works on the card, and its result key selects the message shown. Every swatch and bar
 * colour is taken from the document at the time it is needed.
 */
#include "jacquard/ui/CorrectF.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/ui/BarChart.h"
#include "jacquard/ui/SwatchListDelegate.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"

namespace {

// TColor keeps red in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromTColor(TColor c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// The design colour's swatch: the colour-shade palette for colour-shade designs, else the design's own.
QColor DesignSwatch(const TFabricDocument& d, int i) {
  // In both branches an index past the palette gives black, as does a design without an image, so
  // the list can be filled before a design is complete.
  if (d.JacquardFabricKind == 4) {
    if (std::size_t(i) < d.SeparationPalette.size()) {
      const auto& q = d.SeparationPalette[std::size_t(i)];
      return QColor(q.Red, q.Green, q.Blue);
    }
    return Qt::black;
  }
  if (d.DesignImage && std::size_t(i) < d.DesignImage->Palette().size()) {
    const TPalEntry& e = d.DesignImage->Palette()[std::size_t(i)];
    return QColor(e.Red, e.Green, e.Blue);
  }
  return Qt::black;
}

// A code outside 0 to 255 has no letter and gives an empty text instead of an index out of range.
std::string Letter(const TFabricDocument& d, int code) {
  return code >= 0 && code < 256 ? d.ColourLetters[std::size_t(code)] : std::string();
}

// Entry i of the result is row i of the list, which makes it an index by code for the yarn lists
// and by colour for the design list.
std::vector<bool> Ticks(const QListWidget* list) {
  std::vector<bool> ticks(std::size_t(list->count()));
  for (int i = 0; i < list->count(); ++i) ticks[std::size_t(i)] = list->item(i)->checkState() == Qt::Checked;
  return ticks;
}

QListWidget* SwatchList(QWidget* parent, const char* name, TSwatchPlace place) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // A view does not take ownership of its delegate, so the list is passed as its parent and
  // deletes it.
  list->setItemDelegate(new TSwatchListDelegate(place, list));
  return list;
}

}  // namespace

QColor WarpCodeColour(const TFabricDocument& d, int code) {
  // The current colourway is forced into the table's range, so a negative one reads row 0; a code
  // without a slot is shown grey.
  const auto cw = std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
  return code >= 0 && code < MaxColourSlots ? FromTColor(d.ColourwayWarpColours[cw][std::size_t(code)]) : Qt::gray;
}

QColor WeftCodeColour(const TFabricDocument& d, int code) {
  const auto cw = std::size_t(std::clamp(d.CurrentColourway, 0, MaxColourways - 1));
  return code >= 0 && code < MaxColourSlots ? FromTColor(d.ColourwayWeftColours[cw][std::size_t(code)]) : Qt::gray;
}

// Order matters here: the charts and radio buttons must exist before the closing CountFloats and
// MethodeRGClick calls, which use them without a null test.
TCorrectForm::TCorrectForm(TDM& dm, int hauteur, int largeur, QWidget* parent)
    : QDialog(parent), dm_(dm), hauteur_(hauteur), largeur_(largeur) {
  setObjectName("CorrectForm");
  setWindowTitle(Q(FormText("CorrectForm", "Caption", "Correction automatique des flottés")));
  const TFabricDocument& d = dm.Doc();
  auto* top = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  auto column = [&](const QString& caption, QListWidget* list) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(caption, this));
    box->addWidget(list);
    lists->addLayout(box);
  };
  colours_ = SwatchList(this, "CouleurCB", TSwatchPlace::Right);
  warp_ = SwatchList(this, "LBChaine", TSwatchPlace::Right);
  weft_ = SwatchList(this, "LbTrame", TSwatchPlace::Right);
  column(Q(FormText("CorrectForm", "CouleurCaption", "Couleurs à ignorer")), colours_);
  column(Q(FormText("CorrectForm", "ChaineCaption", "Fils à corriger")), warp_);
  column(Q(FormText("CorrectForm", "TrameCaption", "Duites à corriger")), weft_);
  top->addLayout(lists);

  for (int i = 0; i < std::max(d.DesignColourCount, 0); ++i)
    AddSwatchItem(colours_, Q(FormText("CorrectForm", "IDS_5", "Couleur ")) + QString::number(i + 1),
                  DesignSwatch(d, i), false);
  // The label counts from 1 but the row is the code itself: code 0 appears as number 1. Yarns
  // start ticked, whereas the design colours above start unticked.
  for (int j = 0; j < GetWarpCodeCount(); ++j)
    AddSwatchItem(warp_,
                  Q(FormText("CorrectForm", "IDS_0", "Fil ")) + QString::number(j + 1) + " - " +
                      QString::fromStdString(Letter(d, j)),
                  WarpCodeColour(d, j), true);
  for (int j = 0; j < GetWeftCodeCount(); ++j)
    AddSwatchItem(weft_,
                  Q(FormText("CorrectForm", "IDS_1", "Duite ")) + QString::number(j + 1) + " - " +
                      QString::fromStdString(Letter(d, j)),
                  WeftCodeColour(d, j), true);

  auto* charts = new QGridLayout;
  const std::array<QString, 4> titles = {Q(FormText("CorrectForm", "Chart0", "Flottés chaine endroit")),
                                         Q(FormText("CorrectForm", "Chart1", "Flottés chaine envers")),
                                         Q(FormText("CorrectForm", "Chart2", "Flottés trame endroit")),
                                         Q(FormText("CorrectForm", "Chart3", "Flottés trame envers"))};
  const QString axis = Q(FormText("CorrectForm", "ChartAxis", "Nb Flottés"));
  for (int i = 0; i < 4; ++i) {
    charts_[std::size_t(i)] = new TBarChart(titles[std::size_t(i)], axis, this);
    charts_[std::size_t(i)]->setObjectName(QString("Chart%1").arg(i));
    // Two charts per row: chart 2 goes to row 1, column 0, so the warp charts stand above the weft
    // charts.
    charts->addWidget(charts_[std::size_t(i)], i / 2, i % 2);
  }
  top->addLayout(charts, 1);

  auto* method = new QGroupBox(Q(FormText("CorrectForm", "MethodeRG", "Methode de correction")), this);
  method->setObjectName("MethodeRG");
  auto* methodLayout = new QVBoxLayout(method);
  methods_[0] = new QRadioButton(Q(FormText("CorrectForm", "Methode0", "Au centre du flotté")), method);
  methods_[1] = new QRadioButton(Q(FormText("CorrectForm", "Methode1", "Au Changement de couleur")), method);
  // Ticked before the signals are connected, so no handler runs yet; the constructor calls
  // MethodeRGClick itself at the end.
  methods_[0]->setChecked(true);
  for (auto* m : methods_) {
    methodLayout->addWidget(m);
    // Switching toggles both buttons and so calls the handler twice, which is harmless because it
    // just reads the current state.
    connect(m, &QRadioButton::toggled, this, [this] { MethodeRGClick(); });
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(method, 1);
  ok_ = new QPushButton(Q(FormText("CorrectForm", "okBtn", "OK")), this);
  ok_->setObjectName("okBtn");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(Q(FormText("CorrectForm", "CancelBtn", "Annuler")), this);
  buttons->addWidget(ok_, 0, Qt::AlignBottom);
  buttons->addWidget(cancel, 0, Qt::AlignBottom);
  top->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { okBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  CountFloats();
  MethodeRGClick();
  resize(760, 620);
}

// The count comes from a card view built on the spot, so it follows the document as it is now and
// not the last CountFloats.
int TCorrectForm::GetWarpCodeCount() const { return TFloatCard(dm_.Doc()).WarpCodeCount(); }
int TCorrectForm::GetWeftCodeCount() const { return TFloatCard(dm_.Doc()).WeftCodeCount(); }

void TCorrectForm::CountFloats() {
  TBusyCursor busy;
  // The leading :: selects the free counting function; without it the name would resolve to this
  // method.
  counts_ = ::CountFloats(TFloatCard(dm_.Doc()), hauteur_, largeur_);
  FillCharts();
}

void TCorrectForm::FillCharts() {
  const TFabricDocument& d = dm_.Doc();
  auto bars = [&d](const std::vector<int>& counts, bool warp) {
    std::vector<TBarChart::TBar> out;
    // Codes without floats get no bar, so a bar's position is not its code: counts 0, 5, 2 give
    // two bars, for codes 1 and 2.
    for (int code = 0; code < int(counts.size()); ++code)
      if (counts[std::size_t(code)] > 0)
        out.push_back({QString::fromStdString(Letter(d, code)), counts[std::size_t(code)],
                       warp ? WarpCodeColour(d, code) : WeftCodeColour(d, code)});
    return out;
  };
  charts_[0]->SetBars(bars(counts_.WarpFace, true));
  charts_[1]->SetBars(bars(counts_.WarpBack, true));
  charts_[2]->SetBars(bars(counts_.WeftFace, false));
  charts_[3]->SetBars(bars(counts_.WeftBack, false));
}

// Colours to ignore can be edited only with the centre method. Disabling the list keeps its ticks,
// and Choices reads them whichever method is chosen.
void TCorrectForm::MethodeRGClick() { colours_->setEnabled(methods_[0]->isChecked()); }

void TCorrectForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  MainWindowHooks().RepaintColourBox();
}

// Turns the state of the dialog into the correction's input; the two limits are those given to the
// constructor.
TFloatCorrection TCorrectForm::Choices() const {
  TFloatCorrection c;
  c.Hauteur = hauteur_;
  c.Largeur = largeur_;
  c.Warp = Ticks(warp_);
  c.Weft = Ticks(weft_);
  c.Protected = Ticks(colours_);
  return c;
}

void TCorrectForm::okBtnClick() {
  TFabricDocument& d = dm_.Doc();
  std::string message;
  {
    // This inner block ends the busy cursor and runs the guard before the result messages below
    // appear.
    TBusyCursor busy;
    // Whatever way the correction ends, the progress bar and the pass number go.
    auto restore = MakeScopeGuard([this] {
      dm_.ResetProgress();
      MainWindowHooks().SetStatusText(2, std::string());
    });
    try {
      TFloatCard card(d);
      const TDesignPreview preview(d.FinalDesignPreview.get(), card.Width(), card.Height());
      TFloatCorrectionHooks hooks;
      hooks.Progress = [this](int done, int all) { dm_.StepProgress(done, all); };
      hooks.RepeatPass = [](int pass) {
        MainWindowHooks().SetStatusText(2, FormText("CorrectForm", "IDS_4", " Passage n° ") + std::to_string(pass));
        // The correction runs in the interface thread, so pending events are handled here to let
        // the new pass number be painted.
        UI().ProcessEvents();
      };
      const auto result = methods_[0]->isChecked() ? CorrectFloatsAtCentre(card, preview, Choices(), hooks)
                                                   : CorrectFloatsAtColourChange(card, preview, Choices(), hooks);
      message = result.Message;
    } catch (const std::exception& e) {
      // With the key cleared, none of the result messages below follows the error message.
      message.clear();
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  }
  // The result carries a text key, not a text. A key not tested here, or an empty one, closes the
  // dialog without a message.
  if (message == "IDS_6")
    UI().ShowMessage(FormText("CorrectForm", "IDS_6",
                              "Mise en carte étendue inéxistante , vous devez regenerer le carton si vous desirer "
                              "proteger des couleurs!"));
  else if (message == "IDS_3")
    UI().ShowMessage(FormText("CorrectForm", "IDS_3", "Mise en carte étendue inéxistante"));
  else if (message == "IDS_2")
    UI().ShowMessage(FormText("CorrectForm", "IDS_2",
                              "Certains flottés sont à corriger manuelement, car leur correction implique la création "
                              "d'autres flottés"));
  accept();
}
