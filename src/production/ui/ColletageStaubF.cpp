/*
 * Shows the hooks of the owner's jacquard machine as a picture of small cells and lets the mouse
 * change them. The machine is the only store of hook types: a click alters it, then RefreshDrawing
 * rebuilds the 8-bit picture from it, and PaintHooks draws discs, numbers and frames when the view
 * paints. The owner's other hook table is repainted when a mouse button is released. The owner is
 * held by reference and must outlive the dialog.
 */
#include "production/ui/ColletageStaubF.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "production/JacquardMachine.h"
#include "production/StaubliTieUp.h"
#include "production/ui/JacquardExport.h"
#include "production/ui/MecanicF.h"
#include "frame/ActionGuard.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

namespace {

// The position in this list is also the index into HookTypeColours, so the order must match the
// colours.
const char* const StaubliLegend[9] = {"(A) Crochets Inactifs", "(B) Lisieres", "(C) Distributeur de trame",
                                      "(D) Dessin", "(E) Arrets de regulateurs", "(F) Fonctions",
                                      "(G) Bordeur gauche", "(H) Bordeur droite", "(I) Franges"};

}  // namespace

TColletageStaubliForm::TColletageStaubliForm(TJacquardExport& owner, QWidget* parent)
    : QDialog(parent), owner_(owner) {
  setObjectName("ColletageStaubliForm");
  FollowLanguage(this, "ColletageStaubliForm", "Caption", "Colletage Staubli", "windowTitle");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* top = new QVBoxLayout(this);
  auto* legend = new QHBoxLayout;
  for (int k = 0; k < 9; ++k) {
    auto* swatch = new QLabel(this);
    FollowLanguage(swatch, "ColletageStaubliForm", "Legend" + std::to_string(k), StaubliLegend[k]);
    const std::uint32_t c = owner_.HookTypeColours[std::size_t(k)];
    // White on the dark kinds, black on the light ones: black on dark red or blue could not be read.
    const int luma = (299 * qRed(QRgb(c)) + 587 * qGreen(QRgb(c)) + 114 * qBlue(QRgb(c))) / 1000;
    const char* ink = luma < 128 ? "white" : "black";
    // The colour is padded to six hex digits, so 0x0000FF becomes "0000ff"; a shorter number would
    // be no valid style colour.
    swatch->setStyleSheet(QString("background: #%1; color: %2; padding: 2px;").arg(c, 6, 16, QChar('0')).arg(ink));
    legend->addWidget(swatch);
  }
  top->addLayout(legend);
  box_ = new TZImageBox(this);
  box_->setObjectName("ZZ");
  top->addWidget(box_, 1);
  TZBitmapControl& image = box_->Image();
  image.SetAlign(alLeftTop);
  image.SetZoomActive(false);
  image.SetDisableShiftZoom(true);
  image.SetDrawBorder(false);
  image.SetZoomFilter(sfBox);
  image.OnPaintBackground = [this](TZComponent*) { PaintHooks(); };
  image.OnDMouseDown = [this](TZComponent*, TMouseButton b, TShiftState shift, double x, double y) {
    // floor is used because a plain cast rounds toward zero: a point at -0.3, just outside the
    // picture, would count as cell 0 and not as -1.
    if (b == mbLeft) RunGuarded([&] { ClickCell(int(std::floor(x)), int(std::floor(y)), shift & ssShift); });
  };
  image.OnDMouseMove = [this](TZComponent*, TShiftState shift, double x, double y) {
    const int hook = StaubliTieUpHookAt(int(std::floor(x)), int(std::floor(y)));
    const bool inTable = hook >= 0 && hook < owner_.Machine.TotalHooks();
    owner_.Form.SetStatusText(2, inTable ? FormText("ColletageStaubliForm", "IDS_0", "Hook ") + std::to_string(hook + 1) : "");
    // A move with the left button held clicks the cell under the mouse, so several hooks can be
    // changed in one drag.
    if (inTable && (shift & ssLeft)) RunGuarded([&] { ClickCell(int(std::floor(x)), int(std::floor(y)), shift & ssShift); });
  };
  image.OnDMouseUp = [this](TZComponent*, TMouseButton, TShiftState, double, double) {
    // Done on release, so a drag does not repaint the other table at each cell. That form may not
    // be open, hence the test.
    if (TMecanicForm* f = owner_.MecanicForm()) f->PaintHookTable();
  };
  RefreshDrawing();
  resize(900, 420);
}

// The picture is freed right after this body, but the view is a child widget that the base class
// deletes later. Detaching first keeps the view from holding a freed bitmap.
TColletageStaubliForm::~TColletageStaubliForm() { box_->SetBitmap(nullptr); }

// Makes a new bitmap only when the size has changed, which also sets the zoom back to 4; otherwise
// the cells are rewritten in place and the user's zoom stays.
void TColletageStaubliForm::RefreshDrawing() {
  const TStaubliTieUp t = BuildStaubliTieUp(owner_.Machine);
  if (!drawing_ || drawing_->Width() != t.Width || drawing_->Height() != t.Height) {
    // The view must let go of the old bitmap before the assignment to drawing_ below frees it.
    box_->SetBitmap(nullptr);
    TPalArray palette(256);
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t c = owner_.HookTypeColours[i];
      // The lowest byte goes first: 0xFF8000 becomes 0x00, 0x80, 0xFF.
      palette[i] = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0};
    }
    drawing_ = std::make_unique<TZDataBitMap>();
    drawing_->AllocateInMemory(t.Width, t.Height, pf8bit, true, palette);
    box_->SetBitmap(drawing_.get());
    box_->Image().SetZoom(4);
  }
  for (int y = 0; y < t.Height; ++y)
    for (int x = 0; x < t.Width; ++x) drawing_->SetByte(x, y, t.Pixels[std::size_t(y * t.Width + x)]);
  box_->UpdateRect(true);
}

void TColletageStaubliForm::ClickCell(int x, int y, bool shift) {
  const int hook = StaubliTieUpHookAt(x, y);
  // Gaps between the hooks and places past the last hook are ignored.
  if (hook < 0 || hook >= owner_.Machine.TotalHooks()) return;
  owner_.Machine.ClickHook(hook, shift);
  RefreshDrawing();
}

void TColletageStaubliForm::PaintHooks() {
  TZBitmapControl& image = box_->Image();
  TZCanvas* canvas = image.Izc().Canvas;
  const TJacquardMachine& m = owner_.Machine;
  if (!canvas || !drawing_) return;
  const double x0 = image.Izc().BitmapToControlX(0), y0 = image.Izc().BitmapToControlY(0);
  // The size of a cell on screen is the distance between the mapped positions of 0 and 1. Cells
  // under 2 pixels get no overlay.
  const double cw = image.Izc().BitmapToControlX(1) - x0, ch = image.Izc().BitmapToControlY(1) - y0;
  if (cw < 2 || ch < 2) return;
  // Cells 40 pixels high give size 8 in Arial; at 20 pixels the size is 4, the minimum, in the
  // small font.
  const int size = std::max(4, int(ch) * 7 / 32);
  canvas->Font.Size = size;
  canvas->Font.Name = size > 6 ? "Arial" : "Small Fonts";
  // Only the columns in view are drawn: with x0 -100, cells 20 wide and a view of 300, these are
  // columns 5 to 21. The added one covers a column cut by the edge.
  const int first = std::max(0, int(-x0 / cw)), last = std::min(drawing_->Width() - 1, int((image.Width - x0) / cw) + 1);
  for (int x = first; x <= last; ++x)
    for (int y = 0; y < drawing_->Height(); ++y) {
      const int hook = StaubliTieUpHookAt(x, y);
      if (hook < 0 || hook >= m.TotalHooks()) continue;
      // Both edges are worked out from the cell number, so the right edge of one cell equals the
      // left edge of the next and rounding leaves no gaps.
      const int L = int(x0 + x * cw), T = int(y0 + y * ch), R = int(x0 + (x + 1) * cw), B = int(y0 + (y + 1) * ch);
      const std::uint8_t code = m.HookTypes[std::size_t(hook)];
      const std::uint32_t rgb = owner_.HookTypeColours[std::size_t(HookColourIndex(code))];
      // Swaps red and blue, as TColor keeps red in the low byte: 0xFF8000 becomes 0x0080FF.
      const TColor colour = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
      canvas->Brush.Style = bsSolid;
      canvas->Brush.Color = colour;
      canvas->Pen.Color = colour;
      canvas->Rectangle(L, T, R, B);
      canvas->Pen.Color = 0xFFFFFF;
      canvas->Ellipse(L + 1, T + 1, R - 1, B - 1);
      if (ch > 15) {
        const std::string text = std::to_string(hook + 1);
        canvas->Brush.Style = bsClear;
        canvas->Font.Color = 0x800000;  // navy
        // Centres the text by estimate, taking a digit as 0.6 of the font size: "128" at size 10
        // starts 9 pixels left of the middle.
        canvas->TextOut((L + R) / 2 - int(text.size()) * size * 3 / 10, (T + B) / 2 - size * 2 / 3, text);
        if (IsSelvedgeCode(code) || IsDistributorCode(code))
          canvas->TextOut((L + R) / 2, T, std::to_string(IsSelvedgeCode(code) ? code / 10 : code - 199));
      }
    }
  // Every row of 8 hooks of a block is framed in red.
  canvas->Brush.Style = bsClear;
  canvas->Pen.Color = 0x0000FF;
  // A block is 9 columns wide with 8 of hooks, and each of its 16 rows takes 3 cells, 2 of them
  // framed. Block 1 is framed from column 10 up to the edge at 18, and row 2 from 7 to 9.
  for (int b = 0; b < StaubliTieUpBlocks(m.TotalHooks()); ++b)
    for (int r = 0; r < 16; ++r)
      canvas->Rectangle(int(x0 + (b * 9 + 1) * cw), int(y0 + (r * 3 + 1) * ch), int(x0 + (b * 9 + 9) * cw),
                        int(y0 + (r * 3 + 3) * ch));
}
