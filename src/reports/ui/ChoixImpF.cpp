/*
 * Lets the user pick one report template and tick the colourways to print. The constructor fills
 * both lists and preselects from the run's last template and the document's current colourway. The
 * chosen path goes back through the TReportRun reference, while the ticks stay in the dialog and
 * are read with CheckedColourways. Rows of files_ match the indexes of paths_, and colourway rows
 * match the 0-based colourway numbers, so neither list may be sorted or filtered on its own.
 */
#include "reports/ui/ChoixImpF.h"

#include <QDir>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Translation.h"
#include "reports/ReportRun.h"
#include "reports/ReportTemplate.h"
#include "frame/FormTranslator.h"

namespace {

QString ChoixText(const char* key, const char* french) {
  return QString::fromStdString(FormText("ChoixImpForm", key, french));
}

}  // namespace

// The lower-case file name is the key of the set, so a file in the first folder hides one of the
// same name in the second: with "Fiche" in the printer folder and "FICHE" in the shipped one, just
// the first path is returned. Names are sorted within a folder, not across the two.
std::vector<std::string> TChoixImpForm::TemplateFiles(const std::string& printerFolder, const std::string& shippedFolder) {
  std::vector<std::string> out;
  std::set<QString> names;
  for (const std::string& folder : {printerFolder, shippedFolder}) {
    // QDir takes an empty path as the working directory, so without this test an unset folder
    // would list whatever lies there.
    if (folder.empty()) continue;
    QDir dir(QString::fromStdString(folder));
    const auto entries = dir.entryInfoList({QString("*") + ReportTemplateExtension}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const auto& e : entries)
      if (names.insert(e.fileName().toLower()).second) out.push_back(e.absoluteFilePath().toStdString());
  }
  return out;
}

TChoixImpForm::TChoixImpForm(TDM& dm, TReportRun& run, QWidget* parent) : QDialog(parent), run_(run) {
  setObjectName("ChoixImpForm");
  setWindowTitle(ChoixText("Caption", "Choix de la fiche"));
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(ChoixText("Label1", "Fiches d'impression"), this));
  files_ = new QListWidget(this);
  files_->setObjectName("FileListBox1");
  left->addWidget(files_);
  lists->addLayout(left, 3);
  colourways_ = new QListWidget(this);
  colourways_->setObjectName("VARCBList");
  lists->addWidget(colourways_, 2);
  layout->addLayout(lists);
  auto* buttons = new QHBoxLayout;
  auto* all = new QPushButton(ChoixText("TousBtn", "Tous"), this);
  all->setObjectName("TousBtn");
  auto* none = new QPushButton(ChoixText("AucunBtn", "Aucun"), this);
  none->setObjectName("AucunBtn");
  ok_ = new QPushButton(ChoixText("OkBtn", "OK"), this);
  ok_->setObjectName("OkBtn");
  auto* cancel = new QPushButton(ChoixText("BitBtn1", "Annuler"), this);
  cancel->setObjectName("BitBtn1");
  buttons->addWidget(all);
  buttons->addWidget(none);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(560, 360);

  paths_ = TemplateFiles(dm.Settings.PrinterFolder, IncludeTrailingSlash(ResourcesFolder()) + "reports/");
  for (const auto& p : paths_) files_->addItem(QString::fromStdString(ExtractFileName(p)));
  const auto& d = dm.Doc();
  const std::string prefix = FormText("ChoixImpForm", "IDS_0", "Var : ");
  // The clamp gives one row even for a count of 0 and stops at MaxColourways.
  for (int i = 0; i < std::clamp(d.ColourwayCount, 1, MaxColourways); ++i) {
    // A colourway without a name is known by its number.
    const std::string& name = d.ColourwayWeftNames[std::size_t(i)];
    auto* item = new QListWidgetItem(QString::fromStdString(prefix + (name.empty() ? std::to_string(i + 1) : name)), colourways_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(i == d.CurrentColourway ? Qt::Checked : Qt::Unchecked);
  }
  // The last template, matched without regard to case, or forgotten.
  ok_->setEnabled(false);
  // Folders are left out of the comparison, so a template that now comes from the other folder
  // still matches.
  const QString last = QString::fromStdString(ExtractFileName(run_.ReportTemplateFile)).toLower();
  int found = -1;
  for (int i = 0; i < files_->count() && !last.isEmpty(); ++i)
    if (files_->item(i)->text().toLower() == last) found = i;
  if (found >= 0) {
    // The selection signal is connected further down, so this selection does not reach it and OK
    // is enabled by hand.
    files_->setCurrentRow(found);
    files_->scrollToItem(files_->item(found), QAbstractItemView::PositionAtTop);
    ok_->setEnabled(true);
  } else {
    run_.ReportTemplateFile.clear();
  }
  connect(files_, &QListWidget::itemSelectionChanged, this, [this] { ok_->setEnabled(!files_->selectedItems().isEmpty()); });
  connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
  connect(ok_, &QPushButton::clicked, this, [this] { OkBtnClick(true); });
  connect(cancel, &QPushButton::clicked, this, [this] { OkBtnClick(false); });
}

void TChoixImpForm::CheckAll(bool checked) {
  for (int i = 0; i < colourways_->count(); ++i) colourways_->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Entry i is the tick of colourway i. Nothing requires a tick, so the result may be all false.
std::vector<bool> TChoixImpForm::CheckedColourways() const {
  std::vector<bool> checked;
  for (int i = 0; i < colourways_->count(); ++i) checked.push_back(colourways_->item(i)->checkState() == Qt::Checked);
  return checked;
}

// Both buttons end here. The template is stored before the branch, so Cancel keeps the selection
// in the run too; the dialog result tells the two apart.
void TChoixImpForm::OkBtnClick(bool accepted) {
  const int row = files_->currentRow();
  // A list widget can have a current row with nothing selected, hence the separate selection test.
  if (row >= 0 && std::size_t(row) < paths_.size() && !files_->selectedItems().isEmpty())
    run_.ReportTemplateFile = paths_[std::size_t(row)];
  if (accepted && row >= 0) accept();
  else reject();
}
