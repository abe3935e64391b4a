// "Recherche dans les coloris existants": the colours of a reference range
// closest to a colour measured with another instrument, collected into a
// list of chosen colours that replaces the caller's list on OK.
#pragma once

#include <QDialog>
#include <QListWidget>

#include <functional>
#include <map>

#include <memory>
#include <optional>
#include <string>

#include "colour/ColorLib.h"
#include "colour/QTXColorLib.h"
#include "colourtools/CloseColourFinder.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

inline constexpr const char* CloseColourMimeType = "application/x-weave-close-colour";

// A check list of colours: swatches through the display profile, a red mark
// outside the printer's gamut, drags to its partner list only.
class TCloseColourList : public QListWidget {
  Q_OBJECT
public:
  TCloseColourList(const char* name, QWidget* parent);
  // The colour shown by row (set by the form).
  std::function<const TColorLib*(int row)> ColourAt;
  // A drop of the partner's selected entry.
  std::function<void()> DroppedFromPartner;
  QString PartnerName;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  bool Accepts(const QMimeData* data) const;
  QPoint pressed_;
  bool pressing_ = false;
};

class TCloseQTXColorsFinderForm : public QDialog {
  Q_OBJECT
public:
  // Texts in the given language (1 French … as the translation store numbers them), 0 for the active one.
  TCloseQTXColorsFinderForm(const TCloseFinderPaths& paths, int language = 0, QWidget* parent = nullptr);

  // Loads the wanted colour from a QTX file of exactly one colour (IDS_6 otherwise), then searches.
  bool LoadAskedColourFile(const std::string& fileName);
  void LoadAskedCol();
  void FindCloseColors();
  void AddColToChoice();
  void AddAllTicked();
  void RemColFromChoice();
  void ClearColChoisis();
  void LoadCLR();
  void SavCLR();
  void PrintListeProches();
  void PrintListeChoisis();

  TColorLibList& Chosen() { return chosen_; }
  const TColorLibList& Base() const { return base_; }
  const std::vector<int>& Results() const { return results_; }
  bool HasWanted() const { return wanted_.has_value(); }

  QSpinBox* MaxColours() const { return maxCount_; }
  QCheckBox* UseThreshold() const { return useThreshold_; }
  QDoubleSpinBox* Threshold() const { return threshold_; }
  QCheckBox* InsideGamut() const { return insideGamut_; }
  TCloseColourList* ResultList() const { return resultList_; }
  TCloseColourList* ChosenList() const { return chosenList_; }
  QLabel* WantedLabel() const { return wantedLabel_; }
  QLabel* SelectedLabel() const { return selectedLabel_; }
  QLabel* SelectedQtxLabel() const { return selectedQtxLabel_; }
  QLabel* ParamLabel() const { return paramLabel_; }
  QWidget* SelectedPanel() const { return selectedPanel_; }
  QPushButton* OkButton() const { return ok_; }
  QToolButton* Tool(const char* name) const;

  void RefreshLists();

private:
  void ShowDetails();
  void Select(bool chosenList, int row);
  void PrintColours(bool chosenList);
  QToolButton* AddTool(const char* name, const char* hint, void (TCloseQTXColorsFinderForm::*handler)());

  std::string Text(const char* key, const char* fallback) const;
  TCloseFinderPaths paths_;
  int language_ = 0;
  TQTXColorLib qtx_;
  TColorLibList base_, chosen_;
  std::vector<int> results_;
  std::optional<TSpectralCurveSingle> wanted_;
  float wantedLab_[3] = {0, 0, 0};
  // The entry last clicked: (chosen list?, row).
  std::optional<std::pair<bool, int>> selected_;

  QSpinBox* maxCount_ = nullptr;
  QCheckBox *useThreshold_ = nullptr, *insideGamut_ = nullptr;
  QDoubleSpinBox* threshold_ = nullptr;
  TCloseColourList *resultList_ = nullptr, *chosenList_ = nullptr;
  QLabel *wantedLabel_ = nullptr, *selectedLabel_ = nullptr, *selectedQtxLabel_ = nullptr, *paramLabel_ = nullptr;
  QLabel *baseName_ = nullptr, *qtxName_ = nullptr;
  QPushButton* wantedPanel_ = nullptr;
  QPushButton* selectedPanel_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
  std::map<std::string, QToolButton*> tools_;
};

// The whole dialog: the two library paths from the finder's settings file,
// the wanted colour asked at once, callerList's copies as the chosen list; on
// OK callerList holds copies of the chosen colours, otherwise it is unchanged.
// True on OK.
bool RunCloseColoursFinder(TColorLibList& callerList, int language, QWidget* parent = nullptr);
// Called with the form just before it runs modally (tests drive it there).
extern std::function<void(TCloseQTXColorsFinderForm&)> CloseColoursFinderShown;
