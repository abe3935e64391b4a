/*
 * Shows a table's blob field as a repeated or stretched greyscale picture and takes clipboard
 * pictures back into the field. The table's watcher calls DataChange, which drops the picture and,
 * with AutoDisplay on, has LoadPicture decode the blob anew; paintEvent draws what picture_ and
 * loaded_ hold. Cut and paste go the other way: CanEdit puts the table into an editing state,
 * picture_ is changed, and WriteField stores it while writing_ keeps the watcher quiet.
 */
#include "catalogue/ui/DBTileImage.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "document/DataSet.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeavePicture.h"
#include "platform/UserInterface.h"

namespace {

QImage FieldImage(const TBytes& blob) {
  TZDataBitMap w;
  if (blob.empty() || !LoadWeavePicture(blob, -1, -1, w)) return {};
  // Rows are copied one by one because QImage pads each scan line to a multiple of four bytes: a
  // weave 5 wide has lines of 8 bytes, so one block copy would shift the rows.
  QImage img(w.Width(), w.Height(), QImage::Format_Grayscale8);
  for (int y = 0; y < w.Height(); ++y) std::copy_n(w.Rows()[std::size_t(y)], w.Width(), img.scanLine(y));
  return img;
}

TBytes ImageBytes(const QImage& image) {
  // The weave rows take one byte per pixel, so colours are reduced to grey before the copy.
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  TZDataBitMap w;
  AllocateWeave(w, grey.width(), grey.height());
  for (int y = 0; y < grey.height(); ++y) std::copy_n(grey.constScanLine(y), grey.width(), w.Rows()[std::size_t(y)]);
  return WeavePictureBytes(w);
}

}  // namespace

std::vector<QRect> TileRects(QSize control, QSize picture, int zoom) {
  std::vector<QRect> rects;
  if (picture.width() <= 0 || picture.height() <= 0) return rects;
  const int z = std::max(zoom, 1);
  const int tw = picture.width() * z, th = picture.height() * z;
  // For a 105 x 105 control and a 10 x 8 picture at zoom 3 a tile is 30 x 24, nx is 3 and ny is 4:
  // columns at 0, 30, 60, 90 and rows from 0 to 96, 20 tiles. The loops go one past the whole
  // tiles to get the cut ones; the test inside drops that extra when the size divides evenly.
  const int nx = control.width() / tw, ny = control.height() / th;
  for (int i = 0; i <= ny; ++i)
    for (int j = 0; j <= nx; ++j)
      if (j * tw < control.width() && i * th < control.height()) rects.emplace_back(j * tw, i * th, tw, th);
  return rects;
}

TDBTileImage::TDBTileImage(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
  SetBorderSingle(true);
  resize(105, 105);
}

TDBTileImage::~TDBTileImage() {
  // The watcher holds this control's address, so it must be gone before the control is.
  if (table_) table_->RemoveWatcher(watcher_);
}

void TDBTileImage::SetDataSet(TDataSet* table) {
  if (table_) table_->RemoveWatcher(watcher_);
  table_ = table;
  watcher_ = table ? table->AddWatcher([this](TDataSet&) {
    if (!writing_) DataChange();
  })
                   : 0;
  DataChange();
}

void TDBTileImage::SetBorderSingle(bool single) {
  setFrameStyle(single ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TDBTileImage::SetZoom(int zoom) {
  if (zoom == zoom_) return;
  zoom_ = zoom;
  update();
}

void TDBTileImage::DataChange() {
  picture_ = QImage();
  loaded_ = false;
  if (AutoDisplay) LoadPicture();
  update();
}

void TDBTileImage::LoadPicture() {
  if (loaded_) return;
  if (table_ && table_->Active() && !table_->IsEmpty()) {
    const int f = table_->FieldIndex(DataField);
    // For a field that is no blob loaded_ stays false, so paintEvent shows the field's label; a
    // missing field or an empty table counts as loaded, with nothing to draw.
    if (f >= 0 && !IsBlobType(table_->Def().Fields[std::size_t(f)].Type)) return;
    if (f >= 0) picture_ = FieldImage(table_->AsBytes(f));
  }
  loaded_ = true;
  update();
}

// The question has an effect: a browsing table is put into edit. PasteFromClipboard therefore asks
// it last, and WriteField relies on its yes for a table that is not null.
bool TDBTileImage::CanEdit() {
  if (ReadOnly || !table_ || !table_->Active() || table_->ReadOnly || table_->FieldIndex(DataField) < 0) return false;
  if (table_->State() == TDataSetState::Browse) table_->Edit();
  return table_->State() == TDataSetState::Edit || table_->State() == TDataSetState::Insert;
}

void TDBTileImage::WriteField() {
  writing_ = true;
  if (picture_.isNull()) table_->SetNull(table_->FieldNumber(DataField));
  else table_->SetValue(DataField, ImageBytes(picture_));
  writing_ = false;
  update();
}

void TDBTileImage::CopyToClipboard() {
  if (!picture_.isNull()) QApplication::clipboard()->setImage(picture_);
}

void TDBTileImage::CutToClipboard() {
  if (!CanEdit()) return;
  CopyToClipboard();
  picture_ = QImage();
  loaded_ = true;
  WriteField();
}

void TDBTileImage::PasteFromClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasImage() || !CanEdit()) return;
  picture_ = qvariant_cast<QImage>(data->imageData());
  loaded_ = true;
  WriteField();
}

void TDBTileImage::paintEvent(QPaintEvent* e) {
  ++paints_;
  QPainter p(this);
  const QRect area = contentsRect();
  p.fillRect(area, palette().color(QPalette::Base));
  if (loaded_) {
    if (!picture_.isNull() && picture_.width() > 0 && picture_.height() > 0) {
      p.setClipRect(area);
      if (Stretch) {
        p.drawImage(area, picture_);
      } else {
        // The tiles are counted from 0,0 and moved inside the frame; the clip cuts the last column
        // and row.
        for (const QRect& r : TileRects(area.size(), picture_.size(), zoom_))
          p.drawImage(r.translated(area.topLeft()), picture_);
      }
      p.setClipping(false);
      if (hasFocus()) {
        p.setPen(palette().color(QPalette::WindowText));
        // A one-pixel pen draws one past the width and height, hence the -1.
        p.drawRect(area.adjusted(0, 0, -1, -1));
      }
    }
  } else {
    std::string label = objectName().toStdString();
    if (table_) {
      const int f = table_->FieldIndex(DataField);
      if (f >= 0) {
        const auto& def = table_->Def().Fields[std::size_t(f)];
        label = def.DisplayLabel.empty() ? def.Name : def.DisplayLabel;
      }
    }
    p.setPen(palette().color(QPalette::Text));
    p.drawText(area, Qt::AlignCenter, QString::fromStdString("(" + label + ")"));
    if (hasFocus()) p.drawRect(area.adjusted(0, 0, -1, -1));
  }
  // The base class paints the frame with a painter of its own, so this one has to end first.
  p.end();
  QFrame::paintEvent(e);
}

void TDBTileImage::keyPressEvent(QKeyEvent* e) {
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  if ((shift && e->key() == Qt::Key_Insert) || (ctrl && e->key() == Qt::Key_V)) PasteFromClipboard();
  else if ((ctrl && e->key() == Qt::Key_Insert) || (ctrl && e->key() == Qt::Key_C)) CopyToClipboard();
  else if ((shift && e->key() == Qt::Key_Delete) || (ctrl && e->key() == Qt::Key_X)) CutToClipboard();
  else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) LoadPicture();
  else if (e->key() == Qt::Key_Escape) {
    // The field's old value again.
    if (table_ && table_->State() != TDataSetState::Browse) table_->Cancel();
    DataChange();
  } else QFrame::keyPressEvent(e);
}

void TDBTileImage::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  QFrame::mousePressEvent(e);
}

void TDBTileImage::mouseDoubleClickEvent(QMouseEvent* e) {
  LoadPicture();
  QFrame::mouseDoubleClickEvent(e);
  emit DoubleClicked();
}

void TDBTileImage::focusInEvent(QFocusEvent* e) {
  QFrame::focusInEvent(e);
  update();
}

void TDBTileImage::focusOutEvent(QFocusEvent* e) {
  QFrame::focusOutEvent(e);
  update();
}
