/*
 * Builds the weave library controls inside the PanelDobbyWeave panel, after attaching the task
 * list commands. The filter dialog, navigator, name finder and tile picture all work on the one
 * WeaveTable, so a move made in one shows in the others. The separate tile list is told of moves
 * by the navigator's and the finder's callbacks. An accepted search refills the finder and reloads
 * that list.
 */
#include "catalogue/ui/CatalogueDataCommands.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/ui/DBFinder.h"
#include "catalogue/ui/DBTileImage.h"
#include "catalogue/ui/FilterDialog.h"
#include "catalogue/ui/TodoF.h"
#include "catalogue/ui/ZQNavigator.h"
#include "dobby/TechMainCommands.h"
#include "document/DM.h"
#include "document/DataSet.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/UserInterface.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/TranslatedControl.h"

void AttachCatalogueDataCommands(TMainWindow& form, TDM& dm) {
  AttachTodoCommands(form, dm);
  QDockWidget* panel = form.Panel("PanelDobbyWeave");
  // Without the panel or its vertical layout no control is added, but the task list commands are
  // attached by then.
  if (!panel) return;
  QWidget* content = panel->widget();
  auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
  if (!layout) return;
  TDataSet* table = &dm.Tables().WeaveTable;

  auto* find = new TFilterDialog(content, &form);
  find->setObjectName("FindArmure");
  find->CaseInsensitive = true;

  auto* row = new QHBoxLayout;
  auto* search = new QToolButton(content);
  search->setObjectName("FindArmureBtn");
  search->setText("...");
  // Made after the main window's translator was built, the hint follows the language itself.
  FollowLanguage(search, "MainForm", "FindArmure.Title", "Recherche d'Armures", "toolTip");
  auto* nav = new TZQNavigator(content);
  nav->setObjectName("DBNavigator1");
  nav->Aligned = true;
  nav->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbRefresh});
  nav->SetDataSet(table);
  row->addWidget(search);
  row->addWidget(nav, 1);

  auto* combo = new TDBFinderCombo(content);
  combo->setObjectName("DBFinderCombo1");
  QPalette red = combo->palette();
  red.setColor(QPalette::ButtonText, Qt::red);
  red.setColor(QPalette::Text, Qt::red);
  combo->setPalette(red);
  combo->S.DataField = "Name";
  // Naming a display field, even the same one, makes Populate list every record in table order;
  // without it, equal names would be merged and the list sorted.
  combo->SetDisplayField("Name");
  combo->SetDataSet(table);

  auto* tile = new TDBTileImage(content);
  tile->setObjectName("armurezone");
  tile->DataField = "Data";
  tile->setFixedHeight(105);
  tile->SetDataSet(table);

  // Under the zoom and name finder, above the tiles.
  layout->insertLayout(2, row);
  layout->insertWidget(3, combo);
  layout->insertWidget(4, tile);
  // The weave tiles follow moves made by the navigator and the finder.
  auto follow = [content] {
    // Looked up by name at each call, so a list that does not exist is simply passed over.
    if (auto* list = content->findChild<TWeaveTileList*>("PanelWeaveTiles")) list->FollowTable();
  };
  // Double-clicking the tile makes its weave the peg plan.
  QObject::connect(tile, &TDBTileImage::DoubleClicked, tile, [&form, table] { LibraryWeaveToPegPlan(form, *table); });
  nav->OnClick = [follow](TNavigateBtn) { follow(); };
  combo->S.OnFound = follow;

  QObject::connect(search, &QToolButton::clicked, find, [find, table, combo] {
    find->SetTable(table);
    // Asked at each search, the title follows a language chosen since the panel was built.
    find->Title = FormText("MainForm", "FindArmure.Title", "Recherche d'Armures");
    // Covers the refill as well as the search: an EWeaveError from either ends as a message
    // instead of leaving the slot.
    try {
      if (find->Execute()) {
        combo->Populate();
        if (auto* list = combo->parentWidget()->findChild<TWeaveTileList*>("PanelWeaveTiles")) list->Reload();
      }
    } catch (const EWeaveError& e) {
      UI().ShowMessage(e.what(), TMsgKind::Error);
    }
  });
  if (auto* zoom = content->findChild<QSpinBox*>("SpinEdit1"))
    QObject::connect(zoom, qOverload<int>(&QSpinBox::valueChanged), tile, [tile](int v) {
      tile->SetZoom(v);
      tile->update();
    });
  auto populate = [combo, table] {
    // Populate would open a closed table itself; this return keeps a mere showing of the panel
    // from doing so.
    if (!table->Active()) return;
    try {
      combo->Populate();
    } catch (const EWeaveError&) {
    }
  };
  QObject::connect(panel, &QDockWidget::visibilityChanged, combo, [populate](bool visible) {
    if (visible) populate();
  });
  // Fills the finder at once, since a panel that is already visible may send no visibility change.
  populate();
}
