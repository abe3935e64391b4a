/*
 * Builds two modal size dialogs that edit values owned by their caller. The constructors keep
 * references to those values and copy their current contents into line edits and, for the
 * over-print dialog, two checkable colour lists. Typing, ticking and resetting touch only the
 * widgets. Data goes back in OkClick, which parses the texts through PictureSizeMm, copies the
 * ticks and only then accepts, so the referenced values must outlive the dialog.
 */
#include "assistants/ui/PictureSizeDialogsF.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "assistants/ui/SwatchDelegate.h"
#include "frame/ui/OkCancelRow.h"
#include "frame/ui/QtText.h"
#include "platform/Translation.h"

namespace {

// No validator is set, so any text can be typed; PictureSizeMm deals with it on OK.
QLineEdit* PictureSizeEdit(QWidget* parent, const char* name, std::int32_t value) {
  auto* e = new QLineEdit(QString::number(value), parent);
  e->setObjectName(name);
  return e;
}

// TColor keeps red in its low byte, then green, then blue: 0xFF8000 becomes red 0, green 128, blue
// 255.
QColor PictureSizeColour(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Looked up when the dialog is made, so its texts are those of the language then.
QString PictureSizeText(const char* form, const char* key, const char* french) { return Q(FormText(form, key, french)); }

// The layout is made without a parent and belongs to the dialog once the caller adds it to its
// box.
QFormLayout* PictureSizeFields(const char* formName, QLineEdit* width, QLineEdit* height) {
  auto* form = new QFormLayout;
  form->addRow(PictureSizeText(formName, "LargeurLabel", "Largeur (mm)"), width);
  form->addRow(PictureSizeText(formName, "HauteurLabel", "Hauteur (mm)"), height);
  return form;
}

// Shows the first 16 entries of the larger arrays. The label counts from one, so index 0 with kind
// "Warp" and letter "a" reads "Warp 1 - a". The delegate is given the list as parent because
// setItemDelegate takes no ownership.
QListWidget* PictureSizeList(QWidget* parent, const char* name, const QString& kind,
                             const std::array<std::string, 256>& letters, const std::array<TColor, 32>& colours,
                             const std::array<bool, 32>& checked) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setItemDelegate(new TSwatchDelegate(list));
  for (int i = 0; i < 16; ++i) {
    // Passing the list to the item's constructor appends it, so row i always stands for colour i,
    // which PictureSizeTake relies on.
    auto* item = new QListWidgetItem(QString("%1 %2 - %3").arg(kind).arg(i + 1).arg(QString::fromStdString(letters[std::size_t(i)])), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The tick box is drawn only once a check state has been set, so unchecked rows need the call
    // too.
    item->setCheckState(checked[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    item->setData(SwatchRole, PictureSizeColour(colours[std::size_t(i)]));
  }
  return list;
}

void PictureSizeCheckAll(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
}

// Writes flags 0 to 15 only; flags 16 to 31 keep what the caller had in them.
void PictureSizeTake(const QListWidget* list, std::array<bool, 32>& flags) {
  for (int i = 0; i < 16 && i < list->count(); ++i) flags[std::size_t(i)] = list->item(i)->checkState() == Qt::Checked;
}

}  // namespace

// Parsing in 64 bits lets a number too large for the result be noticed before it is narrowed:
// "3000000000" parses but exceeds 2147483647 and gives 100. Empty text and "12.5" fail to parse
// and give 100 as well.
std::int32_t PictureSizeMm(const QString& text) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return 100;
  return std::int32_t(v);
}

// The static is returned by reference, so assigning to the result replaces the runner for all
// later calls until it is assigned again.
std::function<int(QDialog&)>& PictureSizeDialogRunner() {
  static std::function<int(QDialog&)> run = [](QDialog& d) { return d.exec(); };
  return run;
}

TCylindreform::TCylindreform(std::int32_t& widthMm, std::int32_t& heightMm, QWidget* parent)
    : QDialog(parent), width_(widthMm), height_(heightMm) {
  setObjectName("Cylindreform");
  setWindowTitle(PictureSizeText("Cylindreform", "Caption", "Taille du motif à cylindrer"));
  auto* box = new QVBoxLayout(this);
  LargeurEdit = PictureSizeEdit(this, "LargeurEdit", widthMm);
  HauteurEdit = PictureSizeEdit(this, "HauteurEdit", heightMm);
  box->addLayout(PictureSizeFields("Cylindreform", LargeurEdit, HauteurEdit));
  AddOkCancelRow(this, box, [this] { OkClick(); });
}

// Text that is not a number does not hold the dialog open; it is stored as 100.
void TCylindreform::OkClick() {
  width_ = PictureSizeMm(LargeurEdit->text());
  height_ = PictureSizeMm(HauteurEdit->text());
  accept();
}

TSurimpDimForm::TSurimpDimForm(TOverPrintSize& values, const std::array<std::string, 256>& letters,
                               const std::array<TColor, 32>& warpColours, const std::array<TColor, 32>& weftColours,
                               QWidget* parent)
    : QDialog(parent), values_(values) {
  setObjectName("SurimpDimForm");
  setWindowTitle(PictureSizeText("SurimpDimForm", "Caption", "Dimensions de l'image de surimpression"));
  auto* box = new QVBoxLayout(this);
  LargeurEdit = PictureSizeEdit(this, "LargeurEdit", values.WidthMm);
  HauteurEdit = PictureSizeEdit(this, "HauteurEdit", values.HeightMm);
  box->addLayout(PictureSizeFields("SurimpDimForm", LargeurEdit, HauteurEdit));
  auto* lists = new QHBoxLayout;
  // The list and button arrive as references to pointers so that one lambda can fill the WarpLB
  // and WeftLB members and their reset buttons.
  const auto column = [&](QListWidget*& list, QPushButton*& reset, const char* listName, const char* resetName,
                          const QString& kind, const std::array<TColor, 32>& colours, const std::array<bool, 32>& flags) {
    auto* col = new QVBoxLayout;
    list = PictureSizeList(this, listName, kind, letters, colours, flags);
    reset = new QPushButton(PictureSizeText("SurimpDimForm", "ResetBtn", "Initialiser"), this);
    reset->setObjectName(resetName);
    col->addWidget(list);
    col->addWidget(reset);
    lists->addLayout(col);
    // The inner lambda copies the list pointer, since the outer reference parameters are gone when
    // the click comes. The list as context ends the connection with it.
    QObject::connect(reset, &QPushButton::clicked, list, [list] { PictureSizeCheckAll(list); });
  };
  column(WarpLB, ResetWarp, "WarpLB", "ResetWarp", PictureSizeText("SurimpDimForm", "WarpItem", "Warp"), warpColours, values.WarpColours);
  column(WeftLB, ResetWeft, "WeftLB", "ResetWeft", PictureSizeText("SurimpDimForm", "WeftItem", "Weft"), weftColours, values.WeftColours);
  box->addLayout(lists);
  AddOkCancelRow(this, box, [this] { OkClick(); });
  resize(420, 460);
}

// The ticks are read here and not while clicking, so a reset followed by cancel leaves the
// caller's flags as they were.
void TSurimpDimForm::OkClick() {
  values_.WidthMm = PictureSizeMm(LargeurEdit->text());
  values_.HeightMm = PictureSizeMm(HauteurEdit->text());
  PictureSizeTake(WarpLB, values_.WarpColours);
  PictureSizeTake(WeftLB, values_.WeftColours);
  accept();
}
