/*
 * Shows the hooks of a jacquard machine as an editable grid of coloured cells beside its eight
 * selvedge weaves, and saves, loads, prints and exports that setup. The state lives in
 * owner_.Machine: handlers change the machine first, and the 8-bit grid bitmap is then rewritten
 * from it, one byte per hook position. Circles and numbers are not in the bitmap but are drawn
 * over it at paint time, once the cells are large enough. Resizing or loading goes through
 * RebuildGridBitmap, so that bitmap and machine agree in size. Export runs its checks, renumbers
 * the hooks, then calls the exporter registered for the machine type with callbacks for the file
 * name and the preview.
 */
#include "production/ui/MecanicF.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveCells.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/JacquardCommands.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/MachineConfigFile.h"
#include "production/ui/CardPrevF.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/JacquardExport.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/QtText.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "shell/RecentFileList.h"
#include "frame/ui/WeaveMimeData.h"

namespace {

std::string MecanicText(const char* key, const char* text) { return FormText("MecanicForm", key, text); }

// The colours are held as 0xRRGGBB while a palette entry takes its low byte first, so 0xFF8000
// becomes {0x00, 0x80, 0xFF, 0}. The index is the one HookColourIndex gives, which lets the grid
// bytes serve directly as palette indices.
TPalArray HookPaletteOf(const std::array<std::uint32_t, 256>& colours) {
  TPalArray p(256);
  for (std::size_t i = 0; i < 256; ++i)
    p[i] = {std::uint8_t(colours[i]), std::uint8_t(colours[i] >> 8), std::uint8_t(colours[i] >> 16), 0};
  return p;
}

QColor MecanicColour(std::uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

}  // namespace

TMecanicForm::TMecanicForm(TJacquardExport& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
  setObjectName("MecanicForm");
  setWindowTitle(Q(MecanicText("Caption", "Exportation des données vers les mecaniques Jacquard")));
  // Closing destroys the form, so it must be created with new, and a pointer to it is no longer
  // valid after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  view_ = new TZImageBox(this);
  view_->setObjectName("Z");
  view_->setMinimumSize(480, 300);
  left->addWidget(view_, 1);
  status_ = new QLabel(this);
  status_->setObjectName("HookLabel");
  left->addWidget(status_);
  top->addLayout(left, 1);

  auto* side = new QVBoxLayout;
  auto* selvedges = new QLabel(Q(MecanicText("SelvedgesLabel", "Lisières et réglages")), this);
  selvedges->setObjectName("SelvedgesLabel");
  side->addWidget(selvedges);
  // Row 0 is the heading and rows 1 to 8 are the weaves, so row k stands for SelvedgeWeaves[k -
  // 1]. The row checks in the drop and edit methods rest on this.
  weaves_ = new QTableWidget(9, 1, this);
  weaves_->setObjectName("Grid1");
  weaves_->horizontalHeader()->hide();
  weaves_->verticalHeader()->hide();
  weaves_->horizontalHeader()->setStretchLastSection(true);
  weaves_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  weaves_->setIconSize(QSize(78, 78));
  weaves_->setRowHeight(0, 20);
  for (int r = 1; r <= 8; ++r) weaves_->setRowHeight(r, 80);
  weaves_->setFixedWidth(140);
  // Weaves come from the library's tiles; a click other than the left one edits a row's weave.
  weaves_->viewport()->setAcceptDrops(true);
  // Qt delivers the mouse and drop events of a table to its viewport, not to the table itself, so
  // the filter sits there and eventFilter compares against the same widget.
  weaves_->viewport()->installEventFilter(this);
  side->addWidget(weaves_, 1);
  auto* functions = new QPushButton(Q(MecanicText("ActCustomSettingsBtn", "Fonctions spéciales")), this);
  functions->setObjectName("ActCustomSettingsBtn");
  connect(functions, &QPushButton::clicked, this, [this] { RunGuarded([this] { ActCustomSettingsExecute(); }); });
  side->addWidget(functions);
  top->addLayout(side);

  TZBitmapControl& image = view_->Image();
  image.SetAlign(alLeftTop);
  image.SetZoomActive(false);
  // Shift is part of the hook clicks, which pass it on to ClickHook, so it must not zoom the view
  // as well.
  image.SetDisableShiftZoom(true);
  image.SetDrawBorder(false);
  image.SetZoomFilter(sfBox);
  // One bitmap pixel is one hook position, so the coordinates give column and row directly. They
  // are floored rather than cast because a cast turns -0.2 into 0 and would paint the first column
  // for a click just outside the grid, whereas floor gives -1.
  image.OnDMouseDown = [this](TZComponent*, TMouseButton button, TShiftState shift, double x, double y) {
    if (button == mbLeft) RunGuarded([&] { PaintCell(int(std::floor(x)), int(std::floor(y)), shift & ssShift, false); });
  };
  image.OnDMouseMove = [this](TZComponent*, TShiftState shift, double x, double y) {
    const int column = int(std::floor(x)), row = int(std::floor(y));
    // Off the hooks HookAt gives a negative number and the last hook stays in the status text.
    // Hooks count from 0 inside and from 1 on screen.
    const int hook = owner_.Machine.HookAt(column, row);
    if (hook >= 0) {
      const std::string text = MecanicText("IDS_50", "Crochet ") + std::to_string(hook + 1);
      status_->setText(QString::fromStdString(text));
      owner_.Form.SetStatusText(2, text);
    }
    // With Shift held a move paints nothing, so a Shift click is not followed by drag painting.
    if ((shift & ssLeft) && !(shift & ssShift)) RunGuarded([&] { PaintCell(column, row, false, true); });
  };
  // Painting cells redraws only this grid. The Staubli drawing follows once, when the button is
  // released, instead of on every mouse move.
  image.OnDMouseUp = [this](TZComponent*, TMouseButton, TShiftState, double, double) {
    if (TColletageStaubliForm* s = owner_.StaubliForm()) s->RefreshDrawing();
  };
  image.OnPaintBackground = [this](TZComponent*) { PaintCircles(); };
  RefreshWeaveList();
  resize(900, 520);
}

// Returning true keeps the event from the table, false lets the table handle it too. Drags and
// drops are answered here in full, while a left release is passed on so that normal selection goes
// on working.
bool TMecanicForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched != weaves_->viewport()) return QDialog::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so this one cast is valid for both cases.
      auto* d = static_cast<QDragMoveEvent*>(e);
      // rowAt gives -1 below the last row, so the test for 1 or more refuses both the empty area
      // and the heading.
      const int row = weaves_->rowAt(d->position().toPoint().y());
      if (row >= 1 && d->mimeData()->hasFormat(WeaveMimeType)) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      // Stays false unless the weave was really stored, so the drag source is told of an accepted
      // drop only then.
      bool taken = false;
      RunGuarded([&] { taken = DropSelvedgeWeave(weaves_->rowAt(d->position().toPoint().y()), d->mimeData()); });
      if (taken) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) return false;
      const int row = weaves_->rowAt(m->position().toPoint().y());
      RunGuarded([&] { EditSelvedgeWeave(row); });
      return true;
    }
    default: return false;
  }
}

// The slot is overwritten only after the data has been read and turned into a weave. A bad row or
// unreadable data returns false and leaves the old weave in place.
bool TMecanicForm::DropSelvedgeWeave(int row, const QMimeData* data) {
  if (row < 1 || row > 8) return false;
  std::string name;
  TBytes picture;
  if (!ReadWeaveMimeData(data, name, picture)) return false;
  auto weave = WeaveFromPicture(picture);
  if (!weave) return false;
  owner_.Machine.SelvedgeWeaves[std::size_t(row - 1)] = std::move(weave);
  RefreshWeaveList();
  return true;
}

// The editor works on a map made from the weave, not on the slot itself. Cancelling, an editor
// that hands nothing back, or a map that cannot be turned into a weave all leave the slot as it
// was. An empty row opens no editor.
void TMecanicForm::EditSelvedgeWeave(int row) {
  if (row < 1 || row > 8 || !owner_.Machine.SelvedgeWeaveLoaded(row)) return;
  auto& slot = owner_.Machine.SelvedgeWeaves[std::size_t(row - 1)];
  TFlipWeaveForm editor(owner_.Dm, WeaveToMap(slot.get()), this);
  if (editor.exec() != QDialog::Accepted) return;
  auto edited = editor.TakeExchangeWeave();
  if (!edited) return;
  if (auto weave = WeaveFromMap(*edited)) slot = std::move(weave);
  RefreshWeaveList();
}

TMecanicForm::~TMecanicForm() {
  // The members, grid_ among them, are destroyed before QWidget deletes the child view_. Detaching
  // the bitmap first keeps the view from holding a pointer to freed memory.
  view_->SetBitmap(nullptr);
}

void TMecanicForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  owner_.ShowProductionPage(true);
}

void TMecanicForm::closeEvent(QCloseEvent* e) {
  // These two forms work on the same owner and machine, so they are closed along with this one.
  if (TFunctionsForm* f = owner_.FunctionsForm()) f->close();
  if (TColletageStaubliForm* s = owner_.StaubliForm()) s->close();
  {
    TIniFile lists(owner_.Form.Folders().RecentListsFileName());
    owner_.Form.RecentHarnessTies().Save(lists);
    // A list that cannot be written now is written again when the main window closes.
    (void)lists.UpdateFile();
  }
  owner_.ShowProductionPage(false);
  e->accept();
}

// Makes a new bitmap when the size differs or when always is set, and otherwise only refreshes the
// bytes. Sizes are raised to at least 1 so that a machine without hooks still has a bitmap to
// show.
void TMecanicForm::RebuildGridBitmap(bool always) {
  const TJacquardMachine& m = owner_.Machine;
  const int columns = std::max(m.GridColumns(), 1), depth = std::max(m.HookGridDepth, 1);
  if (always || !grid_ || grid_->Width() != columns || grid_->Height() != depth) {
    // The view must let go of the old bitmap before the assignment to grid_ below frees it.
    view_->SetBitmap(nullptr);
    grid_ = std::make_unique<TZDataBitMap>();
    // The palette is copied in here, so a change to HookTypeColours reaches the bitmap only
    // through a rebuild with always set. The circles read the colours afresh at each paint.
    grid_->AllocateInMemory(columns, depth, pf8bit, true, HookPaletteOf(owner_.HookTypeColours));
    view_->SetBitmap(grid_.get());
    view_->Image().SetZoom(4);
  }
  PaintHookTable();
}

// The heads and depth variants set their own field first and then come here with 0 hooks, so the
// table is resized against the new value. The bitmap has to follow the table, never precede it.
void TMecanicForm::ResizeHookTableForHooks(int hooks) {
  owner_.Machine.ResizeHookTable(hooks);
  RebuildGridBitmap(false);
  if (TColletageStaubliForm* s = owner_.StaubliForm()) s->RefreshDrawing();
}

void TMecanicForm::ResizeHookTableForHeads(int heads) {
  // A count of zero or less keeps the present HeadCount, yet the table is still resized below. A
  // larger one is limited to MaxHeadCount.
  if (heads > 0) owner_.Machine.HeadCount = std::clamp(heads, 1, MaxHeadCount);
  ResizeHookTableForHooks(0);
}

void TMecanicForm::ResizeHookTableForDepth(int depth) {
  if (depth > 0) owner_.Machine.HookGridDepth = std::clamp(depth, 1, MaxHookGridDepth);
  ResizeHookTableForHooks(0);
}

void TMecanicForm::PaintHookTable() {
  const TJacquardMachine& m = owner_.Machine;
  // RebuildGridBitmap calls back into this method. The recursion ends after one round because both
  // compute the size with the same lower limit of 1, so the fresh bitmap passes this test.
  if (!grid_ || grid_->Width() != std::max(m.GridColumns(), 1) || grid_->Height() != std::max(m.HookGridDepth, 1)) {
    RebuildGridBitmap(true);
    return;
  }
  for (int y = 0; y < grid_->Height(); ++y)
    for (int x = 0; x < grid_->Width(); ++x) {
      const int hook = m.HookAt(x, y);
      // Positions without a hook get the last palette index, 255. The others get the colour index
      // of their hook type.
      grid_->SetByte(x, y, hook < 0 ? 255 : std::uint8_t(HookColourIndex(m.HookTypes[std::size_t(hook)])));
    }
  view_->UpdateRect(true);
}

// Redraws without touching the grid bytes, for changes that show only in the circles and numbers.
// After a change of hook types PaintHookTable is needed instead.
void TMecanicForm::RepaintHookGrid() {
  if (view_) view_->UpdateRect(true);
}

void TMecanicForm::PaintCircles() {
  TZBitmapControl& image = view_->Image();
  TZCanvas* canvas = image.Izc().Canvas;
  const TJacquardMachine& m = owner_.Machine;
  if (!canvas || !grid_) return;
  // The cell size in control pixels is the distance between the images of bitmap points 0 and 1,
  // so it follows zoom and scrolling.
  const double x0 = image.Izc().BitmapToControlX(0), y0 = image.Izc().BitmapToControlY(0);
  const double cw = image.Izc().BitmapToControlX(1) - x0, ch = image.Izc().BitmapToControlY(1) - y0;
  // Below 16 pixels in height no number would be legible and the plain coloured cells remain. The
  // width test also keeps the divisions by cw below from running on a tiny or zero value.
  if (ch < 16 || cw < 1) return;
  TCardBuilder order(m, owner_.Dm.Doc());
  const bool counted = owner_.Form.Actions().Find("ActShowHookcounted")->isChecked();
  // Only columns in view are drawn. With x0 = -100, cw = 32 and a width of 640, the first is
  // int(100 / 32) = 3 and the last int(740 / 32) = 23, or the last grid column if that is smaller.
  const int firstColumn = std::max(0, int((0 - x0) / cw)), lastColumn = std::min(grid_->Width() - 1, int((image.Width - x0) / cw));
  // The text grows with the cell: a height of 32 gives size 7 in Arial, while 16 gives 3, raised
  // to 4, in Small Fonts.
  const int size = std::max(4, int(ch) * 7 / 32);
  canvas->Font.Size = size;
  canvas->Font.Name = size > 6 ? "Arial" : "Small Fonts";
  for (int c = firstColumn; c <= lastColumn; ++c)
    for (int r = 0; r < grid_->Height(); ++r) {
      const int hook = m.HookAt(c, r);
      if (hook < 0) continue;
      // Both edges are computed from the cell number instead of adding a rounded width, so the
      // right edge of one cell equals the left edge of the next and no gaps build up at fractional
      // zooms.
      const int L = int(x0 + c * cw), T = int(y0 + r * ch), R = int(x0 + (c + 1) * cw), B = int(y0 + (r + 1) * ch);
      const std::uint8_t code = m.HookTypes[std::size_t(hook)];
      canvas->Brush.Style = bsSolid;
      // The grey square hides the coloured bitmap cell beneath, so that only the circle carries
      // the type colour.
      canvas->Brush.Color = 0xE9E9E9;
      canvas->Pen.Color = 0xE9E9E9;
      canvas->Rectangle(L, T, R, B);
      const std::uint32_t rgb = owner_.HookTypeColours[std::size_t(HookColourIndex(code))];
      // The canvas wants 0xBBGGRR, so red and blue change places: 0xFF8000 becomes 0x0080FF.
      canvas->Brush.Color = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
      canvas->Pen.Color = 0x808080;
      canvas->Ellipse(L + 1, T + 1, R - 1, B - 1);
      // With the counted option on, a design hook shows its place among the design hooks. Other
      // hooks keep their machine number, and both are shown from 1.
      const int number = counted && code == HookDesign ? order.DesignHookOrder[std::size_t(hook)] + 1 : hook + 1;
      const std::string text = std::to_string(number);
      canvas->Brush.Style = bsClear;
      canvas->Font.Color = 0x800000;  // navy
      // The text is centred by estimate, taking a character as 0.6 of the font size. Three digits
      // at size 7 start 3 * 7 * 3 / 10 = 6 pixels left of the middle.
      canvas->TextOut((L + R) / 2 - int(text.size()) * size * 3 / 10, (T + B) / 2 - size * 2 / 3, text);
      if (IsSelvedgeCode(code) || IsDistributorCode(code)) {
        // The type code holds the number as well: a selvedge code drops its last digit, and a
        // distributor code counts from 200, which shows as 1.
        const std::string mark = std::to_string(IsSelvedgeCode(code) ? code / 10 : code - 199);
        canvas->TextOut((L + R) / 2, T, mark);
      }
    }
}

// A press goes to ClickHook and later moves to DragHook, so the press comes first and the drag
// continues it. The whole table is repainted because the machine decides which hooks change.
// Positions without a hook are ignored.
void TMecanicForm::PaintCell(int column, int row, bool shift, bool drag) {
  TJacquardMachine& m = owner_.Machine;
  const int hook = m.HookAt(column, row);
  if (hook < 0) return;
  if (drag) m.DragHook(hook);
  else m.ClickHook(hook, shift);
  PaintHookTable();
}

// Gives an empty string when the user cancels, which callers must take as a refusal. An extension
// is added only to a name that has none.
std::string TMecanicForm::AskSaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt) {
  TFileDialogRequest r;
  r.Title = title;
  r.Filter = filter;
  r.DefaultExt = defaultExt;
  r.Folder = owner_.Dm.Settings.ProductionFolder;
  r.Save = true;
  r.ConfirmOverwrite = true;
  auto name = UI().AskFileName(r);
  if (!name) return {};
  if (!defaultExt.empty() && ExtractFileExt(*name).empty()) *name += "." + defaultExt;
  return *name;
}

void TMecanicForm::ActSaveConfigExecute() {
  TFileDialogRequest r;
  r.Title = MecanicText("SaveHarnessTie", "Sauver le colletage");
  r.Filter = MecanicText("HarnessTieFiles", "Colletage") + "|*.mcn";
  r.DefaultExt = "mcn";
  r.Folder = owner_.Dm.Settings.ColletageFolder;
  r.FileName = configFileName_;
  r.Save = true;
  r.ConfirmOverwrite = true;
  auto name = UI().AskFileName(r);
  if (!name) return;
  if (ExtractFileExt(*name).empty()) *name += ".mcn";
  SaveMachineConfigFile(*name, owner_.Machine);
  // The name is remembered and listed as recent only after the save has returned, so a save that
  // throws leaves both unchanged. The next dialog proposes this name.
  configFileName_ = *name;
  owner_.AddRecentConfiguration(*name);
}

void TMecanicForm::ActLoadConfigExecute() {
  TFileDialogRequest r;
  r.Title = MecanicText("LoadHarnessTie", "Charger un colletage");
  r.Filter = MecanicText("HarnessTieFiles", "Colletage") + "|*.mcn";
  r.DefaultExt = "mcn";
  r.Folder = owner_.Dm.Settings.ColletageFolder;
  auto name = UI().AskFileName(r);
  if (!name) return;
  ReadMachineConfig(*name);
}

bool TMecanicForm::ReadMachineConfig(const std::string& fileName) {
  // Read whole, then applied: a refused file leaves the machine as it was.
  ReadMachineConfigFile(fileName, owner_.Machine);
  // The machine has been replaced as a whole, so everything that mirrors it is brought up to date
  // from here on: ribbon, weave list, grid, and the two side forms if they are open.
  owner_.PushToRibbon();
  RefreshWeaveList();
  configFileName_ = fileName;
  owner_.AddRecentConfiguration(fileName);
  // Forced even when the size is unchanged, which also renews the palette and puts the zoom back
  // to 4.
  RebuildGridBitmap(true);
  if (TColletageStaubliForm* s = owner_.StaubliForm()) s->RefreshDrawing();
  if (TFunctionsForm* f = owner_.FunctionsForm()) f->LoadFromMachine();
  return true;
}

// The table owns its items and deletes the one that setItem replaces, so the list can be rebuilt
// as often as needed.
void TMecanicForm::RefreshWeaveList() {
  weaves_->setItem(0, 0, new QTableWidgetItem(Q(MecanicText("WeavesHeader", "Armures"))));
  for (int k = 1; k <= 8; ++k) {
    auto* item = new QTableWidgetItem(Q(MecanicText("WeaveItem", "Armure %1")).arg(k));
    if (owner_.Machine.SelvedgeWeaveLoaded(k)) {
      const TDibImage& w = *owner_.Machine.SelvedgeWeaves[std::size_t(k - 1)];
      const int cellWidth = std::max(weaves_->columnWidth(0) - 8, 8);
      // Whole pixels per weave cell, with 2 kept for the frame. An 8 by 8 weave in a cell 132 wide
      // gets min(76 / 8, 130 / 8) = 9, is drawn 74 pixels square and starts at left 29, top 2. A
      // weave too big for the cell stays at 1 pixel and is cut off.
      const int g = std::max(1, std::min(76 / w.GetHeight(), (cellWidth - 2) / std::max(w.GetWidth(), 1)));
      // The weave centred in a picture of the whole cell, as the list draws its rows.
      QPixmap pix(cellWidth, 78);
      pix.fill(Qt::transparent);
      QPainter p(&pix);
      const int left = (cellWidth - w.GetWidth() * g - 2) / 2, top = (78 - w.GetHeight() * g - 2) / 2;
      p.fillRect(left, top, w.GetWidth() * g + 2, w.GetHeight() * g + 2, Qt::black);
      for (int y = 0; y < w.GetHeight(); ++y)
        for (int x = 0; x < w.GetWidth(); ++x)
          p.fillRect(left + 1 + x * g, top + 1 + y * g, g, g, w.GetByte(x, y) == 0 ? Qt::red : Qt::white);
      p.end();
      // The icon size applies to the whole table. It is set to the picture's own size so that Qt
      // does not shrink the picture.
      weaves_->setIconSize(pix.size());
      item->setIcon(QIcon(pix));
      // The weave fills the row; its name stays in the hint.
      item->setToolTip(item->text());
      item->setText(QString());
    }
    weaves_->setItem(k, 0, item);
  }
}

void TMecanicForm::ActCustomSettingsExecute() { owner_.OpenFunctionsForm(); }

// With a jacquard design open, its card must be up to date before the export; if that fails or is
// declined, nothing is exported. Without one the export starts at once.
void TMecanicForm::ExportCard() {
  if (TJacquardDesign* design = JacquardDesignOf(owner_.Form)) {
    // What leaves is the card of the design on screen, made and applied here
    // when the fabric's is missing or older than the design.
    if (!design->EnsureFabricWeavesCard()) return;
    design->ClearFinalWeaveMaps();
  }
  ActExportExecute();
}

bool TMecanicForm::ConfirmCardLifts(const TDibImage& card, const std::string& kind) {
  const std::optional<int> uniform = UniformCardValue(card);
  // Only a card holding a single value throughout needs the question.
  if (!uniform) return true;
  // The JC5/JC6, Bonas and Actrom pictures mark a lifted hook 1, the others 0.
  const int liftedValue = kind == "JC5" || kind == "Bonas" || kind == "ACTROM" ? 1 : 0;
  // The same value means opposite things by kind: a card of zeros lifts no hook for JC5, but every
  // hook for a kind outside the list above.
  const char* key = *uniform == liftedValue ? "CardLiftsEveryHook" : "CardLiftsNoHook";
  return UI().Ask(LangText(key), TMsgButtons::YesNo, TMsgKind::Warning) == TAnswer::Yes;
}

bool TMecanicForm::PreviewCard(const TDibImage& card, const std::string& kind, QWidget* parent) {
  TCardPreviewForm preview(parent);
  preview.ShowCard(card, kind);
  return preview.exec() == QDialog::Accepted;
}

// The order matters: selvedge weaves, the selvedge sequence and the card limits are checked before
// the builder renumbers anything, and the exporter, which asks for the file, comes last. Each
// refusal shows its message and returns with nothing written.
void TMecanicForm::ActExportExecute() {
  TJacquardMachine& m = owner_.Machine;
  TDM& dm = owner_.Dm;
  TCardBuilder builder(m, dm.Doc());
  if (builder.HasSelvedgeHooks() && !builder.SelvedgeHooksHaveWeaves()) {
    UI().ShowMessage(MecanicText("IDS_45", "Please select selvedges weaves before writting datas!"), TMsgKind::Error);
    return;
  }
  if (TJacquardDesign* design = JacquardDesignOf(owner_.Form);
      design && design->HasSelvedgeWeaves() && !design->CheckSelvedgeWeaveSequence()) {
    UI().ShowMessage(MecanicText("MissingSelvedgeWeaves", "Il manque des armure de lisieres qui sont utilisées dans la sequence !"),
                     TMsgKind::Error);
    return;
  }
  // A card the machine cannot take is refused before anything is asked or written.
  if (auto why = CheckCardLimits(m, dm.Doc())) {
    UI().ShowMessage(*why, TMsgKind::Error);
    return;
  }
  // The exporter is handed this same builder, so its hook numbers and mixer are set afresh before
  // the call.
  builder.RecomputeHookNumbers();
  builder.ResetMixer();
  const TCardExporter* exporter = owner_.CardExporter(m.MachineType);
  if (!exporter) {
    UI().ShowMessage(MecanicText("ExportNotAvailable",
                                 "The card export for this machine type is not available yet: nothing was written."),
                     TMsgKind::Warning);
    return;
  }
  // The context is local and its callbacks capture this form, so an exporter must finish with them
  // before it returns.
  TCardExportContext context{m, dm, builder,
                             [this](const std::string& t, const std::string& f, const std::string& e) {
                               return AskSaveFile(t, f, e);
                             },
                             [this](const TDibImage& card, const std::string& kind) {
                               // The warning comes first, and a No there skips the preview. The
                               // exporter gets true only when both are accepted.
                               return ConfirmCardLifts(card, kind) && PreviewCard(card, kind, this);
                             }};
  (*exporter)(context);
}

void TMecanicForm::PrintColletageWithDialog() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintColletage(printer);
}

void TMecanicForm::PrintColletage(QPrinter& printer) {
  const TJacquardMachine& m = owner_.Machine;
  const int columns = std::max(m.GridColumns(), 1), depth = std::max(m.HookGridDepth, 1);
  QPainter p(&printer);
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // A cell is 35 units wide and the columns together fill 90 percent of the page width. For 20
  // columns on a page 7000 pixels wide the scale is 6300 / 700 = 9. The width alone decides it.
  const double w = page.width() * 0.9, scale = w / (columns * 35.0);
  p.translate(page.width() * 0.05, page.height() * 0.05);
  p.scale(scale, scale);
  QFont font("Arial", 7);
  // A pixel size replaces the point size given above, so the text is measured in the same units as
  // the cells and scales with them, whatever the printer's resolution.
  font.setPixelSize(9);
  p.setFont(font);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < depth; ++r) {
      const int hook = m.HookAt(c, r);
      if (hook < 0) continue;
      const std::uint8_t code = m.HookTypes[std::size_t(hook)];
      // The circle takes 30 of the 35 units, which leaves a gap of 5 between neighbours.
      const QRectF cell(c * 35 + 4, r * 35 + 4, 30, 30);
      p.setPen(Qt::black);
      const QColor kind = MecanicColour(owner_.HookTypeColours[std::size_t(HookColourIndex(code))]);
      p.setBrush(kind);
      p.drawEllipse(cell);
      // Navy numbers, white ones on the dark kinds where navy cannot be read.
      p.setPen(kind.lightness() < 110 ? QColor(Qt::white) : QColor(0, 0, 128));
      p.drawText(cell, Qt::AlignCenter, QString::number(hook + 1));
      // The corner number stands mostly on the paper, in navy.
      p.setPen(QColor(0, 0, 128));
      if (IsSelvedgeCode(code) || IsDistributorCode(code))
        p.drawText(cell, Qt::AlignTop | Qt::AlignRight, QString::number(IsSelvedgeCode(code) ? code / 10 : code - 199));
    }
}
