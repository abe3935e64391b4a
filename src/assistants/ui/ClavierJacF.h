// "Séquence Crochets": the modal dialog that shows the hook-type table of the
// jacquard machine as a literal text, one letter per hook type, and writes a
// retyped text back into the table.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <vector>

class QAction;
class QPlainTextEdit;

class TClavierJacForm : public QDialog {
  Q_OBJECT
public:
  // hookTypes is the machine's table; it must outlive the dialog.
  explicit TClavierJacForm(std::vector<std::uint8_t>& hookTypes, QWidget* parent = nullptr);
  ~TClavierJacForm() override;

  QPlainTextEdit* Memo() const { return memo_; }
  QAction* Command(const char* name) const;

  void GetwarpsequenceClick();
  void setwarpsequenceClick();

private:
  std::vector<std::uint8_t>& hookTypes_;
  QPlainTextEdit* memo_ = nullptr;
};

extern QPointer<TClavierJacForm> ClavierJacForm;
