// The point-paper form's floating panel "Flottés": the longest runs allowed
// along an end ("Hauteur") and along a pick ("Largeur"), the warp and weft
// colours whose ends and picks are searched, the search of every float of
// the card, the walk from one float to the next and the automatic
// correction. The form draws the marks and moves its card view; the panel
// tells it when through the hooks below.
#pragma once

#include <QWidget>
#include <functional>

#include "jacquard/FloatSearch.h"

class QAction;
class QLabel;
class QListWidget;
class QSpinBox;
class TDM;

class TFloatsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TFloatsPanel(TDM& dm, QWidget* parent = nullptr);

  QSpinBox* HauteurEdit() const { return hauteur_; }
  QSpinBox* LargeurEdit() const { return largeur_; }
  QListWidget* LBWarp() const { return warp_; }
  QListWidget* LbWeft() const { return weft_; }
  QLabel* FloatPosLabel() const { return position_; }
  QAction* ActFindAllFloats() const { return findAll_; }
  QAction* ActShowFirstFlaot() const { return first_; }
  QAction* ActPreviousFloat() const { return previous_; }
  QAction* ActNextFloat() const { return next_; }
  QAction* ActLastfloat() const { return last_; }
  QAction* ActAutocorrectfloat() const { return correct_; }

  int Hauteur() const;
  int Largeur() const;
  // The checked colours of the two lists.
  TFloatFilter Filter() const;
  const TFloatNavigation& Navigation() const { return navigation_; }

  // The lists get one checked item per warp and weft colour of the card when
  // their sizes changed (as when the panel is shown).
  void RefillLists();
  void UpdateActions();

  void ActFindAllFloatsExecute();
  void ActShowFirstFlaotExecute();
  void ActPreviousFloatExecute();
  void ActNextFloatExecute();
  void ActLastfloatExecute();
  // The correction dialog with this panel's limits; after its OK, CardCorrected.
  void ActAutocorrectfloatExecute();

  // A limit or a check changed: the form removes the marks and draws them again.
  std::function<void()> MarksChanged;
  // The form centres its card view on the float (ShowCurrentFloat).
  std::function<void(const TFloatPos&)> ShowFloat;
  // The correction changed the card: the form redraws it.
  std::function<void()> CardCorrected;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ShowCurrentFloat();

  TDM& dm_;
  QSpinBox* hauteur_;
  QSpinBox* largeur_;
  QListWidget* warp_;
  QListWidget* weft_;
  QLabel* position_;
  QAction* findAll_;
  QAction* first_;
  QAction* previous_;
  QAction* next_;
  QAction* last_;
  QAction* correct_;
  TFloatNavigation navigation_;
};
