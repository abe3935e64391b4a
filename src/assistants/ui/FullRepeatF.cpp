#include "assistants/ui/FullRepeatF.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/BitmapStripFile.h"
#include "imaging/JpegStrips.h"
#include "platform/Errors.h"

namespace {

struct TRepeatFileRemover {
  std::string path;
  ~TRepeatFileRemover() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Divisors 1..8 read the first picture at 1/d, 16..128 the second at 16/d.
int RepeatPicture(int divisor) { return divisor >= 16 ? 1 : 0; }
int RepeatDenominator(int divisor) { return divisor >= 16 ? divisor / 16 : divisor; }

}  // namespace

std::vector<std::uint8_t> EncodeRepeatStripFile(const std::string& fileName, int quality) {
  TBitmapStripReader reader;
  reader.Open(fileName);
  const TBitmapStripInfo& info = reader.Info();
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

TFullRepeatView::TFullRepeatView(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setAutoFillBackground(true);
}

void TFullRepeatView::ApplyDivisor() {
  const int k = RepeatPicture(Divisor);
  int w = 0, h = 0;
  if (Ready[k] && JpegScaledSize(Jpeg[k], RepeatDenominator(Divisor), w, h)) virtual_ = QSize(w, h);
  UpdateBars();
  viewport()->update();
}

void TFullRepeatView::Click(Qt::KeyboardModifiers modifiers) {
  int next = Divisor;
  if (modifiers & Qt::ControlModifier) next = Divisor > 1 ? Divisor / 2 : 1;
  else if (modifiers & Qt::AltModifier) next = Divisor < MaxDivisor ? Divisor * 2 : MaxDivisor;
  if (next == Divisor) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Divisor = next;
  ApplyDivisor();
  QGuiApplication::restoreOverrideCursor();
}

void TFullRepeatView::UpdateBars() {
  const QSize page = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, virtual_.width() - page.width()));
  horizontalScrollBar()->setPageStep(page.width());
  verticalScrollBar()->setRange(0, std::max(0, virtual_.height() - page.height()));
  verticalScrollBar()->setPageStep(page.height());
}

void TFullRepeatView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
}

void TFullRepeatView::mouseReleaseEvent(QMouseEvent* event) { Click(event->modifiers()); }

void TFullRepeatView::paintEvent(QPaintEvent* event) {
  const int k = RepeatPicture(Divisor);
  if (!Ready[k] || Jpeg[k].empty()) return;
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QRect clip = event->rect().translated(scroll);
  if (clip.isEmpty()) return;
  TJpegRegion region;
  if (!DecodeJpegRegion(Jpeg[k], RepeatDenominator(Divisor), clip.left(), clip.top(), clip.width(), clip.height(),
                        region))
    return;
  const QImage image(region.Bgra.data(), region.Width, region.Height, region.Width * 4, QImage::Format_RGB32);
  QPainter painter(viewport());
  painter.drawImage(QPoint(region.Left, region.Top) - scroll, image);
}

TFullRepeatForm::TFullRepeatForm(QWidget* parent) : QWidget(parent), view_(new TFullRepeatView(this)) {
  setWindowTitle(QString::fromUtf8("Vue du rapport entier"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  FullRepeatForm = this;
}

TFullRepeatForm::~TFullRepeatForm() {
  if (FullRepeatForm == this) FullRepeatForm = nullptr;
}

bool TFullRepeatForm::LoadRepeatImageFile(const std::string& fileName, int renderMode) {
  TRepeatFileRemover remove{fileName};
  view_->MaxDivisor = 8;
  view_->Ready[0] = false;
  try {
    view_->Jpeg[0] = EncodeRepeatStripFile(fileName, renderMode == 101 ? 70 : 80);
  } catch (const std::exception&) {
    view_->Jpeg[0].clear();
    return false;
  }
  view_->Divisor = 1;
  view_->Ready[0] = true;
  view_->ApplyDivisor();
  return true;
}

bool TFullRepeatForm::LoadSecondRepeatImageFile(const std::string& fileName) {
  TRepeatFileRemover remove{fileName};
  view_->Ready[1] = false;
  view_->MaxDivisor = 128;
  try {
    view_->Jpeg[1] = EncodeRepeatStripFile(fileName, 90);
  } catch (const std::exception&) {
    view_->Jpeg[1].clear();
    return false;
  }
  view_->Ready[1] = true;
  return true;
}
