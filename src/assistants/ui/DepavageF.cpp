// The jacquard weave to design converter's window.
#include "assistants/ui/DepavageF.h"

#include <QAction>
#include <QColorDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <algorithm>

#include "assistants/ui/JacqWizardF.h"
#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRasterLayer.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/ScopeGuard.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/TranslatedControl.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/ScreenRoom.h"

// Becomes null by itself when the window is destroyed, so ShowDepavageForm can test it to tell a
// live converter from a closed one.
QPointer<TDepavageForm> DepavageForm;

namespace {

constexpr TColor Lime = RGBColor(0, 255, 0);
constexpr int RowHeight = 80;

QImage ToImage(const TBitmap32& b) {
  QImage image(b.Width, b.Height, QImage::Format_ARGB32);
  for (int y = 0; y < b.Height; ++y)
    std::copy_n(b.Pixels.data() + std::size_t(y) * std::size_t(b.Width), b.Width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return image;
}

// Each cell becomes a square of side x side pixels. Shown maps carry an opaque alpha in their
// palette: the view's blending writes the source alpha into its 32-bit buffer.
std::unique_ptr<TZDataBitMap> MapOf(const TCellMap& cells, const std::vector<TColor>& palette, int side = 1,
                                    bool shown = false) {
  // Entry k of the bitmap's palette is colour k, so a cell's value serves unchanged as its pixel
  // index.
  TPalArray entries;
  const std::uint8_t alpha = shown ? 255 : 0;
  for (TColor c : palette) entries.push_back(TPalEntry{BlueOf(c), GreenOf(c), RedOf(c), alpha});
  auto m = std::make_unique<TZDataBitMap>();
  m->AllocateInMemory(cells.Width * side, cells.Height * side, pf8bit, false, entries);
  // The integer division repeats each cell over side x side pixels: with side 4, columns 0 to 3
  // read cell 0 and columns 4 to 7 read cell 1.
  for (int y = 0; y < cells.Height * side; ++y)
    for (int x = 0; x < cells.Width * side; ++x) m->SetByte(x, y, cells.At(x / side, y / side));
  return m;
}

// Largest side of a magnified picture, in pixels.
constexpr int MaxShownSide = 4096;

// Index i shows as grey level i, so the cells LoadWeavePicture sets to 0 and 255 come out black
// and white without being translated.
std::vector<TColor> GreyPalette() {
  std::vector<TColor> p(256);
  for (int i = 0; i < 256; ++i) p[std::size_t(i)] = RGBColor(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
  return p;
}

// A row of the basic weave list: its colour with its picture in the middle.
class TWeaveDelegate : public QStyledItemDelegate {
public:
  TWeaveDelegate(const TDepavageForm& form, const std::vector<QImage>& pictures, QObject* parent)
      : QStyledItemDelegate(parent), form_(form), pictures_(pictures) {}
  // The row number indexes both the colours and the pictures. Each is checked on its own, because
  // the colour table is filled up front while FillGrid rebuilds the pictures. The order matters:
  // the fill goes first, then the picture, then the row number on top.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int k = index.row();
    if (k < int(form_.WeaveColours().size())) {
      const TColor c = form_.WeaveColours()[std::size_t(k)];
      p->fillRect(option.rect, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
    }
    if (k < int(pictures_.size())) {
      const QImage& image = pictures_[std::size_t(k)];
      const QPoint at = option.rect.center() - QPoint(image.width() / 2, image.height() / 2);
      p->drawImage(at, image);
    }
    p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
  }

private:
  const TDepavageForm& form_;
  const std::vector<QImage>& pictures_;
};

// Reads back the pointer the constructor stored on the grid as an untyped property. It holds only
// for that grid and only while the grid lives, since the vector is deleted with it.
std::vector<QImage>& Pictures(QTableWidget* grid) {
  return *static_cast<std::vector<QImage>*>(grid->property("pictures").value<void*>());
}

}  // namespace

TDepavageForm::TDepavageForm(TMainWindow& main, TDM& dm, QWidget* parent) : QMainWindow(parent), main_(main), dm_(dm) {
  setObjectName(QStringLiteral("DepavageForm"));
  FollowLanguage(this, "DepavageForm", "Caption", "Convertisseur armure jacquard vers mise en carte", "windowTitle");
  // All the colours are drawn up front, so a new weave finds the colour for its row already there
  // and colours_ can be indexed with any row below MaxBasicWeaves.
  for (int k = 0; k < MaxBasicWeaves; ++k)
    colours_.push_back(RGBColor(std::uint8_t(random_() % 255), std::uint8_t(random_() % 255), std::uint8_t(random_() % 255)));

  auto* tools = addToolBar(QStringLiteral("Outils"));
  tools->setObjectName(QStringLiteral("DepavageTools"));
  auto action = [&](QAction*& a, const char* name, const char* caption, const char* glyph) {
    a = tools->addAction(GlyphIcon(glyph), QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
  };
  action(ActOpenCard, "ActOpenCard", "Ouvrir une armure", "open-picture");
  action(ActAddWeave, "ActAddWeave", "Ajouter l'armure", "library-add");
  action(Actprocess, "Actprocess", "Lancer la conversion", "generate");
  action(ActBrute, "ActBrute", "Methode brute", "weave");
  action(ActCleaning, "ActCleaning", "Activer le nettoyage de pixels isolés", "clear");
  action(ActRemoveBackGround, "ActRemoveBackGround", "Enlever le fond", "palette");
  action(ActSave, "ActSave", "Sauver la mise en carte", "save-picture");
  action(ActImportIntoLisage, "ActImportIntoLisage", "Importer dans le lisage", "import");
  ActBrute->setCheckable(true);
  // Hidden, yet its checked state still counts: ActprocessExecute passes it to the conversion, and
  // toggling it enables or disables SeuilEdit.
  ActBrute->setVisible(false);
  ActCleaning->setCheckable(true);
  FollowLanguageInActions(this, "DepavageForm");

  auto* settings = addToolBar(QStringLiteral("Réglages"));
  auto spin = [&](QSpinBox*& s, const char* name, const char* label, int low, int high, int value) {
    auto* caption = new QLabel(settings);
    FollowLanguage(caption, "DepavageForm", std::string(name) + "Label", label);
    settings->addWidget(caption);
    s = new QSpinBox(settings);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    s->setValue(value);
    settings->addWidget(s);
  };
  const auto& d = dm.Doc();
  spin(SeuilEdit, "SeuilEdit", "Seuil", 1, 20, 3);
  spin(CleaningEdit, "CleaningEdit", "Nettoyage", 1, 10, 1);
  // The box starts at the period of the fabric's own warp sequence, held within its range: a
  // period of 4 gives 4, one of 20 gives 16. The weft box below works the same way.
  spin(NBChaineEdit, "NBChaineEdit", "NB Chaines", 1, 16,
       std::clamp(SmallestSequencePeriod(d.WarpSequence, d.WarpRepeat), 1, 16));
  spin(NBTrameEdit, "NBTrameEdit", "NB Trames", 1, 16,
       std::clamp(SmallestSequencePeriod(d.WeftSequence, d.WeftRepeat), 1, 16));
  auto* opacity = new QLabel(settings);
  FollowLanguage(opacity, "DepavageForm", "OpaciteTBLabel", "Opacité");
  settings->addWidget(opacity);
  OpaciteTB = new QSlider(Qt::Horizontal, settings);
  OpaciteTB->setObjectName(QStringLiteral("OpaciteTB"));
  OpaciteTB->setRange(0, 255);
  OpaciteTB->setValue(128);
  OpaciteTB->setMaximumWidth(160);
  settings->addWidget(OpaciteTB);

  ZImageBox1 = new TZImageBox(this);
  ZImageBox1->setObjectName(QStringLiteral("ZImageBox1"));
  setCentralWidget(ZImageBox1);
  // One cell a pixel: cells are shown as sharp squares.
  ZImageBox1->Image().SetZoomFilter(sfStretch);
  RegionLayer = std::make_unique<TZRegionLayer>();
  ZRasterLayer1 = std::make_unique<TZRasterLayer>();
  // The design lies under the selection tools.
  ZRasterLayer1->AttachToControl(&ZImageBox1->Image(), true);
  ZRasterLayer1->SetCaption("Raster");
  ZRasterLayer1->Transparency().SetMode(tmOpacity);
  // Repeats the slider's starting value. The slider was set before its valueChanged signal was
  // connected, so that call did not reach the layer.
  ZRasterLayer1->Transparency().SetOpacity(128);
  ZRasterLayer1->SetZoomFilter(sfBox);
  ZRasterLayer1->SetVisible(true);
  RegionLayer->AttachToControl(&ZImageBox1->Image(), true);
  RegionLayer->SetCaption("Outils de selections");
  RegionLayer->SetPenColor(Lime);
  RegionLayer->SetMarchingAnts(false);
  RegionLayer->SetObjectType(OTBit(otRect));
  RegionLayer->SetCurObjectType(otRect);
  // One sample at a time, drawn anew or dragged by its inside and its handles.
  RegionLayer->SetMLState(MLBit(mlsDragFull) | MLBit(mlsOnly) | MLBit(mlsFixObjectButtons));
  RegionLayer->SetVisible(true);
  RegionLayer->SetActive(true);
  // A rectangle that is drawn, moved or resized ends in RegionLayerObject, as does a dragged
  // corner through OnMarker below. That keeps sample_ in step with what is on the screen; other
  // actions are ignored.
  RegionLayer->OnObject = [this](TZComponent*, TObjectAction a, int) {
    if (a == oaAdd || a == oaMove || a == oaResize) RegionLayerObject();
  };
  RegionLayer->OnMarker = [this](TZComponent*, TMarkerAction a, int, int) {
    if (a == maMove || a == maAdd) RegionLayerObject();
  };
  ZImageBox1->Image().OnMouseMove = [this](TZComponent*, TShiftState, int x, int y) { MouseOverPicture(x, y); };
  connect(OpaciteTB, &QSlider::valueChanged, this, [this](int v) {
    ZRasterLayer1->Transparency().SetOpacity(std::uint8_t(v));
    ZImageBox1->UpdateRect(false);
  });

  auto* dock = new QDockWidget(this);
  FollowLanguage(dock, "DepavageForm", "BasicWeavesDock", "Armures de base", "windowTitle");
  dock->setObjectName(QStringLiteral("BasicWeavesDock"));
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  Grid1 = new QTableWidget(0, 1, dock);
  Grid1->setObjectName(QStringLiteral("Grid1"));
  Grid1->setHorizontalHeaderItem(0, new QTableWidgetItem);
  FollowLanguageBy(Grid1, "DepavageForm", "Grid1Title", "Armures", [grid = Grid1](const QString& t) { grid->horizontalHeaderItem(0)->setText(t); });
  Grid1->horizontalHeader()->setFixedHeight(20);
  Grid1->horizontalHeader()->setStretchLastSection(true);
  Grid1->verticalHeader()->hide();
  Grid1->verticalHeader()->setDefaultSectionSize(RowHeight);
  Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The delegate reads this vector and FillGrid refills it through the grid's property. It is on
  // the heap so that its address stays the same, and the grid's destroyed signal frees it.
  auto* pictures = new std::vector<QImage>;
  Grid1->setProperty("pictures", QVariant::fromValue<void*>(pictures));
  connect(Grid1, &QObject::destroyed, [pictures] { delete pictures; });
  Grid1->setItemDelegate(new TWeaveDelegate(*this, *pictures, Grid1));
  Grid1->setMinimumWidth(200);
  dock->setWidget(Grid1);
  addDockWidget(Qt::LeftDockWidgetArea, dock);
  // A cancelled colour dialog returns an invalid colour, and the weave then keeps the one it had.
  connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row < 0 || row >= int(weaves_.size())) return;
    const TColor c = colours_[std::size_t(row)];
    const QColor chosen = QColorDialog::getColor(QColor(RedOf(c), GreenOf(c), BlueOf(c)), this);
    if (chosen.isValid()) SetWeaveColour(row, RGBColor(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue())));
  });
  // A right click deletes the weave under the pointer at once, with no menu or question. A click
  // below the last row gives an invalid index and does nothing.
  connect(Grid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const QModelIndex index = Grid1->indexAt(p);
    if (index.isValid()) DeleteWeave(index.row());
  });

  connect(ActOpenCard, &QAction::triggered, this, [this] {
    TFileDialogRequest r;
    r.Title = FormText("DepavageForm", "ActOpenCard.Title", "Ouvrir une armure");
    r.Filter = "Common Graphic Files|*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.tif;*.tiff|All files|*.*";
    r.PicturePreview = true;
    if (auto name = UI().AskFileName(r)) LoadWeavePicture(*name);
  });
  connect(ActAddWeave, &QAction::triggered, this, &TDepavageForm::ActAddWeaveExecute);
  connect(Actprocess, &QAction::triggered, this, &TDepavageForm::ActprocessExecute);
  connect(ActBrute, &QAction::toggled, this, [this](bool on) { SeuilEdit->setEnabled(!on); });
  connect(ActRemoveBackGround, &QAction::triggered, this, [this] { ActRemoveBackGroundExecute(); });
  connect(ActSave, &QAction::triggered, this, [this] {
    TFileDialogRequest r;
    r.Title = FormText("DepavageForm", "ActSave.Title", "Sauver la mise en carte");
    r.Filter = "BMP|*.bmp|OS/2 BMP|*.bmp|JPEG|*.jpg|GIF|*.gif|TIFF|*.tif|PNG|*.png";
    r.DefaultExt = "bmp";
    r.Save = true;
    r.ConfirmOverwrite = true;
    if (auto name = UI().AskFileName(r)) SaveDesign(*name);
  });
  connect(ActImportIntoLisage, &QAction::triggered, this, &TDepavageForm::ActImportIntoLisageExecute);

  resize(900, 600);
  // Runs before the window has its final size, so the cell size found here is provisional;
  // showEvent fits the cells again.
  SetWeavePicture(WeavePictureOfFabric(d));
}

// The bitmaps and layers are members and are destroyed before the base class deletes the image
// box, its child widget. They are detached first so that the view does not keep pointers to freed
// objects.
TDepavageForm::~TDepavageForm() {
  ZRasterLayer1->SetBitmap(nullptr);
  RegionLayer->AttachToControl(&ZImageBox1->Image(), false);
  ZRasterLayer1->AttachToControl(&ZImageBox1->Image(), false);
  ZImageBox1->SetBitmap(nullptr);
}

// Called after each change of picture, weaves or design. Adding a weave needs only a picture here;
// whether a rectangle is drawn is tested in ActAddWeaveExecute.
void TDepavageForm::UpdateActions() {
  ActRemoveBackGround->setEnabled(BackgroundPresent());
  ActSave->setEnabled(HasDesign());
  ActImportIntoLisage->setEnabled(HasDesign());
  ActAddWeave->setEnabled(!weave_.Empty());
}

void TDepavageForm::ShowPicture() {
  // The design's bitmap was drawn for the former cell size, so it leaves the layer now and
  // ShowDesign builds it again at the end.
  ZRasterLayer1->SetBitmap(nullptr);
  auto map = MapOf(weave_, GreyPalette(), cellPixels_, true);
  // The view is given the new map before pictureMap_ takes it over and frees the old one. Swapping
  // these two steps would leave the view pointing at freed memory for a moment.
  ZImageBox1->SetBitmap(map.get());
  pictureMap_ = std::move(map);
  // With zoom off and a scale of 1, one bitmap pixel is one view pixel. The magnification lies
  // wholly in cellPixels_, which the layers and the mouse code divide by.
  ZImageBox1->Image().SetUseZoom(false);
  ZImageBox1->Image().SetScaleXY(false, 1, 1);
  ShowDesign();
}

void TDepavageForm::FitCells() {
  // Cells are few: each is drawn as a square of whole pixels that fits the view. The view's own
  // zoom centres a cell on its bitmap unit, half a cell away from the cell the layers select.
  const QSize room = ZImageBox1->viewport()->size();
  const int w = std::max(1, weave_.Width), h = std::max(1, weave_.Height);
  // The tighter direction decides: a 40 x 30 picture in a 900 x 600 view allows 22 pixels across
  // and 20 down, so cells are 20 pixels wide.
  int side = std::clamp(std::min(room.width() / w, room.height() / h), 1, 32);
  // Large pictures are capped so that the magnified bitmap stays within MaxShownSide: 1000 cells
  // across allow 4096 / 1000 = 4 pixels each. Beyond 4096 cells the division gives 0, which is
  // raised to 1.
  side = std::max(1, std::min({side, MaxShownSide / w, MaxShownSide / h}));
  // Nothing to redraw if the size is unchanged, but the first call must go on even when side
  // equals the initial cellPixels_ of 1, because no map exists yet.
  if (side == cellPixels_ && pictureMap_) return;
  // The drawn rectangle follows the new cell size.
  if (cellPixels_ > 0 && RegionLayer->HasRect()) {
    auto& m = RegionLayer->Objects().GetItem(0)->Marker();
    // Back to cells, then out to the new size: a corner at 30 with 10 pixels a cell is cell 3, and
    // lands at 60 with 20 pixels a cell.
    for (auto& p : m) p.X = p.X / cellPixels_ * side, p.Y = p.Y / cellPixels_ * side;
  }
  cellPixels_ = side;
  ShowPicture();
}

void TDepavageForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The view has its size only now.
  if (!fitted_) {
    fitted_ = true;
    FitCells();
  }
}

// Starts afresh on another picture: design, palette, sample and rectangle go, since they belong to
// the old one. The basic weaves and their colours stay, so weaves can be collected from several
// pictures.
void TDepavageForm::SetWeavePicture(TCellMap picture) {
  weave_ = std::move(picture);
  design_ = {};
  palette_.clear();
  designMap_.reset();
  sample_ = {};
  RegionLayer->ClearObjects(nullptr);
  // Zero matches no side FitCells can choose, which is at least 1, so the new picture is drawn
  // even if its cell size equals the former one. It also makes FitCells skip rescaling a
  // rectangle.
  cellPixels_ = 0;
  FitCells();
  UpdateActions();
}

// On failure the message is shown and the current picture, design and sample stay untouched,
// because SetWeavePicture is reached only after the whole file has been read.
bool TDepavageForm::LoadWeavePicture(const std::string& fileName) {
  TZDataBitMap map;
  std::string error;
  if (!LoadPictureToDataBitmap(fileName, map, &error, mmMemory)) {
    UI().ShowMessage(error.empty() ? fileName : error, TMsgKind::Error);
    return false;
  }
  TCellMap cells(map.Width(), map.Height());
  TColorContext context;
  map.LoadColorContext(context);
  std::vector<std::uint32_t> row(std::size_t(map.Width()));
  for (int y = 0; y < map.Height(); ++y) {
    ConvertDataRow(map, y, 0, map.Width(), row.data());
    for (int x = 0; x < map.Width(); ++x) {
      const std::uint32_t p = row[std::size_t(x)];
      // Weighted brightness from 0 to 255, cut at 128 to give two values. Pure green gives 255 *
      // 59 / 100 = 150 and becomes 255; pure red gives 76 and becomes 0.
      const int grey = (int((p >> 16) & 0xFF) * 30 + int((p >> 8) & 0xFF) * 59 + int(p & 0xFF) * 11) / 100;
      cells.At(x, y) = grey >= 128 ? 255 : 0;
    }
  }
  SetWeavePicture(std::move(cells));
  return true;
}

// Turns the drawn rectangle into sample_ and moves its corners to where SnapSelection puts them.
// It does nothing without a picture, without an object, or when the last object is not a rectangle
// with two corners.
void TDepavageForm::RegionLayerObject() {
  if (snapping_ || weave_.Empty()) return;
  const int n = RegionLayer->Objects().Count();
  if (n == 0) return;
  TZMarkerObject* o = RegionLayer->Objects().GetItem(n - 1);
  if (o->OType != otRect || o->GetMarkerCount() != 2) return;
  auto& m = o->Marker();
  // The layer works in shown pixels, the sample in cells.
  const double c = cellPixels_;
  // Fractions are kept for SnapSelection to resolve: pixel 47 with 10 pixels a cell goes in as
  // 4.7. The four variables are then multiplied back and written to the corners.
  double x1 = m[0].X / c, y1 = m[0].Y / c, x2 = m[1].X / c, y2 = m[1].Y / c;
  sample_ = SnapSelection(x1, y1, x2, y2, weave_.Width, weave_.Height);
  // While the corners are written back, a layer callback that leads here again returns at the top
  // instead of snapping a second time. The scope guard clears the flag on every way out.
  snapping_ = true;
  TScopeGuard done([this] { snapping_ = false; });
  m[0].X = x1 * c, m[0].Y = y1 * c, m[1].X = x2 * c, m[1].Y = y2 * c;
  ZImageBox1->UpdateRect(false);
}

void TDepavageForm::ActAddWeaveExecute() {
  if (!RegionLayer->HasRect() || sample_.Width() <= 0) return;
  if (int(weaves_.size()) >= MaxBasicWeaves) {
    UI().ShowMessage("256 armures de base au plus", TMsgKind::Warning);
    return;
  }
  TCellMap b = BasicWeaveFromSample(weave_, sample_);
  if (b.Empty()) return;
  // The thumbnail must be made before the next line moves b away. weaves_ and thumbnails_ grow
  // together, because one row number addresses both, and also the colour.
  thumbnails_.push_back(WeaveThumbnail(b, GetDepavageThreadCount()));
  weaves_.push_back(std::move(b));
  // The lists keep the order of the grid's rows. The order by area is held apart in order_ and
  // must be computed again whenever weaves_ changes, since ActprocessExecute hands both to the
  // conversion.
  order_ = SortWeavesByArea(weaves_);
  FillGrid();
  UpdateActions();
}

// Rebuilds the pictures and rows from the lists, so callers change weaves_ and thumbnails_ first.
// Rows are numbered from 1. The explicit repaint is needed because the pictures are not part of
// the table's items.
void TDepavageForm::FillGrid() {
  auto& pictures = Pictures(Grid1);
  pictures.clear();
  for (const auto& t : thumbnails_) pictures.push_back(ToImage(t));
  Grid1->setRowCount(int(weaves_.size()));
  for (int k = 0; k < int(weaves_.size()); ++k) {
    auto* item = new QTableWidgetItem(QString::number(k + 1));
    Grid1->setItem(k, 0, item);
  }
  Grid1->viewport()->update();
}

// Erases the same index from weaves, thumbnails and colours so that they stay aligned. If the
// second of three weaves goes, the third becomes the second and keeps its colour.
void TDepavageForm::DeleteWeave(int index) {
  if (index < 0 || index >= int(weaves_.size())) return;
  weaves_.erase(weaves_.begin() + index);
  thumbnails_.erase(thumbnails_.begin() + index);
  // The later colours move up with their weaves; the table keeps 256.
  colours_.erase(colours_.begin() + index);
  colours_.push_back(RGBColor(std::uint8_t(random_() % 255), std::uint8_t(random_() % 255), std::uint8_t(random_() % 255)));
  order_ = SortWeavesByArea(weaves_);
  FillGrid();
  UpdateActions();
}

// Any entry of the colour table may be set, even one without a weave yet. palette_ was copied when
// the conversion ran, so a design already shown keeps its colours until the next conversion.
void TDepavageForm::SetWeaveColour(int index, TColor colour) {
  if (index < 0 || index >= MaxBasicWeaves) return;
  colours_[std::size_t(index)] = colour;
  Grid1->viewport()->update();
}

void TDepavageForm::ActprocessExecute() {
  TBusyCursor busy;
  // Runs on every way out, an exception included, so the progress display does not stay part way.
  TScopeGuard finish([this] { dm_.ResetProgress(); });
  // Entry 0 is the white background and weave k gets entry k + 1. Three weaves thus give four
  // colours, and this one extra entry is what BackgroundPresent looks for.
  palette_.assign(1, RGBColor(255, 255, 255));
  for (std::size_t k = 0; k < weaves_.size(); ++k) palette_.push_back(colours_[k]);
  design_ = ConvertWeavePicture(weave_, weaves_, order_, SeuilEdit->value(), ActBrute->isChecked(),
                                [this](int k, int n) { dm_.StepProgress(k, n); });
  // The chosen size is cleaned first, then three passes of size 1 go over the result of that pass.
  // All of them change design_ in place.
  if (ActCleaning->isChecked()) {
    CleanIsolatedSquares(design_, palette_, CleaningEdit->value());
    for (int pass = 0; pass < 3; ++pass) CleanIsolatedSquares(design_, palette_, 1);
  }
  ShowDesign();
}

void TDepavageForm::ShowDesign() {
  if (design_.Empty()) {
    ZRasterLayer1->SetBitmap(nullptr);
    designMap_.reset();
  } else {
    auto map = MapOf(design_, palette_, cellPixels_, true);
    // As in ShowPicture, the layer switches to the new map before designMap_ frees the old one.
    ZRasterLayer1->SetBitmap(map.get());
    // The rectangle is in shown pixels, so that the design covers the picture cell for cell: 20 x
    // 10 cells at 8 pixels fill 160 x 80.
    ZRasterLayer1->SetRasterRect(TRect{0, 0, design_.Width * cellPixels_, design_.Height * cellPixels_});
    designMap_ = std::move(map);
  }
  ZImageBox1->UpdateRect(true);
  UpdateActions();
}

bool TDepavageForm::ActRemoveBackGroundExecute() {
  if (!BackgroundPresent()) return false;
  const int count = int(weaves_.size());
  std::string value = "1";
  if (!UI().InputQuery("Enlever la couleur de fond", "Couleur de remplacement : 1 - " + std::to_string(count), value))
    return false;
  int n = 1;
  // Text that does not start with a number, or one too large for an int, falls back to 1. Other
  // values are clamped to the existing weaves: with 4 weaves, 0 becomes 1 and 9 becomes 4.
  try {
    n = std::stoi(value);
  } catch (const std::exception&) {
    n = 1;
  }
  RemoveDesignBackground(design_, palette_, std::clamp(n, 1, std::max(1, count)));
  ShowDesign();
  return true;
}

bool TDepavageForm::SaveDesign(const std::string& fileName) {
  if (!HasDesign()) return false;
  // Cancelling the colour question after answering yes does not cancel the save; the design is
  // then written with its background.
  if (BackgroundPresent() && UI().Ask("Voulez-vous enlever la couleur de fond ?", TMsgButtons::YesNo) == TAnswer::Yes)
    ActRemoveBackGroundExecute();
  const int c = NBChaineEdit->value(), d = NBTrameEdit->value();
  TCellMap out = design_;
  // Both directions must divide exactly for the reduction. With 3 warp colours a width of 48
  // passes; a width of 50 does not, and the design is saved at full size after the warning.
  if (design_.Width % c != 0 || design_.Height % d != 0)
    UI().ShowMessage("Les rapport de sequences ne sont pas sous multiples du carton, l'image ne sera pas réduite !",
                     TMsgKind::Warning);
  else
    out = ReduceDesignByBlocks(design_, c, d);
  std::string lower = fileName;
  // The cast to unsigned char matters: tolower is undefined for negative values, which accented
  // bytes in a file name would give. The lowered copy serves only the extension test.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  try {
    // A .bmp keeps the palette, at one pixel a cell. Every other extension goes through the 32-bit
    // pixels below.
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0) {
      MapOf(out, palette_)->SaveToFile(fileName);
      return true;
    }
    std::vector<std::uint32_t> pixels(out.Cells.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // A cell value beyond the palette is written as black instead of reading past its end. Alpha
      // is set to opaque in each pixel.
      const TColor col = out.Cells[i] < palette_.size() ? palette_[out.Cells[i]] : 0;
      pixels[i] = 0xFF000000u | std::uint32_t(RedOf(col)) << 16 | std::uint32_t(GreenOf(col)) << 8 | BlueOf(col);
    }
    // The view only points into pixels, so the vector must live until SavePicture32 returns. Rows
    // are packed, hence the stride of four bytes a pixel.
    TPixels32 view{out.Width, out.Height, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                   std::ptrdiff_t(out.Width) * 4, false};
    if (SavePicture32(fileName, view, 0, 0) != TPictureStatus::Ok) {
      UI().ShowMessage("Impossible d'enregistrer " + fileName, TMsgKind::Error);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
    return false;
  }
}

void TDepavageForm::ActImportIntoLisageExecute() {
  if (!HasDesign()) return;
  // An open point paper window is closed before the import. If it sits in a frame, the frame is
  // closed, so that no empty frame remains.
  if (JacquardForm) {
    QWidget* w = JacquardForm;
    if (QWidget* frame = w->parentWidget()) frame->close();
    else w->close();
  }
  // Without the background removal colour k would not be basic weave k + 1.
  if (BackgroundPresent() && !ActRemoveBackGroundExecute()) return;
  // Unlike SaveDesign, each direction falls back on its own: a width that c does not divide sets c
  // to 1, while d may still reduce the height.
  int c = NBChaineEdit->value(), d = NBTrameEdit->value();
  if (design_.Width % c != 0) c = 1;
  if (design_.Height % d != 0) d = 1;
  const TCellMap reduced = c > 1 || d > 1 ? ReduceDesignByBlocks(design_, c, d) : design_;
  ImportDesignIntoFabric(dm_, reduced, palette_, weaves_);
  const auto& doc = dm_.Doc();
  auto wizard = std::make_unique<TJacqWizardForm2>(dm_);
  JacqWizardForm2 = wizard.get();
  // Fills one column of the wizard. A count of 1 gives "1A"; otherwise each thread of the sequence
  // adds a 1 and its colour letter, so letters A, B, A give "1A1B1A". Every design colour gets the
  // same text.
  auto preset = [&](int count, int column, QSpinBox* edit, int used, auto colourOf) {
    QString text = QStringLiteral("1A");
    if (count == 1) {
      edit->setValue(1);
    } else {
      edit->setValue(used);
      text.clear();
      for (int k = 0; k < count; ++k) text += "1" + QString::fromStdString(doc.ColourLetters[colourOf(k)]);
    }
    for (int colour = 0; colour < doc.DesignColourCount; ++colour) wizard->SetCellText(colour, column, text);
  };
  preset(c, 1, wizard->ChaineEdit, dm_.CountWarpColoursUsed(), [&](int k) { return std::size_t(doc.WarpSequence[std::size_t(k)]); });
  preset(d, 2, wizard->TrameEdit, dm_.CountWeftColoursUsed(), [&](int k) { return std::size_t(doc.WeftSequence[std::size_t(k)]); });
  // The presets are applied before the dialog runs, so it opens on them.
  wizard->ApplyBtnClick();
  AssistantDialogRunner()(*wizard);
}

void TDepavageForm::MouseOverPicture(int x, int y) {
  if (weave_.Empty()) return;
  auto& izc = ZImageBox1->Image().Izc();
  // The mouse position is first taken to bitmap pixels, then divided down to cells.
  const int bx = int(izc.ParentToBitmapX(x) / cellPixels_), by = int(izc.ParentToBitmapY(y) / cellPixels_);
  // Threads count from 1 at the left, picks from 1 at the bottom: in a picture 30 cells high, the
  // bottom row 29 shows as 1 and the top row 0 as 30.
  MainWindowHooks().SetStatusText(2, "Fil : " + std::to_string(bx + 1) + " | " + "Duite : " +
                                         std::to_string(weave_.Height - 1 - by + 1));
}

TDepavageForm* ShowDepavageForm(TMainWindow& main, TDM& dm) {
  if (DepavageForm) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(DepavageForm->parentWidget())) main.DocumentArea()->setActiveSubWindow(sub);
    return DepavageForm;
  }
  auto* f = new TDepavageForm(main, dm);
  DepavageForm = f;
  QMdiSubWindow* sub = main.DocumentArea()->addSubWindow(f);
  // Closing the sub-window deletes it together with the form inside, which resets DepavageForm;
  // the next call then builds a new converter.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(f->windowTitle());
  ResizeWithinArea(*sub, {900, 600});
  sub->show();
  return f;
}
