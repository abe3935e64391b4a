/*
 * Draws the creel plan in a table and saves, reopens, prints or exports that table. BuildTable is
 * the main path: Layout recreates the cells and captions for columns_, then the document's warp
 * sequence is spread over the placed spindles. Validate changes columns_ first and follows the
 * same path, while OpenFrom takes columns_ and the cells from a file instead of the document.
 * Saving and exporting read the cells as they stand, so what the user typed into them goes along.
 */
#include "production/ui/EncantrageF.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <charconv>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "production/CreelTable.h"
#include "production/GridSpreadsheet.h"
#include "production/ui/GridPrinter.h"

namespace {

constexpr int VerticalRole = GridVerticalTextRole;

// Falls back to the English text both when the key is absent and when its translation is blank, so
// a caption does not vanish.
std::string CreelText(const char* key, const char* english) {
  auto& store = TTranslationStore::Instance();
  if (!store.HasKey("EncantrageForm", key)) return english;
  std::string text = store.Text("EncantrageForm", key);
  return text.empty() ? std::string(english) : text;
}

QString QText(const char* key, const char* english) { return QString::fromStdString(CreelText(key, english)); }

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
// Packs red into the lowest byte, then green, then blue: (255, 128, 0) becomes 0x0080FF. ToQColor
// is the inverse, and SaveTo and OpenFrom rely on the pair agreeing.
TColor FromQColor(const QColor& c) { return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16; }

// The side captions read from bottom to top, as on the printed sheet.
class TVerticalTextDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Cells without the vertical mark are painted as usual. For the others the painter is moved to
  // the middle of the cell and turned, so the text rectangle is centred on the origin with width
  // and height swapped: a cell 24 wide and 198 high gives a rectangle 198 by 24 starting at (-99,
  // -12). The restore keeps the turn from reaching the cells painted next.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!index.data(VerticalRole).toBool()) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    p->save();
    p->fillRect(option.rect, Qt::white);
    p->translate(option.rect.center());
    p->rotate(270);
    const QRect r(-option.rect.height() / 2, -option.rect.width() / 2, option.rect.height(), option.rect.width());
    p->drawText(r, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    p->restore();
  }
  // A caption read upwards takes its length down the cell and its height across.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize s = QStyledItemDelegate::sizeHint(option, index);
    return index.data(VerticalRole).toBool() ? s.transposed() : s;
  }
};

// The fabric's name without its extension ("shirt.zqf" -> "shirt").
std::string CreelFabricName(const std::string& fileName) {
  // Cuts an extension of exactly three characters: in "shirt.zqf" the dot is at 5 and 5 + 4 is the
  // length 9. "shirt.v2" and a name without a dot come back whole.
  const std::size_t dot = fileName.rfind('.');
  return dot != std::string::npos && dot + 4 == fileName.size() ? fileName.substr(0, dot) : fileName;
}

// The same grey is written again in Layout and in the table's style sheet; change the three
// together.
const QColor CreelGridColour(0xE9, 0xE9, 0xE9);

constexpr int NameRow = 11;
constexpr int CountRow = 10;

}  // namespace

TEncantrageForm::TEncantrageForm(TDM& dm, QWidget* parent)
    : QWidget(parent, Qt::Window), dm_(dm), columns_(CreelColumns(CreelDefaultSpindles)) {
  setObjectName("EncantrageForm");
  setWindowTitle("Encantrage");
  // The form deletes itself when closed, so it must be created with new and not be used after
  // closing.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* bar = new QToolBar(this);
  auto add = [&](const char* name, const char* caption, auto slot) {
    auto* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
  };
  add("ActValid", "Valider le nombre de broches", [this] { Validate(); });
  add("ActOpen", "Ouvrir un encantrage", [this] {
    TFileDialogRequest request;
    request.Filter = "Creeling file|*.crl";
    request.DefaultExt = "crl";
    if (auto path = UI().AskFileName(request)) OpenFrom(*path);
  });
  add("Actsave", "Sauver l'encantrage", [this] {
    TFileDialogRequest request;
    request.Save = true;
    request.Filter = "Creeling file|*.crl";
    request.DefaultExt = "crl";
    if (auto path = UI().AskFileName(request)) SaveTo(*path);
  });
  add("ActPrint", "Imprimer le tableau", [this] { Print(); });
  add("Actexport", "Exporter en format Excell", [this] {
    TFileDialogRequest request;
    request.Save = true;
    request.ConfirmOverwrite = true;
    request.Filter = "Fichier Excell|*.xlsx";
    request.DefaultExt = "xlsx";
    if (auto path = UI().AskFileName(request)) ExportTo(*path);
  });

  spindles_ = new QSpinBox(this);
  spindles_->setObjectName("NBBrochesEdit");
  spindles_->setRange(16, 16 * 1000);
  spindles_->setValue(CreelDefaultSpindles);
  name_ = new QLineEdit(this);
  name_->setObjectName("NameEdit");
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { SetName(t); });
  error_ = new QLabel(this);
  error_->setObjectName("ErrorLabel");
  error_->setStyleSheet("color: red; font-weight: bold");

  auto* fields = new QHBoxLayout;
  fields->addWidget(new QLabel("Nombre de broches : ", this));
  fields->addWidget(spindles_);
  fields->addSpacing(12);
  fields->addWidget(new QLabel("Nom de la chaine : ", this));
  fields->addWidget(name_, 1);
  fields->addWidget(error_, 1);

  grid_ = new QTableWidget(this);
  grid_->setObjectName("Grid1");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setDefaultSectionSize(24);
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->setItemDelegate(new TVerticalTextDelegate(grid_));
  grid_->setStyleSheet("QTableWidget { background: #E9E9E9; }");

  auto* box = new QVBoxLayout(this);
  box->addWidget(bar);
  box->addLayout(fields);
  box->addWidget(grid_, 1);
  resize(1100, 620);
  // Comes last because it writes to the grid, the warning label and the name row. It also asks for
  // the spindle count, so creating the form already opens a question.
  BuildTable();
}

// Replaces the whole item, which drops the old text, flags and roles; the table deletes the item
// it held. Text turns white on a dark ground: (0, 0, 128) has lightness 64, below 110.
void TEncantrageForm::SetCell(int row, int column, const QString& text, QColor colour, bool fixed) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignCenter);
  item->setBackground(colour);
  if (colour.lightness() < 110) item->setForeground(Qt::white);
  if (fixed) item->setFlags(Qt::ItemIsEnabled);
  grid_->setItem(row, column, item);
}

void TEncantrageForm::SetName(const QString& name) {
  // The row and column test skips the call while the table has no cells. Spans belong to the table
  // and not to the item, so the merged name cell survives the new item.
  if (grid_->rowCount() > NameRow && grid_->columnCount() > 0) SetCell(NameRow, 0, name, Qt::white, true);
}

// Builds an empty plan of columns_ + 1 columns, the extra one being for the side captions. The
// upper half has its caption in the last column and its spindles from column 0; the lower half has
// its caption in column 0 and its spindles from column 1. Old spans are cleared first, since they
// would not fit a new column count.
void TEncantrageForm::Layout() {
  const int c = columns_;
  grid_->clearSpans();
  grid_->clear();
  grid_->setRowCount(CreelRows);
  grid_->setColumnCount(c + 1);
  const QColor grey(0xE9, 0xE9, 0xE9);
  for (int r = 0; r < CreelRows; ++r)
    for (int k = 0; k <= c; ++k) {
      // Fixed cells are the captions, the group numbers and the middle band of rows 9 to 12; they
      // are white and not editable. The rest are grey and can be typed in.
      const bool fixed = r == 8 || r == CreelRows - 1 || (k == c && r <= 8) || (k == 0 && r >= 13) || (r >= 9 && r <= 12);
      SetCell(r, k, {}, fixed ? QColor(Qt::white) : grey, fixed);
    }
  const QString side = QText("IDS_1", "Machine Side");
  grid_->setSpan(0, c, 9, 1);
  grid_->item(0, c)->setText(side);
  grid_->item(0, c)->setData(VerticalRole, true);
  grid_->setSpan(13, 0, 9, 1);
  grid_->item(13, 0)->setText(side);
  grid_->item(13, 0)->setData(VerticalRole, true);
  // Columns are numbered in groups of five, from the right above and from the left below: 20
  // columns read 4 3 2 1 on top and 1 2 3 4 underneath. With 22 columns the division still gives
  // 4, and the two left over carry no number.
  const int groups = c / 5;
  for (int i = 0; i < groups; ++i) {
    grid_->setSpan(8, 5 * i, 1, 5);
    grid_->item(8, 5 * i)->setText(QString::number(groups - i));
    grid_->setSpan(21, 5 * i + 1, 1, 5);
    grid_->item(21, 5 * i + 1)->setText(QString::number(i + 1));
  }
  grid_->setSpan(9, 0, 1, c + 1);
  grid_->setSpan(12, 0, 1, c + 1);
  for (int r : {CountRow, NameRow}) {
    grid_->setSpan(r, 0, 1, std::min(8, c + 1));
    // A narrow table has nothing to the right of the first eight columns, so the second span is
    // made only when columns remain.
    if (c + 1 > 8) grid_->setSpan(r, 8, 1, c + 1 - 8);
  }
}

void TEncantrageForm::BuildTable() {
  Layout();
  const TFabricDocument& d = dm_.Doc();
  const int capacity = columns_ * 16;
  // At least 1, because the repeat is a divisor in the spindle loop; the warning below still
  // compares the document's own value.
  const int repeat = std::max(1, int(d.WarpRepeat));
  error_->setText(capacity < d.WarpRepeat ? QText("IDS_0", "Repeat too big !!") : QString());
  const int suggested = CreelSuggestedCount(capacity, repeat);
  std::string answer = std::to_string(suggested);
  int count = suggested;
  if (UI().InputQuery(CreelText("IDS_2", "Number of bobin support to use ?"), CreelText("IDS_3", "Suggested : "), answer)) {
    int typed = 0;
    const char* end = answer.data() + answer.size();
    auto [p, ec] = std::from_chars(answer.data(), end, typed);
    // A cancelled question, an empty answer, trailing characters or a number too large for an int
    // keep the suggested count.
    if (ec == std::errc() && p == end) count = typed;
  }
  // The table has no cells beyond the creel's capacity.
  count = std::clamp(count, 0, capacity);
  const int colourway = std::clamp(int(d.CurrentColourway), 0, int(d.ColourwayWarpColours.size()) - 1);
  for (const TCreelSpindle& s : PlaceCreelSpindles(columns_, count)) {
    // The sequence starts again after each repeat: with a repeat of 24, end 30 takes the colour of
    // entry 6.
    const std::uint8_t colour = d.WarpSequence[std::size_t(s.End % repeat)];
    const TColor rgb = d.ColourwayWarpColours[std::size_t(colourway)][colour % MaxColourSlots];
    SetCell(s.Row, s.Column, QString::fromStdString(d.ColourLetters[colour]), ToQColor(rgb), false);
  }
  grid_->item(CountRow, 0)->setText(QString::number(count));
  // Layout wiped the name row, so the name is put back from the edit field.
  SetName(name_->text());
}

void TEncantrageForm::Validate() {
  // Keeps at least one column, which the layout and the capacity need.
  columns_ = std::max(1, CreelColumnsFor(spindles_->value()));
  BuildTable();
}

bool TEncantrageForm::SaveTo(const std::string& path) {
  TCreelSheet sheet{grid_->rowCount(), grid_->columnCount(), {}};
  // Cells go out row by row, the order in which OpenFrom indexes them. Cells hidden under a span
  // are written too, and a missing item counts as empty and white.
  for (int r = 0; r < sheet.Rows; ++r)
    for (int k = 0; k < sheet.Columns; ++k) {
      const QTableWidgetItem* item = grid_->item(r, k);
      sheet.Cells.push_back({item ? item->text().toStdString() : std::string(),
                             item ? FromQColor(item->background().color()) : TColor(0xFFFFFF)});
    }
  if (!WriteFileAtomic(path, WriteCreelSheet(sheet))) {
    UI().ShowMessage(LastWriteError(), TMsgKind::Error);
    return false;
  }
  return true;
}

bool TEncantrageForm::OpenFrom(const std::string& path) {
  std::optional<TCreelSheet> sheet;
  if (auto bytes = ReadFileBytes(path, 64u << 20)) sheet = ReadCreelSheet(*bytes);
  // An unreadable file and a refused content end here alike, before columns_ or the table is
  // touched.
  if (!sheet) {
    UI().ShowMessage(path + " : not a creel file", TMsgKind::Error);
    return false;
  }
  // The sheet counts the caption column, columns_ does not.
  columns_ = sheet->Columns - 1;
  // Gives fresh items, spans and vertical marks, since the file supplies only text and colour.
  // Fresh items also mean that no white lettering is left over from the previous table.
  Layout();
  for (int r = 0; r < sheet->Rows; ++r)
    for (int k = 0; k < sheet->Columns; ++k) {
      // With 21 columns, row 2 and column 3 is cell 2 * 21 + 3 = 45.
      const TCreelCell& cell = sheet->Cells[std::size_t(r * sheet->Columns + k)];
      QTableWidgetItem* item = grid_->item(r, k);
      item->setText(QString::fromStdString(cell.Text));
      item->setBackground(ToQColor(cell.Colour));
      if (ToQColor(cell.Colour).lightness() < 110) item->setForeground(Qt::white);
    }
  grid_->viewport()->update();
  return true;
}

std::string TEncantrageForm::SheetTitle() const {
  const TFabricDocument& d = dm_.Doc();
  const int colourway = std::clamp(int(d.WarpColourway), 0, MaxColourways - 1);
  // "shirt.zqf" with a warp colourway named "Red" gives "shirt Colorway Red" in English; the
  // printed title and the spreadsheet's sheet name both use it.
  return CreelFabricName(d.FabricFileName) + CreelText("IDS_5", " Colorway ") + d.ColourwayWarpNames[std::size_t(colourway)];
}

TGridPrintOptions TEncantrageForm::PrintOptions() const {
  TGridPrintOptions o;
  o.Title << QString::fromStdString(CreelText("IDS_4", "Creeling Shett of fabric ") + SheetTitle());
  if (!name_->text().isEmpty()) o.Title << QText("IDS_6", "Warp ") + name_->text();
  o.ScreenColour = CreelGridColour;
  return o;
}

int TEncantrageForm::Print() { return PrintGridWithDialog(*grid_, PrintOptions(), this, "Encantrage"); }

bool TEncantrageForm::ExportTo(const std::string& path) {
  TSpreadsheetGrid sheet = SpreadsheetOfTable(*grid_, CreelGridColour);
  sheet.SheetName = SheetTitle();
  if (WriteGridSpreadsheet(sheet, path)) return true;
  UI().ShowMessage("The spreadsheet could not be written: " + path, TMsgKind::Error);
  return false;
}
