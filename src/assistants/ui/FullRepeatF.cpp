/*
 * Shows a whole fabric repeat from one or two JPEG pictures held in memory. Loading reads a bitmap
 * file strip by strip, encodes it and deletes the file. The view's Divisor then selects the
 * picture and its reduction, and Paint() decodes just the part in the window. Ready and Jpeg are
 * shared by the loader, the view and the image, and a picture is drawn only when both allow it.
 */
#include "assistants/ui/FullRepeatF.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/BitmapStripFile.h"
#include "imaging/JpegStrips.h"
#include "platform/Errors.h"
#include "frame/FormTranslator.h"

namespace {

// Removes the file when the scope ends, by return or by exception; an empty path removes nothing.
struct TRepeatFileRemover {
  std::string path;
  ~TRepeatFileRemover() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Divisors 1..8 read the first picture at 1/d, 16..128 the second at 16/d.
int RepeatPicture(int divisor) { return divisor >= 16 ? 1 : 0; }
// Keeps the decoder's reduction between 1 and 8: divisor 8 reads picture 0 at 1/8, 16 reads
// picture 1 at full size, and 128 reads it at 1/8.
int RepeatDenominator(int divisor) { return divisor >= 16 ? divisor / 16 : divisor; }

}  // namespace

std::vector<std::uint8_t> EncodeRepeatStripFile(const std::string& fileName, int quality) {
  TBitmapStripReader reader;
  reader.Open(fileName);
  const TBitmapStripInfo& info = reader.Info();
  // The row copies below count four bytes a pixel, so another depth cannot be accepted.
  if (info.BitsPerPixel != 32) throw EFileError("The full-repeat picture is not a 32-bit picture");
  const int w = info.Width, h = info.Height;
  std::vector<std::uint8_t> stored(std::size_t(info.RowBytes) * JpegStripRows);
  return EncodeJpegFromStrips(w, h, quality, [&](int top, int rows, std::uint8_t* bgra) {
    // The file's rows start at the bottom: the strip's lowest line is file row H - top - rows.
    reader.ReadRows(h - top - rows, rows, stored.data());
    for (int r = 0; r < rows; ++r)
      std::memcpy(bgra + std::size_t(r) * std::size_t(w) * 4, stored.data() + std::size_t(rows - 1 - r) * info.RowBytes,
                  std::size_t(w) * 4);
  });
}

void TFullRepeatImage::Paint() {
  TZBitmap& buffer = BackBuffer();
  const TRect& r = ParentRect();  // window pixels, inclusive
  for (int y = r.Top; y <= r.Bottom && y < buffer.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(buffer.Rows()[std::size_t(y)]);
    // Grey goes down first and remains wherever no picture covers it, including when none is ready
    // or decoding fails. The + 1 is there because the rectangle's right edge is inclusive.
    std::fill(row + r.Left, row + std::min(r.Right + 1, buffer.Width()), 0xFF808080u);
  }
  const int k = RepeatPicture(box_.Divisor);
  if (!box_.Ready[k] || box_.Jpeg[k].empty()) return;
  TJpegRegion region;
  // Subtracting Left and Top turns window pixels into picture pixels: scrolled 300 pixels to the
  // right, Left is -300 and window x 0 asks for picture x 300.
  if (!DecodeJpegRegion(box_.Jpeg[k], RepeatDenominator(box_.Divisor), r.Left - Left, r.Top - Top,
                        r.Right - r.Left + 1, r.Bottom - r.Top + 1, region))
    return;
  for (int y = 0; y < region.Height; ++y) {
    // The decoded region carries its own origin, so its place in the window is computed from that
    // and not from the area requested.
    const int wy = region.Top + Top + y, wx = region.Left + Left;
    if (wy < 0 || wy >= buffer.Height() || wx < 0) continue;
    const int n = std::min(region.Width, buffer.Width() - wx);
    if (n > 0)
      std::memcpy(buffer.Rows()[std::size_t(wy)] + std::size_t(wx) * 4,
                  region.Bgra.data() + std::size_t(y) * std::size_t(region.Width) * 4, std::size_t(n) * 4);
  }
}

TFullRepeatWindow::TFullRepeatWindow(TFullRepeatView& box) : image_(std::make_unique<TFullRepeatImage>(box)) {
  image_->SetZoomActive(false);
  image_->SetAutoToolbar(false);
  AddImageControl(image_.get());
}

TFullRepeatWindow::~TFullRepeatWindow() {
  // The view goes first, while the window it reports to is whole.
  image_.reset();
  controls_.clear();
}

// The window is built from *this before the base class exists, so the window and image
// constructors may only keep the reference, not use the view.
TFullRepeatView::TFullRepeatView(QWidget* parent)
    : TZScrollBox(std::make_unique<TFullRepeatWindow>(*this), parent) {
  Image().OnMouseUp = [this](TZComponent*, TMouseButton, TShiftState shift, int, int) {
    Qt::KeyboardModifiers m;
    if (shift & ssCtrl) m |= Qt::ControlModifier;
    if (shift & ssAlt) m |= Qt::AltModifier;
    Click(m);
  };
}

TFullRepeatView::~TFullRepeatView() = default;

// A picture smaller than the window is shown on grey: the view still
// covers the whole window, so that every pixel of it is painted.
void TFullRepeatView::FitImage() {
  TFullRepeatImage& image = Image();
  image.SetBounds(image.Left, image.Top, std::max(picture_.width(), viewport()->width()),
                  std::max(picture_.height(), viewport()->height()));
  // Sets the current scroll position again so that it is applied to the new bounds.
  Window().SetScrollPositions(Window().HorzPosition(), Window().VertPosition());
  ScrollStateChanged();
}

void TFullRepeatView::resizeEvent(QResizeEvent* event) {
  TZScrollBox::resizeEvent(event);
  // Runs after the base class, since the fit depends on the viewport's new size.
  FitImage();
}

void TFullRepeatView::ApplyDivisor() {
  const int k = RepeatPicture(Divisor);
  int w = 0, h = 0;
  // An unready or unreadable picture counts as 0 x 0, which leaves a plain grey view.
  if (!Ready[k] || !JpegScaledSize(Jpeg[k], RepeatDenominator(Divisor), w, h)) w = h = 0;
  picture_ = QSize(w, h);
  Window().SetScrollPositions(0, 0);
  FitImage();
  viewport()->update();
}

void TFullRepeatView::Click(Qt::KeyboardModifiers modifiers) {
  int next = Divisor;
  // Ctrl halves the divisor and enlarges the picture, Alt doubles it, and Ctrl wins when both are
  // held. At either limit nothing changes and no redraw is made.
  if (modifiers & Qt::ControlModifier) next = Divisor > 1 ? Divisor / 2 : 1;
  else if (modifiers & Qt::AltModifier) next = Divisor < MaxDivisor ? Divisor * 2 : MaxDivisor;
  if (next == Divisor) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Divisor = next;
  ApplyDivisor();
  QGuiApplication::restoreOverrideCursor();
}

TFullRepeatForm::TFullRepeatForm(QWidget* parent) : QWidget(parent), view_(new TFullRepeatView(this)) {
  translator_ = std::make_unique<TFormTranslator>("FullRepeatForm");
  translator_->Add("Caption", "Vue du rapport entier",
                   [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); });
  translator_->Attach();
  // Closing deletes the form, so it must be created with new; the destructor then clears the
  // global pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  FullRepeatForm = this;
}

TFullRepeatForm::~TFullRepeatForm() {
  if (FullRepeatForm == this) FullRepeatForm = nullptr;
}

bool TFullRepeatForm::Load(const std::string& fileName, int picture, int quality) {
  // The file is taken over: it is deleted whether or not the encoding succeeds. The reader is
  // local to the encoder and is gone before that.
  TRepeatFileRemover remove{fileName};
  error_.clear();
  try {
    view_->Jpeg[picture] = EncodeRepeatStripFile(fileName, quality);
    return true;
  } catch (const std::exception& e) {
    // A failure leaves an empty picture and its message in error_, so old data is not shown in its
    // place.
    view_->Jpeg[picture].clear();
    error_ = e.what();
  }
  return false;
}

bool TFullRepeatForm::LoadRepeatImageFile(const std::string& fileName, int renderMode) {
  // A new run replaces both pictures.
  view_->MaxDivisor = 8;
  // Both pictures are withdrawn before encoding starts, and divisors stop at 8 until a second
  // picture is loaded.
  view_->Ready[0] = view_->Ready[1] = false;
  view_->Jpeg[1].clear();
  if (!Load(fileName, 0, renderMode == 101 ? 70 : 80)) return false;
  view_->Divisor = 1;
  view_->Ready[0] = true;
  // Needs Ready[0] and the new divisor already set, since it takes the picture's size from them.
  view_->ApplyDivisor();
  return true;
}

bool TFullRepeatForm::LoadSecondRepeatImageFile(const std::string& fileName) {
  // Divisors 16 to 128 show grey until this is true again; the first picture remains usable
  // meanwhile.
  view_->Ready[1] = false;
  view_->MaxDivisor = 128;
  if (!Load(fileName, 1, 90)) return false;
  view_->Ready[1] = true;
  return true;
}
