/*
 * Builds two windows around warp-by-weft tables of the document's colourways. One renders each
 * ticked crossing into the cell below its box, by setting that pair of colourways in the document
 * and putting the former pair back after the loop. The other edits the crossings' names and writes
 * them to the document when it closes. Both take their table size from the clamped colourway count
 * at construction, and their later loops use that stored number, not the document's current one.
 */
#include "assistants/ui/BlanketF.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "assistants/Blanket.h"
#include "document/DM.h"
#include "frame/ui/TranslatedControl.h"
#include "imaging/DibImage.h"
#include "imaging/ui/ZBitmapImage.h"
#include "simulation/SimulationOutputs.h"

// Both windows delete themselves on close; a QPointer then becomes null by itself instead of
// dangling.
QPointer<TBlanketForm> BlanketForm;
QPointer<TBlanketNameForm> BlanketNameForm;

namespace {

QString BlanketQ(const std::string& s) { return QString::fromStdString(s); }

// Setting the flags to enabled alone removes the default editable and selectable ones, so headings
// and picture cells cannot be typed over.
QTableWidgetItem* BlanketFixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

// A document count of 0 still yields one colourway, so the tables have at least one crossing, and
// the upper bound keeps indices below MaxColourways.
int BlanketColourways(const TDM& dm) { return std::clamp(dm.Doc().ColourwayCount, 1, MaxColourways); }

}  // namespace

TBlanketForm::TBlanketForm(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
  setObjectName("BlanketForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Tableau de variantes");
  // The simulation loop draws through this member, so the picture source can be replaced without
  // touching the loop.
  Render = [](TDM& d, double w, double h) { return SimulateFormPicture(d, w, h); };
  auto* box = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  ActSimulate = bar->addAction("Simulation");
  ActCheckAll = bar->addAction("Tout cocher");
  ActUncheckAll = bar->addAction(QString::fromUtf8("Tout &décocher"));
  ActInvert = bar->addAction("Inverser");
  // The tags travel through ActCheckAllExecute to BlanketCheckAfter as its rule number, so they
  // must agree with what that function expects.
  ActCheckAll->setProperty("Tag", 0);
  ActUncheckAll->setProperty("Tag", 1);
  ActInvert->setProperty("Tag", 2);
  ActSimulate->setObjectName("ActSimulate");
  ActCheckAll->setObjectName("ActCheckAll");
  ActUncheckAll->setObjectName("ActUncheckAll");
  ActInvert->setObjectName("ActInvert");
  FollowLanguageInActions(this, "BlanketForm");
  FollowLanguage(this, "BlanketForm", "Caption", "Tableau de variantes", "windowTitle");
  box->addWidget(bar);
  auto* sizes = new QHBoxLayout;
  EditWidth = new QSpinBox(this);
  EditHeight = new QSpinBox(this);
  for (QSpinBox* s : {EditWidth, EditHeight}) {
    s->setRange(1, 1000);
    s->setValue(50);
  }
  pbX = new QProgressBar(this);
  pby = new QProgressBar(this);
  sizes->addWidget(EditWidth);
  sizes->addWidget(EditHeight);
  sizes->addWidget(pbX, 1);
  sizes->addWidget(pby, 1);
  box->addLayout(sizes);

  const TFabricDocument& d = dm.Doc();
  colourways_ = BlanketColourways(dm);
  const int c = colourways_;
  // Each weft takes two rows, boxes above and pictures below, after one heading row. With 3
  // colourways the table is 7 rows by 4 columns; warp 2 on weft 1 has its box at row 3, column 3
  // and its picture at row 4, column 3.
  BlanketGrid = new QTableWidget(2 * c + 1, c + 1, this);
  BlanketGrid->setObjectName("BlanketGrid");
  BlanketGrid->horizontalHeader()->hide();
  BlanketGrid->verticalHeader()->hide();
  BlanketGrid->setItem(0, 0, BlanketFixedItem(""));
  for (int j = 0; j < c; ++j) BlanketGrid->setItem(0, j + 1, BlanketFixedItem(BlanketQ(BlanketWarpName(d, j))));
  for (int i = 0; i < c; ++i) {
    BlanketGrid->setItem(2 * i + 1, 0, BlanketFixedItem(BlanketQ(BlanketWeftName(d, i))));
    BlanketGrid->setItem(2 * i + 2, 0, BlanketFixedItem(""));
    for (int j = 0; j < c; ++j) {
      auto* check = new QTableWidgetItem(BlanketQ(BlanketCheckCaption(d, j, i)));
      check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      check->setCheckState(Qt::Unchecked);
      check->setTextAlignment(Qt::AlignCenter);
      BlanketGrid->setItem(2 * i + 1, j + 1, check);
      BlanketGrid->setItem(2 * i + 2, j + 1, BlanketFixedItem(""));
    }
  }
  BlanketGrid->resizeColumnsToContents();
  BlanketGrid->resizeRowsToContents();
  box->addWidget(BlanketGrid, 1);

  connect(ActSimulate, &QAction::triggered, this, [this] { ActSimulateExecute(); });
  for (QAction* a : {ActCheckAll, ActUncheckAll, ActInvert})
    connect(a, &QAction::triggered, this, [this, a] { ActCheckAllExecute(a->property("Tag").toInt()); });
  resize(640, 480);
}

// A missing item counts as unchecked, so the simulation passes over it.
bool TBlanketForm::Checked(int warp, int weft) const {
  const QTableWidgetItem* item = BlanketGrid->item(2 * weft + 1, warp + 1);
  return item && item->checkState() == Qt::Checked;
}

void TBlanketForm::SetChecked(int warp, int weft, bool checked) {
  if (QTableWidgetItem* item = BlanketGrid->item(2 * weft + 1, warp + 1)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Each box's new state depends only on the tag and its own present state, so the order of the
// loops does not matter.
void TBlanketForm::ActCheckAllExecute(int tag) {
  for (int i = 0; i < colourways_; ++i)
    for (int j = 0; j < colourways_; ++j) SetChecked(j, i, BlanketCheckAfter(tag, Checked(j, i)));
}

void TBlanketForm::ActSimulateExecute() {
  TFabricDocument& d = dm_.Doc();
  const int c = colourways_;
  pbX->setRange(0, c - 1);
  pby->setRange(0, c - 1);
  // Old pictures go first, otherwise a crossing now unticked or failing would still show the
  // result of an earlier run.
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < c; ++j)
      if (QTableWidgetItem* cell = BlanketGrid->item(2 * i + 2, j + 1)) cell->setData(Qt::DecorationRole, QVariant());
  // The crossings are shown, not chosen: the fabric keeps its colourways.
  const int savedWarp = d.WarpColourway, savedWeft = d.WeftColourway;
  for (int w = 0; w < c; ++w) {
    pbX->setValue(w);
    for (int f = 0; f < c; ++f) {
      pby->setValue(f);
      if (!Checked(w, f)) continue;
      // Render receives no colourway arguments; the pair reaches it through the document, so both
      // must be set before the call.
      d.WarpColourway = w;
      d.WeftColourway = f;
      std::shared_ptr<TDibImage> picture;
      try {
        picture = Render(dm_, EditWidth->value(), EditHeight->value());
      } catch (const std::exception&) {
        // A failed crossing leaves its cell empty; the others go on.
      }
      if (picture && picture->IsValid()) {
        BlanketGrid->item(2 * f + 2, w + 1)->setData(Qt::DecorationRole, QPixmap::fromImage(DibToRgb888Image(*picture)));
        // Rows and columns only ever grow, since they are shared by several pictures: one 120
        // pixels high needs a row of 124, and a row already at 150 stays so.
        BlanketGrid->setRowHeight(2 * f + 2, std::max(BlanketGrid->rowHeight(2 * f + 2), picture->GetHeight() + 4));
        BlanketGrid->setColumnWidth(w + 1, std::max(BlanketGrid->columnWidth(w + 1), picture->GetWidth() + 4));
      }
      // The loop holds the GUI thread, so pending events are handled here to let the bars and
      // finished pictures repaint between crossings.
      QApplication::processEvents();
    }
  }
  d.WarpColourway = savedWarp;
  d.WeftColourway = savedWeft;
  BlanketGrid->viewport()->update();
  pbX->setValue(0);
  pby->setValue(0);
}

TBlanketNameForm::TBlanketNameForm(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
  setObjectName("BlanketNameForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Tableau de variantes");
  auto* box = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  ActDefaultName = bar->addAction("Noms par défaut");
  ActDefaultName->setShortcut(QKeySequence("Ctrl+D"));
  // Adding the action to the window as well keeps Ctrl+D from depending on the toolbar being
  // visible.
  addAction(ActDefaultName);
  ActDefaultName->setObjectName("ActDefaultName");
  FollowLanguageInActions(this, "BlanketNameForm");
  FollowLanguage(this, "BlanketNameForm", "Caption", "Tableau de variantes", "windowTitle");
  box->addWidget(bar);
  const TFabricDocument& d = dm.Doc();
  colourways_ = BlanketColourways(dm);
  const int c = colourways_;
  BlanketGrid = new QTableWidget(c + 1, c + 1, this);
  BlanketGrid->setObjectName("BlanketGrid");
  BlanketGrid->horizontalHeader()->hide();
  BlanketGrid->verticalHeader()->hide();
  BlanketGrid->horizontalHeader()->setDefaultSectionSize(100);
  BlanketGrid->setItem(0, 0, BlanketFixedItem(""));
  for (int j = 0; j < c; ++j) BlanketGrid->setItem(0, j + 1, BlanketFixedItem(BlanketQ(BlanketWarpName(d, j))));
  for (int i = 0; i < c; ++i) {
    BlanketGrid->setItem(i + 1, 0, BlanketFixedItem(BlanketQ(BlanketWeftName(d, i))));
    for (int j = 0; j < c; ++j) {
      // Names are stored weft first, then warp, matching row and column. These items keep the
      // default flags and so stay editable; the grey diagonal marks equal warp and weft numbers,
      // the cells that the default names fill.
      auto* cell = new QTableWidgetItem(BlanketQ(d.BlanketCellNames[std::size_t(i)][std::size_t(j)]));
      if (i == j) cell->setBackground(QColor(192, 192, 192));
      BlanketGrid->setItem(i + 1, j + 1, cell);
    }
  }
  box->addWidget(BlanketGrid, 1);
  connect(ActDefaultName, &QAction::triggered, this, [this] { ActDefaultNameExecute(); });
  resize(560, 400);
}

// Only the diagonal is overwritten, each cell with its warp's name, and only in the table; the
// document receives the names on closing.
void TBlanketNameForm::ActDefaultNameExecute() {
  const TFabricDocument& d = dm_.Doc();
  for (int i = 0; i < colourways_; ++i) BlanketGrid->item(i + 1, i + 1)->setText(BlanketQ(BlanketWarpName(d, i)));
}

// Closing is what commits the edits. Every shown cell is compared with its stored name, and the
// document is marked modified only if at least one differs, so opening and closing the window
// unchanged leaves it as it was. A missing cell is stored as an empty name.
void TBlanketNameForm::closeEvent(QCloseEvent* e) {
  TFabricDocument& d = dm_.Doc();
  bool changed = false;
  for (int i = 0; i < colourways_; ++i)
    for (int j = 0; j < colourways_; ++j) {
      const QTableWidgetItem* cell = BlanketGrid->item(i + 1, j + 1);
      const std::string text = cell ? cell->text().toStdString() : std::string();
      std::string& name = d.BlanketCellNames[std::size_t(i)][std::size_t(j)];
      if (name == text) continue;
      name = text;
      changed = true;
    }
  if (changed) dm_.SetModified(true);
  QWidget::closeEvent(e);
}
