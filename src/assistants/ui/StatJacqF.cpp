/*
 * Counts the picks that fall to each lat and to each pattern key, and shows them as two bar charts
 * with a total. The main window's action builds a dialog for a single modal run and destroys it
 * afterwards. FormActivate is the centre: showing the window, activating it or changing the
 * language while it is visible leads there, and it counts afresh from the document through
 * CountLatUsage. The dialog stores no counts and does not change the document.
 */
#include "assistants/ui/StatJacqF.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "assistants/StatJacq.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/QtText.h"
#include "frame/ui/TranslatedControl.h"

// Becomes null by itself when the command below destroys its dialog.
QPointer<TStatForm> StatForm;

// Returns a reference to the one stored runner, so an assignment through it holds for later
// openings too. The default blocks until the dialog closes.
std::function<int(QDialog&)>& StatDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

namespace {

constexpr const char* StatFormName = "StatForm";

QString StatText(const char* key, const char* french) { return Q(FormText(StatFormName, key, french)); }

// The charts take int values while the counts have 64 bits: 3000000000 is drawn as 2147483647, and
// a negative count as 0.
int BarValue(std::int64_t picks) { return int(std::clamp<std::int64_t>(picks, 0, std::numeric_limits<int>::max())); }

QColor FromTColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace

TStatForm::TStatForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(StatFormName);
  // The counts' words follow the language with the title.
  FollowLanguageBy(this, StatFormName, "Caption", "Statistiques", [this](const QString& t) {
    setWindowTitle(t);
    // The callback is registered before the label and charts are built, and FormActivate uses them
    // unchecked. The visibility test keeps it from running until the window is complete.
    if (isVisible()) FormActivate();
  });
  auto* box = new QVBoxLayout(this);
  Label1 = Following(new QLabel(this), StatFormName, "Label1", "Nombre de coups total :");
  Label1->setObjectName("Label1");
  box->addWidget(Label1);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  Chart1 = new TBarChart(QString(), QString(), PageControl1);
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumSize(320, 200);
  FollowLanguageBy(Chart1, StatFormName, "Series1", "Utilisation des lats (coups)",
                   [chart = Chart1](const QString& t) { chart->SetTitle(t); });
  Chart2 = new TBarChart(QString(), QString(), PageControl1);
  Chart2->setObjectName("Chart2");
  Chart2->setMinimumSize(320, 200);
  FollowLanguageBy(Chart2, StatFormName, "Series2", "Utilisation des lattages (coups)",
                   [chart = Chart2](const QString& t) { chart->SetTitle(t); });
  // The tabs start without text because the loop below names them. Their order must match its
  // indices 0 and 1, and they must exist first, since setTabText ignores an index with no tab.
  PageControl1->addTab(Chart1, QString());
  PageControl1->addTab(Chart2, QString());
  for (auto [tab, key, french] : {std::tuple{0, "TabSheet1", "Nombre de coups par lat"}, {1, "TabSheet2", "Nombre de coup par sequence"}})
    FollowLanguageBy(PageControl1, StatFormName, key, french, [tabs = PageControl1, tab](const QString& t) { tabs->setTabText(tab, t); });
  box->addWidget(PageControl1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkBtn = Following(new QPushButton(this), StatFormName, "OkBtn", "OK");
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = Following(new QPushButton(this), StatFormName, "CancelBtn", "Annuler");
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  box->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  resize(620, 420);
}

// Coming back to the window counts again, so edits made to the document in the meantime show up.
bool TStatForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

// Fills the window before it appears, and also covers a window that is shown without being
// activated.
void TStatForm::showEvent(QShowEvent* e) {
  FormActivate();
  QDialog::showEvent(e);
}

// Rebuilds both bar lists from nothing, so a design that lost lats or keys leaves no old bars
// behind.
void TStatForm::FormActivate() {
  const auto& d = dm_.Doc();
  const TLatStatistics s = CountLatUsage(d);
  std::vector<TBarChart::TBar> lats;
  const QString lat = StatText("IDS_0", "Lat ");
  // At most 16 lats are drawn: a layer count of 20 gives 16 bars, a negative one gives none. Index
  // i picks both count and colour, while the caption counts from 1.
  for (int i = 0; i < std::clamp(d.JacquardWeftLayers, 0, 16); ++i)
    lats.push_back({lat + QString::number(i + 1), BarValue(s.LatPicks[std::size_t(i)]), FromTColor(d.WeftColours[std::size_t(i)])});
  Chart1->SetBars(std::move(lats));
  // The total is written as counted, without the limit that BarValue sets for the bars.
  Label1->setText(StatText("IDS_1", "Nombre de coups total : ") + QString::number(s.Total));
  std::vector<TBarChart::TBar> keys;
  const QString key = StatText("IDS_2", "Sequence ");
  const TPalArray palette = d.DesignPickStrip ? d.DesignPickStrip->Palette() : TPalArray{};
  for (std::size_t k = 0; k < s.KeyPicks.size(); ++k) {
    // A key past the strip's palette has no colour of its own.
    const QColor colour = k < palette.size() ? QColor(palette[k].Red, palette[k].Green, palette[k].Blue) : QColor(Qt::gray);
    keys.push_back({key + QString::number(k + 1), BarValue(s.KeyPicks[k]), colour});
  }
  Chart2->SetBars(std::move(keys));
}

// The handler keeps references to the main window and the data module, so both must outlive the
// action.
void AttachStatJacqCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActStatLattage", [&form, &dm](QAction*) {
    auto f = std::make_unique<TStatForm>(dm, &form);
    StatForm = f.get();
    // The result is not used: OK and "Annuler" both just close, as there is nothing to apply.
    StatDialogRunner()(*f);
  });
}
