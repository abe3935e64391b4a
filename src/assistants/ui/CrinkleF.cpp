/*
 * Edits the crinkle settings held in two places: undulation and relief in the TDM's FabricOptions,
 * and the per-colour flags in the document. The constructor copies them into spin boxes and two
 * check lists, and everything the user does, the reset buttons included, changes only those
 * widgets. okbTNClick then copies the values back and marks the document modified if one of them
 * differs.
 */
#include "assistants/ui/CrinkleF.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "assistants/ui/SwatchDelegate.h"
#include "document/DM.h"
#include "frame/FormTranslator.h"
#include "frame/ui/OkCancelRow.h"

namespace {

// Used as an index bound for the letters, colours and flags, so each of those arrays needs at
// least this many entries.
constexpr int CrinkleListItems = 16;

QSpinBox* CrinkleSpin(QWidget* parent, const char* name, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range must be widened before setValue. A QSpinBox starts with 0 to 99, so a stored 150
  // would be cut to 99 and OK would then write 99 back as if the user had changed it.
  s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  s->setSingleStep(5);
  s->setValue(value);
  return s;
}

QListWidget* CrinkleList(QWidget* parent, const char* name, const std::string& kind, const TFabricDocument& d,
                         const std::array<TColor, MaxColourSlots>& colours, const std::array<bool, MaxColourSlots>& flags) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setItemDelegate(new TSwatchDelegate(list));
  for (int i = 0; i < CrinkleListItems; ++i) {
    const QString text = QString::fromStdString(kind) + QString::number(i + 1) + " - " +
                         QString::fromStdString(d.ColourLetters[std::size_t(i)]);
    // Passing the list as parent already appends the item, so a separate addItem isn't needed.
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(flags[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    const TColor c = colours[std::size_t(i)];
    item->setData(SwatchRole, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
  }
  return list;
}

// Clears the check marks only; the document's flags stay as they are until OK.
void CrinkleUncheckAll(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
}

// Only the first 16 flags belong to the form; the others stay as they are.
bool CrinkleTake(const QListWidget* list, std::array<bool, MaxColourSlots>& flags) {
  bool changed = false;
  for (int i = 0; i < CrinkleListItems && i < list->count(); ++i) {
    const bool on = list->item(i)->checkState() == Qt::Checked;
    // The comparison has to come before the assignment below, which overwrites the old flag.
    changed |= flags[std::size_t(i)] != on;
    flags[std::size_t(i)] = on;
  }
  return changed;
}

}  // namespace

TCrinkleForm::TCrinkleForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("CrinkleForm");
  FollowLanguage(this, "CrinkleForm", "Caption", "Configuration du cloquage", "windowTitle");
  const TFabricDocument& d = dm.Doc();
  auto* box = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  OndulationEdit = CrinkleSpin(this, "OndulationEdit", dm.FabricOptions.CrinkleUndulation);
  ReliefEdit = CrinkleSpin(this, "ReliefEdit", dm.FabricOptions.CrinkleRelief);
  fields->addRow(Following(new QLabel(this), "CrinkleForm", "OndulationLabel", "Ondulation"), OndulationEdit);
  fields->addRow(Following(new QLabel(this), "CrinkleForm", "ReliefLabel", "Relief"), ReliefEdit);
  box->addLayout(fields);
  // The old look of the effect is no longer offered; the box stays for the layout.
  OldCB = Following(new QCheckBox(this), "CrinkleForm", "OldCB", "Ancien effet visuel");
  OldCB->setObjectName("OldCB");
  OldCB->setEnabled(false);
  OldCB->hide();
  box->addWidget(OldCB);
  auto* lists = new QHBoxLayout;
  // The list and button pointers are taken by reference so that one helper can fill the form's own
  // members, WarpLB and ResetWarp in the first call and WeftLB and ResetWeft in the second.
  const auto column = [&](QListWidget*& list, QPushButton*& reset, const char* listName, const char* resetName,
                          const char* key, const char* french, const std::array<TColor, MaxColourSlots>& colours,
                          const std::array<bool, MaxColourSlots>& flags) {
    auto* col = new QVBoxLayout;
    list = CrinkleList(this, listName, FormText("CrinkleForm", key, french), d, colours, flags);
    reset = Following(new QPushButton(this), "CrinkleForm", "ResetBtn", "Initialiser");
    reset->setObjectName(resetName);
    col->addWidget(list);
    col->addWidget(reset);
    lists->addLayout(col);
    // With the list as context object, the connection ends when the list is destroyed.
    connect(reset, &QPushButton::clicked, list, [list] { CrinkleUncheckAll(list); });
  };
  column(WarpLB, ResetWarp, "WarpLB", "ResetWarp", "IDS_2", "Fil ", d.WarpColours, d.CrinkleWarpColours);
  column(WeftLB, ResetWeft, "WeftLB", "ResetWeft", "IDS_3", "Trame ", d.WeftColours, d.CrinkleWeftColours);
  box->addLayout(lists);
  AddOkCancelRow(this, box, [this] { okbTNClick(); });
  resize(420, 480);
}

void TCrinkleForm::okbTNClick() {
  TFabricOptions& o = dm_.FabricOptions;
  TFabricDocument& d = dm_.Doc();
  // Compared before the two assignments below; afterwards the old values would be gone and no
  // change could be seen.
  bool changed = o.CrinkleUndulation != OndulationEdit->value() || o.CrinkleRelief != ReliefEdit->value();
  o.CrinkleUndulation = OndulationEdit->value();
  o.CrinkleRelief = ReliefEdit->value();
  // The |= matters: CrinkleTake also stores the flags, so a short-circuiting || would skip it, and
  // lose the edits of that list, whenever a change had already been found.
  changed |= CrinkleTake(WarpLB, d.CrinkleWarpColours);
  changed |= CrinkleTake(WeftLB, d.CrinkleWeftColours);
  // The settings are saved with the fabric: a change must not be lost at closing.
  if (changed) dm_.SetModified(true);
  accept();
}
