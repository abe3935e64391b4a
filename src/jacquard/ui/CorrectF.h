// The float-correction dialog ("Correction automatique des flottés"): the
// floats of the card counted per warp and weft colour in four bar charts,
// the ends, picks and design colours to take or leave, and the two ways of
// cutting the floats longer than the point-paper form's limits. On OK it
// corrects the card and closes; the caller redraws the card.
#pragma once

#include <QDialog>
#include <array>

#include "jacquard/FloatSearch.h"

class QListWidget;
class QPushButton;
class QRadioButton;
class TBarChart;
class TDM;

class TCorrectForm : public QDialog {
  Q_OBJECT
 public:
  // hauteur, largeur: the longest runs allowed along an end and along a pick.
  TCorrectForm(TDM& dm, int hauteur, int largeur, QWidget* parent = nullptr);

  QListWidget* CouleurCB() const { return colours_; }
  QListWidget* LBChaine() const { return warp_; }
  QListWidget* LbTrame() const { return weft_; }
  // "Flottés chaine endroit", "... chaine envers", "... trame endroit", "... trame envers".
  TBarChart* Chart(int i) const { return charts_[std::size_t(i)]; }
  QRadioButton* Methode(int i) const { return methods_[std::size_t(i)]; }
  QPushButton* OkBtn() const { return ok_; }

  int GetWarpCodeCount() const;
  int GetWeftCodeCount() const;
  const TFloatCounts& Counts() const { return counts_; }
  void CountFloats();
  void MethodeRGClick();
  // Runs the chosen correction, then closes the dialog with OK.
  void okBtnClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FillCharts();
  TFloatCorrection Choices() const;

  TDM& dm_;
  int hauteur_, largeur_;
  QListWidget* colours_;
  QListWidget* warp_;
  QListWidget* weft_;
  std::array<TBarChart*, 4> charts_{};
  std::array<QRadioButton*, 2> methods_{};
  QPushButton* ok_;
  TFloatCounts counts_;
};

// A card colour of the current colourway as the lists and charts show it.
QColor WarpCodeColour(const TFabricDocument& d, int code);
QColor WeftCodeColour(const TFabricDocument& d, int code);
