// The window draws everything again on each DrawTissu: the pictures are
// small (one pixel a thread, stretched once), so nothing is kept between
// redraws but the overlays of the pending sequence.
#include "dobby/DesignF.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

#include "shell/ui/RSRulerBox.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "dobby/SequenceEntry.h"
#include "document/DM.h"
#include "shell/CloseQuery.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/Ribbon.h"

QPointer<TDesignForm> DesignForm;

std::vector<std::uint8_t>& DesignLayerSequence() {
  static std::vector<std::uint8_t> sequence;
  return sequence;
}

namespace {

QImage ImageOf(const TZDataBitMap& map) {
  const int w = map.DataWidth(), h = map.DataHeight();
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), map.Rows()[std::size_t(y)], std::size_t(w) * 4);
  return image;
}

}  // namespace

TDesignPicture::TDesignPicture(QWidget* parent) : QWidget(parent), box_(new TZImageBox(this)) {
  box_->setFrameShape(QFrame::NoFrame);
  box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TZBitmapControl& image = box_->Image();
  image.SetAlign(alLeftTop);
  image.SetZoomActive(false);
  image.SetMoveImage(false);
  image.SetDisableShiftZoom(true);
  image.OnChangingScale = [](TZComponent*, double&, double&, bool& canChange) { canChange = false; };
  box_->viewport()->setMouseTracking(true);
  box_->viewport()->installEventFilter(this);
}

TDesignPicture::~TDesignPicture() {
  // The box lets go of the picture before it is freed.
  box_->SetBitmap(nullptr);
}

void TDesignPicture::SetPicture(const TDesignPixels& pixels) {
  // The box shows the bitmap; its picture as a QImage is only made when asked for.
  image_ = QImage();
  imageStale_ = true;
  if (pixels.Width <= 0 || pixels.Height <= 0) {
    box_->SetBitmap(nullptr);
    map_.reset();
    return;
  }
  if (!map_ || map_->Width() != pixels.Width || map_->Height() != pixels.Height) {
    box_->SetBitmap(nullptr);
    map_ = std::make_unique<TZDataBitMap>();
    map_->Allocate(mmMemory, {}, pixels.Width, pixels.Height, pf32bit, true);
  }
  // Blue, green, red, alpha in memory: the ARGB words as they stand.
  for (int y = 0; y < pixels.Height; ++y)
    std::memcpy(map_->Rows()[std::size_t(y)], &pixels.Pixels[std::size_t(y) * std::size_t(pixels.Width)],
                std::size_t(pixels.Width) * 4);
  if (box_->GetBitmap() != map_.get()) {
    box_->SetBitmap(map_.get());
    box_->Image().SetZoom(0);
  }
  box_->UpdateRect(true);
}

const QImage& TDesignPicture::Picture() const {
  if (imageStale_) {
    image_ = map_ && map_->Allocated() ? ImageOf(*map_) : QImage();
    imageStale_ = false;
  }
  return image_;
}

void TDesignPicture::resizeEvent(QResizeEvent*) {
  box_->setGeometry(rect());
  emit Resized();
}

bool TDesignPicture::eventFilter(QObject* watched, QEvent* e) {
  if (watched == box_->viewport()) {
    if (e->type() == QEvent::MouseMove) emit PointerMoved(static_cast<QMouseEvent*>(e)->position().toPoint());
    else if (e->type() == QEvent::Leave) emit PointerLeft();
    else if (e->type() == QEvent::Wheel) return true;  // the window's zoom is the main window's
  }
  return QWidget::eventFilter(watched, e);
}

TDesignForm::TDesignForm(TDM& dm, TMainForm* mainForm, QWidget* parent)
    : QWidget(parent), dm_(dm), main_(mainForm), view_(dm) {
  setObjectName("DesignForm");
  setWindowTitle(QString::fromUtf8("Dessin 2D"));
  setToolTip(QString::fromUtf8("millimètres"));
  setAttribute(Qt::WA_DeleteOnClose);
  paintBox_ = new TDesignPicture(this);
  paintBox_->setObjectName("PaintBox1");
  paintBox_->setCursor(Qt::CrossCursor);
  warpZone_ = new TDesignPicture(this);
  warpZone_->setObjectName("WarpZone");
  warpZone_->setFixedHeight(design::StripThickness);
  weftZone_ = new TDesignPicture(this);
  weftZone_->setObjectName("WeftZone");
  weftZone_->setFixedWidth(design::StripThickness);
  rulers_[0] = new TRSRulerBox(TRulerDir::rdTop, this);
  rulers_[1] = new TRSRulerBox(TRulerDir::rdBottom, this);
  rulers_[2] = new TRSRulerBox(TRulerDir::rdLeft, this);
  rulers_[3] = new TRSRulerBox(TRulerDir::rdRight, this);
  const char* names[4] = {"RSRuler1", "RSRuler2", "RSRuler3", "RsRuler4"};
  for (int i = 0; i < 4; ++i) rulers_[i]->setObjectName(names[i]);
  rulers_[2]->SetInverted(true);
  rulers_[3]->SetInverted(true);
  for (auto* r : rulers_) r->SetHairLine(true);
  horz_ = new QScrollBar(Qt::Horizontal, this);
  horz_->setObjectName("zonehorzScrollBar");
  vert_ = new QScrollBar(Qt::Vertical, this);
  vert_->setObjectName("zoneVertScrollBar");
  for (auto* s : {horz_, vert_}) {
    s->setRange(0, design::ScrollRange);
    s->setPageStep(100);
  }

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(horz_, 0, 2);
  grid->addWidget(rulers_[0], 1, 2);
  grid->addWidget(weftZone_, 2, 0);
  grid->addWidget(rulers_[2], 2, 1);
  grid->addWidget(paintBox_, 2, 2);
  grid->addWidget(rulers_[3], 2, 3);
  grid->addWidget(vert_, 2, 4);
  grid->addWidget(warpZone_, 3, 2);
  grid->addWidget(rulers_[1], 4, 2);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);

  // Units from the density unit; mirrored warp rulers with the first end at the right.
  TRulerUnit units = RulerUnitsOfDensityFactor(dm_.Settings.DensityUnitFactor);
  for (auto* r : rulers_) r->SetUnits(units);
  if (dm_.Settings.FirstEndAtRight) {
    rulers_[0]->SetInverted(true);
    rulers_[1]->SetInverted(true);
  }

  SequenceEntryState().ClearKeyboardSelections();
  connect(horz_, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  connect(vert_, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  connect(paintBox_, &TDesignPicture::Resized, this, [this] {
    FormResize();
    DrawTissu();
  });
  for (auto* zone : {paintBox_, warpZone_, weftZone_}) {
    connect(zone, &TDesignPicture::PointerMoved, this, [this, zone](QPoint at) {
      PointerMoved(zone->mapTo(paintBox_, at));
    });
  }
  // F1 brings the ribbon's "Design" tab forward.
  auto* pager = new QAction(this);
  pager->setObjectName("ActShowPager");
  pager->setShortcut(Qt::Key_F1);
  pager->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(pager);
  connect(pager, &QAction::triggered, this, [this] {
    if (main_ && main_->Ribbon()) {
      main_->Ribbon()->SetPageTabShown("DesignPage", true);
      main_->Ribbon()->SetActivePage("DesignPage");
    }
  });
  dm_.AttachObserver(this);
  DesignForm = this;
  FillLayers();
  FormActivate();
}

TDesignForm::~TDesignForm() {
  dm_.DetachObserver(this);
  if (DesignForm == this) DesignForm = nullptr;
}

int TDesignForm::Zoom() const {
  int z = main_ ? main_->DesignZoomPercent : 100;
  return z > 0 ? z : 100;
}

void TDesignForm::FormActivate() {
  const auto& d = dm_.Doc();
  const float zoom = float(Zoom()) / 100.0f;
  for (int i = 0; i < 4; ++i) {
    long double density = i < 2 ? d.WarpFinishedDensity : d.WeftFinishedDensity;
    rulers_[i]->SetDotPerUnit(double(density * zoom * RulerUnitFactor(rulers_[i]->Units())));
    rulers_[i]->AdjustTicks();
  }
  lastZoom_ = Zoom();
  FormResize();
  ScrollChanged();
}

void TDesignForm::FormResize() {
  if (ProgramClosing()) return;
  view_.Zoom = Zoom();
  view_.BoxWidth = paintBox_->width();
  view_.BoxHeight = paintBox_->height();
  horz_->setMaximum(view_.HorzScrollMax());
  vert_->setMaximum(view_.VertScrollMax());
}

void TDesignForm::ScrollChanged() {
  view_.HorzPosition = horz_->value();
  view_.VertPosition = vert_->value();
  const auto& d = dm_.Doc();
  // The rulers start at the end and pick at their start edge.
  const int startX = dm_.Settings.FirstEndAtRight ? view_.BoxWidth - 1 : 0;
  for (int i = 0; i < 4; ++i) {
    long double density = (i < 2 ? d.WarpFinishedDensity : d.WeftFinishedDensity) * RulerUnitFactor(rulers_[i]->Units());
    if (!(density > 0)) continue;
    double thread = i < 2 ? view_.EndAtX(startX) : view_.PickAtY(view_.BoxHeight - 1);
    rulers_[i]->SetViewPos(double(thread / density));
  }
  DrawTissu();
}

void TDesignForm::PointerMoved(QPoint at) {
  rulers_[0]->SetHairLinePos(at.x());
  rulers_[1]->SetHairLinePos(at.x());
  rulers_[2]->SetHairLinePos(at.y());
  rulers_[3]->SetHairLinePos(at.y());
}

void TDesignForm::DrawTissu() {
  if (drawing_ || !isVisible() || ProgramClosing()) return;
  drawing_ = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{drawing_};
  // The main window's zoom may have changed since the last redraw.
  if (Zoom() != lastZoom_) FormActivate();
  const auto& keys = SequenceEntryState();
  view_.KeyboardSelWarpFirst = keys.KeyboardSelWarpFirst;
  view_.KeyboardSelWarpStop = keys.KeyboardSelWarpStop;
  view_.KeyboardSelWeftFirst = keys.KeyboardSelWeftFirst;
  view_.KeyboardSelWeftStop = keys.KeyboardSelWeftStop;
  view_.ThreadCount = dm_.Settings.ThreadCount;
  FormResize();
  view_.Prepare();
  TDesignPixels& picture = picture_;
  view_.DrawWarpStrip(picture, warpZone_->width(), warpZone_->height());
  warpZone_->SetPicture(picture);
  view_.DrawWeftStrip(picture, weftZone_->width(), weftZone_->height());
  weftZone_->SetPicture(picture);
  view_.DrawFabric(picture);
  paintBox_->SetPicture(picture);
}

void TDesignForm::FillLayers() {
  const auto& sequence = DesignLayerSequence();
  if (sequence.empty()) return;
  view_.Zoom = Zoom();
  view_.BuildWarpOverlay(sequence, warpOverlay_);
  view_.BuildWeftOverlay(sequence, weftOverlay_);
}

void TDesignForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TDesignForm::closeEvent(QCloseEvent* e) {
  // The "Design" tab goes with the window.
  if (main_ && main_->Ribbon()) {
    main_->Ribbon()->SetPageTabShown("DesignPage", false);
    main_->Ribbon()->SetActivePage("MainPage");
  }
  warpOverlay_ = {};
  weftOverlay_ = {};
  e->accept();
}
