#include "catalogue/ui/TodoF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMdiArea>
#include <QTreeWidget>

#include "../../support/MainWindowFixture.h"
#include "CatalogueDataFixture.h"
#include "catalogue/ui/CatalogueDataCommands.h"

namespace {

class TodoWindow : public WindowFixture {
protected:
  TodoWindow() : WindowFixture({"todowindow", 3, false}) {}
  void Attach() override { AttachCatalogueDataCommands(*form, dm); }
  std::string Ini() { return folders.SettingsFolder + "TodoWeave.Ini"; }
};

}  // namespace

TEST_F(TodoWindow, OpensOnceWithEveryColumnAndRemembersTheViewAndTheList) {
  TTodoItem t;
  t.Subject = "Carte 12";
  ForceDirectories(folders.DataRootFolder);
  ASSERT_TRUE(SaveTodoFile(folders.DataRootFolder + "Todo.tdo", {t}));
  Run("ActTodo");
  Run("ActTodo");
  ASSERT_EQ(form->DocumentArea()->subWindowList().size(), 1);
  TToDoForm* todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  // Missing settings: every column, "Complete" first, every item checked.
  EXPECT_EQ(todo->Columns(), (std::vector<int>{5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10}));
  for (int i = 0; i < TodoColumnCount; ++i) EXPECT_EQ(todo->FieldList()->item(i)->checkState(), Qt::Checked);
  ASSERT_EQ(todo->Items().size(), 1u);
  EXPECT_EQ(todo->List()->topLevelItem(0)->text(3), "Carte 12");
  todo->AddTask();
  EXPECT_EQ(todo->Items()[1].Subject, "Nouvelle tache");
  EXPECT_EQ(todo->Items()[1].Resource, "Nom client");
  EXPECT_EQ(todo->Items()[1].DueDate - todo->Items()[1].CreationDate, 60);
  todo->window()->resize(1000, 600);
  todo->grab().save(QString::fromStdString(ScreenshotPath("TodoF.png")));
  todo->FieldList()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(std::count(todo->Columns().begin(), todo->Columns().end(), 0), 0);
  todo->ClearList();
  // Adding, deleting and clearing set no modified flag: closing asks nothing.
  EXPECT_FALSE(todo->Modified());
  form->DocumentArea()->closeAllSubWindows();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TodoFormInstance(), nullptr);
  EXPECT_TRUE(ui.Questions.empty());

  Run("ActTodo");
  todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  EXPECT_EQ(todo->FieldList()->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(std::count(todo->Columns().begin(), todo->Columns().end(), 0), 0);
}

TEST_F(TodoWindow, UnsavedEditsAskAndNoWithACancelledSaveStaysOpen) {
  Run("ActTodo");
  TToDoForm* todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  todo->AddTask();
  todo->EditDone(0, 0, "Relance");
  EXPECT_TRUE(todo->Modified());
  EXPECT_EQ(todo->Items()[0].Subject, "Relance");
  ui.Answers = {TAnswer::No};
  ui.FileAnswers = {std::nullopt};
  EXPECT_FALSE(todo->CanClose());
  EXPECT_TRUE(todo->Modified());
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.FileDialogs.back().Title, "Sauver la liste de  taches");
  // No, then a file picked: saved, still open, nothing modified.
  ui.Answers = {TAnswer::No};
  ui.FileAnswers = {dir + "list.tod"};
  EXPECT_FALSE(todo->CanClose());
  EXPECT_FALSE(todo->Modified());
  EXPECT_EQ(ReadTodoFile(dir + "list.tod").size(), 1u);
  EXPECT_EQ(todo->FileName(), dir + "list.tod");
  // The preview hides the notes column while "Notes" stays checked.
  todo->PreviewNotes()->setChecked(true);
  EXPECT_EQ(std::count(todo->Columns().begin(), todo->Columns().end(), 1), 0);
  todo->PreviewNotes()->setChecked(false);
  EXPECT_EQ(std::count(todo->Columns().begin(), todo->Columns().end(), 1), 1);
}
