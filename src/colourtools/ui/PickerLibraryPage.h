// The picker's "Bibliothèque" and "Gamme de couleurs" pages.
#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "colourtools/PickerLibrary.h"

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QMenu;
class QSpinBox;
class QToolButton;
class TCPickerForm;

class TPickerLibraryPage : public QWidget {
  Q_OBJECT
public:
  TPickerLibraryPage(TCPickerForm& form, QWidget* parent = nullptr);

  QListWidget* List() const { return list_; }
  // Caption ("Ajouter", "Renommer", ...) to its button.
  QToolButton* Button(const std::string& caption) const;
  QMenu* PopupMenu() const { return menu_; }
  TPickerLibrary& Library() { return library_; }

  void Fill();
  void UpdateEnabling();
  std::vector<bool> Checked() const;
  void SetChecked(const std::vector<bool>& checked);
  // Double click: takes the selected entry into the picker.
  void TakeSelected();

  void AddCurrent();
  void RenameSelected();
  void DeleteEntries();
  void CopyEntries();
  void CutEntries();
  void PasteEntries();
  void SortByName();
  void SortByHue();
  void FindName();
  void NewLibrary();
  void OpenLibrary();
  void SaveLibrary();
  void SaveLibraryAs();
  void NearestChartCode();
  // The colour sheets and the multi-instrument search.
  void PrintSheet();
  void PrintGradient();
  void CustomiseSheet();
  void MultiInstrumentSearch();
  // The colours the multi-instrument search hands back.
  TColorLibList& QtxColours() { return qtxColours_; }

private:
  QToolButton* AddButton(const char* caption, const char* hint, void (TPickerLibraryPage::*handler)());
  int Selected() const;

  TCPickerForm& form_;
  TPickerLibrary library_;
  QListWidget* list_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* nearestAction_ = nullptr;
  std::map<std::string, QToolButton*> buttons_;
  QWidget* bar_ = nullptr;
  TColorLibList qtxColours_;
};

// An HSV colour box: hue across, saturation up, value in its spin box (99 at start).
class TPickerHSVBox : public QWidget {
  Q_OBJECT
public:
  explicit TPickerHSVBox(QWidget* parent = nullptr);
  int Hue() const { return hue_; }
  int Saturation() const { return saturation_; }
  int Value() const { return value_; }
  void SetHSV(int hue, int saturation, int value);
  void RGB(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
  QSize sizeHint() const override { return {180, 100}; }

signals:
  void Changed();
  void Released();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void PickAt(const QPoint& p);
  int hue_ = 0, saturation_ = 0, value_ = 99;
};

class TPickerRangePage : public QWidget {
  Q_OBJECT
public:
  TPickerRangePage(TCPickerForm& form, QWidget* parent = nullptr);
  TPickerHSVBox* Box() const { return box_; }
  QSpinBox* ValueSpin() const { return valueSpin_; }
  QDoubleSpinBox* Threshold() const { return threshold_; }
  QListWidget* List() const { return list_; }
  QLabel* LabLabel() const { return label_; }
  QCheckBox* ShowDeltaE() const { return showDE_; }
  QWidget* Panel() const { return panel_; }
  const TColorLibList& Range() const { return range_; }
  // The box colour in Lab through the display profile.
  void BoxLab(float& L, float& a, float& b) const;
  // Refreshes the label and fills the range list.
  void RefreshRange();
  void TakeSelected();

private:
  void ShowBoxColour();

  TCPickerForm& form_;
  TColorLibList range_;
  TPickerHSVBox* box_ = nullptr;
  QSpinBox* valueSpin_ = nullptr;
  QDoubleSpinBox* threshold_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* label_ = nullptr;
  QCheckBox* showDE_ = nullptr;
  QWidget* panel_ = nullptr;
};
