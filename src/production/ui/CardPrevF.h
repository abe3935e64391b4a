// The card preview shown before a card is written: the card picture in a
// zoom view, turned so that the first pick stands at the bottom whatever the
// machine kind, with "OK" and "Annuler".
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class TDibImage;
class TZDataBitMap;
class TZBitmapControl;
class TZImageBox;

// A card picture's view as the card windows show it: from the top left, no
// border, the grid from a zoom of 4 up. Moving over a point of the picture
// calls showPosition with its hook and pick, both from 1, picks from the bottom.
void SetUpCardImage(TZBitmapControl& image, std::function<const TZDataBitMap*()> picture,
                    std::function<void(int hook, int pick)> showPosition);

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
