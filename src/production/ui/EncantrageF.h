// The creel loading table ("Encantrage"): a plan of the warping creel seen
// from above, each spindle showing the colour letter of its bobbin; saved
// and reopened as a creel file.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "production/ui/GridPrinter.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class TDM;
class TFormTranslator;

class TEncantrageForm : public QWidget {
  Q_OBJECT

public:
  TEncantrageForm(TDM& dm, QWidget* parent);
  ~TEncantrageForm() override;

  // Lays the table out for the current column count and asks the spindle count to use.
  void BuildTable();
  // ActValid: new column count from the spindle edit, then the table again.
  void Validate();
  bool SaveTo(const std::string& path);
  bool OpenFrom(const std::string& path);
  // Actexport: the table as a spreadsheet named after the fabric and its warp colourway.
  bool ExportTo(const std::string& path);
  // ActPrint: the print dialog, then the table; the pages printed.
  int Print();
  TGridPrintOptions PrintOptions() const;
  std::string SheetTitle() const;

  QTableWidget* Grid() const { return grid_; }
  int Columns() const { return columns_; }

private:
  void Layout();
  void SetCell(int row, int column, const QString& text, QColor colour, bool fixed);
  void SetName(const QString& name);
  // The texts a language change sets again: the side captions and the warning.
  void ShowTableTexts();

  TDM& dm_;
  int columns_;
  QTableWidget* grid_;
  QSpinBox* spindles_;
  QLineEdit* name_;
  QLabel* error_;
  bool repeatTooBig_ = false;
  std::unique_ptr<TFormTranslator> translator_;
};
