// The card preview shown before a card is written: the card picture in a
// zoom view, turned so that the first pick stands at the bottom whatever the
// machine kind, with "OK" and "Annuler".
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class TDibImage;
class TZDataBitMap;
class TZImageBox;

class TCardPreviewForm : public QDialog {
  Q_OBJECT
public:
  explicit TCardPreviewForm(QWidget* parent = nullptr);
  ~TCardPreviewForm() override;

  // kind: "BMP", "JC3", "JC4", "JC5", "Bonas" or "ACTROM". All but "BMP" are
  // mirrored top to bottom; "Bonas", "JC5" and "ACTROM" also complemented.
  void ShowCard(const TDibImage& picture, const std::string& kind);
  // The picture as shown: one byte a pixel, the card's palette index.
  TZDataBitMap* Preview() const { return preview_.get(); }

protected:
  void showEvent(QShowEvent* e) override;

private:
  TZImageBox* box_ = nullptr;
  QLabel* label_ = nullptr;
  std::unique_ptr<TZDataBitMap> preview_;
};
