/*
 * Two modal dialogs used by the exports: one lets the user complete a proposed e-mail, the other
 * picks the fields of a table. Each builds its widgets in the constructor, and the caller runs it
 * and reads the answer only after acceptance. The widgets themselves hold the edited state, so the
 * answer is worked out from them on each call.
 */
#include "reports/ui/ReportExportDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/DataSet.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"

namespace {

// Fixes the form name under which this dialog's texts are looked up, so a key need only be unique
// within the form.
QString MailDialogText(const char* key, const char* french) {
  return QString::fromStdString(FormText("MailExportForm", key, french));
}

QString WizardDialogText(const char* key, const char* french) {
  return QString::fromStdString(FormText("ExportWizardForm", key, french));
}

}  // namespace

TMailExportForm::TMailExportForm(const TMailMessage& proposal, QWidget* parent) : QDialog(parent), proposal_(proposal) {
  setObjectName("MailExportForm");
  setWindowTitle(MailDialogText("Caption", "Envoyer les rapports par email"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  ToEdit = new QLineEdit(this);
  ToEdit->setObjectName("ToEdit");
  std::string to;
  // Recipients are shown on one line separated by "; ". Message() splits that line again, so the
  // separator must remain one that SplitMailAddresses understands.
  for (const auto& a : proposal.To) to += (to.empty() ? "" : "; ") + a;
  ToEdit->setText(QString::fromStdString(to));
  SubjectEdit = new QLineEdit(QString::fromStdString(proposal.Subject), this);
  SubjectEdit->setObjectName("SubjectEdit");
  MessageEdit = new QPlainTextEdit(QString::fromStdString(proposal.Body), this);
  MessageEdit->setObjectName("MessageEdit");
  std::string files;
  // Only the bare file names are shown; the full paths stay in proposal_.
  for (const auto& f : proposal.Attachments) files += (files.empty() ? "" : ", ") + ExtractFileName(f);
  auto* attached = new QLabel(QString::fromStdString(files), this);
  attached->setObjectName("AttachedFiles");
  attached->setWordWrap(true);
  form->addRow(MailDialogText("ToLabel", "Destinataires"), ToEdit);
  form->addRow(MailDialogText("SubjectLabel", "Sujet"), SubjectEdit);
  form->addRow(MailDialogText("AttachLabel", "Pièces jointes"), attached);
  form->addRow(MailDialogText("MessageLabel", "Message"), MessageEdit);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(MailDialogText("OkBtn", "Envoyer"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("OkBtn");
  buttons->addButton(MailDialogText("CancelBtn", "Annuler"), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  // accept is virtual, so this connection reaches the override below and its address checks,
  // although it names QDialog's method.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 360);
}

// Starts from the proposal, so whatever the dialog does not edit, such as the attachments, is
// passed on unchanged.
TMailMessage TMailExportForm::Message() const {
  TMailMessage m = proposal_;
  m.To = SplitMailAddresses(ToEdit->text().toStdString());
  m.Subject = SubjectEdit->text().toStdString();
  m.Body = MessageEdit->toPlainText().toStdString();
  return m;
}

// Checks the same message the caller will receive. With no recipient, or at the first incorrect
// address, it returns without calling the base method, so the dialog stays open with the focus on
// the recipients.
void TMailExportForm::accept() {
  const TMailMessage m = Message();
  if (m.To.empty()) {
    ToEdit->setFocus();
    return;
  }
  for (const auto& to : m.To)
    if (!IsMailAddress(to)) {
      UI().ShowMessage(MailDialogText("IDS_0", "Adresse email incorrecte : ").toStdString() + to, TMsgKind::Error);
      ToEdit->setFocus();
      return;
    }
  QDialog::accept();
}

// Adds one row for each field in the order of the table's definition, all ticked at first.
// CheckedFields returns row numbers as field indexes, so the list must not be sorted or filtered.
TExportWizardForm::TExportWizardForm(const TDataSet& table, QWidget* parent) : QDialog(parent) {
  setObjectName("ExportWizardForm");
  setWindowTitle(WizardDialogText("Caption", "Exportation de données parametrables"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(WizardDialogText("FieldsLabel", "Champs à exporter"), this));
  FieldList = new QListWidget(this);
  FieldList->setObjectName("FieldList");
  for (const auto& f : table.Def().Fields) {
    // Passing the list as parent appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(QString::fromStdString(f.Name), FieldList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // An item shows its box only once it has a check state, so this is needed besides the flag.
    item->setCheckState(Qt::Checked);
  }
  // The stretch factor gives the list the extra height when the dialog grows.
  layout->addWidget(FieldList, 1);
  auto* row = new QHBoxLayout;
  auto* all = new QPushButton(WizardDialogText("CheckAllBtn", "Tout cocher"), this);
  all->setObjectName("CheckAllBtn");
  auto* none = new QPushButton(WizardDialogText("UncheckAllBtn", "Tout décocher"), this);
  none->setObjectName("UncheckAllBtn");
  connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
  row->addWidget(all);
  row->addWidget(none);
  row->addStretch(1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(WizardDialogText("OkBtn", "Suivant"), QDialogButtonBox::AcceptRole)->setObjectName("OkBtn");
  buttons->addButton(WizardDialogText("CancelBtn", "Annuler"), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(360, 480);
}

// Indexes come out in ascending order: with four fields and the second unticked, the result is 0,
// 2, 3. It is empty when nothing is ticked, and the dialog can still be accepted then.
std::vector<int> TExportWizardForm::CheckedFields() const {
  std::vector<int> out;
  for (int i = 0; i < FieldList->count(); ++i)
    if (FieldList->item(i)->checkState() == Qt::Checked) out.push_back(i);
  return out;
}

// Serves both buttons and overwrites every row's state, including ticks set by hand.
void TExportWizardForm::CheckAll(bool on) {
  for (int i = 0; i < FieldList->count(); ++i) FieldList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
