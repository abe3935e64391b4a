/*
 * Lists beam counts that suit the document's warp, computes one warping grid and shows it as a
 * coloured table. ActCalculerExecute and OpenFrom are the two ways to fill model_, and both then
 * call ShowGrid, which rebuilds the table and titleText_ from it. Saving writes model_, whereas
 * export and printing take the table widget, so the table must be redrawn after each change of the
 * model. The two evaluation commands write only to the memo and leave the grid alone.
 */
#include "production/ui/ClassicF.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "document/DM.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "production/GridSpreadsheet.h"
#include "production/ui/GridPrinter.h"
#include "production/ui/WarpTexts.h"
#include "frame/ui/ScreenRoom.h"
#include "frame/ui/TranslatedControl.h"

namespace {

std::string ClassicText(const char* key, const char* english) { return WarpFormTextStd("classicform", key, english); }

QColor ClassicColour(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Plain cells are painted with this grey, and the exporter and the printer are handed the same
// value. The table's style sheet spells it again as #E9E9E9, so change both together.
const QColor ClassicGridColour(0xE9, 0xE9, 0xE9);

// The line of a count that splits the repeat, and the printed summary: the
// same sums, E x R + S ends on each of N beams.
std::string ClassicSums(int e, int r, int s, int n, int total, bool beamsWord) {
  // With e 100, r 6, s 20, n 4 and total 2480 the English text is "100 yarns * 6 = 600 yarns + 20
  // yarns = 620 yarns * 4 = 2480 yarns"; beamsWord turns the last "4 =" into "4 beams =". The
  // total is printed as given, not worked out from the other numbers.
  return std::to_string(e) + ClassicText("IDS_3", " yarns * ") + std::to_string(r) + ClassicText("IDS_4", " = ") +
         std::to_string(r * e) + ClassicText("IDS_5", " yarns + ") + std::to_string(s) + ClassicText("IDS_6", " yarns = ") +
         std::to_string(r * e + s) + ClassicText("IDS_3", " yarns * ") + std::to_string(n) +
         (beamsWord ? ClassicText("IDS_8", " beams = ") : ClassicText("IDS_4", " = ")) + std::to_string(total) +
         ClassicText("IDS_9", " yarns");
}

}  // namespace

Tclassicform::Tclassicform(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
  setObjectName("classicform");
  FollowLanguage(this, "classicform", "Caption", "Grille d'ourdissage classique", "windowTitle");
  // Closing deletes the window, so it has to be made with new, and a plain pointer to it must not
  // be used after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* bar = new QToolBar(this);
  auto add = [&](const char* name, const char* caption, auto slot) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add("ActEvaluer", "Evaluer", [this] { ActEvaluerExecute(); });
  add("ActevaluerMultiple", "Evaluer avec multiples", [this] { ActevaluerMultipleExecute(); });
  // Kept in a member because the beam count box rewrites this action's tool tip.
  calculate_ = add("ActCalculer", "Calculer", [this] { ActCalculerExecute(); });
  bar->addSeparator();
  add("ActOpen", "Ouvrir", [this] {
    TFileDialogRequest request;
    request.Title = ClassicText("ActOpen.Title", "Ouvrir une disposition");
    request.Filter = "Beam Setting|*.bms";
    request.DefaultExt = "bms";
    if (auto path = UI().AskFileName(request)) OpenFrom(*path);
  });
  add("ActSave", "Sauver disposition", [this] {
    TFileDialogRequest request;
    request.Title = ClassicText("ActSave.Title", "Sauver une disposition");
    request.Filter = "Beam Setting|*.bms";
    request.DefaultExt = "bms";
    request.Save = true;
    request.ConfirmOverwrite = true;
    if (auto path = UI().AskFileName(request)) SaveTo(*path);
  });
  add("ActExportExcell", "Exporter en format Excell", [this] {
    TFileDialogRequest request;
    request.Filter = "Fichier Excell|*.xlsx";
    request.DefaultExt = "xlsx";
    request.Save = true;
    request.ConfirmOverwrite = true;
    if (auto path = UI().AskFileName(request)) ExportTo(*path);
  });
  add("ActPrint", "Imprimer", [this] { Print(); });
  add("ActFont", "Choix des polices d'impression", [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, printFont_, this);
    // A cancelled font dialog leaves ok false and the earlier font in place. The choice is read at
    // the next call of PrintOptions.
    if (ok) printFont_ = font;
  });

  auto spin = [this](const char* name, int low, int high, int value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    // The range has to come before the value: a new QSpinBox stops at 99, so 704 set first would
    // be cut to 99.
    s->setRange(low, high);
    s->setValue(value);
    return s;
  };
  spindles_ = spin("brochesedit", 1, 100000, 704);
  maxBeams_ = spin("rouledit", 1, 1000, 12);
  multiple_ = new QDoubleSpinBox(this);
  multiple_->setObjectName("multedit");
  multiple_->setRange(1, 50);
  multiple_->setValue(1);
  beams_ = spin("roul", 1, 1000, 12);
  // Setting 8 makes the tip read "Calculate with 8 beams". The action must already exist here,
  // which is why the bar is built before the fields.
  connect(beams_, &QSpinBox::valueChanged, this, [this](int v) {
    calculate_->setToolTip(QString::fromStdString(ClassicText("IDS_31", "Calculate with ") + std::to_string(v) +
                                                  ClassicText("IDS_32", " beams")));
  });
  auto* fields = new QHBoxLayout;
  const struct {
    const char* key;
    const char* caption;
    QWidget* edit;
  } labelled[] = {{"SpindlesLabel", "Nb Broches Maxi : ", spindles_},
                  {"MaxBeamsLabel", "Nb rouleaux maxi : ", maxBeams_},
                  {"MultipleLabel", "Multiple de : ", multiple_},
                  {"BeamsLabel", "Nb rouleaux à utiliser : ", beams_}};
  for (const auto& [key, caption, edit] : labelled) {
    auto* label = new QLabel(this);
    FollowLanguage(label, "classicform", key, caption);
    fields->addWidget(label);
    fields->addWidget(edit);
    fields->addSpacing(8);
  }
  fields->addStretch(1);

  auto* printing = new QGroupBox(this);
  FollowLanguage(printing, "classicform", "PrintingBox", "Impression", "title");
  title_ = new QLineEdit(QString::fromUtf8("Chaine n° xxxx"), printing);
  title_->setObjectName("Edit2");
  // The name serves twice, as the object name and as the key of the translated caption, so
  // renaming a box also changes the text it looks up.
  auto check = [printing](const char* name, const char* caption, bool on) {
    auto* c = new QCheckBox(printing);
    c->setObjectName(name);
    FollowLanguage(c, "classicform", name, caption);
    c->setChecked(on);
    return c;
  };
  date_ = check("DateCB", "Date", false);
  time_ = check("HeureCB", "Heure", false);
  pages_ = check("PageNumberCB", "Numéro de pages", false);
  borders_ = check("BordureCB", "Bordures", true);
  fit_ = check("Fit2PageCB", "ajuster à la page", true);
  centre_ = check("CenterPageCB", "Centrer", true);
  // The three radio buttons share one parent, so Qt lets just one of them be on. Their choice
  // counts only while the borders box is ticked, as PrintOptions tests that box first.
  vertical_ = new QRadioButton(printing);
  vertical_->setObjectName("RadioButton1");
  FollowLanguage(vertical_, "classicform", "RadioButton1", "Vert.");
  horizontal_ = new QRadioButton(printing);
  horizontal_->setObjectName("RadioButton2");
  FollowLanguage(horizontal_, "classicform", "RadioButton2", "Horz.");
  all_ = new QRadioButton(printing);
  all_->setObjectName("RadioButton3");
  FollowLanguage(all_, "classicform", "RadioButton3", "Toutes");
  all_->setChecked(true);
  auto* printRow = new QHBoxLayout(printing);
  printRow->addWidget(title_, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{date_, time_, pages_, borders_, vertical_, horizontal_, all_, fit_, centre_})
    printRow->addWidget(w);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("TntMemo1");
  memo_->setReadOnly(true);
  memo_->setMaximumHeight(130);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("RouleauGrid");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  // The table is only a picture of model_. Text typed into a cell would not reach the model, and
  // the next ShowGrid would wipe it.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setStyleSheet("QTableWidget { background: #E9E9E9; }");

  auto* column = new QVBoxLayout(this);
  column->addWidget(bar);
  column->addLayout(fields);
  column->addWidget(printing);
  column->addWidget(memo_);
  column->addWidget(grid_, 1);
  ResizeWithinScreen(*this, QSize(1100, 650));
  // Comes after the actions are made, since it is given the whole window and not each action.
  FollowLanguageInActions(this, "classicform");
}

// Words one option in either of two ways. When the count does not divide, the line tells how many
// yarns to add or remove, as in "You can use 7 beams if you add 4 yarns, or if you remove 3 yarns
// on the repeat"; otherwise it gives the full sums with the document's total.
std::string Tclassicform::OptionLine(const TBeamOption& o) const {
  const TFabricDocument& d = dm_.Doc();
  if (!o.Divides)
    return ClassicText("IDS_10", "You can use ") + std::to_string(o.Beams) + ClassicText("IDS_11", " beams if you add ") +
           std::to_string(o.Add) + ClassicText("IDS_12", " yarns, or if you remove ") + std::to_string(o.Remove) +
           ClassicText("IDS_13", " yarns on the repeat ");
  return ClassicText("IDS_1", "You can use ") + std::to_string(o.Beams) + ClassicText("IDS_2", " beams with ") +
         ClassicSums(o.RepeatEnds, o.Repeats, o.Rest, o.Beams, d.TotalEnds, true);
}

// Reads the document and the two limits afresh at each call, so the memo shows the state at the
// time of the click. It gets one line per option, in the order the evaluation returns them.
void Tclassicform::ActEvaluerExecute() {
  memo_->clear();
  const TFabricDocument& d = dm_.Doc();
  for (const TBeamOption& o : EvaluateBeamCounts(d.TotalEnds, d.WarpRepeat, maxBeams_->value(), spindles_->value()))
    memo_->appendPlainText(QString::fromStdString(OptionLine(o)));
}

// Works as ActEvaluerExecute does, with the options of EvaluateBeamMultiples. The value of
// multiple_ is no input here; ActCalculerExecute is its one reader.
void Tclassicform::ActevaluerMultipleExecute() {
  memo_->clear();
  const TFabricDocument& d = dm_.Doc();
  for (const TBeamOption& o : EvaluateBeamMultiples(d.TotalEnds, d.WarpRepeat, maxBeams_->value(), spindles_->value()))
    memo_->appendPlainText(QString::fromStdString(OptionLine(o)));
}

// Computes the grid for the chosen beam count and multiple. The result is empty when no grid can
// be made; the user is then told and false is returned, and model_ is replaced only on success.
bool Tclassicform::ActCalculerExecute() {
  grid_->clear();
  grid_->setRowCount(0);
  grid_->setColumnCount(0);
  auto g = CalculateWarpingGrid(dm_.Doc(), beams_->value(), multiple_->value(), dm_.CountWarpColoursUsed());
  if (!g) {
    UI().ShowMessage(ClassicText("IDS_40", "The beam repeat would be empty or too large: choose another number of beams or multiple."),
                     TMsgKind::Warning);
    return false;
  }
  const std::string beam = ClassicText("IDS_23", "Beam ");
  // The beam names go into column 0 of the model itself, rows 1 to Beams, so ShowGrid can draw
  // them like any other cell text.
  for (int r = 1; r <= g->Values.Beams; ++r) g->At(r, 0) = beam + std::to_string(r);
  model_ = std::move(*g);
  ShowGrid();
  return true;
}

// Rebuilds the table from model_. Row 0 is the header, rows 1 to Beams hold the ends, one row is
// left between, and the colour legend follows in column 1: with 12 beams and 3 colours it takes
// rows 14 to 16. Sizes come from the model, but the colours come from the open document's warp
// sequence and colourway.
void Tclassicform::ShowGrid() {
  const TFabricDocument& d = dm_.Doc();
  const TWarpingValues& v = model_.Values;
  // Clamped so that a colourway number outside the table still picks a valid entry: -1 gives 0.
  const auto& colours = d.ColourwayWarpColours[std::size_t(std::clamp(int(d.CurrentColourway), 0, MaxColourways - 1))];
  // Painting is held back while the cells are replaced and is switched on again below, so do not
  // add a return in between.
  grid_->setUpdatesEnabled(false);
  grid_->clear();
  grid_->setRowCount(model_.Rows);
  grid_->setColumnCount(model_.Columns);
  for (int r = 0; r < model_.Rows; ++r)
    for (int c = 0; c < model_.Columns; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(model_.At(r, c)));
      item->setTextAlignment(Qt::AlignCenter);
      QColor background = ClassicGridColour;
      if (r == 0 || c == 0) background = Qt::white;
      const bool beamCell = r >= 1 && r <= v.Beams && c >= 1 && c <= v.RepeatEnds;
      const bool legendCell = r >= v.Beams + 2 && r < v.Beams + 2 + v.Colours && c == 1;
      std::int64_t end = -1;
      if (beamCell) end = WarpingGridEnd(v, c, r);
      // A beam cell whose end number falls outside 0 to TotalEnds - 1 holds no yarn and keeps the
      // plain grey.
      if (beamCell && end >= 0 && end < v.TotalEnds) {
        // The remainder keeps the slot number inside the colour table whatever the sequence holds.
        background = ClassicColour(colours[SequenceAt(d.WarpSequence, end, d.WarpRepeat) % MaxColourSlots]);
        if (WarpingGridRepeatStart(v, c, r)) {
          QFont f = item->font();
          f.setUnderline(true);
          item->setFont(f);
        }
      } else if (legendCell) {
        background = ClassicColour(colours[std::size_t(r - v.Beams - 2)]);
      }
      item->setBackground(background);
      // Flipping all the bits of red, green and blue gives the opposite colour for the text: black
      // on white, cyan on red.
      if (beamCell || legendCell) item->setForeground(QColor(background.rgb() ^ 0xFFFFFF));
      // Marks in the header the column whose number equals the rest: with a rest of 20, the header
      // of column 20 is red.
      if (r == 0 && c == v.Rest) item->setForeground(Qt::red);
      // The table takes ownership of the item and deletes it when it is cleared or replaced.
      grid_->setItem(r, c, item);
    }
  grid_->resizeColumnsToContents();
  // The extra 10 pixels must be added after the columns are fitted to their contents, which would
  // otherwise undo them.
  for (int c = 0; c < model_.Columns; ++c) grid_->setColumnWidth(c, grid_->columnWidth(c) + 10);
  grid_->setUpdatesEnabled(true);
  titleText_ = ClassicSums(v.RepeatEnds, v.Repeats, v.Rest, v.Beams, v.TotalEnds, false);
}

// A file that cannot be read and one that cannot be parsed both leave g empty and give the same
// message. The grid on screen and model_ are touched only once parsing has succeeded.
bool Tclassicform::OpenFrom(const std::string& path) {
  std::optional<TWarpingGrid> g;
  if (auto bytes = ReadFileBytes(path, 256u << 20)) g = ReadWarpingGridFile(*bytes);
  if (!g) {
    UI().ShowMessage(path + " : not a beam setting file", TMsgKind::Error);
    return false;
  }
  model_ = std::move(*g);
  ShowGrid();
  return true;
}

// Writes the model, not the table, so the colours and underlines that ShowGrid adds are not part
// of what is passed on. The error text is fetched straight after the failed write.
bool Tclassicform::SaveTo(const std::string& path) {
  if (WriteFileAtomic(path, WriteWarpingGridFile(model_))) return true;
  UI().ShowMessage(LastWriteError(), TMsgKind::Error);
  return false;
}

// Builds the spreadsheet from the table widget as it stands, and so from the last ShowGrid.
bool Tclassicform::ExportTo(const std::string& path) {
  if (WriteGridSpreadsheet(SpreadsheetOfTable(*grid_, ClassicGridColour), path)) return true;
  UI().ShowMessage("The spreadsheet could not be written: " + path, TMsgKind::Error);
  return false;
}

TGridPrintOptions Tclassicform::PrintOptions() const {
  TGridPrintOptions o;
  // The typed title and the sums are joined on one line with six spaces between. The sums are
  // empty until a grid has been shown.
  o.Title = QStringList{title_->text() + "      " + QString::fromStdString(titleText_)};
  o.Date = date_->isChecked();
  o.Time = time_->isChecked();
  o.PageNumbers = pages_->isChecked();
  // The order of the tests decides: an unticked borders box wins over the radio buttons, then
  // vertical, then horizontal. What remains means all borders, so all_ itself is never read.
  o.Borders = !borders_->isChecked()        ? TGridPrintOptions::NoBorders
              : vertical_->isChecked()      ? TGridPrintOptions::Vertical
              : horizontal_->isChecked()    ? TGridPrintOptions::Horizontal
                                            : TGridPrintOptions::AllBorders;
  o.FitToPage = fit_->isChecked();
  o.Centre = centre_->isChecked();
  o.Font = printFont_;
  o.ScreenColour = ClassicGridColour;
  return o;
}

int Tclassicform::Print() { return PrintGridWithDialog(*grid_, PrintOptions(), this, "Grille d'ourdissage"); }
