// The dialogs of the report exports: the e-mail's recipients, subject and
// text, and the custom export's choice of fields.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "reports/ReportMail.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TDataSet;

class TMailExportForm : public QDialog {
public:
  TMailExportForm(const TMailMessage& proposal, QWidget* parent = nullptr);
  // The message as typed; the recipients split at commas and semicolons.
  TMailMessage Message() const;
  void accept() override;

  QLineEdit* ToEdit = nullptr;
  QLineEdit* SubjectEdit = nullptr;
  QPlainTextEdit* MessageEdit = nullptr;

private:
  TMailMessage proposal_;
};

class TExportWizardForm : public QDialog {
public:
  // Every field of the table, checked.
  TExportWizardForm(const TDataSet& table, QWidget* parent = nullptr);
  std::vector<int> CheckedFields() const;
  void CheckAll(bool on);

  QListWidget* FieldList = nullptr;
};
