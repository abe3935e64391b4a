// The statistics are computed by the core once, in the constructor; the
// dialog only shows them and keeps the two bar pictures scrolled together.
#include "assistants/ui/AnalysF.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "document/DM.h"
#include "document/FabricDocument.h"
#include "document/MainWindowHooks.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/ui/BarChart.h"
#include "frame/ui/TranslatedControl.h"

// Shows lift and crossing statistics of the fabric in two tabs built by the same routine. The
// constructor fills both result members before BuildTab runs, because the labels, pictures and
// pies are made from them. The picture views point into those members, so the results must stay in
// place while the views show them. Scrolling either picture moves the other, and the mouse
// position over a picture is turned into an end number for the status bar.
TAnalysForm::TAnalysForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("AnalysForm");
  FollowLanguage(this, "AnalysForm", "Caption", "Analyse du tissu", "windowTitle");
  setModal(true);
  ComputeLiftStatistics(dm, lifts_);
  ComputeCrossingStatistics(dm, crossings_);

  auto* root = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("SpTBXTabControl1");
  root->addWidget(tabs_, 1);
  QWidget* t1 = BuildTab(QString::fromUtf8("Levées (Masse)"), lifts_, floatLabel_, zFlottes_, chart1_, "ZFlottes",
                         QString::fromUtf8("Répartition des levées par fil"), "%");
  t1->setObjectName("SpTBXTabSheet1");
  FollowLanguageBy(t1, "AnalysForm", "SpTBXTabSheet1", "Levées (Masse)", [this](const QString& t) { tabs_->setTabText(0, t); });
  floatLabel_->setObjectName("FloatLabel");
  chart1_->setObjectName("Chart1");
  QWidget* t2 = BuildTab("Embuvage", crossings_, croisementLabel_, zEmbuvage_, chart2_, "ZEmbuvage",
                         QString::fromUtf8("Répartition des croisements par fil"), "Cr");
  t2->setObjectName("SpTBXTabSheet2");
  FollowLanguageBy(t2, "AnalysForm", "SpTBXTabSheet2", "Embuvage", [this](const QString& t) { tabs_->setTabText(1, t); });
  croisementLabel_->setObjectName("CroisementLabel");
  chart2_->setObjectName("Chart2");

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OkButton");
  FollowLanguage(ok, "MessageForm", "OK", "OK");
  auto* cancel = buttons->addButton("Annuler", QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelButton");
  FollowLanguage(cancel, "MessageForm", "Cancel", "Annuler");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);

  // Connects both directions, so either view can lead; the syncing_ flag keeps the two connections
  // from answering one another.
  for (auto [a, b] : {std::pair{zFlottes_, zEmbuvage_}, std::pair{zEmbuvage_, zFlottes_}}) {
    connect(a->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, a, b] { SyncScroll(*a, *b); });
    connect(a->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, a, b] { SyncScroll(*a, *b); });
  }
  resize(900, 560);
}

// The views are child widgets, deleted by the base class after lifts_ and crossings_ are gone.
// Detaching here keeps them from holding pointers to destroyed pictures.
TAnalysForm::~TAnalysForm() {
  zFlottes_->SetBitmap(nullptr);
  zEmbuvage_->SetBitmap(nullptr);
}

// Returns the widgets it makes through the label, view and chart references. The stats argument
// has to be one of the form's own members, since the view is given the address of its picture.
QWidget* TAnalysForm::BuildTab(const QString& title, const TEndStatistics& stats, QLabel*& label, TZImageBox*& view,
                               TBarChart*& chart, const char* viewName, const QString& chartTitle, const QString& suffix) {
  auto* page = new QWidget(tabs_);
  auto* layout = new QVBoxLayout(page);
  label = new QLabel(QString::fromStdString(stats.Verdict), page);
  label->setStyleSheet(stats.Good ? "color: blue;" : "color: red;");
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  view = new TZImageBox(page);
  view->setObjectName(viewName);
  view->Image().SetZoomFilter(sfBox);
  view->Image().SetZoomActive(false);
  // Bars a few pixels wide, the 100 rows of a bar 300 pixels high.
  view->Image().SetUseZoom(false);
  view->Image().SetScaleXY(false, 4, 3);
  view->Image().SetAlign(alLeftTop);
  if (stats.Picture.Allocated()) view->SetBitmap(const_cast<TZDataBitMap*>(&stats.Picture));
  // The handler captures this copy of the pointer, because the view parameter is a reference that
  // ends with the call.
  TZImageBox* self = view;
  view->Image().OnDMouseMove = [this, self](TZComponent*, TShiftState, double x, double y) { ViewMouseMove(*self, x, y); };
  row->addWidget(view, 3);
  chart = new TBarChart(chartTitle, QString(), page);
  chart->SetStyle(TBarChart::TStyle::Pie);
  chart->SetValueSuffix(suffix);
  const auto& d = dm_.Doc();
  std::vector<TBarChart::TBar> slices;
  for (std::size_t i = 0; i < stats.ColourAverages.size(); ++i) {
    // Slice i belongs to warp colour i and takes its colour from the document. The average is cut
    // to a whole number, so 12.7 is charted as 12.
    const TColor c = d.WarpColours[i];
    slices.push_back({"Fil " + QString::number(i + 1), int(stats.ColourAverages[i]), QColor(RedOf(c), GreenOf(c), BlueOf(c))});
  }
  chart->SetBars(std::move(slices));
  row->addWidget(chart, 2);
  layout->addLayout(row, 1);
  tabs_->addTab(page, title);
  return page;
}

void TAnalysForm::ViewMouseMove(const TZImageBox& view, double x, double y) {
  // The address of the view tells which tab the mouse is on; a view other than zFlottes_ is taken
  // as the crossings.
  const TEndStatistics& stats = &view == zFlottes_ ? lifts_ : crossings_;
  if (!stats.Picture.Allocated()) return;
  const int cx = int(x), cy = int(y);
  if (cx < 0 || cy < 0 || cx >= stats.Picture.Width() || cy >= stats.Picture.Height()) return;
  // Columns count from 0 and ends from 1, so column 0 shows end 1.
  MainWindowHooks().SetStatusText(1, "Fil : " + std::to_string(cx + 1));
}

void TAnalysForm::SyncScroll(TZImageBox& from, TZImageBox& to) {
  // setValue emits valueChanged at once, which would call back here with the views exchanged. If
  // their ranges differed, the clamped value would then be pushed back to the view being scrolled.
  if (syncing_) return;
  syncing_ = true;
  to.horizontalScrollBar()->setValue(from.horizontalScrollBar()->value());
  to.verticalScrollBar()->setValue(from.verticalScrollBar()->value());
  syncing_ = false;
}
