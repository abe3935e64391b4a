/*
 * Offers the report templates found in the printer folder and lets the user build a list of warp
 * and weft crossings. Crossings go straight into the caller's choice_ as they are picked, while
 * Selectedlist shows them as text, row for row in the order of choice_.Pairs. Each handler
 * therefore has to change both together. The template is handled differently: its path is looked
 * up from the selected row and written to the caller's string in OkBtnClick. Row changes in the
 * four lists lead to UpdateButtons, which enables the buttons.
 */
#include "assistants/ui/ChoixImpFBlanket.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "reports/ReportTemplate.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"

namespace {

std::string ChoixBlanketText(const char* key, const char* french) { return FormText("ChoixImpFormBlanket", key, french); }

QListWidget* ChoixBlanketList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  return list;
}

QPushButton* ChoixBlanketButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// The template string and the choice are kept as references and written to while the dialog runs,
// so both must outlive it.
TChoixImpFormBlanket::TChoixImpFormBlanket(TDM& dm, std::string& reportTemplateFile, TBlanketPrintChoice& choice,
                                           QWidget* parent)
    : QDialog(parent), dm_(dm), templateFile_(reportTemplateFile), choice_(choice) {
  setObjectName("ChoixImpFormBlanket");
  FollowLanguage(this, "ChoixImpFormBlanket", "Caption", "Choix de la fiche", "windowTitle");
  auto* box = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  FileListBox1 = ChoixBlanketList(this, "FileListBox1");
  ListeChaine = ChoixBlanketList(this, "ListeChaine");
  ListeTrame = ChoixBlanketList(this, "ListeTrame");
  Selectedlist = ChoixBlanketList(this, "Selectedlist");
  lists->addWidget(FileListBox1);
  lists->addWidget(ListeChaine);
  lists->addWidget(ListeTrame);
  auto* middle = new QVBoxLayout;
  ActSelect = ChoixBlanketButton(this, "ActSelect", ">");
  FollowLanguage(ActSelect, "ChoixImpFormBlanket", "ActSelect.Hint", "Sélectionner cette combinaison", "toolTip");
  ActRemove = ChoixBlanketButton(this, "ActRemove", "<");
  FollowLanguage(ActRemove, "ChoixImpFormBlanket", "ActRemove.Hint", "Enlever le croisement", "toolTip");
  middle->addStretch();
  middle->addWidget(ActSelect);
  middle->addWidget(ActRemove);
  middle->addStretch();
  lists->addLayout(middle);
  lists->addWidget(Selectedlist);
  box->addLayout(lists, 1);
  auto* buttons = new QHBoxLayout;
  TousBtn = ChoixBlanketButton(this, "TousBtn", "Tous");
  AucunBtn = ChoixBlanketButton(this, "AucunBtn", "Aucun");
  OkBtn = ChoixBlanketButton(this, "OkBtn", "OK");
  CancelBtn = ChoixBlanketButton(this, "CancelBtn", "Annuler");
  // The object name doubles as the translation key, so renaming a button here also changes which
  // text it looks up.
  for (auto [button, french] : {std::pair{TousBtn, "Tous"}, {AucunBtn, "Aucun"}, {OkBtn, "OK"}, {CancelBtn, "Annuler"}})
    FollowLanguage(button, "ChoixImpFormBlanket", button->objectName().toStdString(), french);
  OkBtn->setEnabled(false);
  buttons->addWidget(TousBtn);
  buttons->addWidget(AucunBtn);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  box->addLayout(buttons);

  const QDir dir(QString::fromStdString(dm.Settings.PrinterFolder));
  const auto entries = dir.entryInfoList({QString("*") + ReportTemplateExtension}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  // Only the file name is compared, without regard to case, so a template remembered from another
  // folder still matches a file of the same name here.
  const QString chosen = QString::fromStdString(ExtractFileName(templateFile_));
  bool found = false;
  for (const auto& e : entries) {
    // paths_ grows in step with FileListBox1, so a row number in the list is also the index of its
    // full path. OkBtnClick depends on this; sorting or filtering the list alone would return the
    // wrong template.
    paths_.push_back(e.absoluteFilePath().toStdString());
    FileListBox1->addItem(e.fileName());
    // The first match wins. An empty remembered name selects nothing.
    if (!found && !chosen.isEmpty() && e.fileName().compare(chosen, Qt::CaseInsensitive) == 0) {
      found = true;
      FileListBox1->setCurrentRow(FileListBox1->count() - 1);
      FileListBox1->scrollToItem(FileListBox1->currentItem());
    }
  }
  // A remembered template that is no longer in the folder is cleared in the caller's string at
  // once, before the user has answered.
  if (found) OkBtn->setEnabled(true);
  else templateFile_.clear();
  const TFabricDocument& d = dm.Doc();
  const QString col = QString::fromStdString(ChoixBlanketText("IDS_0", "Col : "));
  // Row i stands for colourway i in both lists, which lets ActSelectExecute pass row numbers on as
  // colourway indices. The clamp turns a negative count into empty lists and stops at
  // MaxColourways.
  for (int i = 0; i < std::clamp(d.ColourwayCount, 0, MaxColourways); ++i) {
    ListeChaine->addItem(col + QString::fromStdString(BlanketWarpName(d, i)));
    ListeTrame->addItem(col + QString::fromStdString(BlanketWeftName(d, i)));
  }
  // Each print starts from an empty list of crossings.
  choice_.Pairs.clear();

  connect(ActSelect, &QPushButton::clicked, this, [this] { ActSelectExecute(); });
  connect(ActRemove, &QPushButton::clicked, this, [this] { ActRemoveExecute(); });
  connect(TousBtn, &QPushButton::clicked, this, [this] { TousBtnClick(); });
  connect(AucunBtn, &QPushButton::clicked, this, [this] { AucunBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(true); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { OkBtnClick(false); });
  // Connected only after the lists are filled, so selecting the remembered template above triggers
  // nothing; the explicit UpdateButtons call below sets the starting state instead.
  for (QListWidget* l : {FileListBox1, ListeChaine, ListeTrame, Selectedlist})
    connect(l, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  UpdateButtons();
  resize(760, 420);
}

// Adds the visible text only. The caller must already have the pair in choice_, or the rows and
// choice_.Pairs drift apart.
void TChoixImpFormBlanket::AddLine(int warp, int weft) {
  const TFabricDocument& d = dm_.Doc();
  Selectedlist->addItem(QString::fromStdString(BlanketWarpName(d, warp) + " | " + BlanketWeftName(d, weft)));
}

void TChoixImpFormBlanket::UpdateButtons() {
  // A crossing needs a row in both lists; a current row of -1 means none is selected.
  ActSelect->setEnabled(ListeChaine->currentRow() >= 0 && ListeTrame->currentRow() >= 0);
  ActRemove->setEnabled(Selectedlist->currentRow() >= 0);
  if (FileListBox1->currentRow() >= 0 && Selectedlist->count() > 0) OkBtn->setEnabled(true);
}

void TChoixImpFormBlanket::ActSelectExecute() {
  const int w = ListeChaine->currentRow(), f = ListeTrame->currentRow();
  if (w < 0 || f < 0) return;
  // The pair is offered to choice_ first and shown only if accepted, so a refused crossing leaves
  // no line in Selectedlist.
  if (!choice_.Add(w, f)) {
    UI().ShowMessage(ChoixBlanketText("Full", "Au plus 100 croisements peuvent être imprimés."), TMsgKind::Warning);
    return;
  }
  AddLine(w, f);
  UpdateButtons();
}

void TChoixImpFormBlanket::ActRemoveExecute() {
  const int row = Selectedlist->currentRow();
  if (row < 0) return;
  // The row is read once beforehand because takeItem can move the current row. The same index
  // removes the pair and its line. takeItem hands the item over to the caller, hence the delete.
  choice_.Remove(row);
  delete Selectedlist->takeItem(row);
  UpdateButtons();
}

void TChoixImpFormBlanket::TousBtnClick() {
  Selectedlist->clear();
  // The list is rebuilt from whatever All left in Pairs, so it matches even when not everything
  // fitted. By the limit of 100 in the message, 10 colourways make 100 crossings and just fit,
  // while 11 make 121 and bring the warning.
  const bool whole = choice_.All(std::clamp(dm_.Doc().ColourwayCount, 0, MaxColourways));
  for (const auto& [w, f] : choice_.Pairs) AddLine(w, f);
  if (!whole) UI().ShowMessage(ChoixBlanketText("Full", "Au plus 100 croisements peuvent être imprimés."), TMsgKind::Warning);
  UpdateButtons();
}

void TChoixImpFormBlanket::AucunBtnClick() {
  choice_.Pairs.clear();
  Selectedlist->clear();
  UpdateButtons();
}

void TChoixImpFormBlanket::OkBtnClick(bool accepted) {
  const int row = FileListBox1->currentRow();
  // Without a selected row the caller receives an empty path. This runs before accept or reject,
  // so the string is already set when the modal call returns; the dialog's result alone tells OK
  // from Annuler.
  templateFile_ = row >= 0 && std::size_t(row) < paths_.size() ? paths_[std::size_t(row)] : std::string();
  if (accepted) accept();
  else reject();
}
