/*
 * Fills two read-only grids side by side from the document's weft densities and pile heights. The
 * constructor does all the work: a helper builds each grid with its numbered rows, a second one
 * writes the value column. The values are copied as text once, so a later change of the document
 * does not reach an open dialog.
 */
#include "production/ui/PicanolContF.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "document/DM.h"
#include "production/ui/WarpTexts.h"

namespace {

// A decimal text as the user's locale writes it, without trailing zeros.
QString PicanolNumber(long double v) { return QLocale().toString(double(v), 'g', 15); }

// Column 0 counts from 1 while the grid's rows count from 0, so grid row 4 reads "5". Column 1
// stays without items until PicanolValue fills it.
QTableWidget* PicanolGrid(QWidget* parent, const char* name, int rows, const QString& header) {
  auto* g = new QTableWidget(rows, 2, parent);
  g->setObjectName(name);
  g->verticalHeader()->hide();
  g->setHorizontalHeaderLabels({QString(), header});
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setColumnWidth(0, 40);
  g->setColumnWidth(1, 90);
  for (int r = 0; r < rows; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    number->setTextAlignment(Qt::AlignCenter);
    g->setItem(r, 0, number);
  }
  return g;
}

// The grid takes ownership of the item, so nothing here has to free it.
void PicanolValue(QTableWidget* g, int row, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  g->setItem(row, 1, item);
}

}  // namespace

TPicanolControlerForm::TPicanolControlerForm(TDM& dm, QWidget* parent) : QDialog(parent) {
  setObjectName("PicanolControlerForm");
  setWindowTitle(WarpFormText("PicanolControlerForm", "Caption", "Picanol controler table"));
  const TFabricDocument& d = dm.Doc();
  // Grid rows below the header: row i of the table is grid row i - 1.
  wps_ = PicanolGrid(this, "WPSGrid", DensityIndexCount, WarpFormText("PicanolControlerForm", "IDS_0", "Picks/cm"));
  for (int i = 0; i < DensityIndexCount; ++i) PicanolValue(wps_, i, PicanolNumber(d.WeftDensities[std::size_t(i)]));
  // The pile grid has one row more than the density grid, for the fixed zero height on top.
  pile_ = PicanolGrid(this, "PileGrid", DensityIndexCount + 1, WarpFormText("PicanolControlerForm", "IDS_1", " Pile (mm)"));
  PicanolValue(pile_, 0, "0");
  // The zero row shifts the heights down by one: PileHeights[0] stands in the row numbered 2,
  // whereas WeftDensities[0] stands in the row numbered 1.
  for (int i = 0; i < DensityIndexCount; ++i) PicanolValue(pile_, i + 1, PicanolNumber(d.PileHeights[std::size_t(i)]));

  auto* ok = new QPushButton(WarpFormText("PicanolControlerForm", "OKBtn", "OK"), this);
  ok->setObjectName("OKBtn");
  auto* cancel = new QPushButton(WarpFormText("PicanolControlerForm", "CancelBtn", "Annuler"), this);
  cancel->setObjectName("CancelBtn");
  // The buttons change nothing: the table is there to be read.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* grids = new QHBoxLayout;
  grids->addWidget(wps_);
  grids->addWidget(pile_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* column = new QVBoxLayout(this);
  column->addLayout(grids, 1);
  column->addLayout(buttons);
  resize(350, 620);
}
