// The small themed speed button of the thumbnail views' two view buttons:
// it tracks the mouse for its hot look and draws its black glyph over the
// themed face.
#pragma once

#include <QImage>
#include <QToolButton>

class TTBXButt : public QToolButton {
  Q_OBJECT
 public:
  explicit TTBXButt(QWidget* parent = nullptr);
  // Black pixels of the glyph show black; the others let the face through.
  void SetGlyph(const QImage& glyph);
  bool ViewFocus = false;
  bool Hot() const { return hot_; }

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage glyph_;
  bool hot_ = false;
};

// The glyphs "XPVIEWTHUMBS" and "XPVIEWDETAIL".
QImage ThumbsViewGlyph();
QImage DetailViewGlyph();
