// The print-sheet choice: the templates of the print-sheet folder (and the
// ones the program ships) and the colourways to print, checked. OK leaves
// the chosen template in the run's ReportTemplateFile.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class TDM;
class TReportRun;

class TChoixImpForm : public QDialog {
  Q_OBJECT
public:
  TChoixImpForm(TDM& dm, TReportRun& run, QWidget* parent = nullptr);

  std::vector<bool> CheckedColourways() const;
  QListWidget* FileListBox1() const { return files_; }
  QListWidget* VARCBList() const { return colourways_; }
  QPushButton* OkBtn() const { return ok_; }
  void CheckAll(bool checked);

  // The folders listed: the print-sheet folder first; names already listed
  // are not listed twice.
  static std::vector<std::string> TemplateFiles(const std::string& printerFolder, const std::string& shippedFolder);

private:
  void OkBtnClick(bool accepted);
  TReportRun& run_;
  QListWidget* files_ = nullptr;
  QListWidget* colourways_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::vector<std::string> paths_;
};
