// The point-paper window's two modal dialogs: which lats to remove from
// which lines ("Suppression de trames"), and where to insert how many rows or
// columns of which colour ("Insertion de bandes"). They hand their values
// back through the exchange variables below.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

class QListWidget;
class QSpinBox;

extern int PickRemovalFirstLine, PickRemovalLastLine;
extern int BandInsertMaxRow, BandInsertMaxColumn;
extern bool BandInsertRows;
extern int BandInsertAfterRow, BandInsertRowCount, BandInsertAfterColumn, BandInsertColumnCount, BandInsertFillColour;

// The removal list's items: "Trame k  (letter)" for lats 1..latCodes.
std::vector<std::string> WeftRemovalItems(int latCodes, const std::array<std::string, 256>& letters);

class TRemoveitemFromMECForm : public QDialog {
  Q_OBJECT
public:
  TRemoveitemFromMECForm(const std::vector<std::string>& items, int lines, QWidget* parent = nullptr);
  QListWidget* ItemListBox() const { return list_; }
  QSpinBox* StartEdit() const { return start_; }
  QSpinBox* EndEdit() const { return end_; }
  // Sets the exchange variables and the lats' mask from the dialog.
  void OkBtnClick(std::array<bool, 16>& latMask);

private:
  QListWidget* list_;
  QSpinBox* start_;
  QSpinBox* end_;
};

class TInsertMECForm : public QDialog {
  Q_OBJECT
public:
  // colours: the design's colours, the fill colour's limit.
  TInsertMECForm(int colours, QWidget* parent = nullptr);
  QSpinBox* AfterRangee() const { return afterRow_; }
  QSpinBox* NBRangee() const { return rows_; }
  QSpinBox* AfterColonne() const { return afterColumn_; }
  QSpinBox* NBColonne() const { return columns_; }
  QSpinBox* FillColor() const { return fill_; }
  void ValidRangeeClick();
  void ValidColonneClick();

private:
  QSpinBox* afterRow_;
  QSpinBox* rows_;
  QSpinBox* afterColumn_;
  QSpinBox* columns_;
  QSpinBox* fill_;
};
