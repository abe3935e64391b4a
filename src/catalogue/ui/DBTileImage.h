// The picture of a blob field of a table's current record, repeated over the
// control like tiles, each enlarged by a whole zoom, so that a weave of one
// pixel per end and pick reads as a piece of fabric; or stretched once over
// the control. A bitmap pasted from the clipboard goes back into the field.
#pragma once

#include <QFrame>
#include <QImage>
#include <string>
#include <vector>

class TDataSet;

// The tiles of a picture of the given size in a control: columns and rows
// from 0 to control size div (picture size x zoom), the last ones cut by the
// edge. A zoom below 1 counts as 1; an empty picture has none.
std::vector<QRect> TileRects(QSize control, QSize picture, int zoom);

class TDBTileImage : public QFrame {
  Q_OBJECT
public:
  explicit TDBTileImage(QWidget* parent = nullptr);
  ~TDBTileImage() override;

  void SetDataSet(TDataSet* table);
  TDataSet* DataSet() const { return table_; }
  std::string DataField;
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  bool Stretch = false;
  bool AutoDisplay = true;
  void SetBorderSingle(bool single);
  bool ReadOnly = false;

  // Takes the field's picture when none is loaded.
  void LoadPicture();
  bool PictureLoaded() const { return loaded_; }
  const QImage& Picture() const { return picture_; }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // The record moved or the field changed.
  void DataChange();
  int PaintCount() const { return paints_; }

signals:
  void DoubleClicked();

protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  QSize sizeHint() const override { return {105, 105}; }

private:
  bool CanEdit();
  void WriteField();
  TDataSet* table_ = nullptr;
  int watcher_ = 0;
  int zoom_ = 1;
  QImage picture_;
  bool loaded_ = false;
  bool writing_ = false;
  int paints_ = 0;
};
