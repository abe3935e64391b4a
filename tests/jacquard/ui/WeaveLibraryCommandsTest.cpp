// The main window's way into the weave editor: the ribbon's two commands and
// the library panel's tiles and name finder.
#include "jacquard/ui/WeaveLibraryCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../../support/MainWindowFixture.h"
#include "document/DM.h"
#include "document/DataSet.h"
#include "document/FabricDocument.h"
#include "document/MainWindowHooks.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/FlipWeaveF.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"

namespace {

// Puts two weaves into a fresh library before a test looks at it: Serge, 3 by 3, and Toile, 2 by
// 2. Attach hooks the commands under test onto the form, and RunEditor drives the modal editor
// from inside its own event loop.
class WeaveLibraryCommands : public WindowFixture {
protected:
  WeaveLibraryCommands() : WindowFixture({"weavelibcmd", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "db");
    ASSERT_TRUE(dm.OpenDatabase(dir + "db"));
    for (auto [name, rows] : {std::pair<const char*, std::vector<std::string>>{"Serge", {"011", "101", "110"}},
                              {"Toile", {"01", "10"}}}) {
      TZDataBitMap w;
      AllocateWeave(w, int(rows[0].size()), int(rows.size()));
      // A '0' becomes 0 and any other character 255, so Serge's first row "011" is stored as 0,
      // 255, 255.
      for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) w.Rows()[y][x] = rows[y][x] == '0' ? 0 : 255;
      ASSERT_TRUE(TWeaveLibrary(dm.Tables().WeaveTable).Save(name, w));
    }
  }
  void Attach() override {
    AttachWeaveLibraryCommands(*form, dm);
    form->resize(1200, 800);
  }
  // Triggers the action and runs check on the modal editor, which then closes by Cancel.
  void RunEditor(const char* action, const std::function<void(TFlipWeaveForm&)>& check) {
    bool seen = false;
    // The timer has to be queued before the trigger, because trigger() does not return while the
    // modal editor is open. Its zero timeout then fires inside the editor's event loop.
    QTimer::singleShot(0, [&] {
      auto* editor = qobject_cast<TFlipWeaveForm*>(QApplication::activeModalWidget());
      // When the active modal widget is not the editor, it is looked for among the form's children
      // instead.
      if (!editor) editor = form->findChild<TFlipWeaveForm*>();
      ASSERT_NE(editor, nullptr);
      seen = true;
      check(*editor);
      editor->reject();
    });
    QAction* a = form->Actions().Find(action);
    ASSERT_NE(a, nullptr);
    // Whether an action is enabled is worked out by the updates, so they run after the document
    // has changed and before the state is read.
    form->Actions().RunUpdates();
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    EXPECT_TRUE(seen);
  }
};

TEST_F(WeaveLibraryCommands, TheRibbonOpensTheLibraryWithOkDisabledUntilAWeaveIsStored) {
  RunEditor("ActWeaveLibrary", [](TFlipWeaveForm& editor) {
    EXPECT_TRUE(editor.LibraryMode);
    EXPECT_FALSE(editor.OkButton()->isEnabled());
    EXPECT_EQ(editor.WeaveList().count(), 2);
  });
}

TEST_F(WeaveLibraryCommands, ThePegPlanGoesToTheEditorWithPickOneAtTheBottom) {
  auto& doc = dm.Doc();
  doc.ShaftCount = 3;
  doc.PegPlanPicks = 2;
  // Row 0 (pick 1): shaft 1 raised; row 1: shafts 2 and 3.
  doc.PegPlan = {{0, 1, 1}, {1, 0, 0}};
  RunEditor("ActAddCartonToLibrary", [](TFlipWeaveForm& editor) {
    const TZDataBitMap& w = editor.Weave();
    ASSERT_EQ(w.Width(), 3);
    ASSERT_EQ(w.Height(), 2);
    // The plan's row 0, {0, 1, 1}, is expected on the bottom line as {0, 255, 255}, and row 1 on
    // the top line. Picks are turned upside down and 1 becomes 255.
    const std::uint8_t top[] = {255, 0, 0}, bottom[] = {0, 255, 255};
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(w.Rows()[0][x], top[x]) << x;
      EXPECT_EQ(w.Rows()[1][x], bottom[x]) << x;
    }
    EXPECT_TRUE(editor.OkButton()->isEnabled());
  });
  dm.Settings.FirstShaftAtRight = true;
  auto mirrored = PegPlanWeave(dm);
  EXPECT_EQ(mirrored->Rows()[1][2], 0);
  EXPECT_EQ(mirrored->Rows()[1][0], 255);
  // A jacquard document has its peg plan command disabled once the updates have run.
  doc.JacquardMode = true;
  form->Actions().RunUpdates();
  EXPECT_FALSE(form->Actions().Find("ActAddCartonToLibrary")->isEnabled());
}

TEST_F(WeaveLibraryCommands, TheLibraryPanelShowsTilesFindsByNameAndDragsTheRecord) {
  auto* list = form->findChild<TWeaveTileList*>("PanelWeaveTiles");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);
  auto* finder = form->findChild<QLineEdit*>("WeaveNameFinder");
  ASSERT_NE(finder, nullptr);
  // The finder ignores case and accepts the start of a name. One match moves both the table's
  // current record and the selected tile.
  finder->setText("TOI");
  EXPECT_EQ(dm.Tables().WeaveTable.AsString("Name"), "Toile");
  EXPECT_EQ(list->currentRow(), 1);
  QModelIndexList rows{list->model()->index(1, 0)};
  std::unique_ptr<QMimeData> data(list->model()->mimeData(rows));
  std::string name;
  TBytes picture;
  ASSERT_TRUE(ReadWeaveMimeData(data.get(), name, picture));
  EXPECT_EQ(name, "Toile");
  // The dragged picture has to load at Toile's own size, 2 by 2.
  TZDataBitMap w;
  ASSERT_TRUE(LoadWeavePicture(picture, 2, 2, w));
}

}  // namespace
