/*
 * Shows a simulation picture between four rulers and saves it to a file. TSimulForm keeps a 32-bit
 * copy for saving and hands the same pixels to its view, which turns them into a 24-bit map for
 * the image box. The view passes pointer, button, wheel and scale events back as signals, from
 * which the form moves the hair lines, opens its menu, counts zoom steps and rescales the rulers.
 * The constructor registers the form in two globals that tell other code whether a simulation
 * window is open; closing or destroying it clears them.
 */
#include "simulation/ui/SimulF.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QCursor>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/Bitmap32Bridge.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "simulation/SimulationBuffers.h"
#include "platform/DelphiMath.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"

TSimulForm* SimulForm = nullptr;
bool SimulationFormOpen = false;

TSimulationPictureView::TSimulationPictureView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  box_ = new TZImageBox(this);
  layout->addWidget(box_);
  TZBitmapControl& image = box_->Image();
  image.SetZoomActive(false);
  // Hair lines in the coordinates of the shown area.
  image.OnMouseMove = [this](TZComponent*, TShiftState, int x, int y) { emit PointerMoved(x, y); };
  image.OnSetZoom = [this](TZComponent*) { emit ScaleChanged(box_->Image().ScaleX()); };
  // Any button opens the menu.
  image.OnMouseDown = [this](TZComponent*, TMouseButton, TShiftState, int, int) { emit Pressed(QCursor::pos()); };
  // Wheel events reach the box's viewport, not this widget, so they have to be caught there.
  box_->viewport()->installEventFilter(this);
}

// Turns wheel movement into whole notches, positive when delta is negative: 120 gives -1, -240
// gives 2. A small delta such as 30 divides to 0 and is raised to a full notch. Sideways movement
// counts when there is no vertical one. Returning true keeps the event from the box, which would
// otherwise act on it as well.
bool TSimulationPictureView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    int delta = wheel->angleDelta().y();
    if (delta == 0) delta = wheel->angleDelta().x();
    if (delta != 0) emit WheelTurned(delta < 0 ? std::max(1, -delta / 120) : -std::max(1, delta / 120));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

TSimulationPictureView::~TSimulationPictureView() {
  // The box holds a bare pointer to map_. Members are destroyed before the base class deletes
  // child widgets, so the box must let go of the map first.
  if (box_) box_->SetBitmap(nullptr);
}

void TSimulationPictureView::SetPicture(const QImage& picture) {
  // A fixed 32-bit format lets the loop below read each scan line as QRgb, whatever format came
  // in.
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  auto map = std::make_unique<TZDataBitMap>();
  const int w = picture_.width(), h = picture_.height();
  map->AllocateDataInMemory(w, h, 3, dt24bit, true);
  for (int y = 0; y < h && y < map->DataHeight(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(picture_.constScanLine(y));
    std::uint8_t* d = map->Rows()[std::size_t(y)];
    for (int x = 0; x < w; ++x, d += 3) {
      // The map stores its three bytes per pixel as blue, green, red.
      d[0] = std::uint8_t(qBlue(s[x]));
      d[1] = std::uint8_t(qGreen(s[x]));
      d[2] = std::uint8_t(qRed(s[x]));
    }
  }
  // The box gets the new map before the next line frees the old one, so it never points at a
  // deleted map.
  box_->SetBitmap(map.get());
  map_ = std::move(map);
  box_->viewport()->update();
}

void TSimulationPictureView::Clear() {
  // Detached before map_ is reset, for the same reason as in SetPicture.
  box_->SetBitmap(nullptr);
  map_.reset();
  picture_ = QImage();
}

QSize TSimulationPictureView::ShownSize() const { return box_->viewport()->size(); }

QWidget* TSimulationPictureView::PointerTarget() const { return box_->viewport(); }

// Derives a dpi for each direction from the display values: 50 gives 76.2, so 76. A zero value
// returns false before any division and leaves both outputs as the caller set them.
bool SimulationSaveResolution(double displayWidthValue, double displayHeightValue, int& dpiX, int& dpiY) {
  if (displayWidthValue == 0 || displayHeightValue == 0) return false;
  dpiX = delphi::RoundInt(3810.0 / displayWidthValue);
  dpiY = delphi::RoundInt(3810.0 / displayHeightValue);
  return true;
}

std::string SimulationSaveFilters() {
  return "JPEG Bitmap (JPG)|*.jpg|TIFF Bitmap (TIF)|*.tif|PaintBrush (PCX)|*.pcx|Portable Network Graphics (PNG)|*.png|"
         "Windows Bitmap (BMP)|*.bmp|OS/2 Bitmap (BMP)|*.bmp|Targa Bitmap (TGA)|*.tga|Portable PixMap (PXM)|*.pxm|"
         "Portable PixMap (PPM)|*.ppm|Portable GreyMap (PGM)|*.pgm|Portable Bitmap (PBM)|*.pbm";
}

TSimulForm::TSimulForm(const TSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  translator_ = std::make_unique<TFormTranslator>("SimulForm");
  translator_->Add("Caption", "Simulation", [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  // Closing also deletes the form, so no pointer to it may be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  view_ = new TSimulationPictureView(this);
  // The order top, bottom, left, right matters: the hair lines and the inversion below address the
  // rulers by index, 0 and 1 for x, 2 and 3 for y.
  rulers_[0] = new TRSRulerBox(TRulerDir::rdTop, this);
  rulers_[1] = new TRSRulerBox(TRulerDir::rdBottom, this);
  rulers_[2] = new TRSRulerBox(TRulerDir::rdLeft, this);
  rulers_[3] = new TRSRulerBox(TRulerDir::rdRight, this);
  grid->addWidget(rulers_[0], 0, 1);
  grid->addWidget(rulers_[2], 1, 0);
  grid->addWidget(view_, 1, 1);
  grid->addWidget(rulers_[3], 1, 2);
  grid->addWidget(rulers_[1], 2, 1);
  // Millimetres unless the density unit names one; the hair lines always show.
  const TRulerUnit units =
      RulerUnitsOfKnownDensityFactor(settings_.DensityUnitFactor).value_or(TRulerUnit::ruMilli);
  for (TRSRulerBox* r : rulers_) {
    r->SetUnits(units);
    r->SetHairLine(true);
  }
  // Ends are counted across the width, so only the top and bottom rulers run the other way.
  if (settings_.FirstEndAtRight) {
    rulers_[0]->SetInverted(true);
    rulers_[1]->SetInverted(true);
  }
  ApplyRulerScale();
  popup_ = new QMenu(this);
  QAction* save = popup_->addAction(QString());
  save->setObjectName("SauverLimage1_OLD");
  QAction* mail = popup_->addAction(QString());
  mail->setObjectName("Envoyerparemail1_OLD");
  // Both entries are created without text; these callbacks fill it in, keyed by object name, with
  // the French wording as the default.
  for (QAction* a : {save, mail})
    translator_->Add(a->objectName().toStdString(), a == save ? "&Sauver L'image" : "Envoyer par e-mail",
                     [a](const std::string& t) { a->setText(QString::fromStdString(t)); });
  translator_->Attach();
  connect(save, &QAction::triggered, this, [this] { SaveImageClick(); });
  connect(view_, &TSimulationPictureView::PointerMoved, this, [this](int x, int y) {
    rulers_[0]->SetHairLinePos(x);
    rulers_[1]->SetHairLinePos(x);
    rulers_[2]->SetHairLinePos(y);
    rulers_[3]->SetHairLinePos(y);
  });
  connect(view_, &TSimulationPictureView::Pressed, this, [this](QPoint at) { popup_->popup(at); });
  connect(view_, &TSimulationPictureView::WheelTurned, this, [this](int notches) {
    // Only the count is kept here; the picture is not rescaled. Whoever set OnZoomChanged acts on
    // the new total.
    zoomSteps_ += notches;
    if (OnZoomChanged) OnZoomChanged();
  });
  connect(view_, &TSimulationPictureView::ScaleChanged, this, [this](double scale) {
    // A scale of zero or less counts as 1, so the rulers do not collapse.
    zoom_ = scale > 0 ? scale : 1.0;
    ApplyRulerScale();
  });
  SimulationFormOpen = true;
  SimulForm = this;
  resize(300, 300);
}

TSimulForm::~TSimulForm() {
  // Only the registered form clears the globals, so destroying an older one does not unregister
  // its successor. After a normal close the pointer is already null; this serves a form destroyed
  // without being closed.
  if (SimulForm == this) {
    SimulForm = nullptr;
    SimulationFormOpen = false;
  }
}

void TSimulForm::closeEvent(QCloseEvent* event) {
  view_->Clear();
  dib_.Clear();
  // The next run is no longer the user's redraw of this one.
  SimulationBufferCache::Clear();
  SimulationFormOpen = false;
  // Qt deletes a form closed this way later, from the event loop, so the pointer is cleared now
  // rather than left to the destructor.
  if (SimulForm == this) SimulForm = nullptr;
  // The MDI frame goes with the form.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setAttribute(Qt::WA_DeleteOnClose);
  event->accept();
}

void TSimulForm::SetRulerScale(double pixelsPerMm) {
  pixelsPerMm_ = pixelsPerMm;
  ApplyRulerScale();
}

// The rulers measure the fabric: the box's zoom stretches them too.
void TSimulForm::ApplyRulerScale() {
  // At 4 pixels per millimetre and a zoom of 0.5, a millimetre takes 2 pixels on the rulers.
  for (TRSRulerBox* r : rulers_) r->SetPixelsPerMillimetre(pixelsPerMm_ * zoom_);
}

// Accepts only a valid 32-bit picture. Anything else empties the view and leaves dib_ cleared, so
// there is nothing to save either.
void TSimulForm::SetPicture(const TDibImage& picture) {
  dib_.Clear();
  if (!picture.IsValid() || picture.GetBitCount() != 32) {
    view_->Clear();
    return;
  }
  const int w = picture.GetWidth(), h = picture.GetHeight();
  CreateDib32(dib_, w, h);
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    // Copied row by row through each image's own scan line pointer; at four bytes a pixel, w * 4
    // covers the whole row.
    std::memcpy(dib_.GetScanLine(y), picture.GetScanLine(y), std::size_t(w) * 4);
    std::memcpy(image.scanLine(y), picture.GetScanLine(y), std::size_t(w) * 4);
  }
  view_->SetPicture(image);
}

bool TSimulForm::SavePicture(const std::string& fileName) {
  int dpiX = 0, dpiY = 0;
  // Both values stay 0 when a display size is 0.
  SimulationSaveResolution(settings_.DisplayWidthValue, settings_.DisplayHeightValue, dpiX, dpiY);
  // Validity is tested first, so SaveDib32 is not called without a picture; both cases end in the
  // same message and false.
  if (!dib_.IsValid() || SaveDib32(fileName, dib_, dpiX, dpiY) != TPictureStatus::Ok) {
    UI().ShowMessage(ComposeLangText({"IDS_1125", fileName, "IDS_1126"}), TMsgKind::Error);
    return false;
  }
  return true;
}

void TSimulForm::SaveImageClick() {
  // Without a picture the command ends before any dialog opens; a cancelled dialog ends it quietly
  // too.
  if (!dib_.IsValid()) return;
  TFileDialogRequest request;
  request.Title = windowTitle().toStdString();
  request.Filter = SimulationSaveFilters();
  request.DefaultExt = "jpg";
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto file = UI().AskFileName(request);
  if (!file) return;
  // SavePicture reports its own failures; this catches what is thrown, since an exception must not
  // pass from a slot into Qt's event loop.
  try {
    SavePicture(*file);
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}
