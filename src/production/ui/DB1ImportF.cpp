/*
 * Converts a set of DB1 cards in one run, using a chosen fabric file as the model. Each folder has
 * a setter that updates its field and, for the models and cards, refills the list; the
 * constructor, typing and the browse button all go through these setters. Picking a model shows
 * its stored preview and enables the conversion. Convert then gathers the ticked cards, checks the
 * destination and reports the refused cards at the end.
 */
#include "production/ui/DB1ImportF.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/DM.h"
#include "document/formats/FabricFileReader.h"
#include "imaging/DibImage.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/DB1BatchImport.h"
#include "frame/ActionGuard.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// The preview picture stored in a fabric file, or a null image.
QImage StoredPreview(const TDM& dm, const std::string& fileName) {
  auto bytes = ReadFileBytes(fileName, std::uint64_t(1) << 30);
  if (!bytes) return {};
  // The whole fabric file is read to reach its preview. A reader that throws on a damaged file
  // ends as a null image, the same as a file without a preview, so callers need just one test.
  try {
    TFabricFileEnvironment env;
    env.DefaultYarnFolder = dm.Settings.DefaultYarnFolder;
    TFabricFileContent content;
    content.Doc = std::make_unique<TFabricDocument>(1);
    TFabricFileReader reader(*bytes, env);
    reader.Read(content);
    std::vector<std::uint8_t> bmp;
    if (!content.Preview || !content.Preview->SaveToBitmap(bmp)) return {};
    // The image is decoded into its own memory, so the local buffer may go when the function
    // returns.
    return QImage::fromData(bmp.data(), int(bmp.size()), "BMP");
  } catch (const std::exception&) {
    return {};
  }
}

// Builds an edit field with a browse button. Both report the folder through changed, and the
// browse button does not fill the field itself: the callback has to do that. The setters' setText
// does not raise editingFinished, so no loop arises.
QLineEdit* FolderRow(QVBoxLayout* box, const char* name, QWidget* owner, const std::function<void(const QString&)>& changed) {
  auto* row = new QHBoxLayout;
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  auto* browse = new QPushButton("...");
  QObject::connect(edit, &QLineEdit::editingFinished, owner, [edit, changed] { changed(edit->text()); });
  QObject::connect(browse, &QPushButton::clicked, owner, [edit, changed] {
    TFileDialogRequest r;
    r.Title = FormText("DB1Importer", "FolderTitle", "Dossier");
    r.Folder = edit->text().toStdString();
    // The answer may be a folder or a file in it: a folder is taken as it is, while "/cards/a.db1"
    // gives "/cards".
    if (auto f = UI().AskFileName(r)) changed(QString::fromStdString(DirectoryExists(*f) ? *f : ExtractFileDir(*f)));
  });
  row->addWidget(edit, 1);
  row->addWidget(browse);
  box->addLayout(row);
  return edit;
}

}  // namespace

TDB1Importer::TDB1Importer(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
  setObjectName("DB1Importer");
  FollowLanguage(this, "DB1Importer", "Caption", "Importation de carton DB1", "windowTitle");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* top = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  auto* all = Following(new QPushButton, "DB1Importer", "ActSelectall", "Tout selectionner");
  all->setObjectName("ActSelectall");
  auto* none = Following(new QPushButton, "DB1Importer", "ActSelectNone", "Tout deselectionner");
  none->setObjectName("ActSelectNone");
  convert_ = Following(new QPushButton, "DB1Importer", "ActConvert", "Conversion");
  convert_->setObjectName("ActConvert");
  connect(all, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { SelectAll(false); });
  connect(convert_, &QPushButton::clicked, this, [this] { RunGuarded([this] { Convert(); }); });
  for (auto* b : {all, none, convert_}) tools->addWidget(b);
  tools->addStretch();
  top->addLayout(tools);

  auto* groups = new QHBoxLayout;
  auto* model = Following(new QGroupBox, "DB1Importer", "ModelGroup", "Fichier tissu modele", "title");
  auto* modelBox = new QVBoxLayout(model);
  modelFolder_ = FolderRow(modelBox, "FabricDirectory", this, [this](const QString& f) { SetModelFolder(f); });
  models_ = new QListWidget;
  models_->setObjectName("thumbs");
  preview_ = new QLabel;
  preview_->setObjectName("Preview");
  preview_->setFixedSize(130, 130);
  preview_->setAlignment(Qt::AlignCenter);
  auto* modelRow = new QHBoxLayout;
  modelRow->addWidget(models_, 1);
  modelRow->addWidget(preview_);
  modelBox->addLayout(modelRow);
  // Both steps depend on the current row, so they run together at each change of it.
  connect(models_, &QListWidget::currentRowChanged, this, [this] {
    ShowPreview();
    UpdateConvertEnabled();
  });
  groups->addWidget(model, 1);

  auto* cardsGroup = Following(new QGroupBox, "DB1Importer", "CardsGroup", "Cartons Staübli", "title");
  auto* cardBox = new QVBoxLayout(cardsGroup);
  cardFolder_ = FolderRow(cardBox, "DB1Directory", this, [this](const QString& f) { SetCardFolder(f); });
  cards_ = new QListWidget;
  cards_->setObjectName("DB1ListBox");
  cardBox->addWidget(cards_, 1);
  loomType_ = new QComboBox;
  loomType_->setObjectName("LB_1858_3");
  // The position in this list is passed to the conversion as the loom type, so entries must not be
  // reordered or translated into another order.
  loomType_->addItems({"Standard", "Tsudakoma Zax", "Tsudakoma Zax Terry", "Nuovo pignone Fast"});
  loomType_->setCurrentIndex(1);
  cardBox->addWidget(loomType_);
  groups->addWidget(cardsGroup, 1);
  top->addLayout(groups, 1);

  auto* dest = Following(new QGroupBox, "DB1Importer", "DestinationGroup", "Repertoire de destination", "title");
  auto* destBox = new QVBoxLayout(dest);
  destination_ = FolderRow(destBox, "AdvDirectoryEdit1", this, [this](const QString& f) { SetDestinationFolder(f); });
  progress_ = new QProgressBar;
  progress_->setObjectName("pb");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  destBox->addWidget(progress_);
  top->addWidget(dest);

  // All three folders start at the default yarn folder, made absolute. This has to come after all
  // the widgets exist, because the setters use the lists, the preview and the convert button.
  const QString start = QDir(QString::fromStdString(dm_.Settings.DefaultYarnFolder)).absolutePath();
  SetModelFolder(start);
  SetCardFolder(start);
  SetDestinationFolder(start);
  UpdateConvertEnabled();
  resize(720, 460);
}

void TDB1Importer::SetModelFolder(const QString& folder) {
  // The field is set before the preview is refreshed, since ShowPreview builds the file path from
  // it. The refilled list has no current row, so the picture is emptied and conversion stays off
  // until a model is picked.
  modelFolder_->setText(folder);
  models_->clear();
  for (const auto& f : QDir(folder).entryList({"*.zqf"}, QDir::Files, QDir::Name)) models_->addItem(f);
  ShowPreview();
  UpdateConvertEnabled();
}

void TDB1Importer::SetCardFolder(const QString& folder) {
  cardFolder_->setText(folder);
  cards_->clear();
  for (const auto& f : QDir(folder).entryList({"*.db1"}, QDir::Files, QDir::Name)) {
    // Creating the item with the list as parent also adds it there, and the list owns it. The
    // check state must be set for a box to appear; each card starts unticked, so a change of
    // folder drops earlier ticks.
    auto* item = new QListWidgetItem(f, cards_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

// Any text is accepted here; whether the folder exists is tested in Convert.
void TDB1Importer::SetDestinationFolder(const QString& folder) { destination_->setText(folder); }

void TDB1Importer::SelectAll(bool all) {
  for (int i = 0; i < cards_->count(); ++i) cards_->item(i)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
}

// The old picture is cleared first, so it cannot remain beside another model. No current row
// simply leaves the label empty.
void TDB1Importer::ShowPreview() {
  preview_->clear();
  auto* item = models_->currentItem();
  if (!item) return;
  const std::string file = QDir(modelFolder_->text()).filePath(item->text()).toStdString();
  const QImage image = StoredPreview(dm_, file);
  if (image.isNull()) {
    preview_->setText("?");
    UI().ShowMessage("Cannot get thumb of " + file, TMsgKind::Warning);
    return;
  }
  // Scaled to fit within 130 by 130 with its proportions kept: 400 by 200 becomes 130 by 65.
  preview_->setPixmap(QPixmap::fromImage(image).scaled(preview_->size(), Qt::KeepAspectRatio));
}

// Only the model decides; missing ticks are dealt with in Convert, which then returns without a
// message.
void TDB1Importer::UpdateConvertEnabled() { convert_->setEnabled(models_->currentItem() != nullptr); }

void TDB1Importer::Convert() {
  auto* model = models_->currentItem();
  if (!model) return;
  std::vector<std::string> ticked;
  for (int i = 0; i < cards_->count(); ++i)
    if (cards_->item(i)->checkState() == Qt::Checked)
      ticked.push_back(QDir(cardFolder_->text()).filePath(cards_->item(i)->text()).toStdString());
  if (ticked.empty()) return;
  const std::string dest = destination_->text().toStdString();
  // Checked before any card is converted, so a wrong folder ends the command with a single
  // message.
  if (!DirectoryExists(dest)) {
    UI().ShowMessage("The destination folder " + dest + " does not exist.", TMsgKind::Error);
    return;
  }
  const TDB1BatchResult r = ConvertDB1Cards(dm_, QDir(modelFolder_->text()).filePath(model->text()).toStdString(), ticked, dest,
                                            loomType_->currentIndex(), [this](int p) {
                                              // The events are processed after each step because
                                              // the conversion runs on the GUI thread, and the bar
                                              // would otherwise not be repainted until the end.
                                              progress_->setValue(p);
                                              UI().ProcessEvents();
                                            });
  // Refused cards are collected into one warning after the run, listed by file name without the
  // folder.
  if (!r.Refused.empty()) {
    std::string text = "These cards were not converted:";
    for (const auto& c : r.Refused) text += "\n" + ExtractFileName(c);
    UI().ShowMessage(text, TMsgKind::Warning);
  }
}
