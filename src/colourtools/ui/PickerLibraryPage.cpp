/*
 * Shows the colour library as an editable list and lets the user pick library colours close to a
 * point chosen in a hue and saturation box. On the library page each button runs an operation of
 * library_, which works on the document's colour list, and Fill then rebuilds the rows. List rows
 * serve as indices into that colour list, so an operation that changes it has to be followed by
 * Fill. The range page has its own result list, renewed when the box is released or a spin box
 * changes. Both pages paint through one delegate and hand the chosen colour to the picker form.
 */
#include "colourtools/ui/PickerLibraryPage.h"
#include "colourtools/ui/CloseColoursFinderF.h"
#include "colourtools/ui/ColourSheetPrint.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "colour/CMProfile.h"
#include "colourtools/ui/CPickerF.h"
#include "document/DM.h"
#include "frame/ui/TranslatedControl.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "settings/SettingsFile.h"

namespace {

const char* const LibraryPageFilter = "CIELab Color File|*.clr";

// Screen colour of an entry; black when no display profile is loaded.
QColor LibraryPageScreen(const TColorLib& c) {
  std::uint8_t r = 0, g = 0, b = 0;
  if (DisplayProfile)
    DisplayProfile->LabFloatToRGB(static_cast<float>(c.L), static_cast<float>(c.A), static_cast<float>(c.B), r, g, b);
  return QColor(r, g, b);
}

// Labels other than red and purple return the caller's normal colour, which already takes the
// selection into account, so the text stays readable on a highlighted row.
QColor LibraryPageErrorColour(float dE, const QColor& normal) {
  switch (ReproductionErrorColour(dE)) {
    case TDeltaELabelColour::Red:
      return Qt::red;
    case TDeltaELabelColour::Purple:
      return QColor(128, 0, 128);
    default:
      return normal;
  }
}

// Library and range items: swatch, out-of-gamut mark, name, " dE " text.
class TLibraryPageItemDelegate : public QStyledItemDelegate {
public:
  // Paints from the list it refers to, not from the item texts, so the list must stay in step with
  // the rows. With range off the name is plain and the dE figure is always drawn. With range on
  // the name is tinted and the figure depends on the check box; showDE may be null when range is
  // off.
  TLibraryPageItemDelegate(const TColorLibList& list, bool range, const QCheckBox* showDE, QObject* parent)
      : QStyledItemDelegate(parent), list_(list), range_(range), showDE_(showDE) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Operations change the list before the rows are rebuilt, so a row without an entry is
    // possible and gets the standard painting.
    const std::size_t i = static_cast<std::size_t>(index.row());
    if (i >= list_.size()) return QStyledItemDelegate::paint(p, option, index);
    const TColorLib& c = *list_[i];
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const bool selected = o.state & QStyle::State_Selected;
    // The check box and background as the style draws them, our text after.
    o.text.clear();
    QStyledItemDelegate::paint(p, o, index);
    const QRect r = option.rect;
    p->save();
    p->fillRect(QRect(QPoint(r.right() - 46, r.top() + 2), QPoint(r.right() - 4, r.bottom() - 2)),
                LibraryPageScreen(c));
    const float L = static_cast<float>(c.L), a = static_cast<float>(c.A), b = static_cast<float>(c.B);
    // Without a printer profile the error stays 0 and no out-of-gamut mark is drawn.
    float dE = 0;
    if (PrinterProfile) {
      // The mark is 2 by 2 pixels, since a QRect made from two points includes both corners. It
      // sits in the gap between the dE text, which ends 51 pixels before the right edge, and the
      // swatch, which starts 46 before it.
      if (!PrinterProfile->IsLabInGamut(L, a, b))
        p->fillRect(QRect(QPoint(r.right() - 50, r.top() + 7), QPoint(r.right() - 49, r.top() + 8)), Qt::red);
      dE = PrinterProfile->GamutDeltaE2000(L, a, b);
    }
    const QColor normal = selected ? option.palette.highlightedText().color() : option.palette.text().color();
    const QColor tinted = LibraryPageErrorColour(dE, normal);
    // Library rows have a check box and get 20 more pixels on the left. Range rows are added
    // without a check state and start at the edge.
    const int textLeft = r.left() + 2 + (o.features & QStyleOptionViewItem::HasCheckIndicator ? 20 : 0);
    p->setPen(range_ ? tinted : normal);
    p->drawText(QRect(textLeft, r.top(), r.width() - 150, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromStdString(c.Name));
    // Two significant digits after rounding to hundredths: 0.456 shows as 0.46 and 12.34 as 12.
    if (!range_ || (showDE_ && showDE_->isChecked())) {
      p->setPen(tinted);
      p->drawText(QRect(r.right() - 100, r.top(), 50, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  " dE " + QString::number(std::round(dE * 100) / 100, 'g', 2));
    }
    p->restore();
  }
  // Widens the row for the figure, mark and swatch drawn right of the name; 18 pixels is the least
  // height.
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    return {s.width() + 150, std::max(s.height(), 18)};
  }

private:
  const TColorLibList& list_;
  bool range_;
  const QCheckBox* showDE_;
};

// The setting in memory is changed first, so the running program uses the new name even if the
// settings file cannot be written. An EWeaveError is shown to the user and goes no further, so the
// library operation that called this carries on.
void LibraryPageStoreName(const std::string& fileName) {
  DM().Settings.ColourLibraryFile = fileName;
  try {
    TSettingsFile settings = TSettingsFile::ForCurrentUser();
    settings.WriteText("Color Lib", "Name", fileName);
    settings.Commit();
  } catch (const EWeaveError& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  }
}

}  // namespace

// Builds the bar first, then the list and its menu, and calls Fill last, because Fill ends in
// UpdateEnabling, which uses the buttons, the list and the menu action.
TPickerLibraryPage::TPickerLibraryPage(TCPickerForm& form, QWidget* parent)
    : QWidget(parent), form_(form), library_(DM().ColourLibraries) {
  setObjectName("LibraryPage");
  // library_ asks, refreshes and stores the file name through these callbacks and needs no widgets
  // itself. NewLibrary replaces Ask for a moment and puts this same version back.
  library_.Ask = [](const std::string& q) { return UI().Ask(q, TMsgButtons::YesNo) == TAnswer::Yes; };
  library_.Refresh = [] { DM().RefreshColourLibraryList(); };
  library_.StoreFileName = LibraryPageStoreName;
  library_.FileName = DM().Settings.ColourLibraryFile;

  auto* layout = new QVBoxLayout(this);
  bar_ = new QWidget(this);
  auto* grid = new QGridLayout(bar_);
  grid->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar_);
  // The captions are also the lookup keys. UpdateEnabling fetches "Copier", "Couper", "Coller" and
  // "Chercher" by these exact strings and uses the result without a null test, so a caption
  // changed here must be changed there too.
  AddButton("Ajouter", "Ajouter la couleur en cours dans la bibliothèque", &TPickerLibraryPage::AddCurrent);
  AddButton("Supprimer", "Supprimer le coloris sélectionné", &TPickerLibraryPage::DeleteEntries);
  AddButton("Renommer", "Renommer le coloris sélectionné", &TPickerLibraryPage::RenameSelected);
  AddButton("Trier", "Trier la gamme de coloris", &TPickerLibraryPage::SortByName);
  AddButton("Copier", "Copier les coloris sélectionnés", &TPickerLibraryPage::CopyEntries);
  AddButton("Couper", "Couper les coloris sélectionnés", &TPickerLibraryPage::CutEntries);
  AddButton("Coller", "Coller les coloris dans la gamme en cours", &TPickerLibraryPage::PasteEntries);
  AddButton("Chercher", "Chercher un nom de coloris", &TPickerLibraryPage::FindName);
  AddButton("Tri Tonal", "Tri par tonalité", &TPickerLibraryPage::SortByHue);
  AddButton("Nouveau", "Nouvelle bibliothèque de coloris (efface l'ancienne)", &TPickerLibraryPage::NewLibrary);
  AddButton("Ouvrir", "Ouvrir un fichier gamme de coloris", &TPickerLibraryPage::OpenLibrary);
  AddButton("Sauver", "Enregistrer la gamme de coloris", &TPickerLibraryPage::SaveLibrary);
  AddButton("Sauver en", "Enregistrer la gamme de coloris sous ...", &TPickerLibraryPage::SaveLibraryAs);
  AddButton("Imprimer", "Imprimer la gamme de coloris", &TPickerLibraryPage::PrintSheet);
  AddButton("Dégradés", "Impression de dégradés autour du coloris en cours", &TPickerLibraryPage::PrintGradient);
  AddButton("Personnaliser", "Personnaliser l'impression", &TPickerLibraryPage::CustomiseSheet);
  AddButton("QTX", "Recherche multi-instruments", &TPickerLibraryPage::MultiInstrumentSearch);

  list_ = new QListWidget(this);
  list_->setObjectName("ColorList");
  list_->setItemDelegate(new TLibraryPageItemDelegate(DM().ColourLibraries, false, nullptr, list_));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(list_);
  menu_ = new QMenu(this);
  nearestAction_ = menu_->addAction(QString(), this, &TPickerLibraryPage::NearestChartCode);
  FollowLanguage(nearestAction_, "CPicker", "LibNearestCode", "Rechercher le code nuancier le plus proche");
  // Mode 0 checks each row, 1 clears it and any other value inverts it. The lambda is copied into
  // the three menu actions, so it may be used long after the constructor ends. Each mark that
  // changes sends itemChanged, which updates the buttons.
  auto setAll = [this](int mode) {
    for (int i = 0; i < list_->count(); ++i) {
      QListWidgetItem* item = list_->item(i);
      const bool on = mode == 0 ? true : mode == 1 ? false : item->checkState() != Qt::Checked;
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
  };
  FollowLanguage(menu_->addAction(QString(), this, [setAll] { setAll(0); }), "CPicker", "LibSelectAll", "Tout selectionner");
  FollowLanguage(menu_->addAction(QString(), this, [setAll] { setAll(1); }), "CPicker", "LibDeselectAll",
                 "Tout deselectionner");
  FollowLanguage(menu_->addAction(QString(), this, [setAll] { setAll(2); }), "CPicker", "LibInvertSelection",
                 "Inverser selection");
  // Enabling is worked out again just before the menu opens, because a row can lose its selection
  // while staying current, and then currentRowChanged is not sent.
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    UpdateEnabling();
    menu_->popup(list_->viewport()->mapToGlobal(p));
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { TakeSelected(); });
  // Covers check marks set by the user as well as those set by SetChecked and the menu. Fill
  // blocks the signals and updates the buttons itself.
  connect(list_, &QListWidget::itemChanged, this, [this] { UpdateEnabling(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateEnabling(); });
  Fill();
}

// Creates a button, registers its translated texts and places it nine to a row. The position comes
// from the number of buttons already stored: "Nouveau" is the tenth, so n is 9 and it opens the
// second row at column 0. Captions must be unique, since a repeated one would replace the map
// entry and leave the count unchanged.
QToolButton* TPickerLibraryPage::AddButton(const char* caption, const char* hint,
                                           void (TPickerLibraryPage::*handler)()) {
  auto* b = new QToolButton(bar_);
  b->setObjectName(QString("Lib_") + QString::fromUtf8(caption));
  // The caption also forms the translation keys, for example "Lib_Trier.Caption" and
  // "Lib_Trier.Hint"; the given French texts are passed along with them.
  const std::string key = "Lib_" + std::string(caption);
  FollowLanguage(b, "CPicker", key + ".Caption", caption);
  FollowLanguage(b, "CPicker", key + ".Hint", hint, "toolTip");
  // The cast relies on the constructor giving the bar a QGridLayout before the first button is
  // added.
  auto* grid = static_cast<QGridLayout*>(bar_->layout());
  const int n = static_cast<int>(buttons_.size());
  grid->addWidget(b, n / 9, n % 9);
  buttons_[caption] = b;
  // A null handler is allowed and gives a button that does nothing when clicked.
  if (handler) connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
  return b;
}

// Returns null for an unknown caption; a plain lookup with brackets would add an empty entry and
// shift the next button's place.
QToolButton* TPickerLibraryPage::Button(const std::string& caption) const {
  auto it = buttons_.find(caption);
  return it == buttons_.end() ? nullptr : it->second;
}

// Rebuilds the rows from the library. All check marks are dropped, which is wanted after a change
// of order or content, as an old mark could now stand for another entry.
void TPickerLibraryPage::Fill() {
  // Without the block, clearing and refilling would send itemChanged and currentRowChanged and
  // scan the half-built list again and again. UpdateEnabling runs once at the end instead.
  const QSignalBlocker block(list_);
  const int row = list_->currentRow();
  list_->clear();
  for (const auto& c : DM().ColourLibraries) {
    auto* item = new QListWidgetItem(QString::fromStdString(c->Name), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Keeps the row number, not the entry: after deleting row 2 the former row 3 is current. When
  // the last row was the one removed, the number no longer fits and no row is restored.
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
  UpdateEnabling();
}

// One flag per row in library order, as the operations of library_ expect. This holds only while
// the list matches the library, that is after Fill.
std::vector<bool> TPickerLibraryPage::Checked() const {
  std::vector<bool> checked(static_cast<std::size_t>(list_->count()));
  for (int i = 0; i < list_->count(); ++i) checked[static_cast<std::size_t>(i)] = list_->item(i)->checkState() == Qt::Checked;
  return checked;
}

// Rows beyond the end of the vector are unchecked and surplus flags are ignored: a vector holding
// a single true checks the first row and clears the rest.
void TPickerLibraryPage::SetChecked(const std::vector<bool>& checked) {
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setCheckState(static_cast<std::size_t>(i) < checked.size() && checked[static_cast<std::size_t>(i)]
                                      ? Qt::Checked
                                      : Qt::Unchecked);
}

// Copy and cut need at least one checked row, paste needs a filled clipboard, and the menu action
// needs a selected row. Call it after a change to any of these; the clipboard sends no signal of
// its own.
void TPickerLibraryPage::UpdateEnabling() {
  const auto checked = Checked();
  const bool any = std::find(checked.begin(), checked.end(), true) != checked.end();
  Button("Copier")->setEnabled(any);
  Button("Couper")->setEnabled(any);
  Button("Coller")->setEnabled(!library_.Clipboard().empty());
  Button("Chercher")->setEnabled(list_->count() > 0);
  nearestAction_->setEnabled(Selected() >= 0);
}

// Returns an index that can be used directly on the document's library, or -1. The row must lie
// inside the library and be really selected, since Qt can keep a current row that is not
// highlighted.
int TPickerLibraryPage::Selected() const {
  const int row = list_->currentRow();
  return row >= 0 && row < static_cast<int>(DM().ColourLibraries.size()) && list_->currentItem() &&
                 list_->currentItem()->isSelected()
             ? row
             : -1;
}

// Hands the name, spectrum and Lab values of the selected entry to the form. This is the
// double-click action and also the last step of FindName.
void TPickerLibraryPage::TakeSelected() {
  const int i = Selected();
  if (i < 0) return UI().ShowMessage("Select color first");
  const TColorLib& c = *DM().ColourLibraries[static_cast<std::size_t>(i)];
  form_.NameEdit()->setText(QString::fromStdString(c.Name));
  // The form gets its own clone, so the library entry keeps its spectrum. An entry without one
  // passes null.
  form_.SetCurrentSpectrum(c.Spectrum ? c.Spectrum->Clone() : nullptr);
  form_.SetCurrentColour({c.L, c.A, c.B});
}

void TPickerLibraryPage::AddCurrent() {
  library_.Add(form_.CurrentSpectrum(), form_.NameEdit()->text().toStdString(), form_.CurrentColour());
  Fill();
}

// The query starts with the present name, and cancelling it changes nothing. The list is rebuilt
// only when the rename was done, so a refused one keeps the check marks.
void TPickerLibraryPage::RenameSelected() {
  const int i = Selected();
  if (i < 0) return UI().ShowMessage("Select color first");
  std::string name = DM().ColourLibraries[static_cast<std::size_t>(i)]->Name;
  if (!UI().InputQuery("Change color name", "New name :", name)) return;
  if (library_.Rename(i, name) == TLibraryOutcome::Done) Fill();
}

// Passes both the check marks and the selected row and leaves the choice between them to library_.
// Only the outcome that asks for a selection stops before the refill.
void TPickerLibraryPage::DeleteEntries() {
  if (library_.Delete(Checked(), Selected()) == TLibraryOutcome::NeedsSelection)
    return UI().ShowMessage("Select color first");
  Fill();
}

// The list itself does not change, so the marks stay and no Fill is needed. The update is there
// for the paste button, which depends on the clipboard just filled.
void TPickerLibraryPage::CopyEntries() {
  library_.Copy(Checked());
  UpdateEnabling();
}

// Refills only when the cut went through, which also renews the state of the paste button.
void TPickerLibraryPage::CutEntries() {
  if (library_.Cut(Checked())) Fill();
}

void TPickerLibraryPage::PasteEntries() {
  if (library_.Paste() == TLibraryOutcome::Done) Fill();
}

// Sorting changes which entry an index stands for, so the rows must be rebuilt before Checked or
// Selected is used again.
void TPickerLibraryPage::SortByName() {
  library_.SortByName();
  Fill();
}

void TPickerLibraryPage::SortByHue() {
  // Passes a plain pointer without giving up ownership; it is null when no display profile is
  // loaded.
  library_.SortByHue(DisplayProfile.get());
  Fill();
}

// Besides showing the entry found, it takes it over into the form at once, as a double-click
// would.
void TPickerLibraryPage::FindName() {
  std::string text;
  if (!UI().InputQuery("Find color name", "Name : ", text)) return;
  const auto found = library_.Find(text);
  if (!found) return UI().ShowMessage("No color name similar !");
  const int row = static_cast<int>(*found);
  // Also selects the row, which TakeSelected needs, because Selected ignores a row that is merely
  // current.
  list_->setCurrentRow(row);
  list_->scrollToItem(list_->item(row), QAbstractItemView::PositionAtTop);
  TakeSelected();
}

// Asks its question with OK and Cancel instead of Yes and No. The usual callback has to be put
// back afterwards, since the other operations share it.
void TPickerLibraryPage::NewLibrary() {
  library_.Ask = [](const std::string& q) { return UI().Ask(q, TMsgButtons::OkCancel) == TAnswer::Ok; };
  library_.New();
  library_.Ask = [](const std::string& q) { return UI().Ask(q, TMsgButtons::YesNo) == TAnswer::Yes; };
  Fill();
}

void TPickerLibraryPage::OpenLibrary() {
  TFileDialogRequest request;
  request.Filter = LibraryPageFilter;
  request.DefaultExt = "clr";
  const auto file = UI().AskFileName(request);
  if (!file) return;
  std::string error;
  if (!library_.Open(*file, error)) UI().ShowMessage(error, TMsgKind::Error);
  // Runs after a failure too, so that the rows match whatever the library then holds.
  Fill();
}

// Falls back to the file dialog when library_ reports that it needs a name; otherwise writes to
// the current file without asking.
void TPickerLibraryPage::SaveLibrary() {
  if (library_.SaveNeedsName()) return SaveLibraryAs();
  std::string error;
  if (!library_.SaveAs(library_.FileName, error)) UI().ShowMessage(error, TMsgKind::Error);
}

void TPickerLibraryPage::SaveLibraryAs() {
  TFileDialogRequest request;
  request.Filter = LibraryPageFilter;
  request.DefaultExt = "clr";
  // The dialog starts from the current file name and is told to confirm before overwriting.
  request.FileName = library_.FileName;
  request.Save = true;
  request.ConfirmOverwrite = true;
  const auto file = UI().AskFileName(request);
  if (!file) return;
  std::string error;
  if (!library_.SaveAs(*file, error)) UI().ShowMessage(error, TMsgKind::Error);
}

// Looks up the chart cell nearest to the selected entry, puts its code in the form's code field
// and shows it in a message. When no cell is found it ends silently and the field keeps its text.
void TPickerLibraryPage::NearestChartCode() {
  const int i = Selected();
  if (i < 0) return UI().ShowMessage("Select color first");
  const TColorLib& c = *DM().ColourLibraries[static_cast<std::size_t>(i)];
  const auto cell = form_.FindNearestChartCell(static_cast<float>(c.L), static_cast<float>(c.A),
                                               static_cast<float>(c.B), true);
  if (!cell) return;
  // The page is passed on raised by one, so page index 0 gives page 1 in the code; column and row
  // are passed as they are.
  const std::string code = ChartCode(cell->Page + 1, cell->Column, cell->Row);
  form_.CodeEdit()->setText(QString::fromStdString(code));
  UI().ShowMessage(code);
}

// --- HSV box -----------------------------------------------------------------

TPickerHSVBox::TPickerHSVBox(QWidget* parent) : QWidget(parent) {
  setObjectName("HSVBox");
  setMinimumSize(180, 100);
}

// Hue is limited to 0 to 359 and does not wrap, so 360 becomes 359; the other two run from 0 to
// 99. Changed is sent even when the values are the same. A handler of that signal must not call
// SetHSV, or the two would call each other without end.
void TPickerHSVBox::SetHSV(int hue, int saturation, int value) {
  hue_ = std::clamp(hue, 0, 359);
  saturation_ = std::clamp(saturation, 0, 99);
  value_ = std::clamp(value, 0, 99);
  update();
  emit Changed();
}

// Scales 0 to 99 up to the 0 to 255 that QColor expects, rounding down: 99 gives 255 and 50 gives
// 128.
void TPickerHSVBox::RGB(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
  const QColor c = QColor::fromHsv(hue_, saturation_ * 255 / 99, value_ * 255 / 99);
  r = static_cast<std::uint8_t>(c.red());
  g = static_cast<std::uint8_t>(c.green());
  b = static_cast<std::uint8_t>(c.blue());
}

void TPickerHSVBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  // Drawn in blocks of 2 by 2 pixels, which takes a quarter of the fills. Hue grows to the right
  // and saturation upwards, all at the current value. The lower limit of 1 avoids a division by
  // zero in a widget one pixel wide or high.
  for (int x = 0; x < w; x += 2)
    for (int y = 0; y < h; y += 2)
      p.fillRect(x, y, 2, 2,
                 QColor::fromHsv(x * 359 / std::max(1, w - 1), (h - 1 - y) * 255 / std::max(1, h - 1),
                                 value_ * 255 / 99));
  // The reverse of the mapping in PickAt, so the two must be changed together. In a box 181 pixels
  // wide, hue 180 lies at x 90; saturation 99 is the top line.
  const int cx = hue_ * (w - 1) / 359, cy = (99 - saturation_) * (h - 1) / 99;
  // Black on a bright field and white on a dark one, so that the marker stays visible.
  p.setPen(value_ > 50 ? Qt::black : Qt::white);
  p.drawEllipse(QPoint(cx, cy), 4, 4);
}

// Turns a position into hue and saturation and keeps the value. In a box of 181 by 101 pixels, the
// point 90, 25 gives hue 179 and saturation 75. Positions outside are moved to the border, as a
// drag can leave the widget.
void TPickerHSVBox::PickAt(const QPoint& pos) {
  const int w = std::max(1, width() - 1), h = std::max(1, height() - 1);
  SetHSV(std::clamp(pos.x(), 0, w) * 359 / w, 99 - std::clamp(pos.y(), 0, h) * 99 / h, value_);
}

void TPickerHSVBox::mousePressEvent(QMouseEvent* e) { PickAt(e->position().toPoint()); }
void TPickerHSVBox::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) PickAt(e->position().toPoint());
}
// Picks the last position before sending Released, so the range is searched with the final colour.
// Moves send only Changed, which keeps the library search out of the drag.
void TPickerHSVBox::mouseReleaseEvent(QMouseEvent* e) {
  PickAt(e->position().toPoint());
  emit Released();
}

// --- colour range page ---------------------------------------------------------

TPickerRangePage::TPickerRangePage(TCPickerForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  // Wires the box, the value and the threshold to the range list. The list and the Lab label stay
  // empty until the first RefreshRange; only the colour panel is set at the start.
  setObjectName("RangePage");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  box_ = new TPickerHSVBox(this);
  row->addWidget(box_);
  valueSpin_ = new QSpinBox(this);
  valueSpin_->setObjectName("HSVValue");
  valueSpin_->setRange(0, 99);
  valueSpin_->setValue(99);
  row->addWidget(valueSpin_);
  panel_ = new QWidget(this);
  panel_->setObjectName("RangeColourPanel");
  panel_->setMinimumSize(50, 50);
  panel_->setAutoFillBackground(true);
  row->addWidget(panel_);
  layout->addLayout(row);
  label_ = new QLabel(this);
  label_->setObjectName("RangeLabLabel");
  layout->addWidget(label_);
  auto* thresholdRow = new QHBoxLayout;
  auto* threshold = new QLabel(this);
  FollowLanguage(threshold, "CPicker", "RangeDELabel", "DeltaE 2000 max entre le coloris et la gamme de couleurs");
  thresholdRow->addWidget(threshold);
  threshold_ = new QDoubleSpinBox(this);
  threshold_->setObjectName("RangeThreshold");
  threshold_->setRange(0, 200);
  threshold_->setDecimals(1);
  threshold_->setValue(10);
  thresholdRow->addWidget(threshold_);
  layout->addLayout(thresholdRow);
  showDE_ = new QCheckBox(this);
  FollowLanguage(showDE_, "CPicker", "RangeShowDE", "Afficher DeltaE 2000 des coloris");
  showDE_->setObjectName("RangeShowDE");
  layout->addWidget(showDE_);
  list_ = new QListWidget(this);
  list_->setObjectName("ColourRangeList");
  // Refers to range_ itself, so each new range is painted without replacing the delegate. The
  // check box has to be created before this line.
  list_->setItemDelegate(new TLibraryPageItemDelegate(range_, true, showDE_, list_));
  layout->addWidget(list_);

  connect(box_, &TPickerHSVBox::Changed, this, [this] { ShowBoxColour(); });
  connect(box_, &TPickerHSVBox::Released, this, [this] { RefreshRange(); });
  // SetHSV updates the panel through Changed, but a spin box sends no Released, so the range is
  // refreshed here directly.
  connect(valueSpin_, &QSpinBox::valueChanged, this, [this](int v) {
    box_->SetHSV(box_->Hue(), box_->Saturation(), v);
    RefreshRange();
  });
  connect(threshold_, &QDoubleSpinBox::valueChanged, this, [this] { RefreshRange(); });
  connect(showDE_, &QCheckBox::toggled, list_->viewport(), qOverload<>(&QWidget::update));
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { TakeSelected(); });
  ShowBoxColour();
}

// Lab values of the box colour through the display profile. The outputs are zeroed first, so
// without a profile the caller gets 0, 0, 0 rather than unset floats.
void TPickerRangePage::BoxLab(float& L, float& a, float& b) const {
  std::uint8_t r = 0, g = 0, bl = 0;
  box_->RGB(r, g, bl);
  L = a = b = 0;
  if (DisplayProfile) DisplayProfile->RGBToLabFloat(r, g, bl, L, a, b);
}

void TPickerRangePage::ShowBoxColour() {
  std::uint8_t r = 0, g = 0, b = 0;
  box_->RGB(r, g, b);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, QColor(r, g, b));
  panel_->setPalette(pal);
}

// Searches the library around the box colour within the threshold and rebuilds the rows in the
// order of range_. The delegate and TakeSelected both use the row as an index into range_.
void TPickerRangePage::RefreshRange() {
  float L, a, b;
  BoxLab(L, a, b);
  label_->setText(QString::fromStdString(ColourRangeLabel(L, a, b)));
  auto& range = range_;
  range = ColourRange(DM().ColourLibraries, L, a, b, static_cast<float>(threshold_->value()));
  list_->clear();
  for (const auto& c : range) list_->addItem(QString::fromStdString(c->Name));
}

// The row indexes the range, not the library, so the entry is read from range_. Only the name and
// the Lab values go to the form; unlike on the library page, no spectrum is passed.
void TPickerRangePage::TakeSelected() {
  const int i = list_->currentRow();
  const auto& range = range_;
  if (i < 0 || static_cast<std::size_t>(i) >= range.size()) return UI().ShowMessage("Select color first");
  const TColorLib& c = *range[static_cast<std::size_t>(i)];
  form_.NameEdit()->setText(QString::fromStdString(c.Name));
  form_.SetCurrentColour({c.L, c.A, c.B});
}

// These thin members give AddButton the parameterless member functions it takes as handlers; the
// work is done in free functions. The library sheet receives the page itself, the gradient sheet
// only the picker form.
void TPickerLibraryPage::PrintSheet() { PrintLibrarySheet(*this); }
void TPickerLibraryPage::PrintGradient() { PrintGradientSheet(form_); }
void TPickerLibraryPage::CustomiseSheet() { CustomiseLibrarySheet(this); }
void TPickerLibraryPage::MultiInstrumentSearch() { RunCloseColoursFinder(qtxColours_, DM().ActiveLanguageNumber, &form_); }
