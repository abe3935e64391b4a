/*
 * Runs three small modal helpers around the colour picker: a search of the loaded library for the
 * nearest colours, the settings of a gradient, and the choice of a report template. The first two
 * copy what they need from the picker when they are built and write back only when the user
 * confirms. In the search, the indices found, the copied results and the list rows are refilled
 * together in one order, and a delegate paints each row from the copies. The template choice
 * leaves its result in a global string that outlives the dialog.
 */
#include "colourtools/ui/PickerDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

#include "colour/CMProfile.h"
#include "colourtools/PickerLibrary.h"
#include "colourtools/ui/CPickerF.h"
#include "colourtools/ui/PickerLibraryPage.h"
#include "document/DM.h"
#include "document/DMServices.h"
#include "frame/ui/TranslatedControl.h"
#include "reports/ReportTemplate.h"
#include "platform/UserInterface.h"

namespace {

// Result rows: name tinted by the reproduction error, the difference in
// blue, the error itself on demand, and a swatch.
class TFindDialogDelegate : public QStyledItemDelegate {
public:
  // Keeps references and pointers, not copies: the results, the three Lab floats and the check box
  // belong to the dialog. A new search or a toggled box therefore shows at the next repaint,
  // without telling the delegate.
  TFindDialogDelegate(const TColorLibList& results, const float* lab, const QCheckBox* showDE, QObject* parent)
      : QStyledItemDelegate(parent), results_(results), lab_(lab), showDE_(showDE) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A row past the results gets the standard painting. Search empties the results before the
    // list, so for a moment rows can exist without an entry behind them.
    const std::size_t i = static_cast<std::size_t>(index.row());
    if (i >= results_.size()) return QStyledItemDelegate::paint(p, option, index);
    const TColorLib& c = *results_[i];
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    QStyledItemDelegate::paint(p, o, index);
    const QRect r = option.rect;
    const float L = static_cast<float>(c.L), a = static_cast<float>(c.A), b = static_cast<float>(c.B);
    // How far the printer profile misses this colour; it stays 0 when no printer profile is
    // loaded. The next value is a different measure, the distance from this colour to the one
    // searched for.
    const float error = PrinterProfile ? PrinterProfile->GamutDeltaE2000(L, a, b) : 0;
    const float dE = TCMProfile::DeltaE2000(L, a, b, lab_[0], lab_[1], lab_[2], 1, 1, 1);
    const bool selected = o.state & QStyle::State_Selected;
    QColor normal = selected ? option.palette.highlightedText().color() : option.palette.text().color();
    QColor tint = normal;
    if (ReproductionErrorColour(error) == TDeltaELabelColour::Red) tint = Qt::red;
    if (ReproductionErrorColour(error) == TDeltaELabelColour::Purple) tint = QColor(128, 0, 128);
    p->save();
    // Leaves 20 pixels for the check box when the item has one, so that the name starts to its
    // right.
    const int left = r.left() + 2 + (o.features & QStyleOptionViewItem::HasCheckIndicator ? 20 : 0);
    p->setPen(tint);
    p->drawText(QRect(left, r.top(), r.width() - 160, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromStdString(c.Name));
    // The columns are placed from the right edge: error from 170 to 111 pixels before it,
    // difference from 110 to 51, swatch from 46 to 4. Moving one means moving its neighbours, and
    // the space reserved in sizeHint.
    p->setPen(Qt::blue);
    p->drawText(QRect(r.right() - 50 - 60, r.top(), 60, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                " | dE " + QString::number(std::round(dE * 100) / 100, 'g', 2));
    // Read at paint time, which is why toggling the box needs only a repaint. Both figures are
    // rounded to hundredths and then printed with two significant digits, so 3.456 becomes 3.46
    // and shows as 3.5.
    if (showDE_->isChecked()) {
      p->setPen(tint);
      p->drawText(QRect(r.right() - 90 - 80, r.top(), 60, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                  " dE " + QString::number(std::round(error * 100) / 100, 'g', 2));
    }
    // The swatch goes through the byte form of Lab, and stays black when there is no display
    // profile.
    std::uint8_t R = 0, G = 0, B = 0;
    if (DisplayProfile) DisplayProfile->LabToRGB(static_cast<std::uint8_t>(LabLToByte(c.L)), static_cast<std::uint8_t>(LabABToByte(c.A)),
                             static_cast<std::uint8_t>(LabABToByte(c.B)), R, G, B);
    p->fillRect(QRect(QPoint(r.right() - 46, r.top() + 2), QPoint(r.right() - 4, r.bottom() - 2)), QColor(R, G, B));
    p->restore();
  }
  // Adds room for the columns painted to the right of the name, and keeps the row at least 18
  // pixels high so that the swatch has some height.
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    QSize s = QStyledItemDelegate::sizeHint(o, i);
    return {s.width() + 200, std::max(s.height(), 18)};
  }

private:
  const TColorLibList& results_;
  const float* lab_;
  const QCheckBox* showDE_;
};

}  // namespace

// Takes the picker's colour once, so the search keeps to that colour even if the picker changes
// later. The list starts empty, since nothing here calls Search; the button, the threshold value
// or one of the two filter boxes starts the first one.
TFindColorForm::TFindColorForm(TCPickerForm& picker) : QDialog(&picker), picker_(picker) {
  setObjectName("FindColorForm");
  FollowLanguage(this, "CPicker", "FindCaption", "Recherche de couleurs", "windowTitle");
  lab_[0] = static_cast<float>(picker.CurrentColour().L);
  lab_[1] = static_cast<float>(picker.CurrentColour().A);
  lab_[2] = static_cast<float>(picker.CurrentColour().B);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* countLabel = new QLabel(this);
  FollowLanguage(countLabel, "CPicker", "FindCountLabel", "Nombre de coloris maximum");
  grid->addWidget(countLabel, 0, 0);
  count_ = new QSpinBox(this);
  count_->setObjectName("NBColorEdit");
  count_->setRange(1, 100000);
  count_->setValue(20);
  grid->addWidget(count_, 0, 1);
  auto* threshold = new QLabel(this);
  FollowLanguage(threshold, "CPicker", "RangeDELabel", "DeltaE 2000 max entre le coloris et la gamme de couleurs");
  grid->addWidget(threshold, 1, 0);
  deMax_ = new QDoubleSpinBox(this);
  deMax_->setObjectName("DEmaxEdit");
  deMax_->setRange(0, 200);
  deMax_->setDecimals(1);
  deMax_->setValue(5.0);
  grid->addWidget(deMax_, 1, 1);
  useThreshold_ = new QCheckBox(this);
  FollowLanguage(useThreshold_, "CPicker", "FindUseThreshold", "Seuiller la recherche");
  useThreshold_->setObjectName("UseDeltaEThresholdCB");
  gamut_ = new QCheckBox(this);
  FollowLanguage(gamut_, "CPicker", "FindGamut", "Masquer les coloris hors gamut");
  gamut_->setObjectName("GamutCB");
  showDE_ = new QCheckBox(this);
  FollowLanguage(showDE_, "CPicker", "RangeShowDE", "Afficher DeltaE 2000 des coloris");
  showDE_->setObjectName("ShowDECB");
  grid->addWidget(useThreshold_, 2, 0);
  grid->addWidget(gamut_, 3, 0);
  grid->addWidget(showDE_, 4, 0);
  panel_ = new QWidget(this);
  panel_->setObjectName("PanelColor");
  panel_->setMinimumSize(60, 60);
  panel_->setAutoFillBackground(true);
  // Same conversion as the swatches but from float Lab; black without a display profile.
  std::uint8_t R = 0, G = 0, B = 0;
  if (DisplayProfile) DisplayProfile->LabFloatToRGB(lab_[0], lab_[1], lab_[2], R, G, B);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, QColor(R, G, B));
  panel_->setPalette(pal);
  grid->addWidget(panel_, 2, 1, 3, 1);
  layout->addLayout(grid);

  list_ = new QListWidget(this);
  list_->setObjectName("FindListBox");
  // The check box must already exist here, because the delegate stores the pointer it is given.
  list_->setItemDelegate(new TFindDialogDelegate(results_, lab_, showDE_, list_));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(this);
  QAction* checkAll = menu->addAction(QString(), this, [this] { SetAllChecked(true); });
  checkAll->setObjectName("ActCheckAll");
  FollowLanguage(checkAll, "CPicker", "FindCheckAll", "Tout cocher");
  QAction* uncheckAll = menu->addAction(QString(), this, [this] { SetAllChecked(false); });
  uncheckAll->setObjectName("ActUncheckAll");
  FollowLanguage(uncheckAll, "CPicker", "FindUncheckAll", "Tout décocher");
  // The position arrives in the coordinates of the viewport, not of the list widget, so it is
  // mapped through the viewport.
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& p) { menu->popup(list_->viewport()->mapToGlobal(p)); });
  layout->addWidget(list_);

  auto* buttons = new QHBoxLayout;
  find_ = new QPushButton(this);
  FollowLanguage(find_, "CPicker", "FindBtn", "&Rechercher");
  find_->setObjectName("FindBtn");
  ok_ = new QPushButton(this);
  FollowLanguage(ok_, "CPicker", "FindOk", "&OK");
  ok_->setObjectName("OkBtn");
  cancel_ = new QPushButton(this);
  FollowLanguage(cancel_, "CPicker", "FindCancel", "&Annuler");
  cancel_->setObjectName("CancelBtn");
  print_ = new QPushButton(this);
  FollowLanguage(print_, "CPicker", "FindPrint", "&Imprimer");
  print_->setObjectName("PrintBtn");
  for (auto* b : {find_, ok_, cancel_, print_}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(find_, &QPushButton::clicked, this, [this] { Search(); });
  connect(print_, &QPushButton::clicked, this, [this] { PrintFound(); });
  connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the starting values are set, so that building the dialog runs no search. The
  // maximum count has no connection: a new count is used by the next search, whatever starts it.
  connect(deMax_, &QDoubleSpinBox::valueChanged, this, [this] { Search(); });
  connect(useThreshold_, &QCheckBox::toggled, this, [this] { Search(); });
  connect(gamut_, &QCheckBox::toggled, this, [this] { Search(); });
  // The error is worked out while painting, so a repaint is enough here. The overload without
  // arguments has to be named, as update has several.
  connect(showDE_, &QCheckBox::toggled, list_->viewport(), qOverload<>(&QWidget::update));
}

// Rebuilds everything from the current settings. Afterwards list row i, results_[i] and found_[i]
// stand for the same colour, and Accept and the delegate rely on this. Without a printer profile
// nothing is searched and the list ends up empty.
void TFindColorForm::Search() {
  const auto& library = DM().ColourLibraries;
  found_.clear();
  if (PrinterProfile)
    found_ = NearestLibraryColours(*PrinterProfile, library, {lab_[0], lab_[1], lab_[2]}, count_->value(), useThreshold_->isChecked(),
                                   static_cast<float>(deMax_->value()), gamut_->isChecked());
  results_.clear();
  list_->clear();
  for (std::int32_t i : found_) {
    const TColorLib& c = *library[static_cast<std::size_t>(i)];
    // A copy of the name and Lab values only, so painting and Accept do not depend on later
    // changes to the library. The spectrum is not carried over.
    auto copy = std::make_unique<TColorLib>();
    copy->Name = c.Name;
    copy->L = c.L;
    copy->A = c.A;
    copy->B = c.B;
    // Stored before its list item is created, so the delegate finds the entry as soon as the row
    // exists.
    results_.push_back(std::move(copy));
    auto* item = new QListWidgetItem(QString::fromStdString(c.Name), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

// Turns the found indices into one flag per library entry: with five entries and found_ holding 3
// and 0, the flags are on, off, off, on, off. All found colours count, whatever the check boxes in
// this dialog show. Does nothing when the picker has no library page.
void TFindColorForm::PrintFound() {
  TPickerLibraryPage* page = picker_.LibraryPage();
  if (!page) return;
  // Sized by the library as it is now; the range test below skips an index that no longer fits if
  // the library has shrunk since the search.
  std::vector<bool> checked(DM().ColourLibraries.size(), false);
  for (std::int32_t i : found_)
    if (i >= 0 && std::size_t(i) < checked.size()) checked[std::size_t(i)] = true;
  // Replaces the marks the page had before, and must come before the print call.
  page->SetChecked(checked);
  page->PrintSheet();
}

void TFindColorForm::SetAllChecked(bool on) {
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Not the same as QDialog::accept, which it calls last. A row can be current without being
// selected, so both are tested before asking. The dialog closes in each case, also after a No;
// only a Yes changes the picker.
void TFindColorForm::Accept() {
  const int row = list_->currentRow();
  if (row >= 0 && static_cast<std::size_t>(row) < results_.size() && list_->currentItem()->isSelected()) {
    const TColorLib& c = *results_[static_cast<std::size_t>(row)];
    if (UI().Ask(picker_.Text("IDS_99", "The nearest color is ") + c.Name + picker_.Text("IDS_100", ", use this one ?"),
                 TMsgButtons::YesNo) == TAnswer::Yes) {
      picker_.NameEdit()->setText(QString::fromStdString(c.Name));
      picker_.SetCurrentColour({c.L, c.A, c.B});
    }
  }
  accept();
}

// Starts from the picker's current step with a and b varying and L fixed. The choice reaches the
// picker in done, not while the boxes are being changed.
TDegradeForm::TDegradeForm(TCPickerForm& picker) : QDialog(&picker), picker_(picker) {
  setObjectName("DegradeForm");
  FollowLanguage(this, "CPicker", "DegradeCaption", "Degradés", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(this);
  group->setObjectName("ChangingValuesGB");
  FollowLanguage(group, "CPicker", "DegradeValues", "Valeurs changeantes (1 à 2)", "title");
  auto* g = new QHBoxLayout(group);
  l_ = new QCheckBox("L", group);
  l_->setObjectName("LCB");
  a_ = new QCheckBox("a", group);
  a_->setObjectName("aCB");
  // Checked before the toggled signal is connected below. UpdateOk uses the OK button, which does
  // not exist yet at this point, so a signal now would reach a null pointer.
  a_->setChecked(true);
  b_ = new QCheckBox("b", group);
  b_->setObjectName("bCB");
  b_->setChecked(true);
  for (auto* c : {l_, a_, b_}) {
    g->addWidget(c);
    connect(c, &QCheckBox::toggled, this, [this] { UpdateOk(); });
  }
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  auto* spread = new QLabel(this);
  spread->setObjectName("DispersiteLabel");
  FollowLanguage(spread, "CPicker", "DegradeSpread", "Coefficient de dispersité");
  row->addWidget(spread);
  step_ = new QDoubleSpinBox(this);
  step_->setObjectName("DispersiteEdit");
  step_->setRange(0, 100);
  step_->setDecimals(2);
  step_->setValue(static_cast<double>(picker.GradientStep()));
  row->addWidget(step_);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(this);
  FollowLanguage(ok_, "CPicker", "FindOk", "&OK");
  ok_->setObjectName("ActOK");
  cancel_ = new QPushButton(this);
  FollowLanguage(cancel_, "CPicker", "FindCancel", "&Annuler");
  cancel_->setObjectName("ActCancel");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Sets the first state of the OK button, since no toggled signal has been handled yet.
  UpdateOk();
}

void TDegradeForm::UpdateOk() { ok_->setEnabled(GradientChoiceValid(l_->isChecked(), a_->isChecked(), b_->isChecked())); }

// accept and reject both end up here, which makes it the one place where the settings are handed
// over. A rejected dialog leaves the picker's gradient as it was.
void TDegradeForm::done(int result) {
  if (result == QDialog::Accepted) {
    // Returning without calling the base class keeps the dialog open. This covers an accept that
    // does not come from the button, such as a call from code, while the choice of axes is
    // invalid.
    if (!ok_->isEnabled()) return;
    picker_.SetGradient({l_->isChecked(), a_->isChecked(), b_->isChecked()}, step_->value());
  }
  QDialog::done(result);
}

// Written only by Choose, on either button. Closing the dialog in another way, for instance with
// Escape, keeps the earlier value.
std::string ColourSheetTemplateFile;

// Adds the separator only when it is missing, so "/docs" and "/docs/" give the same folder. An
// empty argument gives a relative path.
std::string TChoixImpFormColor::TemplateFolder(const std::string& documentsFolder) {
  std::string folder = documentsFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "Vexa/ZE-Vozo/";
}

TChoixImpFormColor::TChoixImpFormColor(const std::string& folder, QWidget* parent) : QDialog(parent) {
  setObjectName("ChoixImpFormColor");
  FollowLanguage(this, "ChoixImpForm", "Label1", "Fiches d'impression", "windowTitle");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(this);
  FollowLanguage(title, "ChoixImpForm", "Label1", "Fiches d'impression");
  layout->addWidget(title);
  files_ = new QListWidget(this);
  files_->setObjectName("FileListBox1");
  layout->addWidget(files_);
  const QDir dir(QString::fromStdString(folder));
  // The test for an empty name is needed because QDir takes an empty path as the working
  // directory, which would list unrelated files.
  if (!folder.empty() && dir.exists())
    for (const QFileInfo& e : dir.entryInfoList({QString("*") + ReportTemplateExtension}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase)) {
      // The full path and the displayed name are added in step, so that the list row is also the
      // index into paths_.
      paths_.push_back(e.absoluteFilePath().toStdString());
      files_->addItem(e.fileName());
    }
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(this);
  FollowLanguage(ok_, "ChoixImpForm", "OkBtn", "OK");
  ok_->setObjectName("OkBtn");
  standard_ = new QPushButton(this);
  FollowLanguage(standard_, "ChoixImpForm", "StandardBtn", "Standard");
  standard_->setObjectName("StandardBtn");
  buttons->addWidget(ok_);
  buttons->addWidget(standard_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Choose(QDialog::Accepted); });
  connect(standard_, &QPushButton::clicked, this, [this] { Choose(QDialog::Rejected); });
}

// Stores the path of the current row, or an empty string when there is none, then closes with the
// given result. With three files, row 2 gives the third path and row -1 gives the empty string.
// The value is stored first, so it is ready when the dialog returns.
void TChoixImpFormColor::Choose(int result) {
  const int row = files_->currentRow();
  ColourSheetTemplateFile = row >= 0 && static_cast<std::size_t>(row) < paths_.size() ? paths_[static_cast<std::size_t>(row)] : std::string();
  done(result);
}
