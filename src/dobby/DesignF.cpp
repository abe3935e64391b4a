// The window draws everything again on each DrawTissu: the pictures are
// small (one pixel a thread, stretched once), so nothing is kept between
// redraws but the overlays of the pending sequence.
#include "dobby/DesignF.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMdiArea>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

#include "frame/ui/RSRulerBox.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "dobby/DegSeqF.h"
#include "dobby/SequenceEntry.h"
#include "document/DM.h"
#include "platform/BandRunner.h"
#include "platform/UserInterface.h"
#include "frame/ActionGuard.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/TranslatedControl.h"
#include "frame/ui/WeaveMimeData.h"

// Shows the design as a fabric picture with a warp and a weft strip, rulers and scroll bars, and
// hands mouse and drop events to the editor. An event filter on each picture's viewport turns
// events into signals and callbacks; the form converts their positions to ends and picks and calls
// the editor inside RunGuarded. The editor asks for a redraw through a callback that leads to
// DrawTissu, which brings the view's zoom, sizes and selections up to date, prepares it, renders
// the three pictures and then shows them. Tool states are read from the main window's actions
// before a press or drag, and used-up tools are unchecked after a press.
QPointer<TDesignForm> DesignForm;
// Read at each paint of a picture; when false, the image box does its own painting instead of
// PaintShownBitmap.
bool DesignPicturesPaintDirectly = true;

namespace {

// The pending sequence's strip over a picture, blended as it stands.
class TOverlayLayer : public QWidget {
public:
  // Mouse events pass through to the viewport below, where the event filter waits for them;
  // without that, the layer would swallow the very moves that carry it along. No background is
  // filled, so the picture shows through the transparent parts.
  explicit TOverlayLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }
  QImage Image;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, Image);
  }
};

// Empty pixels give a null image, which HasOverlay reads as "no overlay". The rows are copied, so
// the image does not depend on the pixels' lifetime.
QImage ImageOf(const TDesignPixels& pixels) {
  if (pixels.Width <= 0 || pixels.Height <= 0) return {};
  QImage image(pixels.Width, pixels.Height, QImage::Format_ARGB32);
  for (int y = 0; y < pixels.Height; ++y)
    std::copy_n(&pixels.Pixels[std::size_t(y) * std::size_t(pixels.Width)], pixels.Width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return image;
}

// Copies four bytes a pixel, so the map must be a 32-bit one, as MapOfSize allocates it.
QImage ImageOf(const TZDataBitMap& map) {
  const int w = map.DataWidth(), h = map.DataHeight();
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), map.Rows()[std::size_t(y)], std::size_t(w) * 4);
  return image;
}

}  // namespace

// The picture is rendered at the size it is shown, so the box's own scrolling, moving and zooming
// are turned off here; scroll position and zoom belong to the form.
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
  // Without tracking, moves would arrive only while a button is held, and the hairlines and status
  // texts would stand still in between.
  box_->viewport()->setMouseTracking(true);
  box_->viewport()->setAcceptDrops(true);
  // The filter sits on the viewport because mouse, paint and drop events of a scroll area arrive
  // there, not at the box.
  box_->viewport()->installEventFilter(this);
  overlay_ = new TOverlayLayer(box_->viewport());
}

// The bitmap is a member and is destroyed before the QWidget base deletes the child box, so the
// box would otherwise be left pointing at freed memory.
TDesignPicture::~TDesignPicture() {
  // The box lets go of the picture before it is freed.
  box_->SetBitmap(nullptr);
}

// Keeps the bitmap while the size stays the same, so its old pixels remain until they are drawn
// over. A width or height of zero or less drops the bitmap and returns null, which callers have to
// check.
TZDataBitMap* TDesignPicture::MapOfSize(int width, int height) {
  // The box shows the bitmap; its picture as a QImage is only made when asked for.
  image_ = QImage();
  imageStale_ = true;
  if (width <= 0 || height <= 0) {
    box_->SetBitmap(nullptr);
    map_.reset();
    return nullptr;
  }
  if (!map_ || map_->Width() != width || map_->Height() != height) {
    // Detached first, because the assignment below frees the old bitmap. ShowCanvas later sees
    // that the box holds another one and attaches the new bitmap.
    box_->SetBitmap(nullptr);
    map_ = std::make_unique<TZDataBitMap>();
    map_->Allocate(mmMemory, {}, width, height, pf32bit, true);
  }
  return map_.get();
}

// Attaching and resetting the zoom are needed only after MapOfSize made a new bitmap; for a redraw
// in the same size the update is enough.
void TDesignPicture::ShowCanvas() {
  if (!map_) return;
  if (box_->GetBitmap() != map_.get()) {
    box_->SetBitmap(map_.get());
    box_->Image().SetZoom(0);
  }
  box_->UpdateRect(true);
}

void TDesignPicture::SetPicture(const TDesignPixels& pixels) {
  TZDataBitMap* map = MapOfSize(pixels.Width, pixels.Height);
  // For an empty picture MapOfSize has already cleared the box, so there is nothing left to show.
  if (!map) return;
  // Blue, green, red, alpha in memory: the ARGB words as they stand.
  for (int y = 0; y < pixels.Height; ++y)
    std::memcpy(map->Rows()[std::size_t(y)], &pixels.Pixels[std::size_t(y) * std::size_t(pixels.Width)],
                std::size_t(pixels.Width) * 4);
  ShowCanvas();
}

// Lets the view draw straight into the shown bitmap, which saves a copy. The returned pixels hold
// until MapOfSize is next called with another size, and ShowCanvas has to follow once they are
// drawn.
TDesignPixelsView TDesignPicture::Canvas(int width, int height) {
  TZDataBitMap* map = MapOfSize(width, height);
  if (!map) return {};
  // A top-down 32-bit bitmap's rows follow each other without padding.
  return TDesignPixelsView(reinterpret_cast<std::uint32_t*>(map->Rows()[0]), width, height);
}

// The copy is made at the first request after MapOfSize marked it stale, then reused. Pixels
// written through a canvas after that request do not appear in it until MapOfSize runs again.
const QImage& TDesignPicture::Picture() const {
  if (imageStale_) {
    image_ = map_ && map_->Allocated() ? ImageOf(*map_) : QImage();
    imageStale_ = false;
  }
  return image_;
}

// The box is fitted before the signal goes out, so a redraw started by the signal finds the
// viewport in its new size.
void TDesignPicture::resizeEvent(QResizeEvent*) {
  box_->setGeometry(rect());
  emit Resized();
}

// Replaces the image without showing the layer; ShowOverlayAt does that. The cast holds because
// the constructor puts a TOverlayLayer here. A null image hides the layer.
void TDesignPicture::SetOverlay(const TDesignPixels& pixels) {
  auto* layer = static_cast<TOverlayLayer*>(overlay_);
  layer->Image = ImageOf(pixels);
  layer->resize(layer->Image.size());
  if (layer->Image.isNull()) layer->hide();
  layer->update();
}

bool TDesignPicture::HasOverlay() const { return !static_cast<TOverlayLayer*>(overlay_)->Image.isNull(); }

void TDesignPicture::ShowOverlayAt(QPoint topLeft) {
  if (!HasOverlay()) return;
  overlay_->move(topLeft);
  overlay_->show();
  overlay_->raise();
}

void TDesignPicture::HideOverlay() { overlay_->hide(); }
// Asks whether the layer itself was hidden, not whether it is on screen, so the answer does not
// depend on the window being shown.
bool TDesignPicture::OverlayVisible() const { return !overlay_->isHidden(); }
QRect TDesignPicture::OverlayGeometry() const { return overlay_->geometry(); }

bool TDesignPicture::PaintShownBitmap(const QRect& rect) {
  QWidget* port = box_->viewport();
  // Direct painting needs the box to show this very bitmap, top-down and exactly as large as the
  // viewport, so that one pixel maps to one pixel. In other cases false sends the event on to the
  // box's normal painting.
  if (!DesignPicturesPaintDirectly || !map_ || !map_->Allocated() || !map_->IsTopDown() ||
      box_->GetBitmap() != map_.get() || map_->Width() != port->width() || map_->Height() != port->height())
    return false;
  // The rows as the box's own 32-bit buffer holds them after its copy.
  const QImage rows(map_->Rows()[0], map_->Width(), map_->Height(), qsizetype(map_->Stride()), QImage::Format_RGB32);
  // The image above wraps the bitmap's memory without copying it, so painting costs just the
  // exposed rectangle; the bitmap has to stay unchanged until this method returns.
  QPainter p(port);
  p.drawImage(rect.topLeft(), rows, rect);
  return true;
}

// Returning true ends an event here. Mouse events are reported and then passed on to the box,
// while wheel and drop events stop in this filter.
bool TDesignPicture::eventFilter(QObject* watched, QEvent* e) {
  if (watched == box_->viewport()) {
    switch (e->type()) {
      case QEvent::Paint:
        if (PaintShownBitmap(static_cast<QPaintEvent*>(e)->rect())) return true;
        break;
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        emit PointerMoved(m->position().toPoint(), m->buttons(), m->modifiers());
        break;
      }
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        emit Pressed(m->position().toPoint(), m->button(), m->modifiers());
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        emit Released(m->position().toPoint(), m->button(), m->modifiers());
        break;
      }
      case QEvent::Leave: emit PointerLeft(); break;
      case QEvent::Wheel: return true;  // the window's zoom is the main window's
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // One cast serves both events, because Qt derives the drag-enter event from the drag-move
        // event.
        auto* d = static_cast<QDragMoveEvent*>(e);
        // A picture without an AcceptsDrop callback refuses the drag.
        if (AcceptsDrop && AcceptsDrop(d->mimeData())) d->acceptProposedAction();
        else d->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        // Asked again at the drop, since the answer may have changed since the last move, for
        // example with the document's mode.
        if (!AcceptsDrop || !AcceptsDrop(d->mimeData())) return true;
        d->acceptProposedAction();
        if (Dropped) Dropped(d->mimeData(), d->position().toPoint());
        return true;
      }
      default: break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

TDesignForm::TDesignForm(TDM& dm, TMainWindow* mainForm, QWidget* parent)
    : QWidget(parent), dm_(dm), main_(mainForm), view_(dm), editor_(dm, view_) {
  setObjectName("DesignForm");
  FollowLanguage(this, "DesignForm", "Caption", "Dessin 2D", "windowTitle");
  setToolTip(QString::fromUtf8("millimètres"));
  // Closing deletes the window, so its pointer in DesignForm must not be kept across a close
  // without a check.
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
  // The side rulers run upward, because the first pick is at the bottom of the picture.
  rulers_[2]->SetInverted(true);
  rulers_[3]->SetInverted(true);
  for (auto* r : rulers_) r->SetHairLine(true);
  horz_ = new QScrollBar(Qt::Horizontal, this);
  horz_->setObjectName("zonehorzScrollBar");
  vert_ = new QScrollBar(Qt::Vertical, this);
  vert_->setObjectName("zoneVertScrollBar");
  for (auto* s : {horz_, vert_}) {
    // A starting range; FormResize sets the maximum from the view as soon as sizes are known.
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
  // Row 2 and column 2 hold the fabric picture and take the spare space; the strips keep their
  // fixed thickness.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);

  // Units from the density unit; mirrored warp rulers with the first end at the right.
  TRulerUnit units = RulerUnitsOfDensityFactor(dm_.Settings.DensityUnitFactor);
  for (auto* r : rulers_) r->SetUnits(units);
  if (dm_.Settings.FirstEndAtRight) {
    rulers_[0]->SetInverted(true);
    rulers_[1]->SetInverted(true);
  }

  // DrawTissu copies this shared state into the view at each redraw, so a selection left from
  // earlier use would appear in the new window.
  SequenceEntryState().ClearKeyboardSelections();
  connect(horz_, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  connect(vert_, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
  // Tied to the fabric picture's own resize rather than the window's, because the view is measured
  // by that picture.
  connect(paintBox_, &TDesignPicture::Resized, this, [this] {
    FormResize();
    DrawTissu();
  });
  // The mouse: each handler runs inside the command boundary.
  connect(paintBox_, &TDesignPicture::Pressed, this, &TDesignForm::PaintBox1MouseDown);
  connect(paintBox_, &TDesignPicture::PointerMoved, this, &TDesignForm::PaintBox1MouseMove);
  connect(paintBox_, &TDesignPicture::Released, this, &TDesignForm::PaintBox1MouseUp);
  for (TSequenceDirection d : {TSequenceDirection::Warp, TSequenceDirection::Weft}) {
    TDesignPicture* zone = Zone(d);
    connect(zone, &TDesignPicture::Pressed, this,
            [this, d](QPoint at, Qt::MouseButton b, Qt::KeyboardModifiers m) { ZoneMouseDown(d, at, b, m); });
    connect(zone, &TDesignPicture::PointerMoved, this,
            [this, d](QPoint at, Qt::MouseButtons b, Qt::KeyboardModifiers m) { ZoneMouseMove(d, at, b, m); });
    connect(zone, &TDesignPicture::Released, this,
            [this, d](QPoint at, Qt::MouseButton, Qt::KeyboardModifiers m) { ZoneMouseUp(d, at, m); });
    // The direction is captured by value, so both strips share the same handlers and differ only
    // in this argument.
    zone->Dropped = [this, d](const QMimeData* data, QPoint at) { ZoneDragDrop(d, data, at); };
  }
  for (auto* zone : {paintBox_, warpZone_, weftZone_}) {
    zone->AcceptsDrop = [this](const QMimeData* data) { return AcceptsWeaveDrop(data); };
    connect(zone, &TDesignPicture::PointerLeft, this, [this] { Status(2, ""); });
  }
  paintBox_->Dropped = [this](const QMimeData* data, QPoint at) { PaintBox1DragDrop(data, at); };
  editor_.Redraw = [this] { DrawTissu(); };
  editor_.ShowPosition = [this](int index) { ShowPosition(index); };
  // -1 marks an empty selection in both directions, the value the editor tests for.
  view_.SelWarpFirst = view_.SelWarpLast = view_.SelWeftFirst = view_.SelWeftLast = -1;
  // F1 brings the ribbon's "Design" tab forward.
  auto* pager = new QAction(this);
  pager->setObjectName("ActShowPager");
  pager->setShortcut(Qt::Key_F1);
  // The shortcut works while the focus is in this window or one of its children, leaving F1 free
  // elsewhere.
  pager->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(pager);
  connect(pager, &QAction::triggered, this, [this] {
    if (main_ && main_->Ribbon()) {
      main_->Ribbon()->SetPageTabShown("DesignPage", true);
      main_->Ribbon()->SetActivePage("DesignPage");
    }
  });
  // Paired with the detach in the destructor; without that the document would go on notifying a
  // deleted window.
  dm_.AttachObserver(this);
  DesignForm = this;
  FillLayers();
  FormActivate();
}

TDesignForm::~TDesignForm() {
  dm_.DetachObserver(this);
  // Cleared only while it still points here, so that a window created later is not forgotten.
  if (DesignForm == this) DesignForm = nullptr;
}

// Falls back to 100 without a main window or with a zoom of zero or less, so the scale computed
// from it stays positive.
int TDesignForm::Zoom() const {
  int z = main_ ? main_->DesignZoomPercent : 100;
  return z > 0 ? z : 100;
}

void TDesignForm::FormActivate() {
  const auto& d = dm_.Doc();
  const float zoom = float(Zoom()) / 100.0f;
  for (int i = 0; i < 4; ++i) {
    long double density = i < 2 ? d.WarpFinishedDensity : d.WeftFinishedDensity;
    // Pixels per ruler unit: a density of 20 at 50 percent with a unit factor of 1 gives 10.
    // Rulers 0 and 1 measure ends, 2 and 3 picks.
    rulers_[i]->SetDotPerUnit(double(density * zoom * RulerUnitFactor(rulers_[i]->Units())));
    rulers_[i]->AdjustTicks();
  }
  // Stored before ScrollChanged, whose redraw would otherwise find the zoom still different and
  // run this method again.
  lastZoom_ = Zoom();
  FormResize();
  ScrollChanged();
}

void TDesignForm::FormResize() {
  if (MainClosing()) return;
  view_.Zoom = Zoom();
  view_.BoxWidth = paintBox_->width();
  view_.BoxHeight = paintBox_->height();
  // Lowering a maximum can move the scroll bar's value, which calls ScrollChanged and from there
  // DrawTissu. During a redraw the drawing flag stops that inner redraw, while the view still
  // receives the new position.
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
    // Without a positive density the ruler keeps its position, as the division below would have no
    // meaning.
    if (!(density > 0)) continue;
    double thread = i < 2 ? view_.EndAtX(startX) : view_.PickAtY(view_.BoxHeight - 1);
    // A thread number divided by the threads per unit gives the distance in ruler units: thread
    // 120 at 24 per unit starts the ruler at 5.
    rulers_[i]->SetViewPos(double(thread / density));
  }
  DrawTissu();
}

void TDesignForm::HairLines(int x, int y) {
  // A negative coordinate leaves that pair of rulers alone; the strips pass -1 for the direction
  // they do not run along.
  if (x >= 0) {
    rulers_[0]->SetHairLinePos(x);
    rulers_[1]->SetHairLinePos(x);
  }
  if (y >= 0) {
    rulers_[2]->SetHairLinePos(y);
    rulers_[3]->SetHairLinePos(y);
  }
}

bool TDesignForm::MainClosing() const { return main_ && main_->Closing(); }

void TDesignForm::Status(int panel, const std::string& text) {
  if (main_) main_->SetStatusText(panel, text);
}

void TDesignForm::DrawTissu() {
  // The flag keeps out nested calls: FormActivate and FormResize below can both come back here
  // through the scroll bars.
  if (drawing_ || !isVisible() || MainClosing()) return;
  drawing_ = true;
  struct TDone {
    bool& flag;
    // Reset by a destructor so that an exception during drawing cannot leave the flag set, which
    // would block later redraws.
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
  // Runs after the zoom, sizes and selections are set and before the parallel drawing, which works
  // from the prepared view.
  view_.Prepare();
  // The three pictures share nothing they write: with workers to spare the
  // strips are drawn beside the fabric, not after it.
  const int warpWidth = warpZone_->width(), warpHeight = warpZone_->height();
  // Sizes and the canvas are fetched before the workers start: widgets may be used only in the GUI
  // thread, so the drawing below gets plain numbers and pixel buffers.
  const int weftWidth = weftZone_->width(), weftHeight = weftZone_->height();
  const TDesignPixelsView box = paintBox_->Canvas(view_.BoxWidth, view_.BoxHeight);
  // Three jobs, so at most three workers: 0 is the fabric, 1 the warp strip and 2 the weft strip.
  // The fabric goes directly into the shown bitmap, the strips into pictures of their own.
  RunBands(3, std::min(EffectiveWorkerCount(std::max(view_.ThreadCount, 1)), 3), [&](int first, int last) {
    for (int i = first; i < last; ++i) {
      if (i == 0) view_.DrawFabric(box);
      else if (i == 1) view_.DrawWarpStrip(warpPicture_, warpWidth, warpHeight);
      else view_.DrawWeftStrip(weftPicture_, weftWidth, weftHeight);
    }
  });
  // Handing the results to the widgets is again work for the GUI thread, done once the three
  // drawings are finished.
  paintBox_->ShowCanvas();
  warpZone_->SetPicture(warpPicture_);
  weftZone_->SetPicture(weftPicture_);
}

void TDesignForm::FillLayers() {
  const auto& sequence = DesignLayerSequence();
  // With nothing pending, overlays set earlier are left as they are.
  if (sequence.empty()) return;
  // Set first so that the overlays are built in the scale of the shown picture.
  view_.Zoom = Zoom();
  view_.BuildWarpOverlay(sequence, warpOverlay_);
  view_.BuildWeftOverlay(sequence, weftOverlay_);
  // One hidden layer a strip, shown by a Shift drag over it.
  warpZone_->SetOverlay(warpOverlay_);
  warpZone_->HideOverlay();
  weftZone_->SetOverlay(weftOverlay_);
  weftZone_->HideOverlay();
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
  // Empty overlays make HasOverlay false, so a late release with Shift held pastes nothing.
  warpZone_->SetOverlay({});
  weftZone_->SetOverlay({});
  e->accept();
}

// --- Editing ------------------------------------------------------------------------------

void TDesignForm::ReadTools() {
  TDesignTools& t = editor_.Tools;
  // Without a main window or an action of that name, a tool counts as off.
  const auto checked = [this](const char* name) {
    QAction* a = main_ ? main_->Actions().Find(name) : nullptr;
    return a && a->isChecked();
  };
  t.Protect = checked("ActProtectDesign");
  t.RepeatTool = checked("ActRepeatDesign");
  t.SymmetryTool = checked("ActSymmetryDesign");
  // The odd filter wins if both are checked; with neither checked, a drag paints all threads.
  t.Yarns = checked("ActOddYarns") ? TDesignYarns::Odd : checked("ActPeerYarns") ? TDesignYarns::Even : TDesignYarns::All;
  // The gradient form's sequence paints only while the form is shown.
  t.Pending = DegSeqForm && DegSeqForm->isVisible() && !DesignLayerSequence().empty();
}

void TDesignForm::WriteBackTools() {
  if (!main_) return;
  const TDesignTools& t = editor_.Tools;
  // Only switches actions off, when the editor has used up the tool. After a refused mirror the
  // tool is still set, so its action stays checked.
  if (QAction* a = main_->Actions().Find("ActRepeatDesign"); a && a->isChecked() && !t.RepeatTool) a->setChecked(false);
  if (QAction* a = main_->Actions().Find("ActSymmetryDesign"); a && a->isChecked() && !t.SymmetryTool)
    a->setChecked(false);
}

void TDesignForm::ShowPosition(int index) {
  // The gradient form may be closed or not yet created, in which case the position goes nowhere.
  if (DegSeqForm) DegSeqForm->ShowPosition(index);
}

namespace {

// Other buttons give nothing, and the press handlers then return without touching the tools or the
// editor.
std::optional<TDesignButton> ButtonOf(Qt::MouseButton button) {
  if (button == Qt::LeftButton) return TDesignButton::Left;
  if (button == Qt::RightButton) return TDesignButton::Right;
  return std::nullopt;
}

}  // namespace

void TDesignForm::PaintBox1MouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers) {
  if (MainClosing()) return;
  auto b = ButtonOf(button);
  if (!b) return;
  RunGuarded([&] {
    // The order matters: the editor works on its own copy of the tools, so they are read just
    // before the press and the used-up ones are written back after it.
    ReadTools();
    editor_.FabricPress(EndAtX(at.x()), PickAtY(at.y()), *b);
    WriteBackTools();
  });
}

void TDesignForm::PaintBox1MouseMove(QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers) {
  if (MainClosing()) return;
  const int e = EndAtX(at.x()), p = PickAtY(at.y());
  Status(2, editor_.FabricStatusShort(e, p));
  Status(1, editor_.FabricStatusLong(e, p));
  HairLines(at.x(), at.y());
  // Status and hairlines follow a plain move too; painting needs the left or right button.
  if (!(buttons & (Qt::LeftButton | Qt::RightButton))) return;
  RunGuarded([&] {
    ReadTools();
    // With both buttons held, the left one decides and the ends are painted.
    if (buttons & Qt::LeftButton) editor_.PaintWarp(e, true);
    else editor_.PaintWeft(p, true);
  });
}

void TDesignForm::PaintBox1MouseUp(QPoint, Qt::MouseButton, Qt::KeyboardModifiers) {
  if (MainClosing()) return;
  RunGuarded([&] {
    ReadTools();
    editor_.FabricRelease();
  });
}

// The strips: the warp's threads run along x, the weft's along y.
int TDesignForm::ThreadAt(TSequenceDirection direction, QPoint at) const {
  return direction == TSequenceDirection::Warp ? EndAtX(at.x()) : PickAtY(at.y());
}

TDesignPicture* TDesignForm::Zone(TSequenceDirection direction) const {
  return direction == TSequenceDirection::Warp ? warpZone_ : weftZone_;
}

void TDesignForm::ZoneMouseDown(TSequenceDirection direction, QPoint at, Qt::MouseButton button,
                                Qt::KeyboardModifiers modifiers) {
  if (MainClosing()) return;
  auto b = ButtonOf(button);
  if (!b) return;
  RunGuarded([&] {
    ReadTools();
    editor_.StripPress(direction, ThreadAt(direction, at), *b, modifiers & Qt::ShiftModifier,
                       modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier);
    WriteBackTools();
  });
}

void TDesignForm::ZoneMouseMove(TSequenceDirection direction, QPoint at, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers modifiers) {
  if (MainClosing()) return;
  const bool warp = direction == TSequenceDirection::Warp;
  const int thread = ThreadAt(direction, at);
  Status(1, warp ? editor_.WarpStripStatus(thread) : editor_.WeftStripStatus(thread));
  HairLines(warp ? at.x() : -1, warp ? -1 : at.y());
  TDesignPicture* zone = Zone(direction);
  // Shift carries the pending sequence's strip along; any other move hides
  // it. The weft layer's bottom edge follows the mouse: its first entry is at the bottom.
  if (modifiers & Qt::ShiftModifier) {
    // The top edge is derived from the layer's height: with the mouse at y = 200 and a layer 60
    // high, it goes to 140.
    zone->ShowOverlayAt(warp ? QPoint(at.x(), 0) : QPoint(0, at.y() - zone->OverlayGeometry().height()));
    // A Shift drag paints nothing; the sequence is written when the button is released.
    return;
  }
  zone->HideOverlay();
  // On a strip the left button alone paints, since a right press there clears the selection.
  if (!(buttons & Qt::LeftButton)) return;
  RunGuarded([&] {
    ReadTools();
    editor_.Paint(direction, thread, false);
  });
}

void TDesignForm::ZoneMouseUp(TSequenceDirection direction, QPoint at, Qt::KeyboardModifiers modifiers) {
  RunGuarded([&] {
    if ((modifiers & Qt::ShiftModifier) && Zone(direction)->HasOverlay())
      editor_.StripPaste(direction, ThreadAt(direction, at));
    // Comes after the paste, so the recount includes the threads just written, and runs for
    // releases without Shift as well.
    editor_.StripRelease(direction);
  });
}

bool TDesignForm::AcceptsWeaveDrop(const QMimeData* data) const {
  // Jacquard mode is refused already during the drag, so the pointer shows it; the editor's drop
  // methods test the mode again.
  return data && data->hasFormat(WeaveMimeType) && !dm_.Doc().JacquardMode;
}

std::optional<TDesignWeave> TDesignForm::DroppedWeave(const QMimeData* data) const {
  std::string name;
  TBytes picture;
  std::optional<TDesignWeave> weave;
  // Unreadable drag data and a picture that is no weave end the same way: one message and an empty
  // result, on which the callers do nothing.
  if (ReadWeaveMimeData(data, name, picture)) weave = TDesignWeave::FromPicture(picture);
  if (!weave)
    UI().ShowMessage(TDesignEditor::Text("BadWeave", "Cette armure ne peut pas être lue : rien n'a été changé."),
                     TMsgKind::Warning);
  return weave;
}

void TDesignForm::PaintBox1DragDrop(const QMimeData* data, QPoint at) {
  if (!AcceptsWeaveDrop(data)) return;
  RunGuarded([&] {
    if (auto weave = DroppedWeave(data)) editor_.DropOnFabric(EndAtX(at.x()), PickAtY(at.y()), *weave);
  });
}

void TDesignForm::ZoneDragDrop(TSequenceDirection direction, const QMimeData* data, QPoint at) {
  if (!AcceptsWeaveDrop(data)) return;
  RunGuarded([&] {
    // Reached only with a readable weave; the editor then chooses between the selection and the
    // colour run under this thread.
    if (auto weave = DroppedWeave(data)) editor_.DropOnStrip(direction, ThreadAt(direction, at), *weave);
  });
}
