/*
 * Edits one weave as a raster of cells, and composes a multi-layer weave from a grid of smaller
 * ones. Both tabs end in the same raster, weave_: transforms, mouse painting, library records and
 * imported pictures change it directly, while a composed result is copied into it by UseResult.
 * The image views hold plain pointers to the rasters, so a raster must be taken out of its view
 * before it is replaced or destroyed. Whole snapshots of weave_ form the undo history, and a timer
 * keeps the actions in step with the state. On OK, done copies weave_ into the raster handed over
 * by the caller; otherwise it drops that raster.
 */
#include "jacquard/ui/FlipWeaveF.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QActionGroup>
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "document/DM.h"
#include "document/DataSet.h"
#include "document/MainWindowHooks.h"
#include "document/formats/RasterParts.h"
#include "settings/SettingsFile.h"
#include "imaging/PictureIO.h"
#include "imaging/ZResample.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/WeaveLayer.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/LayerGrid.h"
#include "jacquard/ui/Weave3DHost.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/ScreenRoom.h"
#include "frame/ui/TranslatedControl.h"

namespace {

QString FlipQ(const char* key) { return QString::fromStdString(FlipWeaveText(key)); }

// Red goes into the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 becomes 0x0080FF.
TColor FlipTColor(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }
QColor FlipQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Luminance of one pixel of a loaded picture, palette pictures through their colour table.
std::uint8_t FlipGreyAt(TZDataBitMap& map, const TPalArray& palette, int x, int y) {
  const std::uint8_t* row = map.Rows()[std::size_t(y)];
  // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure red
  // gives (76245 + 500) / 1000 = 76.
  auto lum = [](int r, int g, int b) { return std::uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000); };
  // An index past the end of the colour table is taken as the grey value itself.
  auto fromPalette = [&](int index) -> std::uint8_t {
    if (index < int(palette.size())) {
      const TPalEntry& e = palette[std::size_t(index)];
      return lum(e.Red, e.Green, e.Blue);
    }
    return std::uint8_t(index);
  };
  switch (map.PixelFormat()) {
    // The leftmost pixel is the highest bit: x = 10 lies in byte 1 and is shifted down by 7 - 2 =
    // 5.
    case pf1bit: return fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1);
    // Two pixels share a byte, the even x in the high half and the odd x in the low half.
    case pf4bit: return fromPalette((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case pf8bit: return fromPalette(row[x]);
    // True-colour pixels are stored blue, green, red, hence the reversed offsets; the fourth byte
    // of 32-bit pixels is ignored.
    case pf24bit: return lum(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case pf32bit: return lum(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    default: return 255;
  }
}

}  // namespace

// Lives as long as the program: done stores the name when a dialog closes and the next constructor
// puts it back in the name box.
std::string& LastWeaveName() {
  static std::string name;
  return name;
}

// Scales the weave straight to its output size, taking for each output pixel the cell it falls in.
// A weave without cells gives a null image.
QImage LayerThumbnail(const TZDataBitMap& weave, int target) {
  if (!weave.Allocated() || weave.Width() <= 0 || weave.Height() <= 0) return {};
  const int w = weave.Width(), h = weave.Height();
  // Drawn at its final size: 8 pixels a cell when that fits, else 'target' high.
  int outW = w * 8, outH = h * 8;
  // A 16 x 16 weave with a target of 64 would need 128 pixels, so it is drawn 64 x 64 with 4
  // pixels a cell. Only the height is tied to the target; the width follows from the weave's
  // proportions.
  if (outW > target || outH > target) {
    outH = target;
    // The product is formed in 64 bits so that it cannot overflow, and a very narrow weave still
    // gets one column.
    outW = std::max(1, int(std::int64_t(target) * w / h));
  }
  QImage img(outW, outH, QImage::Format_RGB32);
  const double sx = double(outW) / w, sy = double(outH) / h;
  // At 2 pixels a cell the first and last pixel would both be outline and the cell would turn
  // black; 3 is the least that leaves an inner pixel.
  const bool outlines = sx >= 3 && sy >= 3;
  // A cell too small for its outline shows the average of the 8 x 8 cell: 36 of 64 pixels coloured.
  const QRgb red = outlines ? qRgb(255, 0, 0) : qRgb(255 * 36 / 64, 0, 0);
  // In integers 255 * 36 / 64 is 143, so a white cell without outline appears as grey 143.
  const QRgb white = outlines ? qRgb(255, 255, 255) : qRgb(255 * 36 / 64, 255 * 36 / 64, 255 * 36 / 64);
  for (int py = 0; py < outH; ++py) {
    // The division may round up at the far edge, so the cell is held to the last row.
    const int cy = std::min(h - 1, int(py / sy));
    const std::uint8_t* row = weave.Rows()[std::size_t(cy)];
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(py));
    // The outline is the first and last pixel row of the cell: at 4 pixels a cell, cell 1 has its
    // edges at rows 4 and 7.
    const bool edgeY = outlines && (py == int(cy * sy) || py == int((cy + 1) * sy) - 1);
    for (int px = 0; px < outW; ++px) {
      const int cx = std::min(w - 1, int(px / sx));
      const bool edge = edgeY || (outlines && (px == int(cx * sx) || px == int((cx + 1) * sx) - 1));
      out[px] = edge ? qRgb(0, 0, 0) : (row[cx] == 0 ? red : white);
    }
  }
  return img;
}

// Reads a picture as a weave, one pixel per cell. The target is first touched after every test has
// passed, so a refused picture leaves it as it was and puts the reason in error.
bool ImportWeavePicture(const std::string& path, TZDataBitMap& weave, std::string& error) {
  TZDataBitMap picture;
  if (!LoadPictureToDataBitmap(path, picture, &error, mmMemory)) return false;
  // Each side must lie between 1 and MaxWeaveSide; the message gives the picture's size and then
  // the limit.
  if (picture.Width() < 1 || picture.Height() < 1 || picture.Width() > MaxWeaveSide ||
      picture.Height() > MaxWeaveSide) {
    error = std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) + " > " +
            std::to_string(MaxWeaveSide);
    return false;
  }
  TPalArray palette = picture.GetPalette();
  // A two-colour picture reads as black on white whatever its colour table.
  if (picture.PixelFormat() == pf1bit) palette = {TPalEntry{0, 0, 0, 0}, TPalEntry{255, 255, 255, 0}};
  const auto pf = picture.PixelFormat();
  // Tested before the conversion because FlipGreyAt would read an unknown format as white
  // throughout.
  if (pf != pf1bit && pf != pf4bit && pf != pf8bit && pf != pf24bit && pf != pf32bit) {
    error = "pixel format";
    return false;
  }
  // Dark pixels become warp up and those of 128 or more weft up; pure red, with its luminance of
  // 76, therefore reads as warp up.
  AllocateWeave(weave, picture.Width(), picture.Height());
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      weave.Rows()[std::size_t(y)][x] = FlipGreyAt(picture, palette, x, y) >= 128 ? WeaveWeftUp : WeaveWarpUp;
  return true;
}

// Returns false when the file could not be written; ExportPicture then asks LastWriteError for the
// reason.
bool ExportWeavePicture(const std::string& path, const TZDataBitMap& weave) {
  const TBytes bytes = WeavePictureBytes(weave);
  return WriteFileAtomic(path, std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

namespace {

// The form's labels and group boxes, in the active language.
QLabel* FlipLabel(const char* key, const char* text, QWidget* parent) {
  auto* l = new QLabel(parent);
  FollowLanguage(l, "FlipWeave", key, text);
  return l;
}
QGroupBox* FlipBox(const char* key, const char* text, QWidget* parent) {
  auto* b = new QGroupBox(parent);
  // A group box shows its caption through the title property, so that property is named here.
  FollowLanguage(b, "FlipWeave", key, text, "title");
  return b;
}

}  // namespace

// Builds the pages, then loads the starting weave and the library. BuildGeneralTab must come
// before Build3DPane, which puts the Act3DView action made there on its own tool bar, and both
// tabs must exist before the first ShowWeave.
TFlipWeaveForm::TFlipWeaveForm(TDM& dm, std::unique_ptr<TZDataBitMap> exchange, QWidget* parent)
    : QDialog(parent), dm_(dm), exchange_(std::move(exchange)), weave_(std::make_unique<TZDataBitMap>()),
      clip_(std::make_unique<TZDataBitMap>()), library_(dm.Tables().WeaveTable) {
  setObjectName("FlipWeaveForm");
  FollowLanguage(this, "FlipWeave", "Caption", "Flip / Rotation / invertion d'armures", "windowTitle");
  setModal(true);
  undo_.Clear();
  undo_.SetByteBudget(UndoMemoryBudget(TSettingsFile::ForCurrentUser()));
  // A snapshot is the complete weave as picture bytes, so its size travels with it and undo can
  // cross a change of size.
  undo_.OnSave = [this](TUndoRedo&, TBytes& stream) { stream = WeavePictureBytes(*weave_); };
  // Loading shows the weave but pushes nothing; a push here would record the undo itself as a new
  // edit.
  undo_.OnLoad = [this](TUndoRedo&, const TBytes& stream) {
    if (LoadWeavePicture(stream, -1, -1, *weave_)) ShowWeave();
  };
  undo_.OnChange = [this](TUndoRedo&, bool canUndo, bool canRedo) {
    // The first snapshot alone gives nothing to undo.
    if (QAction* a = Action("ActUndo")) a->setEnabled(canUndo && undo_.Retained() > 1);
    if (QAction* a = Action("ActRedo")) a->setEnabled(canRedo);
  };
  // Kept in a replaceable function so the colour choice can be supplied by something other than
  // this dialog. An empty result means the user cancelled, and ChangeFloatColour then keeps the
  // old colour.
  PickColour = [this](TColor current) -> std::optional<TColor> {
    QColor c = QColorDialog::getColor(FlipQColor(current), this);
    if (!c.isValid()) return std::nullopt;
    return FlipTColor(c);
  };

  auto* root = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  auto* general = new QWidget;
  auto* multi = new QWidget;
  tabs_->addTab(general, QString());
  tabs_->addTab(multi, QString());
  // The tabs are created without captions and get them from this listener. It captures the tab
  // widget alone, not the form.
  const int languageListener = TTranslationStore::Instance().AttachTranslator([tabs = tabs_](int) {
    tabs->setTabText(0, Q(FormText("FlipWeave", "GeneralTab", "Géneral")));
    tabs->setTabText(1, Q(FormText("FlipWeave", "MultiLayerTab", "Multicouches")));
  });
  // The translation store outlives the dialog, so the listener is detached when the tab widget
  // dies; otherwise a later change of language would use a dead pointer.
  connect(tabs_, &QObject::destroyed, [languageListener] { TTranslationStore::Instance().DetachTranslator(languageListener); });
  BuildGeneralTab(general);
  BuildMultiLayerTab(multi);
  // Without a 3D host there is no pane, and the tabs take the whole width without a splitter.
  if (QWidget* pane = Build3DPane()) {
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tabs_);
    split->addWidget(pane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);
  } else {
    root->addWidget(tabs_, 1);
  }
  // Placed after the tabs and the 3D pane so that the actions they add exist by now.
  FollowLanguageInActions(this, "FlipWeave");
  auto* bottom = new QHBoxLayout;
  posLabel_ = new QLabel(this);
  posLabel_->setObjectName("PosLabel");
  bottom->addWidget(posLabel_, 1);
  okBtn_ = new QPushButton("OK", this);
  okBtn_->setObjectName("OkBtn");
  cancelBtn_ = new QPushButton(this);
  cancelBtn_->setObjectName("CancelBtn");
  FollowLanguage(cancelBtn_, "FlipWeave", "CancelBtn", "Annuler");
  bottom->addWidget(okBtn_);
  bottom->addWidget(cancelBtn_);
  root->addLayout(bottom);
  connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);

  // The weave handed over, or a one-cell Masse weave.
  if (exchange_ && exchange_->Allocated() && exchange_->PixelFormat() == pf8bit) {
    // The form works on a copy, so the caller's raster keeps its content until done accepts the
    // change.
    CopyWeave(*exchange_, *weave_);
  } else {
    SolidWeave(*weave_, WeaveWarpUp);
  }
  // Set before RefreshNames, which refills the box but keeps the text it finds there.
  weaveNameEdit_->setEditText(QString::fromStdString(LastWeaveName()));
  ShowWeave();
  // The weave must be loaded by now: this first snapshot is the state that undo finally returns
  // to.
  RestartHistory();
  if (library_.Table().Active()) library_.Table().Refresh();
  RefreshNames();
  FillLibraryLists();
  ResizeWithinScreen(*this, QSize(1000, 700));

  // Polling five times a second spares every edit, tab change and library click from updating the
  // actions itself.
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, &TFlipWeaveForm::UpdateActions);
  idle->start(200);
  UpdateActions();
}

// Members are destroyed before the child widgets, which the base class deletes last. The views are
// therefore freed first of the selection layer and of both rasters they point to.
TFlipWeaveForm::~TFlipWeaveForm() {
  if (selLayer_) selLayer_->AttachToControl(&zArmure_->Image(), false);
  zArmure_->SetBitmap(nullptr);
  zMulticouche_->SetBitmap(nullptr);
}

// Finds an action by object name, so the names given to AddAction are keys used across this code.
// Returns null when no such action has been made.
QAction* TFlipWeaveForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// Makes an action owned by the form and runs the given function when it is triggered. The function
// takes no argument, so a checkable action must ask for its own state.
QAction* TFlipWeaveForm::AddAction(const char* name, const QString& caption, std::function<void()> run) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  a->setToolTip(caption);
  connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  return a;
}

// Creates the library box, the tool rows, the editing view and the selection layer. The commands
// reach widgets made further down, such as zArmure_, which works because they run only once the
// user triggers them.
void TFlipWeaveForm::BuildGeneralTab(QWidget* page) {
  auto* layout = new QHBoxLayout(page);
  // Library group.
  auto* lib = FlipBox("WeaveBox", "Armure", page);
  auto* libLayout = new QVBoxLayout(lib);
  auto* findRow = new QHBoxLayout;
  weaveNameEdit_ = new QComboBox(lib);
  weaveNameEdit_->setObjectName("WeaveNameEdit");
  weaveNameEdit_->setEditable(true);
  findRow->addWidget(weaveNameEdit_, 1);
  auto* findBtn = new QToolButton(lib);
  findBtn->setObjectName("FindWeaveBtn");
  findBtn->setDefaultAction(AddAction("ActFindWeave", "?", [this] {
    // A successful search moves the table to the record, and the tile list then follows the
    // table's position.
    if (library_.FindWeave(weaveNameEdit_->currentText().toStdString())) weaveList_->FollowTable();
  }));
  findRow->addWidget(findBtn);
  libLayout->addLayout(findRow);
  weaveList_ = new TWeaveTileList(lib);
  weaveList_->setObjectName("DBCtrlGrid1");
  libLayout->addWidget(weaveList_, 1);
  connect(weaveList_, &TWeaveTileList::RecordClicked, this, [this] {
    weaveNameEdit_->setEditText(QString::fromStdString(library_.Table().AsString("Name")));
    // A click is what unlocks the commands on the current record; UpdateActions tests this flag.
    listClicked_ = true;
  });
  connect(weaveList_, &TWeaveTileList::RecordDoubleClicked, this, [this] { OpenLibraryWeave(); });
  auto* libBar = new QToolBar(lib);
  libBar->setObjectName("SpTBXToolbar2");
  libBar->setOrientation(Qt::Vertical);
  libBar->addAction(AddAction("ActValidLibraryWeave", QString::fromUtf8("Ouvrir l'armure selectionnée"),
                              [this] { OpenLibraryWeave(); }));
  libBar->addAction(AddAction("ActSaveAsInDB", QString::fromUtf8("Sauver dans la base de données"), [this] {
    const std::string name = weaveNameEdit_->currentText().toStdString();
    if (name.empty()) {
      ShowFlipWeaveMessage("IDS_6");
      return;
    }
    okBtn_->setEnabled(true);
    if (library_.Save(name, *weave_)) {
      // A saved weave may bring a new name, so the name boxes are refilled as well as the tiles.
      RefreshNames();
      FillLibraryLists();
    }
  }));
  libBar->addAction(AddAction("ActSaveInDB",
                              QString::fromUtf8("Remplacer l'armure selectionnée dans la base de données"), [this] {
                                if (library_.Replace(*weave_)) {
                                  // In LibraryMode showEvent greys the OK button; a successful
                                  // replacement makes it available.
                                  okBtn_->setEnabled(true);
                                  FillLibraryLists();
                                }
                              }));
  libBar->addAction(AddAction("ActDeleteWeaveFromDB",
                              QString::fromUtf8("Supprimer l'armure selectionnée de la base de données"), [this] {
                                if (library_.Delete()) {
                                  RefreshNames();
                                  FillLibraryLists();
                                }
                              }));
  libBar->addAction(AddAction("ActFindsimilarWeave", "Rechercher une armure identique", [this] {
    // An empty result means that no record matches, and then the name box and the tile list stay
    // where they are.
    if (auto name = library_.FindIdentical(*weave_)) {
      weaveNameEdit_->setEditText(QString::fromStdString(*name));
      weaveList_->FollowTable();
    }
  }));
  libLayout->addWidget(libBar);
  // Wide enough for the longest command of the library, whose caption would otherwise be cut at both ends.
  const QMargins room = libLayout->contentsMargins() + lib->contentsMargins();
  lib->setFixedWidth(std::max(300, libBar->sizeHint().width() + room.left() + room.right()));
  layout->addWidget(lib);

  // Editing view and its tool bar.
  auto* editor = new QWidget(page);
  auto* edLayout = new QVBoxLayout(editor);
  int rowCount = 0;
  // The tools in rows short enough for the captions.
  auto newRow = [editor, edLayout, &rowCount] {
    // The count is raised before use, so the rows are named EditToolbar1, EditToolbar2 and so on
    // from top to bottom.
    auto* row = new QToolBar(editor);
    row->setObjectName(QString("EditToolbar%1").arg(++rowCount));
    edLayout->addWidget(row);
    return row;
  };
  QToolBar* bar = newRow();
  auto* sel = AddAction("ActSelect", "Activer la selection", [this] {
    // Qt switches a checkable action before it emits triggered, so this reads the new state.
    const bool on = Action("ActSelect")->isChecked();
    if (on) {
      selLayer_->SetActive(true);
    } else {
      // Leaving selection mode drops the rectangle and makes the whole weave the working area. The
      // bounds are inclusive cell indices: a weave 8 cells wide gives SelRight = 7.
      selLayer_->ClearObjects(nullptr);
      selLayer_->SetActive(false);
      SelLeft = SelTop = 0;
      SelRight = weave_->Width() - 1;
      SelBottom = weave_->Height() - 1;
    }
    zArmure_->UpdateRect(false);
  });
  sel->setCheckable(true);
  bar->addAction(sel);
  bar->addAction(AddAction("ActUndo", QString::fromUtf8("Défaire"), [this] { undo_.Undo(); }));
  bar->addAction(AddAction("ActRedo", "Refaire", [this] { undo_.Redo(); }));
  bar->addAction(AddAction("ActCopy", "Copier la selection", [this] { Copy(); }));
  bar->addAction(AddAction("ActPaste", "Coller dans la selection", [this] { Paste(); }));
  bar->addAction(AddAction("ActCrop", "Isoler la selection", [this] { Crop(); }));
  bar->addAction(AddAction("ClearBtn", "Effacer l'armure", [this] { ApplyTransform(ClearWeave, false); }));
  bar->addAction(AddAction("ActInvert", "Inversion de l'armure", [this] { ApplyTransform(InvertWeave, false); }));
  // These two follow the history through OnChange and not the timer, so they need a starting state
  // of their own.
  Action("ActUndo")->setEnabled(false);
  Action("ActRedo")->setEnabled(false);
  bar = newRow();
  // Evaluated when a fill command runs, so the fill gets the bounds of that moment and not those
  // of the time the button was made.
  auto selection = [this] { return TWeaveSelection{SelLeft, SelTop, SelRight, SelBottom}; };
  bar->addAction(AddAction("ActFillToile", "Remplissage En toile",
                           [this, selection] { ApplyTransform([&](TZDataBitMap& w) { FillToile(w, selection()); }, false); }));
  bar->addAction(AddAction("ActFillSerge", QString::fromUtf8("Remplir en sergé"),
                           [this, selection] { ApplyTransform([&](TZDataBitMap& w) { FillSerge(w, selection()); }, false); }));
  bar->addAction(AddAction("ActFillSatin", "Remplir en satin", [this, selection] {
    ApplyTransform([&](TZDataBitMap& w) { FillSatin(w, selection()); }, false);
  }));
  bar->addAction(AddAction("ActSymVert", QString::fromUtf8("Symétrie Verticale"),
                           [this] { ApplyTransform([](TZDataBitMap& w) { MirrorWeave(w, false); }, false); }));
  bar->addAction(AddAction("ActSymHor", QString::fromUtf8("Symétre Horizontale"),
                           [this] { ApplyTransform([](TZDataBitMap& w) { MirrorWeave(w, true); }, false); }));
  bar->addAction(AddAction("ActRotate90", QString::fromUtf8("Rotation de 90° sens horaire"),
                           [this] { ApplyTransform([](TZDataBitMap& w) { RotateWeave90(w, true); }, false); }));
  bar->addAction(AddAction("ActRotate270", QString::fromUtf8("Rotation de 90° sens anti-horaire"),
                           [this] { ApplyTransform([](TZDataBitMap& w) { RotateWeave90(w, false); }, false); }));
  bar = newRow();
  decal_ = new QSpinBox(editor);
  decal_->setObjectName("DecalEdit");
  decal_->setRange(1, 100);
  decal_->setValue(1);
  const std::pair<const char*, TWeaveMove> moves[] = {{"ActMoveLeft", TWeaveMove::Left},
                                                      {"ActMoveRight", TWeaveMove::Right},
                                                      {"ActMoveUp", TWeaveMove::Up},
                                                      {"ActMovedown", TWeaveMove::Down}};
  const char* moveCaptions[] = {"Deplacer vers la gauche", "Deplacer vers la droite", "Deplacer vers le haut",
                                "Deplacer vers le bas"};
  for (int i = 0; i < 4; ++i) {
    // Copied for each turn of the loop because the command runs long after the loop has ended.
    const TWeaveMove m = moves[i].second;
    bar->addAction(AddAction(moves[i].first, moveCaptions[i], [this, m] {
      // The step is read at the time of the click, so a change in the spin box applies to the next
      // move.
      const int amount = decal_->value();
      ApplyTransform([=](TZDataBitMap& w) { MoveWeave(w, m, amount); }, false);
    }));
  }
  bar->addWidget(decal_);
  QToolBar* bar2 = newRow();
  auto spin = [editor](const char* name, int lo, int hi, int start) {
    auto* s = new QSpinBox(editor);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(start);
    return s;
  };
  nbCadres_ = spin("NBCadresEdit", 1, MaxWeaveSide, 2);
  nbDuites_ = spin("NBDuitesEdit", 1, MaxWeaveSide, 2);
  spreadX_ = spin("SpreadX", 1, 100, 2);
  spreadY_ = spin("SpreadY", 1, 100, 2);
  bar2->addAction(AddAction("ActNewWeave", "Nouvelle armure", [this] {
    // Both sizes are read before the transform, since ShowWeave writes the new weave's size back
    // into the same two fields.
    const int w = nbCadres_->value(), h = nbDuites_->value();
    ApplyTransform([=](TZDataBitMap& weave) { NewWeave(weave, w, h); }, true);
  }));
  bar2->addAction(AddAction("ActNewMasse", "Armure Masse",
                            [this] { ApplyTransform([](TZDataBitMap& w) { SolidWeave(w, WeaveWarpUp); }, true); }));
  bar2->addAction(AddAction("ActNewFond", "Armure Fond",
                            [this] { ApplyTransform([](TZDataBitMap& w) { SolidWeave(w, WeaveWeftUp); }, true); }));
  // The new weave's size in a row of its own, outside any tool bar: a tool
  // bar too narrow for its row folds the fields away behind its arrow.
  auto* sizes = new QWidget(editor);
  sizes->setObjectName("WeaveSizeRow");
  auto* sizesLayout = new QHBoxLayout(sizes);
  sizesLayout->setContentsMargins(6, 0, 0, 0);
  sizesLayout->addWidget(FlipLabel("EndsLabel", "Nombre de fils", sizes));
  sizesLayout->addWidget(nbCadres_);
  sizesLayout->addSpacing(8);
  sizesLayout->addWidget(FlipLabel("PicksLabel", "Nombre de duites", sizes));
  sizesLayout->addWidget(nbDuites_);
  sizesLayout->addStretch(1);
  edLayout->addWidget(sizes);
  bar2 = newRow();
  // Starts a new history like the other commands that pass true, so the weave before the spreading
  // cannot be undone to.
  auto* spread = AddAction("ActSpreadWeave", "Eclatter l'armure", [this] {
    const int sx = spreadX_->value(), sy = spreadY_->value();
    ApplyTransform([=](TZDataBitMap& w) { SpreadWeave(w, sx, sy); }, true);
  });
  spread->setToolTip("Eclatter l'armure avec des multiplicateurs");
  bar2->addAction(spread);
  bar2->addWidget(FlipLabel("WeftFactorLabel", "Facteur Trame", editor));
  bar2->addWidget(spreadX_);
  bar2->addWidget(FlipLabel("WarpFactorLabel", "Facteur Chaine", editor));
  bar2->addWidget(spreadY_);
  bar2 = newRow();
  bar2->addAction(AddAction("ActOpenFromBMP", "Ouvrir une armure sous forme d'image", [this] { ImportPicture(); }));
  bar2->addAction(AddAction("ActExport", "Exporter l'armure", [this] { ExportPicture(); }));
  auto* inject = AddAction("ActUseThisWeave", "Injecter cette armure dans le tissu en cours", [this] { InjectIntoFabric(); });
  inject->setToolTip("Injecter cette armure dans le tissu en cours (Dobby)");
  bar2->addAction(inject);
  auto* view3d = AddAction("Act3DView", "Vue 3D", [this] { Show3DView(); });
  // Stays grey until UpdateActions finds both a 3D host and a weave to show.
  view3d->setEnabled(false);
  bar2->addAction(view3d);

  zArmure_ = new TZImageBox(editor);
  zArmure_->setObjectName("ZArmure");
  edLayout->addWidget(zArmure_, 1);
  layout->addWidget(editor, 1);

  TZBitmapControl& image = zArmure_->Image();
  // Cells stay sharp squares; the mouse paints instead of zooming.
  image.SetZoomFilter(sfBox);
  image.SetZoomActive(false);
  image.SetDisableShiftZoom(true);
  image.SetUseZoom(false);
  image.SetScaleXY(false, 10, 10);
  image.SetGridScale(10);
  // The form owns the layer while the view merely refers to it, which is why the destructor
  // detaches it.
  selLayer_ = std::make_unique<TZImageRectLayer>();
  // The bottom edge may reach past the weave; the operations clip it.
  selLayer_->SetClip(false);
  selLayer_->SetPenColor(clRed);
  selLayer_->SetBrushStyle(bsClear);
  selLayer_->AttachToControl(&image, true);
  selLayer_->SetVisible(true);
  selLayer_->SetActive(false);
  selLayer_->OnObject = [this](TZComponent*, TObjectAction action, int) {
    // SelectionChanged moves the markers itself; the flag keeps those moves from calling it again.
    if (snapping_) return;
    if (action == oaAdd || action == oaResize || action == oaMove) SelectionChanged();
  };
  image.OnDMouseDown = [this](TZComponent*, TMouseButton b, TShiftState, double x, double y) {
    // The right button is passed on as 2 and any other as 1, so the middle button paints like the
    // left.
    EditMouseDown(b == mbRight ? 2 : 1, x, y);
  };
  image.OnDMouseMove = [this](TZComponent*, TShiftState s, double x, double y) { EditMouseMove(s, x, y); };
  image.OnDMouseUp = [this](TZComponent*, TMouseButton, TShiftState, double, double) { EditMouseUp(); };
}

// Creates the yarn counts and sequences, the grid of basic weaves, the result view and a second
// library list. The save command uses the name box of the other tab, so BuildGeneralTab has to run
// too.
void TFlipWeaveForm::BuildMultiLayerTab(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* bar = new QToolBar(page);
  bar->setObjectName("LayerToolbar");
  auto spin = [page](const char* name, int lo, int hi, int start) {
    auto* s = new QSpinBox(page);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(start);
    return s;
  };
  nbChaine_ = spin("NBchaineEdit", 1, TLayerComposition::MaxYarns, 2);
  nbTrame_ = spin("NBTrameEdit", 1, TLayerComposition::MaxYarns, 2);
  chaineEdit_ = new QLineEdit("AB", page);
  chaineEdit_->setObjectName("ChaineEdit");
  trameEdit_ = new QLineEdit("AB", page);
  trameEdit_->setObjectName("TrameEdit");
  bar->addWidget(FlipLabel("WarpCountLabel", "Chaine : Nombre", page));
  bar->addWidget(nbChaine_);
  bar->addWidget(FlipLabel("SequenceLabel", "Séquence", page));
  bar->addWidget(chaineEdit_);
  bar->addWidget(FlipLabel("WeftCountLabel", "Trame : Nombre", page));
  bar->addWidget(nbTrame_);
  bar->addWidget(FlipLabel("SequenceLabel", "Séquence", page));
  bar->addWidget(trameEdit_);
  layout->addWidget(bar);
  bar = new QToolBar(page);
  bar->setObjectName("LayerToolbar2");
  // Nothing is stored here: MarkerViewOn reads the tick at the next painting, so a redraw is
  // enough.
  auto* checked = AddAction("Actcheckedview", "Vue des couleurs de reperes", [this] {
    zMulticouche_->UpdateRect(true);
    layerGrid_->update();
  });
  checked->setCheckable(true);
  bar->addAction(checked);
  bar->addAction(AddAction("ActCreateResultlayer", "Generer l'armure finale", [this] { Compose(); }));
  bar->addAction(AddAction("ActSaveinDBMultilayer", QString::fromUtf8("Sauver dans la base de données"), [this] {
    // The name is carried to the first tab's box because done remembers the name from there.
    weaveNameEdit_->setEditText(layerWeaveEdit_->currentText());
    const std::string name = weaveNameEdit_->currentText().toStdString();
    if (name.empty()) {
      ShowFlipWeaveMessage("IDS_6");
      return;
    }
    okBtn_->setEnabled(true);
    // Save is given weave_, so the composed result must be moved into it first.
    UseResult();
    if (library_.Save(name, *weave_)) {
      RefreshNames();
      FillLibraryLists();
    }
  }));
  bar->addAction(AddAction("ActValidFinalWeave", "Utiliser l'armure", [this] { UseResult(); }));
  layout->addWidget(bar);
  // The spin boxes also report values set by code; until the form is first shown RebuildLayerGrid
  // ignores them.
  connect(nbChaine_, &QSpinBox::valueChanged, this, [this] { RebuildLayerGrid(); });
  connect(nbTrame_, &QSpinBox::valueChanged, this, [this] { RebuildLayerGrid(); });

  auto* body = new QHBoxLayout;
  auto* gridBox = FlipBox("BasicWeavesBox", "Armures de base", page);
  auto* gridLayout = new QVBoxLayout(gridBox);
  layerGrid_ = new TLayerGridWidget(*this, gridBox);
  layerGrid_->setObjectName("LayerGrid");
  gridLayout->addWidget(layerGrid_, 1);
  connect(layerGrid_, &TLayerGridWidget::CellMenuRequested, this,
          [this](int warp, int weft, QPoint global) { LayerMenu(warp, weft, global); });
  body->addWidget(gridBox, 1);

  auto* resultBox = FlipBox("ResultBox", "Armures résultante", page);
  auto* resultLayout = new QVBoxLayout(resultBox);
  enlarge_ = spin("EnlargeEdit", 1, TLayerComposition::MaxEnlarge, 1);
  auto* enlargeRow = new QHBoxLayout;
  enlargeRow->addWidget(FlipLabel("EnlargeLabel", "Elargissement X", resultBox));
  enlargeRow->addWidget(enlarge_);
  enlargeRow->addStretch(1);
  resultLayout->addLayout(enlargeRow);
  // Changes the setting for the next composition; the result on view stays until Compose runs.
  connect(enlarge_, &QSpinBox::valueChanged, this, [this](int v) { layers_.Enlarge = v; });
  zMulticouche_ = new TZImageBox(resultBox);
  zMulticouche_->setObjectName("ZMulticouche");
  resultLayout->addWidget(zMulticouche_, 1);
  body->addWidget(resultBox, 2);
  TZBitmapControl& image = zMulticouche_->Image();
  // Cells stay sharp squares; the mouse paints instead of zooming.
  image.SetZoomFilter(sfBox);
  image.SetZoomActive(false);
  image.SetDisableShiftZoom(true);
  image.SetUseZoom(false);
  image.SetScaleXY(false, 10, 10);
  image.OnDMouseDown = [this](TZComponent*, TMouseButton b, TShiftState s, double x, double y) {
    ResultMouse(true, s, b == mbRight ? 2 : 1, x, y);
  };
  // A move brings no button, so 0 is passed and ResultMouse works out the button from the shift
  // state.
  image.OnDMouseMove = [this](TZComponent*, TShiftState s, double x, double y) { ResultMouse(false, s, 0, x, y); };
  // Forgets the last cell, so that the next stroke may start in the cell where this one ended.
  image.OnDMouseUp = [this](TZComponent*, TMouseButton, TShiftState, double, double) { LastCellX = LastCellY = -1; };
  // The markers are laid over the image on each painting and leave the cells of the result
  // unchanged.
  image.OnPaint = [this](TZComponent*) { PaintResultMarkers(); };

  auto* libBox = FlipBox("WeavesBox", "Armures", page);
  auto* libLayout = new QVBoxLayout(libBox);
  auto* findRow = new QHBoxLayout;
  layerWeaveEdit_ = new QComboBox(libBox);
  layerWeaveEdit_->setObjectName("LayerWeaveEdit");
  layerWeaveEdit_->setEditable(true);
  findRow->addWidget(layerWeaveEdit_, 1);
  auto* find2 = new QToolButton(libBox);
  find2->setObjectName("FindWeave2Btn");
  find2->setDefaultAction(AddAction("ActFindWeavelayer", "?", [this] {
    // Both library lists share one table, so a search here moves the current record for the first
    // tab as well.
    if (library_.FindWeave(layerWeaveEdit_->currentText().toStdString())) layerList_->FollowTable();
  }));
  findRow->addWidget(find2);
  libLayout->addLayout(findRow);
  layerList_ = new TWeaveTileList(libBox);
  layerList_->setObjectName("DBCtrlGrid2");
  libLayout->addWidget(layerList_, 1);
  libBox->setMinimumWidth(180);
  body->addWidget(libBox);
  layout->addLayout(body, 1);
}

// Presents weave_ after its content or size has changed. The raster is taken out of the view and
// put back so that the view starts afresh even when the pointer is the same.
void TFlipWeaveForm::ShowWeave() {
  zArmure_->SetBitmap(nullptr);
  zArmure_->SetBitmap(weave_.get());
  zArmure_->UpdateRect(true);
  // Signals are held back because these values report the weave's size and are not an entry by the
  // user. The minimum of 1 matches the range of the fields.
  QSignalBlocker b1(nbCadres_), b2(nbDuites_);
  nbCadres_->setValue(std::max(1, weave_->Width()));
  nbDuites_->setValue(std::max(1, weave_->Height()));
}

// Forgets the earlier states and records the present weave as the new base, with the whole weave
// as the working area. weave_ must already hold its new content.
void TFlipWeaveForm::RestartHistory() {
  undo_.Clear();
  undo_.Push();
  SelLeft = SelTop = 0;
  SelRight = weave_->Width() - 1;
  SelBottom = weave_->Height() - 1;
}

// For changes made in place that keep the size, so the raster can stay in the view and a repaint
// is enough.
void TFlipWeaveForm::Edited() {
  zArmure_->UpdateRect(true);
  undo_.Push();
}

// The common path of the weave commands: change the raster, show it, record it. With newHistory
// the result becomes the base state and cannot be undone; without it the result is one more undo
// step. With no raster nothing happens.
void TFlipWeaveForm::ApplyTransform(const std::function<void(TZDataBitMap&)>& op, bool newHistory) {
  if (!weave_->Allocated()) return;
  op(*weave_);
  ShowWeave();
  if (newHistory)
    RestartHistory();
  else
    undo_.Push();
}

// Derives the enabled state of the actions from the current data, and keeps the layer texts and
// the selection bounds up to date on the way.
void TFlipWeaveForm::UpdateActions() {
  const bool hasWeave = RasterHoldsWeave();
  auto set = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  // A rectangle is needed to copy, crop or paste, and pasting also needs something copied before.
  const bool hasRect = selLayer_->HasRect();
  set("ActCopy", hasRect);
  set("ActCrop", hasRect);
  set("ActPaste", hasRect && clip_->Allocated());
  for (auto name : {"ActMoveLeft", "ActMoveRight", "ActMoveUp", "ActMovedown", "ActExport", "ActSaveAsInDB"})
    set(name, hasWeave);
  set("ActUseThisWeave", hasWeave && !dm_.Doc().JacquardMode);
  // The table has a current record even before the user has picked one, so a click is required
  // before a record can be opened, replaced or deleted.
  const bool onRecord = listClicked_ && library_.HasRecords();
  set("ActValidLibraryWeave", onRecord);
  set("ActSaveInDB", hasWeave && onRecord);
  set("ActDeleteWeaveFromDB", hasWeave && onRecord);
  set("ActSaveinDBMultilayer", layers_.ResultWeave().Allocated());
  set("ActValidFinalWeave", layers_.ResultWeave().Allocated());
  set("ActCreateResultlayer", [this] {
    // The idle check takes the texts without the too-long message; Compose gives it.
    const std::string warp = chaineEdit_->text().toStdString(), weft = trameEdit_->text().toStdString();
    // A text that is too long greys the command, and the layers keep the last texts that fitted.
    if (warp.size() > std::size_t(TSequence::MaxLength) || weft.size() > std::size_t(TSequence::MaxLength)) return false;
    // The typed texts are handed over first because LayerSetupComplete judges the layers by them.
    layers_.WarpText = warp;
    layers_.WeftText = weft;
    return layers_.LayerSetupComplete();
  }());
  // The 3D command follows the visible tab: the composed result on the second, the edited weave on
  // the first.
  const bool tabWeave = tabs_->currentIndex() == 1 ? layers_.ResultWeave().Allocated() : hasWeave;
  set("Act3DView", host3D_ && tabWeave);
  // These actions work on an existing view, so having a host is not enough.
  const bool viewExists = host3D_ && host3D_->ViewExists();
  for (auto name : {"ActOneLayer", "ActDoubleLayer", "ActTripleLayer", "ActFrontSide", "ActBackSide", "ActRotateFabric"})
    set(name, viewExists);
  // The view's layer tool bar can switch the selection layer too.
  if (QAction* a = Action("ActSelect"); a->isChecked() != selLayer_->Active()) a->setChecked(selLayer_->Active());
  // Without the selection tool the working area is the whole weave; renewing it here picks up a
  // size changed by a transform or an undo.
  if (!Action("ActSelect")->isChecked() && hasWeave) {
    SelLeft = SelTop = 0;
    SelRight = weave_->Width() - 1;
    SelBottom = weave_->Height() - 1;
  }
}

bool TFlipWeaveForm::RasterHoldsWeave() const { return weave_->Allocated() && weave_->Width() > 0; }

// Snaps the drawn rectangle to whole cells, stores it as inclusive bounds and reports it in the
// status bar. It runs whenever the rectangle is added, moved or resized.
void TFlipWeaveForm::SelectionChanged() {
  if (!RasterHoldsWeave() || selLayer_->Objects().Count() == 0) return;
  MainWindowHooks().SetStatusText(1, "");
  TZMarkerObject* o = selLayer_->Objects().GetItem(0);
  if (o->GetMarkerCount() < 2) return;
  TZDoublePoint a, b;
  o->GetMarker(0, a);
  o->GetMarker(1, b);
  // The rectangle may have been drawn in any direction, so the corners are put in order before
  // rounding.
  if (a.X > b.X) std::swap(a.X, b.X);
  if (a.Y > b.Y) std::swap(a.Y, b.Y);
  // The near corner rounds down, and adding 0.9 takes in a cell covered by a tenth or more. A drag
  // from (2.3, 1.6) to (5.2, 4.05) gives x 2 to 6 and y 1 to 4, so columns 2 to 5 and rows 1 to 3.
  int x1 = std::max(0, int(a.X)), y1 = std::max(0, int(a.Y));
  int x2 = int(b.X + 0.9), y2 = int(b.Y + 0.9);
  // Just the right edge is pulled back to the weave; a bottom edge beyond it is left to
  // ClipSelection.
  if (x1 < weave_->Width() && x2 > weave_->Width()) x2 = weave_->Width();
  // Held for the two marker moves, which would otherwise report a resize and start this method
  // again.
  snapping_ = true;
  o->SetMarker(0, TZDoublePoint{double(x1), double(y1)});
  o->SetMarker(1, TZDoublePoint{double(x2), double(y2)});
  snapping_ = false;
  zArmure_->UpdateRect(false);
  SelLeft = x1;
  SelTop = y1;
  // The markers lie on cell borders, so the last selected cell is one before the far border.
  SelRight = x2 - 1;
  SelBottom = y2 - 1;
  // Shown counting from 1: columns 2 to 5 appear as 3-6.
  MainWindowHooks().SetStatusText(1, FlipWeaveText("IDS_0") + std::to_string(SelLeft + 1) + "-" + std::to_string(SelRight + 1) +
                            FlipWeaveText("IDS_1") + std::to_string(SelTop + 1) + " - " +
                            std::to_string(SelBottom + 1));
}

// Prepares the bounds for Copy, Crop and Paste, storing the ordered and clipped values back in the
// Sel fields. With 8 columns, a selection from 5 to 12 becomes 5 to 7 and w = 3. Returns false
// without a rectangle or when it starts beyond the weave, and then w and h must not be used.
bool TFlipWeaveForm::ClipSelection(int& w, int& h) {
  if (SelLeft > SelRight) std::swap(SelLeft, SelRight);
  if (SelTop > SelBottom) std::swap(SelTop, SelBottom);
  if (!selLayer_->HasRect() || SelLeft > weave_->Width() - 1 || SelTop > weave_->Height() - 1) return false;
  SelLeft = std::max(0, SelLeft);
  SelTop = std::max(0, SelTop);
  SelRight = std::min(SelRight, weave_->Width() - 1);
  SelBottom = std::min(SelBottom, weave_->Height() - 1);
  w = SelRight - SelLeft + 1;
  h = SelBottom - SelTop + 1;
  return w > 0 && h > 0;
}

// Keeps the selected cells in a raster of their own, so later edits of the weave do not change
// what Paste inserts.
void TFlipWeaveForm::Copy() {
  int w, h;
  if (!ClipSelection(w, h)) return;
  AllocateWeave(*clip_, w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) clip_->Rows()[std::size_t(r)][c] = weave_->Rows()[std::size_t(SelTop + r)][SelLeft + c];
  // Paste uses these as divisors when it repeats the copy; ClipSelection has ensured that both are
  // above zero.
  clipWidth_ = w;
  clipHeight_ = h;
}

// Replaces the weave by its selected part. Although the size changes, the step is pushed onto the
// existing history, so a crop can be undone.
void TFlipWeaveForm::Crop() {
  int w, h;
  if (!ClipSelection(w, h)) return;
  auto cropped = std::make_unique<TZDataBitMap>();
  AllocateWeave(*cropped, w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      cropped->Rows()[std::size_t(r)][c] = weave_->Rows()[std::size_t(SelTop + r)][SelLeft + c];
  selLayer_->ClearObjects(nullptr);
  // The view must let go of the old raster before the assignment below destroys it.
  zArmure_->SetBitmap(nullptr);
  weave_ = std::move(cropped);
  ShowWeave();
  // The kept part is now the whole weave, so the bounds start again from its first cell.
  SelLeft = SelTop = 0;
  SelRight = w - 1;
  SelBottom = h - 1;
  undo_.Push();
}

void TFlipWeaveForm::Paste() {
  int w, h;
  if (!clip_->Allocated() || !ClipSelection(w, h)) return;
  // A copy narrower than the selection is repeated across it unless the user declines. With a copy
  // of 2 columns and a selection of 5, yes fills all 5 and no fills the first 2. The height is
  // asked about separately.
  if (clipWidth_ < w && UI().Ask(FlipWeaveText("IDS_4"), TMsgButtons::YesNo) == TAnswer::No) w = clipWidth_;
  if (clipHeight_ < h && UI().Ask(FlipWeaveText("IDS_5"), TMsgButtons::YesNo) == TAnswer::No) h = clipHeight_;
  // The remainder restarts the copy at its first cell: 5 columns from a copy of 2 take its columns
  // 0, 1, 0, 1, 0. A copy larger than the area is cut off.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      weave_->Rows()[std::size_t(SelTop + r)][SelLeft + c] =
          clip_->Rows()[std::size_t(r % clipHeight_)][c % clipWidth_];
  Edited();
}

// Sets one cell and updates both views. Positions outside the weave are ignored, and with both
// buttons held the right one wins because it is tested last. No snapshot is taken here;
// EditMouseUp takes one for the stroke.
void TFlipWeaveForm::PaintCell(int x, int y, unsigned shift) {
  if (x < 0 || y < 0 || x >= weave_->Width() || y >= weave_->Height()) return;
  std::uint8_t& cell = weave_->Rows()[std::size_t(y)][x];
  if (shift & ssLeft) cell = WeaveWarpUp;
  if (shift & ssRight) cell = WeaveWeftUp;
  // Limits the redraw to the changed cell, so painting does not redraw the whole weave.
  const TRect r{x, y, x, y};
  zArmure_->UpdateRect(true, &r);
  Update3DView();
}

// While the selection tool is active the mouse belongs to the selection layer, so no cell is
// painted.
void TFlipWeaveForm::EditMouseDown(int button, double x, double y) {
  if (selLayer_->Active() || !RasterHoldsWeave()) return;
  // Rounding down keeps a point just outside the weave outside: -0.5 becomes -1, where a plain
  // cast would give 0 and paint the first column.
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  PaintCell(cx, cy, button == 2 ? ssRight : ssLeft);
  LastCellX = cx;
  LastCellY = cy;
}

void TFlipWeaveForm::EditMouseMove(unsigned shift, double x, double y) {
  posLabel_->clear();
  if (!RasterHoldsWeave()) return;
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  if (cx < 0 || cy < 0 || cx >= weave_->Width() || cy >= weave_->Height()) return;
  // Picks are counted from the bottom: in a weave 8 rows high the lowest raster row, 7, is shown
  // as 1.
  posLabel_->setText(FlipQ("IDS_2") + QString::number(cx + 1) + FlipQ("IDS_3") + QString::number(weave_->Height() - cy));
  // A move within the same cell stops here, which saves a repaint and a rebuild of the 3D fabric.
  if (cx == LastCellX && cy == LastCellY) return;
  LastCellX = cx;
  LastCellY = cy;
  if (!selLayer_->Active() && (shift & (ssLeft | ssRight))) PaintCell(cx, cy, shift);
}

// One snapshot covers everything painted since the button went down, so undo takes back the stroke
// and not one cell.
void TFlipWeaveForm::EditMouseUp() {
  LastCellX = LastCellY = -1;
  if (selLayer_->Active()) return;
  undo_.Push();
}

QString TFlipWeaveForm::PositionText() const { return posLabel_->text(); }

// Reloads the library's names into both boxes. Clearing a box would also empty its text, so what
// the user typed is saved and put back, with signals held so that the refill stays silent.
void TFlipWeaveForm::RefreshNames() {
  library_.RefreshWeaveNameList();
  for (QComboBox* box : {weaveNameEdit_, layerWeaveEdit_}) {
    const QString text = box->currentText();
    QSignalBlocker block(box);
    box->clear();
    for (const auto& n : library_.WeaveNames()) box->addItem(QString::fromStdString(n));
    box->setEditText(text);
  }
}

// Gives both lists the same table, or none while it is closed, so that they do not read from an
// inactive table.
void TFlipWeaveForm::FillLibraryLists() {
  TDataSet* table = library_.Table().Active() ? &library_.Table() : nullptr;
  weaveList_->SetTable(table);
  layerList_->SetTable(table);
}

// Replaces the edited weave by the current record. The old selection no longer fits it and is
// dropped, and the history starts anew, so the weave before cannot be undone to.
void TFlipWeaveForm::OpenLibraryWeave() {
  if (!library_.HasRecords()) return;
  if (!library_.OpenCurrent(*weave_)) return;
  selLayer_->ClearObjects(nullptr);
  ShowWeave();
  RestartHistory();
}

// Makes the weave the technical data of the current fabric, with one shaft per end and one peg
// plan row per pick. Jacquard documents are refused, as UpdateActions already shows by greying the
// command.
void TFlipWeaveForm::InjectIntoFabric() {
  if (dm_.Doc().JacquardMode || !RasterHoldsWeave()) return;
  okBtn_->setEnabled(true);
  // Taken before the first change, so one undo in the main document reverts the whole injection.
  dm_.TakeUndoSnapshot();
  auto& doc = dm_.Doc();
  const int w = weave_->Width(), h = weave_->Height();
  doc.ShaftCount = w;
  doc.DraftingRepeat = w;
  doc.PegPlanPicks = h;
  ResizeMatrix(doc.PegPlan, h, w, 1);
  // A straight draft, end k on shaft k, makes each peg plan column the same as a weave column.
  for (int k = 0; k < w; ++k) doc.Drafting[k] = k;
  // The peg plan starts at the bottom raster row: with 4 picks, row 0 is read from raster row 3.
  // Warp-up cells become 0 and the others 1.
  for (int p = 0; p < h; ++p)
    for (int j = 0; j < w; ++j)
      doc.PegPlan[std::size_t(p)][std::size_t(j)] = weave_->Rows()[std::size_t(h - 1 - p)][j] == WeaveWarpUp ? 0 : 1;
  // Needs the repeat and the first w drafting entries set above, so it comes after them and before
  // the views are redrawn.
  dm_.RepeatDrafting();
  dm_.NotifyObservers([](IFabricObserver& o) {
    o.TechnicalSectionLayoutViews();
    o.DrawTissu();
  });
}

// Reads the file into a raster of its own, so a refused picture leaves the weave, its selection
// and its history as they were.
void TFlipWeaveForm::ImportPicture() {
  TFileDialogRequest request;
  request.Title = FormText("FlipWeave", "OpenTitle", "Ouvrir une armure");
  request.Filter = "Windows Bitmap|*.bmp";
  request.DefaultExt = "bmp";
  auto path = UI().AskFileName(request);
  if (!path) return;
  TZDataBitMap picture;
  std::string error;
  if (!ImportWeavePicture(*path, picture, error)) {
    UI().ShowMessage(FlipWeaveText("WeavePictureRefused") + " " + *path + " (" + error + ")", TMsgKind::Error);
    return;
  }
  selLayer_->ClearObjects(nullptr);
  // The view releases the raster first because the copy may give it another size.
  zArmure_->SetBitmap(nullptr);
  CopyWeave(picture, *weave_);
  ShowWeave();
  RestartHistory();
}

// Writes the weave itself, one cell per pixel in the cell coding of WeavePictureBytes, and not the
// enlarged image on screen. Cancelling the file dialog ends the command silently.
void TFlipWeaveForm::ExportPicture() {
  if (!RasterHoldsWeave()) return;
  TFileDialogRequest request;
  request.Title = FormText("FlipWeave", "SaveTitle", "Sauver le fichier");
  request.Filter = "Windows Bitmap|*.bmp";
  request.DefaultExt = "bmp";
  request.Save = true;
  auto path = UI().AskFileName(request);
  if (!path) return;
  if (!ExportWeavePicture(*path, *weave_))
    UI().ShowMessage(FlipWeaveText("WeaveExportFailed") + " " + *path + " (" + LastWriteError() + ")",
                     TMsgKind::Error);
}

void TFlipWeaveForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shown_) return;
  // Set before the call below, because RebuildLayerGrid does nothing while the form has not been
  // shown.
  shown_ = true;
  // LibraryMode is read at the first showing and not in the constructor, which leaves the caller
  // time to set it.
  okBtn_->setEnabled(!LibraryMode);
  RebuildLayerGrid();
}

// Every way of closing the dialog with a result passes here. Accepting fills the caller's raster,
// and any other result discards it, so a null exchange tells that nothing was chosen.
void TFlipWeaveForm::done(int r) {
  if (r == QDialog::Accepted) {
    if (exchange_) {
      bool take = true;
      // In this mode the composed result is what counts. Without one the caller's raster keeps the
      // weave it came with, even though the dialog was accepted.
      if (MultiLayerMode) {
        if (layers_.ResultWeave().Allocated())
          UseResult();
        else
          take = false;
      }
      if (take) {
        CopyWeave(*weave_, *exchange_);
        undo_.Push();
      }
    }
  } else {
    exchange_.reset();
  }
  // The name is remembered on cancel as well as on OK.
  LastWeaveName() = weaveNameEdit_->currentText().toStdString();
  // The 3D view is freed while its panel still exists, before the dialog closes.
  if (host3D_) host3D_->FreeView();
  QDialog::done(r);
}

// Multi-layer tab.

void TFlipWeaveForm::RebuildLayerGrid() {
  // Until the first showing, changes to the yarn counts do not build the grid; showEvent then
  // builds it from the values reached.
  if (!shown_) return;
  layers_.SetYarnCounts(nbChaine_->value(), nbTrame_->value());
  layerGrid_->Rebuild();
}

// Returns the cached image by reference, so it follows later rebuilds. The indices must lie within
// the yarn counts' maximum, as they are not tested here.
const QImage& TFlipWeaveForm::Thumbnail(int warp, int weft) { return thumbs_[std::size_t(warp)][std::size_t(weft)]; }

// Must be called after each change of a layer weave, since the grid draws from this cache and not
// from the weave.
void TFlipWeaveForm::RebuildThumbnail(int warp, int weft) {
  thumbs_[std::size_t(warp)][std::size_t(weft)] = LayerThumbnail(layers_.LayerWeave(warp, weft));
}

void TFlipWeaveForm::ShowMultiLayerTab() { tabs_->setCurrentIndex(1); }

// Lets the layers work out counts and texts from the arguments, then copies them into the fields.
// With the signals held the grid is rebuilt once at the end and not once per spin box.
void TFlipWeaveForm::SetLayerCounts(int colour, int warpYarns, int weftYarns) {
  layers_.SetLayerCounts(colour, warpYarns, weftYarns);
  QSignalBlocker b1(nbChaine_), b2(nbTrame_);
  nbChaine_->setValue(layers_.WarpYarnCount);
  nbTrame_->setValue(layers_.WeftYarnCount);
  chaineEdit_->setText(QString::fromStdString(layers_.WarpText));
  trameEdit_->setText(QString::fromStdString(layers_.WeftText));
  RebuildLayerGrid();
}

void TFlipWeaveForm::SetWarpColor(int index, TColor colour) { layers_.SetWarpColor(index, colour); }
void TFlipWeaveForm::SetWeftColor(int index, TColor colour) { layers_.SetWeftColor(index, colour); }

bool TFlipWeaveForm::SetLayerWeaveFromDib(int warp, int weft, const TDibImage& image) {
  // A refused image leaves the grid as it is, and the caller learns of it through the result.
  if (!layers_.SetLayerWeaveFromDib(warp, weft, image)) return false;
  RebuildThumbnail(warp, weft);
  layerGrid_->update();
  return true;
}

// Goes through the spin box, which limits the value to its range and passes it to the layers by
// its signal.
void TFlipWeaveForm::SetEnlarge(int value) { enlarge_->setValue(value); }

// The dropped bytes are decoded into a separate raster first, so unreadable data leaves the cell
// unchanged. A good one is copied in, its thumbnail renewed and the result composed again.
void TFlipWeaveForm::DropLibraryWeave(int warp, int weft, const TBytes& picture) {
  TZDataBitMap loaded;
  if (!LoadWeavePicture(picture, -1, -1, loaded)) return;
  CopyWeave(loaded, layers_.LayerWeave(warp, weft));
  RebuildThumbnail(warp, weft);
  layerGrid_->update();
  Compose();
}

void TFlipWeaveForm::DropGridCell(int fromWarp, int fromWeft, int warp, int weft) {
  // Dropping a cell on itself is not an edit, so it does not recompose the result and lose cells
  // painted there by hand.
  if (fromWarp == warp && fromWeft == weft) return;
  layers_.CopyLayerWeave(fromWarp, fromWeft, warp, weft);
  RebuildThumbnail(warp, weft);
  layerGrid_->update();
  Compose();
}

// Takes the sequences and the enlargement from the fields and builds the result. An incomplete
// grid ends it quietly, so the commands that change a cell can call it every time; the previous
// result then stays on view.
void TFlipWeaveForm::Compose() {
  if (!layers_.SetSequenceTexts(chaineEdit_->text().toStdString(), trameEdit_->text().toStdString())) return;
  layers_.Enlarge = enlarge_->value();
  if (!layers_.LayerSetupComplete()) return;
  if (!layers_.Compose()) return;
  zMulticouche_->SetBitmap(nullptr);
  zMulticouche_->SetBitmap(&layers_.ResultWeave());
  zMulticouche_->UpdateRect(true);
  Update3DView();
}

// Moves the composed result into the edited weave of the first tab. It opens a new history there,
// so the weave it replaces cannot be brought back by undo.
void TFlipWeaveForm::UseResult() {
  if (!layers_.ResultWeave().Allocated()) return;
  zArmure_->SetBitmap(nullptr);
  if (!layers_.UseResult(*weave_)) return;
  selLayer_->ClearObjects(nullptr);
  ShowWeave();
  RestartHistory();
}

// Markers are drawn when the option is ticked, a result exists and a cell is at least 8 pixels
// wide or high; at smaller scales the plain result shows.
bool TFlipWeaveForm::MarkerViewOn() const {
  QAction* a = Action("Actcheckedview");
  return a && a->isChecked() && layers_.ResultWeave().Allocated() &&
         (zMulticouche_->Image().ScaleX() >= 8 || zMulticouche_->Image().ScaleY() >= 8);
}

// Runs within the view's painting and writes over the finished back buffer, filling each cell with
// its marker colour.
void TFlipWeaveForm::PaintResultMarkers() {
  if (!MarkerViewOn()) return;
  TZBitmapControl& image = zMulticouche_->Image();
  const TZDataBitMap& r = layers_.ResultWeave();
  auto& izc = image.Izc();
  TZBitmap& canvas = image.BackBuffer();
  // The loop below writes whole 32-bit pixels, so a buffer of another format would be overrun.
  if (!canvas.Allocated() || canvas.PixelFormat() != pf32bit) return;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      // The right edge is computed as the left edge of the next cell, with the same rounding, so
      // neighbours meet without gap or overlap at any zoom.
      const int x1 = int(std::lround(izc.BitmapToControlX(x))), x2 = int(std::lround(izc.BitmapToControlX(x + 1)));
      const int y1 = int(std::lround(izc.BitmapToControlY(y))), y2 = int(std::lround(izc.BitmapToControlY(y + 1)));
      const TColor c = layers_.MarkerColor(x, y);
      // Swaps red and blue and makes the pixel opaque: the TColor 0x0000FF, pure red, becomes
      // 0xFFFF0000.
      const std::uint32_t pix = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      // Cells partly or wholly scrolled out of view are cut to the buffer's bounds.
      for (int py = std::max(0, y1); py < std::min(canvas.Height(), y2); ++py) {
        auto* row = reinterpret_cast<std::uint32_t*>(canvas.Rows()[std::size_t(py)]);
        for (int px = std::max(0, x1); px < std::min(canvas.Width(), x2); ++px) row[px] = pix;
      }
    }
}

// Handles presses and moves over the composed result. Both end in the same painting code, a move
// only after it has entered a new cell with a button held.
void TFlipWeaveForm::ResultMouse(bool down, unsigned shift, int button, double x, double y) {
  TZDataBitMap& r = layers_.ResultWeave();
  if (!r.Allocated() || Action("ActSelect")->isChecked()) return;
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  const bool inside = cx >= 0 && cy >= 0 && cx < r.Width() && cy < r.Height();
  if (!down) {
    posLabel_->clear();
    if (!inside) return;
    posLabel_->setText(FlipQ("IDS_2") + QString::number(cx + 1) + FlipQ("IDS_3") + QString::number(r.Height() - cy) +
                       "    |     " + QString::number(r.Width()) + " X " + QString::number(r.Height()));
    if (cx == LastCellX && cy == LastCellY) return;
    LastCellX = cx;
    LastCellY = cy;
    if (!(shift & (ssLeft | ssRight))) return;
    // With both buttons held, the right one decides, as in PaintCell.
    button = (shift & ssRight) ? 2 : 1;
  }
  if (!inside) return;
  // Painting changes the result alone, not the basic weaves, so the next Compose replaces these
  // touches.
  layers_.PaintResult(cx, cy, button != 2);
  LastCellX = cx;
  LastCellY = cy;
  zMulticouche_->UpdateRect(true);
  Update3DView();
}

// Applies a menu command to the grid cell that LayerMenu noted, then renews its thumbnail and the
// result. The cell may still be empty, since the two plain fills are offered there too.
void TFlipWeaveForm::LayerTransform(const std::function<void(TZDataBitMap&)>& op) {
  TZDataBitMap& w = layers_.LayerWeave(popupCol_, popupRow_);
  op(w);
  RebuildThumbnail(popupCol_, popupRow_);
  layerGrid_->update();
  Compose();
}

void TFlipWeaveForm::ChangeFloatColour(bool weft) {
  auto& table = weft ? layers_.WeftFloatMarkColors : layers_.WarpFloatMarkColors;
  // A reference into the table, so a chosen colour takes effect directly; after a cancel the entry
  // keeps its colour.
  TColor& c = table[std::size_t(popupCol_)][std::size_t(popupRow_)];
  if (auto chosen = PickColour ? PickColour(c) : std::nullopt) c = *chosen;
  layerGrid_->update();
  // The markers take their colours while painting, so a redraw suffices and the result need not be
  // composed again.
  zMulticouche_->UpdateRect(true);
}

void TFlipWeaveForm::LayerMenu(int warp, int weft, QPoint global) {
  // Stored before the menu opens because its commands, in LayerTransform and ChangeFloatColour,
  // find their cell through these two.
  popupCol_ = warp;
  popupRow_ = weft;
  QMenu menu(this);
  // Made for each right click, so its texts are those of the language at that time.
  const auto T = [](const char* key, const char* french) { return Q(FormText("FlipWeave", key, french)); };
  menu.addAction(T("PopupSolid", "Armure Masse"), [this] { LayerTransform([](TZDataBitMap& w) { SolidWeave(w, WeaveWarpUp); }); });
  menu.addAction(T("PopupGround", "Armure Fond"), [this] { LayerTransform([](TZDataBitMap& w) { SolidWeave(w, WeaveWeftUp); }); });
  // Moving, mirroring and turning need an existing weave, so an empty cell is offered the two
  // plain fills alone.
  if (layers_.LayerWeave(warp, weft).Allocated()) {
    menu.setObjectName("LayerPopup");
    menu.addAction(T("PopupInvert", "Inversion de l'armure"), [this] { LayerTransform(InvertWeave); });
    const struct {
      const char* key;
      const char* caption;
      TWeaveMove move;
    } moves[] = {{"PopupLeft", "Deplacer vers la gauche", TWeaveMove::Left},
                 {"PopupRight", "Deplacer vers la droite", TWeaveMove::Right},
                 {"PopupUp", "Deplacer vers le haut", TWeaveMove::Up},
                 {"PopupDown", "Deplacer vers le bas", TWeaveMove::Down}};
    for (const auto& m : moves) {
      const TWeaveMove mv = m.move;
      menu.addAction(T(m.key, m.caption), [this, mv] { LayerTransform([mv](TZDataBitMap& w) { MoveWeave(w, mv, 1); }); });
    }
    menu.addAction(T("PopupMirrorV", "Symétrie Verticale"),
                   [this] { LayerTransform([](TZDataBitMap& w) { MirrorWeave(w, false); }); });
    menu.addAction(T("PopupMirrorH", "Symétre Horizontale"),
                   [this] { LayerTransform([](TZDataBitMap& w) { MirrorWeave(w, true); }); });
    menu.addAction(T("PopupRotateCW", "Rotation de 90° sens horaire"),
                   [this] { LayerTransform([](TZDataBitMap& w) { RotateWeave90(w, true); }); });
    menu.addAction(T("PopupRotateCCW", "Rotation de 90° sens anti-horaire"),
                   [this] { LayerTransform([](TZDataBitMap& w) { RotateWeave90(w, false); }); });
    menu.addAction(T("PopupWarpFloatColour", "Changer la couleur de repere des flottés chaine"), [this] { ChangeFloatColour(false); });
    menu.addAction(T("PopupWeftFloatColour", "Changer la couleur de repere des flottés trame"), [this] { ChangeFloatColour(true); });
  } else {
    menu.setObjectName("PopupFill");
  }
  // Waits until the menu closes and runs the chosen command meanwhile, so the menu can live on the
  // stack.
  menu.exec(global);
}

// 3D view.

QWidget* TFlipWeaveForm::Build3DPane() {
  // The host comes from a registered maker. When none is registered, or it yields no host, null is
  // returned and the rest of the form works without the 3D part.
  const TWeave3DHostMaker& maker = Weave3DHostMaker();
  if (!maker) return nullptr;
  auto* pane = new QWidget(this);
  pane->setObjectName("Panel3D");
  pane->setMinimumWidth(440);
  host3D_ = maker(pane);
  if (!host3D_) {
    // The pane was already a child of the form, so it is deleted at once and not left behind as an
    // empty widget.
    delete pane;
    return nullptr;
  }
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(pane);
  bar->setObjectName("ToolBar3D");
  bar->addAction(Action("Act3DView"));
  bar->addWidget(new QLabel("X", pane));
  factorEdit_ = new QSpinBox(pane);
  factorEdit_->setObjectName("FactorEdit");
  factorEdit_->setRange(1, 10);
  factorEdit_->setValue(1);
  bar->addWidget(factorEdit_);
  // Two rows, so that a narrow pane still shows every action.
  auto* layerBar = new QToolBar(pane);
  layerBar->setObjectName("ToolBar3DLayers");
  auto* sideBar = new QToolBar(pane);
  sideBar->setObjectName("ToolBar3DSides");
  auto* group = new QActionGroup(pane);
  group->setExclusive(true);
  const std::pair<const char*, const char*> layers[] = {
      {"ActOneLayer", "Monocouche"}, {"ActDoubleLayer", "Double couche"}, {"ActTripleLayer", "Triple couche"}};
  // The loop index doubles as the layer mode: 0 for one layer, 1 for two, 2 for three. The first
  // is ticked to begin with.
  for (int tag = 0; tag < 3; ++tag) {
    QAction* a = AddAction(layers[tag].first, layers[tag].second, [this, tag] {
      if (!host3D_->ViewExists()) return;
      host3D_->SetLayerMode(tag);
      // The new mode needs the fabric to be built again.
      host3D_->BuildFabric();
    });
    a->setCheckable(true);
    a->setChecked(tag == 0);
    a->setEnabled(false);
    group->addAction(a);
    layerBar->addAction(a);
  }
  // Wraps the command in a test for the view, as the button may still be enabled for up to one
  // timer interval after the view has gone.
  auto addViewAction = [&](const char* name, const char* caption, std::function<void()> run) {
    QAction* a = AddAction(name, caption, [this, run = std::move(run)] {
      if (host3D_->ViewExists()) run();
    });
    a->setEnabled(false);
    sideBar->addAction(a);
  };
  addViewAction("ActFrontSide", "Face Avant", [this] {
    // The override cursor is a stack in Qt, so each set needs its matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host3D_->ShowFrontSide();
    QApplication::restoreOverrideCursor();
  });
  addViewAction("ActBackSide", "Face Arriere", [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host3D_->ShowBackSide();
    QApplication::restoreOverrideCursor();
  });
  addViewAction("ActRotateFabric", "Tourner le tissu", [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host3D_->RotateFabric(false);
    QApplication::restoreOverrideCursor();
  });
  layout->addWidget(bar);
  layout->addWidget(layerBar);
  layout->addWidget(sideBar);
  auto* sepRow = new QHBoxLayout;
  sepRow->addWidget(FlipLabel("SpacingLabel", "Ecartement", pane));
  separationTB_ = new QSlider(Qt::Horizontal, pane);
  separationTB_->setObjectName("SeparationTB");
  separationTB_->setRange(1, 200);
  separationTB_->setValue(10);
  separationTB_->setTickInterval(20);
  separationTB_->setTickPosition(QSlider::TicksBelow);
  connect(separationTB_, &QSlider::valueChanged, this, [this](int v) {
    if (!host3D_->ViewExists()) return;
    // The slider counts in tenths: its range of 1 to 200 gives 0.1 to 20.0, and the starting value
    // 10 gives 1.0.
    host3D_->SetSeparation(v / 10.0f);
    host3D_->BuildFabric();
  });
  connect(separationTB_, &QSlider::sliderPressed, this, [this] {
    // The host is told that a drag is going on; the release ends that state and renders once more.
    if (host3D_->ViewExists()) host3D_->SetMoving(true);
  });
  connect(separationTB_, &QSlider::sliderReleased, this, [this] {
    if (!host3D_->ViewExists()) return;
    host3D_->SetMoving(false);
    host3D_->Render();
  });
  sepRow->addWidget(separationTB_, 1);
  layout->addLayout(sepRow);
  QWidget* panel = host3D_->Panel();
  panel->setObjectName("PanelRendu3D1");
  panel->setMinimumSize(200, 200);
  layout->addWidget(panel, 1);
  return pane;
}

// Shows the raster of the visible tab in 3D, creating the view on first use. Without a host or a
// weave it does nothing, so it can be called after any edit.
void TFlipWeaveForm::Show3DView() {
  if (!host3D_) return;
  const bool result = tabs_->currentIndex() == 1;
  const TZDataBitMap& weave = result ? layers_.ResultWeave() : *weave_;
  if (!weave.Allocated() || weave.Width() <= 0) return;
  if (!host3D_->ViewExists()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The size counts threads over the repeats: a factor of 3 and a weave of 8 x 6 give 24 x 18.
    host3D_->CreateView(factorEdit_->value() * weave.Width(), factorEdit_->value() * weave.Height());
    QApplication::restoreOverrideCursor();
  }
  if (result)
    ShowResultIn3D();
  else
    ShowWeaveIn3D();
}

// Called after an edit. Since it goes through Show3DView, it also creates the view if there is
// none yet.
void TFlipWeaveForm::Update3DView() {
  if (host3D_) Show3DView();
}

namespace {
// Row 0 of the matrix is pick 1, the bottom raster row.
std::vector<std::vector<std::uint8_t>> WeaveMatrix3D(const TZDataBitMap& weave,
                                                     const std::function<bool(std::uint8_t)>& warpUp) {
  // Turns a raster into rows of 0 and 1, with 1 for warp up. The caller supplies the test because
  // plain and composed weaves code their cells differently. With 4 rows, matrix row 0 is read from
  // raster row 3.
  const int w = weave.Width(), h = weave.Height();
  std::vector<std::vector<std::uint8_t>> m(std::size_t(h), std::vector<std::uint8_t>(std::size_t(w), 0));
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* row = weave.Rows()[std::size_t(h - 1 - r)];
    for (int c = 0; c < w; ++c) m[std::size_t(r)][std::size_t(c)] = warpUp(row[c]) ? 1 : 0;
  }
  return m;
}
}  // namespace

void TFlipWeaveForm::ShowWeaveIn3D() {
  if (!host3D_ || !host3D_->ViewExists() || !RasterHoldsWeave()) return;
  const int w = weave_->Width(), h = weave_->Height();
  // In the edited weave any value other than WeaveWeftUp counts as warp up.
  host3D_->SetWeave(WeaveMatrix3D(*weave_, [](std::uint8_t v) { return v != WeaveWeftUp; }), w, h);
  // A plain weave has one warp and one weft colour, so all 16 yarn entries get the first layer
  // colour. This also replaces the colours left by a composed result.
  for (int i = 0; i < 16; ++i) {
    host3D_->SetWarpYarnColor(layers_.WarpColors[0], i);
    host3D_->SetWeftYarnColor(layers_.WeftColors[0], i);
  }
  host3D_->SetRepeatCount(factorEdit_->value() * w, factorEdit_->value() * h);
  host3D_->BuildFabric();
}

// Like ShowWeaveIn3D for the composed weave, but with a colour for each yarn. Everything is handed
// over before BuildFabric, which comes last.
void TFlipWeaveForm::ShowResultIn3D() {
  const TZDataBitMap& r = layers_.ResultWeave();
  if (!host3D_ || !host3D_->ViewExists() || !r.Allocated() || r.Width() <= 0) return;
  const int w = r.Width(), h = r.Height();
  // Composed cells hold more than two values: those from 16 to 31 are weft up and the rest warp
  // up, so 20 gives 0 and 5 gives 1.
  host3D_->SetWeave(WeaveMatrix3D(r, [](std::uint8_t v) { return v / 16 != 1; }), w, h);
  host3D_->SetRepeatCount(factorEdit_->value() * w, factorEdit_->value() * h);
  for (int i = 0; i < 16 && i < int(layers_.WarpColors.size()); ++i) {
    host3D_->SetWarpYarnColor(layers_.WarpColors[std::size_t(i)], i);
    host3D_->SetWeftYarnColor(layers_.WeftColors[std::size_t(i)], i);
  }
  // The index lists come from the composition and go with the colour entries set just above.
  host3D_->SetWarpColorIndices(layers_.WarpIndices);
  host3D_->SetWeftColorIndices(layers_.WeftIndices);
  host3D_->BuildFabric();
}
