// The picker's small dialogs: the nearest library colours, the gradient
// settings and the colour-sheet template choice.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "colour/ColorLib.h"

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class TCPickerForm;

class TFindColorForm : public QDialog {
  Q_OBJECT
public:
  explicit TFindColorForm(TCPickerForm& picker);

  QSpinBox* NBColorEdit() const { return count_; }
  QDoubleSpinBox* DEmaxEdit() const { return deMax_; }
  QCheckBox* UseDeltaEThresholdCB() const { return useThreshold_; }
  QCheckBox* GamutCB() const { return gamut_; }
  QCheckBox* ShowDECB() const { return showDE_; }
  QListWidget* FindListBox() const { return list_; }
  QPushButton* FindBtn() const { return find_; }
  QPushButton* OkBtn() const { return ok_; }
  QPushButton* PrintBtn() const { return print_; }
  QWidget* PanelColor() const { return panel_; }
  const std::vector<std::int32_t>& Found() const { return found_; }

  void Search();
  // OK: offers the selected result to the picker, then closes.
  void Accept();
  void SetAllChecked(bool on);
  // "Imprimer": checks the found colours in the library list, only those, and prints the library sheet.
  void PrintFound();

private:
  TCPickerForm& picker_;
  float lab_[3] = {0, 0, 0};
  std::vector<std::int32_t> found_;
  TColorLibList results_;
  QSpinBox* count_ = nullptr;
  QDoubleSpinBox* deMax_ = nullptr;
  QCheckBox *useThreshold_ = nullptr, *gamut_ = nullptr, *showDE_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton *find_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr, *print_ = nullptr;
  QWidget* panel_ = nullptr;
};

// Which of L, a, b vary along the gradient and by what step.
class TDegradeForm : public QDialog {
  Q_OBJECT
public:
  explicit TDegradeForm(TCPickerForm& picker);
  QCheckBox* LCB() const { return l_; }
  QCheckBox* aCB() const { return a_; }
  QCheckBox* bCB() const { return b_; }
  QDoubleSpinBox* DispersiteEdit() const { return step_; }
  QPushButton* OkButton() const { return ok_; }

protected:
  void done(int result) override;

private:
  void UpdateOk();
  TCPickerForm& picker_;
  QCheckBox *l_ = nullptr, *a_ = nullptr, *b_ = nullptr;
  QDoubleSpinBox* step_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
};

// The colour-sheet template choice: the report templates of the user's
// colour-sheet folder. Both buttons keep the selected file in
// ColourSheetTemplateFile; OK closes with OK, "Standard" with Cancel.
class TChoixImpFormColor : public QDialog {
  Q_OBJECT
public:
  explicit TChoixImpFormColor(const std::string& folder, QWidget* parent = nullptr);
  // The documents folder's "Vexa/ZE-Vozo/".
  static std::string TemplateFolder(const std::string& documentsFolder);
  bool HasTemplates() const { return !paths_.empty(); }
  QListWidget* FileListBox1() const { return files_; }
  QPushButton* OkBtn() const { return ok_; }
  QPushButton* StandardBtn() const { return standard_; }

private:
  void Choose(int result);
  QListWidget* files_ = nullptr;
  QPushButton *ok_ = nullptr, *standard_ = nullptr;
  std::vector<std::string> paths_;
};

// The template the last choice kept; empty for the built-in sheet.
extern std::string ColourSheetTemplateFile;
