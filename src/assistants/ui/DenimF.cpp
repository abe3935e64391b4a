/*
 * Redraws the warp at random from up to six yarns weighted by proportions. AdvGlassButton1Click
 * sets the number of yarns and grid rows, NextBtnClick draws a new warp directly into the
 * document, and PrevBtnClick takes the last draw back. Two saved states support this: previous_
 * holds the warp before the latest draw, and start_ the state from when the dialog opened. Since
 * draws take effect at once, closing asks whether to keep them and otherwise restores start_.
 */
#include "assistants/ui/DenimF.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <tuple>

#include "document/DM.h"
#include "platform/UserInterface.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// The proportion column edits with a spin box.
class TDenimSpinDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* spin = new QSpinBox(parent);
    // The editor can't go below 1, so a proportion entered through it is never zero or negative.
    spin->setRange(1, 1000000);
    return spin;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Reads the cell with the same DenimProportion that NextBtnClick uses, so the editor opens
    // with the number a draw would take.
    static_cast<QSpinBox*>(editor)->setValue(DenimProportion(index.data().toString().toStdString()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, QString::number(static_cast<QSpinBox*>(editor)->value()));
  }
};

}  // namespace

// start_ is saved in the initialiser list, before any button can change the warp, because it is
// what the closing question falls back to.
TDenimForm::TDenimForm(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), start_(SaveDenimWarpState(dm)), random_(std::random_device{}()) {
  setObjectName("DenimForm");
  FollowLanguage(this, "DenimForm", "Caption", "Assistant Denim", "windowTitle");
  // Both bounds of the distribution are inclusive, hence n - 1: Random(6) gives 0 to 5. n must be
  // at least 1. The engine is read at each call, so reseeding random_ takes effect here too.
  Random = [this](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random_)); };
  auto* box = new QVBoxLayout(this);
  Grid1 = new QTableWidget(6, 2, this);
  Grid1->setObjectName("Grid1");
  // The empty labels create the header items; without them horizontalHeaderItem would return null
  // in the callback below that sets the translated titles.
  Grid1->setHorizontalHeaderLabels({QString(), QString()});
  for (auto [column, key, french] : {std::tuple{0, "Grid1.0", "Fil"}, {1, "Grid1.1", "Proportion"}})
    FollowLanguageBy(Grid1, "DenimForm", key, french, [grid = Grid1, column](const QString& t) { grid->horizontalHeaderItem(column)->setText(t); });
  Grid1->verticalHeader()->hide();
  Grid1->setItemDelegateForColumn(1, new TDenimSpinDelegate(Grid1));
  const auto& letters = dm.Doc().ColourLetters;
  for (int r = 0; r < 6; ++r) {
    auto* letter = new QTableWidgetItem(QString::fromStdString(letters[std::size_t(r)]));
    letter->setFlags(Qt::ItemIsEnabled);
    Grid1->setItem(r, 0, letter);
    Grid1->setItem(r, 1, new QTableWidgetItem("1"));
  }
  // The grid opens without rows; AdvGlassButton1Click adds them once the number of yarns is known.
  Grid1->setRowCount(0);
  box->addWidget(Grid1, 1);
  auto* buttons = new QHBoxLayout;
  AdvGlassButton1 = Following(new QPushButton(this), "DenimForm", "AdvGlassButton1", "Nombre de fils");
  AdvGlassButton1->setObjectName("AdvGlassButton1");
  PrevBtn = Following(new QPushButton(this), "DenimForm", "PrevBtn", "Précédent");
  PrevBtn->setObjectName("PrevBtn");
  PrevBtn->setEnabled(false);
  NextBtn = Following(new QPushButton(this), "DenimForm", "NextBtn", "Suivant");
  NextBtn->setObjectName("NextBtn");
  NextBtn->setEnabled(false);
  auto* close = Following(new QPushButton(this), "DenimForm", "CloseBtn", "Fermer");
  close->setObjectName("CloseBtn");
  buttons->addWidget(AdvGlassButton1);
  buttons->addStretch();
  buttons->addWidget(PrevBtn);
  buttons->addWidget(NextBtn);
  buttons->addWidget(close);
  box->addLayout(buttons);
  connect(AdvGlassButton1, &QPushButton::clicked, this, [this] { AdvGlassButton1Click(); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(360, 320);
}

TDenimForm::~TDenimForm() = default;

void TDenimForm::AdvGlassButton1Click() {
  std::string text = "2";
  // Cancelling the prompt leaves the yarn count, rows and buttons as they were.
  if (!UI().InputQuery(QString::fromUtf8("Nombre de fils à utiliser (Max 6)").toStdString(), "Nombre :", text)) return;
  yarns_ = DenimYarnCount(text);
  // Rows dropped and added again keep the letters and start at "1".
  const auto& letters = dm_.Doc().ColourLetters;
  const int old = Grid1->rowCount();
  Grid1->setRowCount(yarns_);
  // Only rows beyond the old count are filled, so proportions already typed survive. Going from 2
  // yarns to 4 creates rows 2 and 3; going from 4 to 2 skips the loop.
  for (int r = old; r < yarns_; ++r) {
    auto* letter = new QTableWidgetItem(QString::fromStdString(letters[std::size_t(r)]));
    letter->setFlags(Qt::ItemIsEnabled);
    Grid1->setItem(r, 0, letter);
    Grid1->setItem(r, 1, new QTableWidgetItem("1"));
  }
  NextBtn->setEnabled(true);
}

void TDenimForm::NextBtnClick() {
  if (yarns_ < 2) return;
  // Copied before the draw overwrites the warp. The copy also supplies the length of the new warp,
  // so a draw is asked for as many entries as there were before.
  previous_ = CopyDenimWarp(dm_);
  std::vector<int> proportions;
  for (int r = 0; r < yarns_; ++r) {
    const QTableWidgetItem* item = Grid1->item(r, 1);
    proportions.push_back(DenimProportion(item ? item->text().toStdString() : std::string()));
  }
  // Reseeded on every click, so repeated clicks with the same proportions give fresh draws.
  random_.seed(std::random_device{}());
  ApplyDenimWarp(dm_, DrawDenimWarp(int(previous_.size()), proportions, Random));
  RedrawDenimViews(dm_);
  PrevBtn->setEnabled(true);
}

// Goes back one draw only: each NextBtnClick replaces previous_, so the button is disabled until
// the next draw.
void TDenimForm::PrevBtnClick() {
  RestoreDenimWarp(dm_, previous_);
  RedrawDenimViews(dm_);
  PrevBtn->setEnabled(false);
}

// Answering yes needs no work because the draws are already in the document. Another answer puts
// back start_, undoing all draws at once, and redraws the views. asked_ keeps the question from
// appearing twice.
void TDenimForm::TntFormCloseQuery() {
  if (asked_) return;
  asked_ = true;
  if (UI().Ask(QString::fromUtf8("Voulez-vous appliquer les changement dans le tissu ?").toStdString(),
               TMsgButtons::YesNo) == TAnswer::Yes)
    return;
  RestoreDenimWarpState(dm_, start_);
  RedrawDenimViews(dm_);
}

// QDialog brings accept, reject and the window's close button through here, so the question is
// asked whichever way the dialog is closed, and before it disappears.
void TDenimForm::done(int result) {
  TntFormCloseQuery();
  QDialog::done(result);
}
