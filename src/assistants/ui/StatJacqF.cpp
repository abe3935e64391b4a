#include "assistants/ui/StatJacqF.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "assistants/StatJacq.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"
#include "shell/FormTranslator.h"
#include "shell/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/QtText.h"

QPointer<TStatForm> StatForm;

std::function<int(QDialog&)>& StatDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

namespace {

constexpr const char* FormName = "StatForm";

QString Text(const char* key, const char* french) { return Q(FormText(FormName, key, french)); }

QColor FromTColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace

TStatBarChart::TStatBarChart(QWidget* parent) : QWidget(parent) {
  setMinimumSize(320, 200);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TStatBarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics fm = p.fontMetrics();
  const int titleH = fm.height() + 6;
  p.setPen(Qt::black);
  p.drawText(QRect(0, 2, width(), titleH), Qt::AlignHCenter | Qt::AlignTop, Title);
  if (Bars.empty()) return;
  double top = 0;
  for (const auto& b : Bars) top = std::max(top, b.Value);
  const int left = fm.horizontalAdvance(QString::number(top)) + 10;
  const QRect plot(left, titleH + fm.height(), width() - left - 8, height() - titleH - 3 * fm.height() - 4);
  if (plot.width() < 4 || plot.height() < 4) return;
  p.setPen(Qt::gray);
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawText(QRect(0, plot.top() - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight, QString::number(top));
  p.drawText(QRect(0, plot.bottom() - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight, "0");
  const double slot = double(plot.width()) / double(Bars.size());
  // Many narrow bars (up to one per key): labels only every few bars so they stay legible.
  int widest = 1;
  for (const auto& b : Bars) widest = std::max(widest, fm.horizontalAdvance(b.Label));
  const int labelStep = std::max(1, int(std::ceil((widest + 6) / slot)));
  int labelEnd = 0;
  for (std::size_t i = 0; i < Bars.size(); ++i) {
    const auto& b = Bars[i];
    const int h = top > 0 ? int(std::lround(plot.height() * std::max(b.Value, 0.0) / top)) : 0;
    const int x = plot.left() + int(slot * double(i) + slot * 0.15);
    const int w = std::max(1, int(slot * 0.7));
    if (h > 0) {
      p.fillRect(QRect(x, plot.bottom() - h, w, h), b.Colour);
      if (w > 2) {
        p.setPen(Qt::black);
        p.drawRect(QRect(x, plot.bottom() - h, w, h));
      }
    }
    p.setPen(Qt::black);
    // Zeros only when every bar has room for its value.
    const QString value = QString::number(b.Value);
    if (labelStep == 1 || b.Value > 0)
      p.drawText(QRect(x - 30, plot.bottom() - h - fm.height() - 1, w + 60, fm.height()), Qt::AlignHCenter, value);
    if (i % std::size_t(labelStep) != 0) continue;
    const int cx = plot.left() + int(slot * (double(i) + 0.5));
    const int lw = widest + 6;
    const int lx = std::clamp(cx - lw / 2, 0, std::max(0, width() - lw));
    if (lx < labelEnd) continue;
    labelEnd = lx + lw;
    p.drawText(QRect(lx, plot.bottom() + 2, lw, 2 * fm.height()), Qt::AlignHCenter | Qt::AlignTop, b.Label);
  }
}

TStatForm::TStatForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(FormName);
  setWindowTitle(Text("Caption", "Statistiques"));
  auto* box = new QVBoxLayout(this);
  Label1 = new QLabel(Text("Label1", "Nombre de coups total :"), this);
  Label1->setObjectName("Label1");
  box->addWidget(Label1);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  Chart1 = new TStatBarChart(PageControl1);
  Chart1->setObjectName("Chart1");
  Chart1->Title = Text("Series1", "Utilisation des lats (coups)");
  Chart2 = new TStatBarChart(PageControl1);
  Chart2->setObjectName("Chart2");
  Chart2->Title = Text("Series2", "Utilisation des lattages (coups)");
  PageControl1->addTab(Chart1, Text("TabSheet1", "Nombre de coups par lat"));
  PageControl1->addTab(Chart2, Text("TabSheet2", "Nombre de coup par sequence"));
  box->addWidget(PageControl1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkBtn = new QPushButton(Text("OkBtn", "OK"), this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(Text("CancelBtn", "Annuler"), this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  box->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  resize(620, 420);
}

bool TStatForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TStatForm::showEvent(QShowEvent* e) {
  FormActivate();
  QDialog::showEvent(e);
}

void TStatForm::FormActivate() {
  const auto& d = dm_.Doc();
  const TLatStatistics s = CountLatUsage(d);
  Chart1->Bars.clear();
  const QString lat = Text("IDS_0", "Lat ");
  for (int i = 0; i < std::clamp(d.JacquardWeftLayers, 0, 16); ++i)
    Chart1->Bars.push_back({lat + QString::number(i + 1), double(s.LatPicks[std::size_t(i)]),
                            FromTColor(d.WeftColours[std::size_t(i)])});
  Label1->setText(Text("IDS_1", "Nombre de coups total : ") + QString::number(s.Total));
  Chart2->Bars.clear();
  const QString key = Text("IDS_2", "Sequence ");
  const TPalArray palette = d.DesignPickStrip ? d.DesignPickStrip->Palette() : TPalArray{};
  for (std::size_t k = 0; k < s.KeyPicks.size(); ++k) {
    // A key past the strip's palette has no colour of its own.
    const QColor colour = k < palette.size() ? QColor(palette[k].Red, palette[k].Green, palette[k].Blue) : QColor(Qt::gray);
    Chart2->Bars.push_back({key + QString::number(k + 1), double(s.KeyPicks[k]), colour});
  }
  Chart1->update();
  Chart2->update();
}

void AttachStatJacqCommands(TMainForm& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActStatLattage", [&form, &dm](QAction*) {
    auto f = std::make_unique<TStatForm>(dm, &form);
    StatForm = f.get();
    StatDialogRunner()(*f);
  });
}
