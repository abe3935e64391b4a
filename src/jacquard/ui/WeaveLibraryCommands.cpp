/*
 * Ties two ribbon actions and a dock panel to the table of weaves. Both actions open the same
 * modal editor, one with no weave and one with the peg plan turned into a bitmap, and the panel's
 * list is reloaded when the editor closes. That list is looked up by its object name, so the name
 * searched for and the name set on creation must stay the same.
 */
#include "jacquard/ui/WeaveLibraryCommands.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dobby/TechMainCommands.h"
#include "document/DM.h"
#include "document/DataSet.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/WeaveTileList.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace {

// The panel's list follows the table again after the editor wrote to it.
void ReloadWeavePanel(TMainWindow& form) {
  if (auto* list = form.findChild<TWeaveTileList*>("PanelWeaveTiles")) list->Reload();
}

void RunFlipWeaveForm(TMainWindow& form, TDM& dm, std::unique_ptr<TZDataBitMap> weave, bool libraryMode) {
  TFlipWeaveForm editor(dm, std::move(weave), &form);
  editor.LibraryMode = libraryMode;
  editor.exec();
  ReloadWeavePanel(form);
}

}  // namespace

std::unique_ptr<TZDataBitMap> PegPlanWeave(TDM& dm) {
  const auto& doc = dm.Doc();
  auto weave = std::make_unique<TZDataBitMap>();
  const int w = doc.ShaftCount, h = doc.PegPlanPicks;
  // A plan with no shafts, or with fewer rows than picks, gives a bitmap that was never allocated.
  if (w < 1 || h < 1 || int(doc.PegPlan.size()) < h) return weave;
  AllocateWeave(*weave, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bitmap row 0 is the top: with 8 picks, y = 0 reads plan row 7 and y = 7 reads plan row 0.
      const auto& row = doc.PegPlan[std::size_t(h - 1 - y)];
      // A plan row may be shorter than the shaft count; its absent points count as 1, weft up.
      const std::uint8_t point = x < int(row.size()) ? row[std::size_t(x)] : 1;
      // With 8 shafts and the first at the right, x = 0 lands in column 7.
      const int column = dm.Settings.FirstShaftAtRight ? w - 1 - x : x;
      weave->Rows()[std::size_t(y)][column] = point == 0 ? WeaveWarpUp : WeaveWeftUp;
    }
  return weave;
}

void AttachWeaveLibraryCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActWeaveLibrary", [&form, &dm](QAction*) { RunFlipWeaveForm(form, dm, nullptr, true); });
  A.AttachUpdate("ActWeaveLibrary", [](QAction* a) { a->setEnabled(true); });
  A.Attach("ActAddCartonToLibrary", [&form, &dm](QAction*) { RunFlipWeaveForm(form, dm, PegPlanWeave(dm), false); });
  A.AttachUpdate("ActAddCartonToLibrary", [&dm](QAction* a) { a->setEnabled(!dm.Doc().JacquardMode); });

  // The library panel: tiles to drag onto the other windows, and the name finder.
  if (QDockWidget* panel = form.Panel("PanelDobbyWeave")) {
    auto* content = panel->widget();
    auto* list = new TWeaveTileList(content);
    list->setObjectName("PanelWeaveTiles");
    // The list goes in before the layout's last item, and its stretch of 1 lets it take the spare
    // height.
    if (auto* layout = qobject_cast<QVBoxLayout*>(content->layout())) layout->insertWidget(layout->count() - 1, list, 1);
    TDataSet* table = &dm.Tables().WeaveTable;
    list->SetTable(table);
    if (auto* finder = content->findChild<QLineEdit*>("WeaveNameFinder")) {
      QObject::connect(finder, &QLineEdit::textChanged, list, [list, table](const QString& text) {
        if (!table->Active()) return;
        TWeaveLibrary library(*table);
        if (library.FindWeave(text.toStdString())) list->FollowTable();
      });
    }
    // A double-clicked tile's weave becomes the peg plan, as the library tile's does.
    QObject::connect(list, &TWeaveTileList::RecordDoubleClicked, list,
                     [&form, table] { LibraryWeaveToPegPlan(form, *table); });
    // Reloading on each showing picks up records written while the panel was hidden.
    QObject::connect(panel, &QDockWidget::visibilityChanged, list, [list](bool visible) {
      if (visible) list->Reload();
    });
  }
  A.RunUpdates();
}
