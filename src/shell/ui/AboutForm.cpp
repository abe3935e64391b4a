/*
 * Builds and paints a fixed 800 by 400 window without a frame. The labels and the bar are child
 * widgets, while paintEvent draws the weave and the word above the product name beneath them. The
 * constructor lays everything out and hooks the version text to the translator; after that callers
 * push values through SetProgress. Closing deletes the object, and a QPointer to it such as
 * AboutForm then reads null, so it is tested before each use.
 */
#include "shell/ui/AboutForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "shell/AppVersion.h"
#include "frame/FormTranslator.h"
#include "frame/ui/IconStore.h"

QPointer<TAboutForm> AboutForm;

TAboutForm::TAboutForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("aboutForm");
  setWindowTitle("A propos");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(800, 400);
  setWindowIcon(GlyphIcon("vexa-weave"));
  auto* name = new QLabel("Weave", this);
  QFont big("Arial Black");
  big.setPixelSize(64);
  big.setBold(true);
  name->setFont(big);
  name->setStyleSheet("color: #16324f; background: transparent;");
  name->adjustSize();
  // Subtracting half the adjusted height keeps the name centred on y = 284 whatever the font's
  // real height.
  name->move(544, 284 - name->height() / 2);
  version_ = new QLabel(this);
  version_->setObjectName("versionlabel");
  QFont small = font();
  small.setPixelSize(13);
  version_->setFont(small);
  version_->setStyleSheet("color: #16324f; background: transparent;");
  label1_ = new QLabel("Starting application... please wait...", this);
  QFont f16 = font();
  f16.setPixelSize(16);
  label1_->setFont(f16);
  label1_->setStyleSheet("color: #16324f; background: transparent;");
  label1_->adjustSize();
  label1_->move(274, 362);
  pb_ = new QProgressBar(this);
  pb_->setObjectName("pb");
  pb_->setGeometry(0, 388, 800, 12);
  pb_->setTextVisible(false);
  pb_->setStyleSheet("QProgressBar { background: black; border: none; } QProgressBar::chunk { background: #2f6db5; }");
  timer1_ = new QTimer(this);
  timer1_->setInterval(5000);
  connect(timer1_, &QTimer::timeout, this, &QWidget::close);
  // The constructor's own order: bar at 0, timer off, bar and text shown.
  pb_->setValue(0);
  timer1_->stop();
  pb_->show();
  label1_->show();
  translator_ = std::make_unique<TFormTranslator>("About");
  translator_->OnChange = [this](int) { UpdateVersionLabel(); };
  translator_->Attach();
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

// Defined here because the unique_ptr needs the complete TFormTranslator, which the header only
// declares.
TAboutForm::~TAboutForm() = default;

void TAboutForm::SetProgress(int value) {
  pb_->setValue(value);
  // Paints at once, since a busy start-up may not return to the event loop.
  repaint();
}

void TAboutForm::UpdateVersionLabel() {
  version_->setText(QString::fromStdString(SplashVersionText(FormText("About", "IDS_3", "Version : "), ProgramVersion())));
  // The size comes first because the position is derived from it: a label 120 by 16 lands at (531,
  // 350).
  version_->adjustSize();
  // Bottom right corner at (651, 366).
  version_->move(651 - version_->width(), 366 - version_->height());
}

void TAboutForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // A twill in two blues over the left part of the picture, fading out.
  const int cell = 10;
  for (int y = 0; y < height() / cell; ++y)
    for (int x = 0; x < 52; ++x) {
      // Two dark cells, then two light ones; each row shifts the pattern by one cell, which gives
      // the diagonal.
      bool warpUp = ((x + y) % 4) < 2;
      QColor c = warpUp ? QColor(31, 79, 143) : QColor(168, 196, 228);
      // Opaque at column 0, half at column 26, nearly clear at column 51.
      c.setAlphaF(std::max(0.0, 1.0 - x / 52.0));
      p.fillRect(x * cell, y * cell, cell - 1, cell - 1, c);
    }
  p.setPen(QColor(22, 50, 79));
  QFont f = font();
  f.setPixelSize(18);
  p.setFont(f);
  p.drawText(QRect(544, 190, 250, 40), Qt::AlignLeft | Qt::AlignBottom, "Vexa");
}

void TAboutForm::mousePressEvent(QMouseEvent*) { close(); }
