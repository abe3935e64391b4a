/*
 * Reads a jacquard card from a floppy, a file, a networked controller or a serial card reader,
 * shows it, and applies it to the current fabric on request. Each source ends in SetCard, which
 * replaces the one card held and redraws its picture; controller cards are first downloaded and
 * then read as ordinary files. Nothing reaches the fabric before ImportCard, which can pass the
 * card through a machine configuration and a binary lattage. The lattage tab and the zone table
 * appear only for the kinds of card file that use them. A second window shows the pictures that
 * came with a card.
 */
#include "production/ui/ImportCardF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "document/DM.h"
#include "document/formats/RasterParts.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/ControllerLink.h"
#include "production/ui/CardPrevF.h"
#include "production/ui/ControllerAccount.h"
#include "settings/SettingsFile.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/ScreenRoom.h"
#include "frame/ui/TranslatedControl.h"

namespace {

constexpr const char* ImportCardFormName = "ImportCardFrom";

std::string ImportCardText(const char* key, const char* english) { return FormText(ImportCardFormName, key, english); }
// A caption of the window, by its control's name, the form's French where the table lacks it.
QString ImportCardCaption(const char* key, const char* french) { return QString::fromStdString(FormText(ImportCardFormName, key, french)); }

// Holds the one reader function of the program. It stays empty until InstallCardReaderSource is
// called, and ReadFromCardReader tests for that.
TCardReaderSource& CardReaderSource() {
  static TCardReaderSource source;
  return source;
}

QPushButton* ImportCardButton(const char* name, const char* caption, QWidget* owner) {
  auto* b = new QPushButton(ImportCardCaption(name, caption), owner);
  b->setObjectName(name);
  return b;
}

void ImportCardLight(QLabel* light) {
  light->setFixedSize(14, 14);
  light->setStyleSheet("background: #404040; border-radius: 7px;");
}

// One line of the JC6 thumbnails' hint: the card, the time and the size.
QString JC6PictureHint(const std::string& cardName, const QImage& image) {
  // The time is that of building the list, not of the picture: "Name 14:05:09 640x480".
  return QString::fromStdString(cardName) + " " + QDateTime::currentDateTime().toString("HH:mm:ss") + " " +
         QString::number(image.width()) + "x" + QString::number(image.height());
}

// The sources stand in a column as high as they are where the screen has the
// room, and that scrolls them where it has not.
class TSourcesColumn : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  // Asks for the full height of the sources, but no more than the screen leaves inside the
  // window's margins. With sources 900 high, 700 available and margins of 9 above and below, the
  // column asks for 682 and scrolls. If no screen size is known, the full height is used. The
  // scroll bar's width is added because the horizontal bar is switched off and covered controls
  // could not be reached.
  QSize minimumSizeHint() const override {
    QSize size = QScrollArea::minimumSizeHint();
    if (!widget()) return size;
    const QSize page = widget()->minimumSizeHint();
    const QMargins around = window()->layout() ? window()->layout()->contentsMargins() : QMargins();
    const QSize inside = RoomInsideScreen(*window());
    const int room = inside.isEmpty() ? page.height() : inside.height() - around.top() - around.bottom();
    size.setWidth(page.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    size.setHeight(std::max(size.height(), std::min(page.height(), room)));
    return size;
  }
};

}  // namespace

void InstallCardReaderSource(TCardReaderSource source) { CardReaderSource() = std::move(source); }

// Builds the two sides, then hides what only some card files need. The order matters:
// SetLattageVisible and SetZonesVisible use widgets made by the tab builders, and
// FillColletageList needs the list made in BuildSources.
TImportCardFrom::TImportCardFrom(TMainWindow& form, TDM& dm, QWidget* parent) : QDialog(parent), form_(form), dm_(dm) {
  setObjectName("ImportCardFrom");
  setWindowTitle(ImportCardCaption("Caption", "Importation de cartons"));
  // Closing deletes the window and the card it holds. It must therefore be created with new and
  // not be used after it is closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* top = new QHBoxLayout(this);
  auto* column = new TSourcesColumn(this);
  column->setObjectName("SourcesScroll");
  column->setFrameShape(QFrame::NoFrame);
  column->setWidgetResizable(true);
  column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* sources = BuildSources();
  column->setWidget(sources);
  column->setMaximumWidth(sources->maximumWidth());
  top->addWidget(column);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  tabs_->addTab(BuildCardTab(), ImportCardCaption("CardTab", "Carton"));
  // The page is built now but kept out of the tabs; SetLattageVisible adds it when a card file
  // calls for it.
  lattageTab_ = BuildLattageTab();
  top->addWidget(tabs_, 1);
  SetLattageVisible(false);
  SetZonesVisible(false);
  FillColletageList();
  ResizeWithinScreen(*this, QSize(1000, 640));
}

// The image box keeps a plain pointer to picture_. Members are destroyed before the child widgets,
// so without this the box would outlive the bitmap it points to.
TImportCardFrom::~TImportCardFrom() { box_->SetBitmap(nullptr); }

// Creates the source groups from top to bottom and keeps pointers to the controls that other
// methods read. The slots that read or import go through RunGuarded; Deselect, which only clears a
// selection, does not.
QWidget* TImportCardFrom::BuildSources() {
  auto* panel = new QWidget(this);
  panel->setMaximumWidth(330);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);

  auto* floppy = new QGroupBox(ImportCardCaption("FloppyGroup", "Disquette JC3/JC4"), panel);
  auto* fv = new QVBoxLayout(floppy);
  drive_ = new QComboBox(floppy);
  drive_->setObjectName("cbDrive");
  // The box offers only "a" but accepts typed text, and both floppy methods read the text, not the
  // index.
  drive_->setEditable(true);
  drive_->addItem("a");
  fv->addWidget(drive_);
  auto* readList = ImportCardButton("ReadBtn", "Lire disquette JC3/JC4", floppy);
  connect(readList, &QPushButton::clicked, this, [this] { RunGuarded([this] { ReadFloppyList(); }); });
  fv->addWidget(readList);
  floppyList_ = new QListWidget(floppy);
  floppyList_->setObjectName("FileList");
  floppyList_->setMaximumHeight(80);
  fv->addWidget(floppyList_);
  readFloppyCard_ = ImportCardButton("ReadJC3JC4CardBtn", "Lire Carton", floppy);
  // Stays disabled until ReadFloppyList has put at least one card in the list.
  readFloppyCard_->setEnabled(false);
  connect(readFloppyCard_, &QPushButton::clicked, this, [this] { RunGuarded([this] { ReadFloppyCardLine(); }); });
  fv->addWidget(readFloppyCard_);
  v->addWidget(floppy);

  auto* readFile = ImportCardButton("ReadFileBTN", "Lire fichier", panel);
  connect(readFile, &QPushButton::clicked, this, [this] { RunGuarded([this] { ReadFileButton(); }); });
  v->addWidget(readFile);

  auto* controller = new QGroupBox(ImportCardCaption("ControllerGroup", "Controleur JC5/JC6 (reseau)"), panel);
  auto* cv = new QVBoxLayout(controller);
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(new QLabel(ImportCardCaption("AddressLabel", "Adresse IP"), controller));
  address_ = new QLineEdit(DefaultControllerAddress, controller);
  address_->setObjectName("IPEdit1");
  addressRow->addWidget(address_, 1);
  cv->addLayout(addressRow);
  controllerList_ = new QListWidget(controller);
  controllerList_->setObjectName("JC5ListBox");
  controllerList_->setMaximumHeight(80);
  cv->addWidget(controllerList_);
  actGetList_ = new QAction(ImportCardCaption("ActGetList", "Lister"), this);
  actGetList_->setObjectName("ActGetList");
  connect(actGetList_, &QAction::triggered, this, [this] { RunGuarded([this] { GetControllerList(); }); });
  actOpen_ = new QAction(ImportCardCaption("ActOpen", "Ouvrir"), this);
  actOpen_->setObjectName("ActOpen");
  actOpen_->setEnabled(false);
  connect(actOpen_, &QAction::triggered, this, [this] { RunGuarded([this] { OpenControllerCard(); }); });
  // Opening needs a selected name, so the action follows the list's selection.
  connect(controllerList_, &QListWidget::itemSelectionChanged, this,
          [this] { actOpen_->setEnabled(!controllerList_->selectedItems().isEmpty()); });
  auto* controllerButtons = new QHBoxLayout;
  // The buttons take caption and enabled state from their actions, so enabling actOpen_ is enough.
  // Their names derive from the action's, such as "ActOpenBtn".
  for (QAction* a : {actGetList_, actOpen_}) {
    auto* b = new QToolButton(controller);
    b->setDefaultAction(a);
    b->setObjectName(a->objectName() + "Btn");
    controllerButtons->addWidget(b);
  }
  controllerButtons->addStretch();
  cv->addLayout(controllerButtons);
  v->addWidget(controller);

  auto* reader = new QGroupBox(ImportCardCaption("ReaderGroup", "Liseuse Stäubli 1923"), panel);
  auto* rh = new QHBoxLayout(reader);
  auto* readSerial = ImportCardButton("L1923Btn", "Lire", reader);
  connect(readSerial, &QPushButton::clicked, this, [this] { RunGuarded([this] { ReadFromCardReader(); }); });
  rh->addWidget(readSerial);
  // The loop below indexes this array by the size of lights_, so it needs a name for each light.
  const char* lightNames[] = {"ComLed1", "ComLed2", "ComLed3"};
  for (std::size_t i = 0; i < lights_.size(); ++i) {
    lights_[i] = new QLabel(reader);
    lights_[i]->setObjectName(lightNames[i]);
    ImportCardLight(lights_[i]);
    rh->addWidget(lights_[i]);
  }
  rh->addStretch();
  v->addWidget(reader);

  auto* config = new QGroupBox(ImportCardCaption("ConfigGroup", "Configuration machine"), panel);
  auto* gv = new QVBoxLayout(config);
  colletage_ = new QListWidget(config);
  colletage_->setObjectName("FileListBox1");
  gv->addWidget(colletage_, 1);
  auto* deselect = ImportCardButton("TntBitBtn1", "Désélectionner", config);
  connect(deselect, &QPushButton::clicked, this, [this] { Deselect(); });
  gv->addWidget(deselect);
  v->addWidget(config, 1);

  auto* importButton = ImportCardButton("ImportBtn", "Importer", panel);
  connect(importButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { ImportCard(); }); });
  v->addWidget(importButton);
  return panel;
}

QWidget* TImportCardFrom::BuildCardTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  cardBox_ = new QGroupBox(ImportCardCaption("CartonBox", "Carton"), page);
  cardBox_->setObjectName("CartonBox");
  // The bare caption is kept because ShowCard sets the title to it plus the card's name; appending
  // to the current title would pile up names.
  cardCaption_ = cardBox_->title() + " ";
  auto* bv = new QVBoxLayout(cardBox_);
  box_ = new TZImageBox(cardBox_);
  box_->setObjectName("ZImage");
  // The image asks for the bitmap through the first function each time, so it gets the current
  // picture, or null when no card is shown. The second receives the hook and pick under the
  // pointer and writes the same text to the label and the status bar.
  SetUpCardImage(box_->Image(), [this] { return picture_.get(); }, [this](int hook, int pick) {
    const std::string text = ImportCardText("IDS_32", "Hook :") + std::to_string(hook) +
                             ImportCardText("IDS_33", "  Weft : ") + std::to_string(pick);
    hookLabel_->setText(QString::fromStdString(text));
    form_.SetStatusText(1, text);
  });
  bv->addWidget(box_, 1);
  v->addWidget(cardBox_, 1);
  auto* row = new QHBoxLayout;
  sizeLabel_ = new QLabel(page);
  sizeLabel_->setObjectName("Label3");
  hookLabel_ = new QLabel(page);
  hookLabel_->setObjectName("HookWeftLabel");
  row->addWidget(sizeLabel_);
  row->addStretch();
  row->addWidget(hookLabel_);
  v->addLayout(row);
  actShowImage_ = new QAction(ImportCardCaption("ActShowImage", "Afficher les images du carton JC6"), this);
  actShowImage_->setObjectName("ActShowImage");
  actShowImage_->setEnabled(false);
  connect(actShowImage_, &QAction::triggered, this, [this] { RunGuarded([this] { ShowJC6Images(); }); });
  auto* showImages = new QToolButton(page);
  showImages->setObjectName("ShowImageBtn");
  showImages->setDefaultAction(actShowImage_);
  v->addWidget(showImages, 0, Qt::AlignLeft);
  zones_ = new QTableWidget(0, 4, page);
  zones_->setObjectName("ZoneGrid");
  zones_->setHorizontalHeaderLabels({"", QString::fromStdString(ImportCardText("IDS_8", "Zone name")),
                                     QString::fromStdString(ImportCardText("IDS_9", "1st Hook")),
                                     QString::fromStdString(ImportCardText("IDS_10", "Last Hook"))});
  zones_->horizontalHeader()->setStretchLastSection(true);
  zones_->verticalHeader()->hide();
  zones_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  zones_->setMaximumHeight(130);
  v->addWidget(zones_);
  return page;
}

// Builds the page that edits lattage_. The grid is only a view: clicks and opened files change
// lattage_, and ShowLattage then redraws the cells.
QWidget* TImportCardFrom::BuildLattageTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  useLattage_ = new QCheckBox(ImportCardCaption("LatbinCB", "Utiliser le lattage binaire"), page);
  useLattage_->setObjectName("LatbinCB");
  v->addWidget(useLattage_);
  lattageGrid_ = new QTableWidget(8, 4, page);
  lattageGrid_->setObjectName("ZBinaire");
  lattageGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lattageGrid_->setSelectionMode(QAbstractItemView::NoSelection);
  lattageGrid_->horizontalHeader()->setDefaultSectionSize(28);
  lattageGrid_->verticalHeader()->setDefaultSectionSize(28);
  QStringList wefts;
  // Row 7 - r holds weft r.
  for (int row = 0; row < 8; ++row) wefts << QString::number(8 - row);
  lattageGrid_->setVerticalHeaderLabels(wefts);
  lattageGrid_->setHorizontalHeaderLabels({"1", "2", "3", "4"});
  // The fixed size holds 4 columns and 8 rows of 28 pixels plus the headers: 152 by 254.
  lattageGrid_->setFixedSize(4 * 28 + 40, 8 * 28 + 30);
  connect(lattageGrid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // Toggle takes the grid's row as it is, with 0 at the top, the same index that ShowLattage
    // uses for Cells.
    lattage_.Toggle(row, column);
    ShowLattage();
  });
  v->addWidget(lattageGrid_);
  auto* buttons = new QHBoxLayout;
  auto* open = ImportCardButton("OpenBinaireBtn", "Ouvrir un lattage binaire", page);
  connect(open, &QPushButton::clicked, this, [this] {
    RunGuarded([this] {
      TFileDialogRequest r;
      r.Filter = "Windows Bitmap (BMP)|*.bmp";
      r.DefaultExt = "bmp";
      r.Folder = dm_.Settings.ProductionFolder;
      const auto name = UI().AskFileName(r);
      if (!name) return;
      const auto bytes = ReadFileBytes(*name, 1 << 20);
      if (!bytes) throw EFileError("File " + *name + " not found!");
      // If the bitmap is refused with an exception, the assignment does not take place and the
      // lattage in use remains.
      lattage_ = TBinaryLattage::FromBmp(*bytes);
      ShowLattage();
    });
  });
  auto* save = ImportCardButton("SaveBinaireBtn", "Sauver le lattage binaire", page);
  connect(save, &QPushButton::clicked, this, [this] {
    RunGuarded([this] {
      TFileDialogRequest r;
      r.Filter = "Windows Bitmap (BMP)|*.bmp";
      r.DefaultExt = "bmp";
      r.Folder = dm_.Settings.ProductionFolder;
      r.Save = true;
      r.ConfirmOverwrite = true;
      auto name = UI().AskFileName(r);
      if (!name) return;
      if (ExtractFileExt(*name).empty()) *name += ".bmp";
      if (!WriteFileAtomic(*name, lattage_.ToBmp())) throw EFileError("Unable to write the file " + *name);
    });
  });
  buttons->addWidget(open);
  buttons->addWidget(save);
  buttons->addStretch();
  v->addLayout(buttons);
  v->addStretch();
  ShowLattage();
  return page;
}

// Creates the cell items on the first call and only recolours them later, so it can be called
// after each change.
void TImportCardFrom::ShowLattage() {
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 4; ++column) {
      auto* item = lattageGrid_->item(row, column);
      if (!item) {
        item = new QTableWidgetItem;
        lattageGrid_->setItem(row, column, item);
      }
      // 0 stands for raised and is drawn black, the same convention as in the card picture.
      const bool raised = lattage_.Cells[std::size_t(row)][std::size_t(column)] == 0;
      item->setBackground(raised ? Qt::black : Qt::white);
    }
}

// May be called again with the same value: indexOf gives -1 for a page outside the tabs, so the
// page is neither added nor removed twice.
void TImportCardFrom::SetLattageVisible(bool on) {
  const int at = tabs_->indexOf(lattageTab_);
  if (on && at < 0) tabs_->addTab(lattageTab_, ImportCardCaption("LattageTab", "Lattage"));
  else if (!on && at >= 0) tabs_->removeTab(at);
  // A page out of the tabs is kept, hidden, for the next card file.
  if (!on) lattageTab_->hide();
}

void TImportCardFrom::SetZonesVisible(bool on) { zones_->setVisible(on); }

void TImportCardFrom::FillColletageList() {
  colletage_->clear();
  const std::string folder = dm_.Settings.ColletageFolder;
  // Without a configured folder the list stays empty, and a card can then only be applied without
  // a configuration.
  if (folder.empty()) return;
  std::error_code ec;
  QStringList names;
  // With the error code, a folder that cannot be opened gives an empty run of the loop instead of
  // an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    // tolower is undefined for negative values, which a plain char can have for accented letters,
    // hence the cast. Lower-casing lets "A.MCN" match as well.
    for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (e.is_regular_file(ec) && ext == ".mcn") names << QString::fromStdString(e.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are shown.
  names.sort(Qt::CaseInsensitive);
  colletage_->addItems(names);
}

// Takes over the card, so the caller must not use its own afterwards. The reading methods finish
// here, which keeps the card held and the picture shown in step.
void TImportCardFrom::SetCard(TImportedCard card) {
  card_ = std::move(card);
  ShowCard();
}

// Rebuilds the picture from card_. Rows are turned upside down: with 100 picks, pick 0 goes to
// bitmap row 99 and pick 99 to row 0.
void TImportCardFrom::ShowCard() {
  // The box must let go of the bitmap before reset frees it, since it holds only a plain pointer.
  box_->SetBitmap(nullptr);
  picture_.reset();
  actShowImage_->setEnabled(!card_.Pictures.empty());
  if (card_.Empty()) {
    box_->UpdateRect(true);
    return;
  }
  const int w = card_.Card.Columns, h = card_.Card.Picks;
  // A grey scale where index i has the colour i, i, i, so byte 0 shows black and 255 white.
  TPalArray grey(256);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  picture_ = std::make_unique<TZDataBitMap>();
  picture_->AllocateInMemory(w, h, pf8bit, true, grey);
  // The first pick is the bottom row; 0 is a raised hook.
  for (int p = 0; p < h; ++p)
    for (int x = 0; x < w; ++x) picture_->SetByte(x, h - 1 - p, card_.Card.Lifted(p, x) ? 0 : 255);
  box_->SetBitmap(picture_.get());
  box_->Image().SetZoom(2);
  box_->UpdateRect(true);
  sizeLabel_->setText(QString::number(w) + QString::fromStdString(ImportCardText("IDS_15", " hooks  x  ")) +
                      QString::number(h) + QString::fromStdString(ImportCardText("IDS_16", " picks ")));
  cardBox_->setTitle(cardCaption_ + QString::fromStdString(card_.Name));
  // The scroll range is brought up to date by pending layout events. Without handling them first,
  // the maximum read on the next line could still be that of the previous picture.
  QApplication::processEvents();
  // Scrolls to the bottom, where the first pick lies.
  box_->verticalScrollBar()->setValue(box_->verticalScrollBar()->maximum());
}

void TImportCardFrom::ReadFloppyList() {
  // A floppy that cannot be read leaves no list of the one before.
  floppyList_->clear();
  readFloppyCard_->setEnabled(false);
  // No value means that the drive could not be used; an empty list means that it was read but held
  // no card. Each has its own message, and in both cases the read button stays disabled.
  const auto lines = ListFloppyCards(drive_->currentText().toStdString());
  if (!lines) {
    UI().ShowMessage("Aucun lecteur de disquettes JC3/JC4 n'est disponible.", TMsgKind::Warning);
    return;
  }
  if (lines->empty()) {
    UI().ShowMessage(ImportCardText("IDS_6", "No JC3 or JC4 card found"), TMsgKind::Warning);
    return;
  }
  for (const auto& l : *lines) floppyList_->addItem(QString::fromStdString(l));
  readFloppyCard_->setEnabled(true);
}

void TImportCardFrom::ReadFloppyCardLine() {
  SetZonesVisible(false);
  const int row = floppyList_->currentRow();
  // Qt can keep a current row without any selected item, so both are tested.
  if (row < 0 || floppyList_->selectedItems().isEmpty()) {
    UI().ShowMessage(ImportCardText("IDS_11", "Select the file that you want to open"));
    return;
  }
  const std::string line = floppyList_->item(row)->text().toStdString();
  // The card is chosen by its row number, so the list must stay in the order ListFloppyCards
  // returned: it must not be sorted or filtered.
  auto card = ReadFloppyCard(drive_->currentText().toStdString(), row);
  if (!card) {
    UI().ShowMessage("Aucun lecteur de disquettes JC3/JC4 n'est disponible.", TMsgKind::Warning);
    return;
  }
  // The line from the list replaces the name read with the card, so the title shows what the user
  // picked.
  card->Name = line;
  SetCard(std::move(*card));
}

// Hides the parts that belong to particular kinds, reads the file, then shows again what this kind
// needs. If reading throws, SetCard is not reached and the previous card is kept. A file of
// unknown kind returns without a message.
void TImportCardFrom::ReadCardFile(const std::string& fileName) {
  SetLattageVisible(false);
  SetZonesVisible(false);
  const TCardFileKind kind = CardFileKindOf(fileName);
  if (kind == TCardFileKind::Unknown) return;
  // The settings are opened at each read, so the phrase used is the one stored at that time.
  TSettingsFile settings(form_.Folders().SettingsFileName(), form_.Folders());
  TImportedCard card = ReadImportCardFile(fileName, settings.Text("Production", "Card Pass Phrase"));
  // Copied now because SetCard below moves the card away, and the window title needs the name
  // afterwards.
  const std::string name = card.Name;
  if (kind == TCardFileKind::JC5) {
    const auto rows = JC5ZoneRows(card.Zones);
    zones_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
      const auto& z = rows[std::size_t(r)];
      const QString cells[] = {QString::fromStdString(z.Name), QString::fromStdString(z.Label), QString::number(z.FirstHook),
                               QString::number(z.LastHook)};
      // The table owns its items, and setting a new one deletes the item that was in that cell.
      for (int c = 0; c < 4; ++c) zones_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // A zone's name ("Selvedge (8 hooks) )") on one line, not wrapped in a narrow column.
    zones_->resizeColumnToContents(1);
    SetZonesVisible(true);
  }
  SetCard(std::move(card));
  // Only this kind can be combined with a binary lattage, so it is the only one that brings the
  // tab back.
  if (kind == TCardFileKind::CardFile) SetLattageVisible(true);
  setWindowTitle(QString::fromStdString(name));
}

void TImportCardFrom::ReadFileButton() {
  TFileDialogRequest r;
  r.Title = ImportCardText("OpenCard.Title", "Ouvrir un carton Jacquard");
  r.Filter = CardImportFilter;
  r.Folder = dm_.Settings.ProductionFolder;
  const auto name = UI().AskFileName(r);
  // A cancelled dialog gives no name, and the current card stays.
  if (name) ReadCardFile(*name);
}

void TImportCardFrom::GetControllerList() {
  // A list shown after a failed listing would offer cards the controller may no longer hold.
  controllerList_->clear();
  // No account means that there is nothing to connect with; the method ends without a message of
  // its own.
  auto account = ControllerAccountFor(form_, address_->text().trimmed().toStdString());
  if (!account) return;
  TBusyCursor busy;
  std::vector<std::string> names;
  int result = -1;
  {
    // The inner block ends the link first and the progress second, in reverse order of
    // declaration, and both are gone before a message box opens.
    TControllerProgress progress(this, QString::fromStdString(ImportCardText("IDS_44", "Retrieving datas from controler")), *account);
    TControllerLink link(*account);
    result = link.ListFiles(false, names);
  }
  // -1 is a failed listing and 1 a failed connection; other results count as success.
  if (result == -1) {
    UI().ShowMessage(ImportCardText("IDS_43", "Cannot get list of card file !"), TMsgKind::Error);
  } else if (result == 1) {
    UI().ShowMessage(ImportCardText("IDS_42", "Cannot connect to contoler !"), TMsgKind::Error);
  } else {
    for (const auto& n : names) controllerList_->addItem(QString::fromStdString(n));
  }
}

// Downloads the selected card to a temporary file and hands it to ReadCardFile. The two local
// structs clean up on each way out, so the early returns need no code for it.
void TImportCardFrom::OpenControllerCard() {
  if (controllerList_->selectedItems().isEmpty()) return;
  const std::string name = controllerList_->selectedItems().first()->text().toStdString();
  // The name comes from the controller: it never leaves the temporary folder.
  if (!IsSafeControllerFileName(name)) {
    UI().ShowMessage(ImportCardText("IDS_48", "Fail to read card file !"), TMsgKind::Error);
    return;
  }
  auto account = ControllerAccountFor(form_, address_->text().trimmed().toStdString());
  if (!account) return;
  TBusyCursor busy;
  // Clears the status text when the method ends, also when reading throws.
  struct TStatusRestore {
    TMainWindow& Form;
    ~TStatusRestore() { Form.SetStatusText(1, ""); }
  } restore{form_};
  form_.SetStatusText(1, ImportCardText("IDS_44", "Retrieving datas from controler"));
  const std::string temp = PrivateTempFolder() + name;
  // Removes the temporary file once ReadCardFile has returned or an earlier step has failed. The
  // error code form is used because the file may not exist, and a destructor must not throw.
  struct TTempRemove {
    std::string Path;
    ~TTempRemove() {
      std::error_code ec;
      std::filesystem::remove(Path, ec);
    }
  } removeTemp{temp};
  int result = -1;
  {
    TControllerProgress progress(this, QString::fromStdString(ImportCardText("IDS_44", "Retrieving datas from controler")), *account);
    TControllerLink link(*account);
    result = link.Download(std::string(ControllerCardFolder) + name, temp);
  }
  // The codes are the same as for the listing: -1 for a failed transfer, 1 for a failed
  // connection.
  if (result == -1) {
    UI().ShowMessage(ImportCardText("IDS_48", "Fail to read card file !"), TMsgKind::Error);
    return;
  }
  if (result == 1) {
    UI().ShowMessage(ImportCardText("IDS_42", "Cannot connect to contoler !"), TMsgKind::Error);
    return;
  }
  form_.SetStatusText(1, ImportCardText("IDS_49", "Reading JC5 file"));
  // A download can report success without a file being there, which gets its own message instead
  // of a read error.
  if (!FileExists(temp)) {
    UI().ShowMessage(ImportCardText("IDS_50", "Temporary file is missing !"), TMsgKind::Error);
    return;
  }
  ReadCardFile(temp);
}

// Asks for the number of picks, lets the installed reader function fill a card, and shows it under
// the fixed name "1923". The card shown before stays until a reading succeeds.
void TImportCardFrom::ReadFromCardReader() {
  SetZonesVisible(false);
  std::string answer = "100";
  if (!UI().InputQuery(ImportCardText("IDS_54", "Write number of pick to read."), ImportCardText("IDS_55", "Nb picks :"), answer))
    return;
  int picks = 100;
  try {
    // The whole answer must be a number. "250" gives 250; "250x" stops after 3 of 4 characters and
    // falls back to 100; "abc" or a number too large for int throws and also gives 100.
    std::size_t used = 0;
    picks = std::stoi(answer, &used);
    if (used != answer.size()) picks = 100;
  } catch (const std::exception&) {
    picks = 100;
  }
  // Brings 0 and negative answers up to 1 and caps large ones at MaxSequenceEntries.
  picks = std::clamp(picks, 1, MaxSequenceEntries);
  if (!CardReaderSource()) {
    UI().ShowMessage(QString::fromUtf8("Aucune liseuse de cartons n'est disponible.").toStdString(), TMsgKind::Warning);
    return;
  }
  int position = 0;
  form_.SetStatusProgress(0, picks);
  TCardReaderRequest request;
  request.Parent = this;
  request.Picks = picks;
  request.Lights = lights_;
  // Each call moves the bar on by one. The function refers to the local position, so the reader
  // may call it only until the reading call below returns.
  request.Progress = [this, &position, picks] { form_.SetStatusProgress(++position, picks); };
  TCardBits card;
  const auto result = CardReaderSource()(request, card);
  form_.SetStatusProgress(0, 100);
  // No value means that no reader could be used; a value other than 0 is the reader's error
  // number, shown to the user. Only 0 leaves a card to take.
  if (!result) {
    UI().ShowMessage(QString::fromUtf8("Aucune liseuse de cartons n'est disponible.").toStdString(), TMsgKind::Warning);
    return;
  }
  if (*result != 0) {
    UI().ShowMessage(ImportCardText("IDS_56", "Error n° ") + std::to_string(*result) +
                         ImportCardText("IDS_57", " when trying to read the card"),
                     TMsgKind::Error);
    return;
  }
  TImportedCard imported;
  imported.Name = "1923";
  imported.Card = std::move(card);
  SetCard(std::move(imported));
}

void TImportCardFrom::Deselect() { colletage_->clearSelection(); }

// Everything that can refuse the import (the configuration's read and its version, then the card
// check) comes before the first change to the fabric. Only then is the old weave cleared and the
// card applied, through the configuration or straight.
void TImportCardFrom::ImportCard() {
  if (UI().Ask(ImportCardText("IDS_47", "Apply card to the current fabric ?"), TMsgButtons::YesNo) != TAnswer::Yes) return;
  // Only the first import from this window takes an undo snapshot, so several trials in a row
  // share the one taken before the first.
  if (firstImport_) {
    dm_.TakeUndoSnapshot();
    firstImport_ = false;
  }
  if (card_.Empty()) return;
  // The configuration is read whole before the fabric changes.
  std::optional<TImportConfiguration> configuration;
  const auto selected = colletage_->selectedItems();
  // Without a selection the configuration stays empty, and the card is applied straight at the
  // end.
  if (!selected.isEmpty()) {
    const std::string path = IncludeTrailingSlash(dm_.Settings.ColletageFolder) + selected.first()->text().toStdString();
    // The limit passed is 1 << 28, that is 268435456 bytes, far above that of the small lattage
    // files.
    const auto bytes = ReadFileBytes(path, std::uint64_t(1) << 28);
    if (!bytes) throw EFileError("Unable to open " + path);
    configuration = ParseImportConfiguration(*bytes);
    if (!configuration) {
      UI().ShowMessage(ImportCardText("IDS_37", "Weave setting file newer than the one that this version can aford !"),
                       TMsgKind::Error);
      return;
    }
  }
  // A card that cannot be applied is refused before the design is cleared.
  CheckCardApplicable(card_.Card, configuration ? &*configuration : nullptr);
  TFabricDocument& d = dm_.Doc();
  // Yes closes the jacquard design; No clears only the final weave maps. Both are optional
  // callbacks, so each is tested before it is called.
  if (UI().Ask(ImportCardText("IDS_36", "Do you want to clear the weave setings ?"), TMsgButtons::YesNo) == TAnswer::Yes) {
    if (dm_.CloseJacquardDesign) dm_.CloseJacquardDesign();
  } else if (dm_.ClearFinalWeaveMaps) {
    dm_.ClearFinalWeaveMaps();
  }
  // The card replaces the design, so an image that still holds data is closed before the card is
  // applied.
  if (RasterHoldsData(d.DesignImage.get())) d.DesignImage->Close();
  if (configuration) {
    // The check box keeps its state while its page is out of the tabs. Testing the tab as well
    // stops a tick left from an earlier card file from affecting another kind of card.
    const bool lattage = tabs_->indexOf(lattageTab_) >= 0 && useLattage_->isChecked();
    ApplyCardThroughConfiguration(d, card_.Card, *configuration, lattage ? &lattage_ : nullptr);
  } else {
    ApplyCardStraight(d, card_.Card);
  }
}

void TImportCardFrom::ShowJC6Images() {
  if (card_.Pictures.empty()) return;
  // An existing preview is found among the children and filled again, so a second request does not
  // open a second preview.
  auto* preview = findChild<TJC6ImageForm*>();
  if (!preview) preview = new TJC6ImageForm(this);
  preview->SetPictures(card_.Pictures, card_.Name);
  preview->show();
  preview->raise();
  preview->activateWindow();
}

// ---- JC6 pictures -----------------------------------------------------------------

TJC6ImageForm::TJC6ImageForm(QWidget* parent) : QDialog(parent) {
  setObjectName("JC6ImageForm");
  FollowLanguage(this, ImportCardFormName, "JC6Caption", "JC6 Image Preview", "windowTitle");
  auto* h = new QHBoxLayout(this);
  thumbs_ = new QListWidget(this);
  thumbs_->setObjectName("JC6Thumb");
  thumbs_->setViewMode(QListView::IconMode);
  thumbs_->setIconSize(QSize(160, 120));
  thumbs_->setMaximumWidth(200);
  thumbs_->setFlow(QListView::TopToBottom);
  h->addWidget(thumbs_);
  picture_ = new QLabel(this);
  picture_->setObjectName("ImageEnView1");
  picture_->setMinimumSize(400, 300);
  picture_->setAlignment(Qt::AlignCenter);
  h->addWidget(picture_, 1);
  // A double click, not a mere selection, fills the large view, and the row serves as the index
  // into pictures_.
  connect(thumbs_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { ShowPicture(thumbs_->row(item)); });
  resize(1020, 640);
}

// Keeps its own copy of the picture data, because ShowPicture decodes it later, when the import
// window may already hold another card.
void TJC6ImageForm::SetPictures(const std::vector<TBytes>& pictures, const std::string& cardName) {
  pictures_ = pictures;
  thumbs_->clear();
  picture_->clear();
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    QImage image;
    image.loadFromData(pictures_[i].data(), int(pictures_[i].size()), "JPG");
    // An item is added even when the data could not be decoded, with an empty icon and a hint
    // ending in 0x0. Leaving it out would shift the rows against pictures_.
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), "Picture " + QString::number(i + 1), thumbs_);
    item->setToolTip(JC6PictureHint(cardName, image));
  }
  // Marks the first thumbnail only; the large view stays empty until a double click.
  if (thumbs_->count() > 0) thumbs_->setCurrentRow(0);
}

void TJC6ImageForm::ShowPicture(int index) {
  // Guards against a row of -1, which Qt gives for an item not in the list, and against an index
  // past the stored pictures.
  if (index < 0 || std::size_t(index) >= pictures_.size()) return;
  QImage image;
  // Decodes the kept bytes again at full size. Data that cannot be decoded gives a null image,
  // which leaves the view without a picture.
  image.loadFromData(pictures_[std::size_t(index)].data(), int(pictures_[std::size_t(index)].size()), "JPG");
  picture_->setPixmap(QPixmap::fromImage(image));
}
