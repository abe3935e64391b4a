/*
 * Supplies the shared half of the print list windows: the actions, the colourway and recap lists,
 * and the enabled states that follow from them. A derived constructor calls NewListActions, then
 * BuildLists with those actions, and only then Rebuild or UpdateActions, which use the widgets.
 * Choosing a fabric refills the colourway list; a tick there leads back to the derived class
 * through UpdateActions, a change of grouping through Rebuild.
 */
#include "catalogue/ui/PrintListForm.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "catalogue/ui/PrintListWindow.h"
#include "catalogue/ui/XPThumbsView.h"
#include "document/DM.h"
#include "frame/FormTranslator.h"
#include "frame/ui/ScreenRoom.h"

TPrintListForm::TPrintListForm(TDM& dm, QWidget* parent, const char* form)
    : QWidget(parent, Qt::Window), dm_(dm), form_(form) {
  setAttribute(Qt::WA_DeleteOnClose);
  ResizeWithinScreen(*this, QSize(1100, 680));
}

// form_ is a bare pointer to the caller's text, which must outlive the window, as a string literal
// does.
QString TPrintListForm::Caption(const char* key, const char* french) const {
  return form_ ? QString::fromStdString(FormText(form_, key, french)) : QString::fromUtf8(french);
}

QAction* TPrintListForm::NewAction(const char* name, const char* caption, std::function<void()> slot) {
  auto* a = new QAction(Caption(name, caption), this);
  a->setObjectName(name);
  connect(a, &QAction::triggered, this, std::move(slot));
  return a;
}

void TPrintListForm::NewListActions(const char* saveCaption, const char* openCaption) {
  ActAddMatrix = NewAction("ActAddMatrix", "Ajouter impression", [this] { AddMatrix(); });
  ActPrint = NewAction("ActPrint", "Imprimer la liste", [this] { Print(); });
  // The several-fabrics print reads this number back from the action and passes it to the report
  // run.
  ActPrint->setData(99);
  ActClear = NewAction("ActClear", "Tout effacer", [this] { Clear(); });
  ActSave = NewAction("ActSave", saveCaption, [this] { Save(); });
  ActOpen = NewAction("ActOpen", openCaption, [this] { Open(); });
  ActGroup = NewAction("ActGroup", "Grouper par tissus", [this] { Group(true); });
  ActUngroup = NewAction("ActUngroup", "Dégrouper les tissus", [this] { Group(false); });
  // Recap is looked up when the action fires, so the actions can be made before BuildLists creates
  // the tree.
  ActContract = NewAction("ActContract", "Contracter les tissus", [this] { Recap->collapseAll(); });
  ActExpand = NewAction("ActExpand", "Deployer les tissus", [this] { Recap->expandAll(); });
  ActSelectAllColorways = NewAction("ActSelectAllColorways", "Sélectionner toutes les variantes", [this] {
    for (int i = 0; i < VarianteList->count(); ++i) VarianteList->item(i)->setCheckState(Qt::Checked);
  });
  ActDeselectAllColorways = NewAction("ActDeselectAllColorways", "Déselectionner toutes les variantes", [this] {
    for (int i = 0; i < VarianteList->count(); ++i) VarianteList->item(i)->setCheckState(Qt::Unchecked);
  });
}

// The action rows are initializer lists over temporary arrays: they may be read during this call
// but not stored.
void TPrintListForm::BuildLists(QWidget* side, QVBoxLayout* layout, TActionRows colourwayBars,
                                const QStringList& headers, TActionRows listBars) {
  const auto bars = [side, layout](TActionRows rows) {
    for (const auto& actions : rows) {
      auto* bar = new QToolBar(side);
      bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
      for (QAction* a : actions) bar->addAction(a);
      layout->addWidget(bar);
    }
  };
  VarianteList = new QListWidget(side);
  VarianteList->setObjectName("VarianteList");
  connect(VarianteList, &QListWidget::itemChanged, this, [this] { UpdateActions(); });
  layout->addWidget(VarianteList, 1);
  bars(colourwayBars);
  Recap = new QTreeWidget(side);
  Recap->setObjectName("Recap");
  Recap->setColumnCount(int(headers.size()));
  Recap->setHeaderLabels(headers);
  Recap->setRootIsDecorated(false);
  Recap->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  layout->addWidget(Recap, 2);
  bars(listBars);
}

void TPrintListForm::ChooseFabric(const std::string& fabricFile) {
  fabric_ = fabricFile;
  std::int32_t count = 0;
  // A failed read counts as no colourways, so the list ends up empty instead of keeping the
  // previous fabric's rows.
  if (!dm_.ReadFabricFileColourwayCount(count, fabricFile)) count = 0;
  // Keeps itemChanged quiet while the rows are made, which would otherwise run UpdateActions for
  // them one by one; the direct call at the end does it once.
  const QSignalBlocker block(VarianteList);
  VarianteList->clear();
  for (int i = 0; i < count; ++i) {
    auto* item = new QListWidgetItem(ColourwayText(i), VarianteList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once a check state has been set.
    item->setCheckState(Qt::Unchecked);
  }
  UpdateActions();
}

void TPrintListForm::Group(bool grouped) {
  grouped_ = grouped;
  Rebuild();
}

bool TPrintListForm::AnyColourwayTicked() const {
  for (int i = 0; i < VarianteList->count(); ++i)
    if (VarianteList->item(i)->checkState() == Qt::Checked) return true;
  return false;
}

void TPrintListForm::UpdateListActions(bool hasPrints) {
  ActSave->setEnabled(hasPrints);
  ActGroup->setEnabled(!grouped_);
  ActUngroup->setEnabled(grouped_);
  ActContract->setEnabled(grouped_);
  ActExpand->setEnabled(grouped_);
  ActSelectAllColorways->setEnabled(VarianteList->count() > 0);
  ActDeselectAllColorways->setEnabled(VarianteList->count() > 0);
}
