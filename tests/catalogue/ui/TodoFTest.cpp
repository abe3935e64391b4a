#include "catalogue/ui/TodoF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <functional>
#include <memory>
#include <QListWidget>
#include <QMdiArea>
#include <QTreeWidget>

#include "../../support/MainWindowFixture.h"
#include "CatalogueDataFixture.h"
#include "platform/Translation.h"
#include "catalogue/ui/CatalogueDataCommands.h"

namespace {

// Fixture that hooks the catalogue data commands onto the main form in Attach, so that
// Run("ActTodo") has something to run. The data folder and settings folder come from the base
// class; a test that needs a known list writes it there before opening the window.
class TodoWindow : public WindowFixture {
protected:
  TodoWindow() : WindowFixture({"todowindow", 3, false}) {}
  void Attach() override { AttachCatalogueDataCommands(*form, dm); }
  // The settings file the window starts from; a test writes it to decide which list the next
  // opening loads.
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
  // Task columns start at list column 2. The subject is task column 0, second in the default
  // order, so it sits at 1 + 2 = 3.
  EXPECT_EQ(todo->List()->topLevelItem(0)->text(3), "Carte 12");
  todo->AddTask();
  EXPECT_EQ(todo->Items()[1].Subject, "Nouvelle tache");
  EXPECT_EQ(todo->Items()[1].Resource, "Nom client");
  // Dates are day counts, so the plain difference says a new task is due 60 days after its
  // creation.
  EXPECT_EQ(todo->Items()[1].DueDate - todo->Items()[1].CreationDate, 60);
  todo->window()->resize(1000, 600);
  todo->grab().save(QString::fromStdString(ScreenshotPath("TodoF.png")));
  // Field item i stands for task column i, so unchecking item 0 must take 0 out of Columns().
  todo->FieldList()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(std::count(todo->Columns().begin(), todo->Columns().end(), 0), 0);
  todo->ClearList();
  // The cleared list is a change: closing asks, and Yes closes without saving it.
  EXPECT_TRUE(todo->Modified());
  ui.Answers = {TAnswer::Yes};
  form->DocumentArea()->closeAllSubWindows();
  // A widget released with deleteLater is destroyed only when its DeferredDelete event is
  // delivered. Delivering it here lets the next check see that the form is gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TodoFormInstance(), nullptr);
  EXPECT_EQ(ui.Questions.size(), 1u);
  // The file still has its one task although the window's list was empty: answering Yes wrote
  // nothing over it.
  EXPECT_EQ(ReadTodoFile(folders.DataRootFolder + "Todo.tdo").size(), 1u);

  Run("ActTodo");
  todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  // This is a new form, so the unchecked field can only have come back from what the closed one
  // stored.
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
  // An empty file answer plays a cancelled save dialog. Nothing is written then, so the list must
  // stay modified and the window open.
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

namespace {

// The view's column of a task column, or -1.
int ViewColumn(const TToDoForm& todo, int task) {
  // The + 2 skips the two list columns ahead of the task columns. With the default order 5, 0, 1,
  // ... task column 5 is at list column 2 and task column 4 at 7. Hiding a field moves those
  // behind it, so callers ask again instead of keeping the number.
  const auto& c = todo.Columns();
  const auto at = std::find(c.begin(), c.end(), task);
  return at == c.end() ? -1 : int(at - c.begin()) + 2;
}

// What the list's in-place editor does when it closes on a new value.
void EditWith(TToDoForm& todo, int row, int task, const std::function<void(QWidget*)>& change) {
  QTreeWidget* list = todo.List();
  // The task column has to be shown: for a hidden one ViewColumn gives -1, which yields no valid
  // index to edit.
  const QModelIndex index = list->model()->index(row, ViewColumn(todo, task));
  QStyleOptionViewItem option;
  // The viewport is the editor's parent, but the unique_ptr destroys it first, and a QWidget takes
  // itself off its parent when destroyed, so it is not deleted twice.
  std::unique_ptr<QWidget> editor(list->itemDelegate()->createEditor(list->viewport(), option, index));
  // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
  ASSERT_NE(editor, nullptr) << task;
  // The editor is loaded from the cell first, as in a real edit, so the change starts from the
  // stored value. setModelData then hands the result back through the delegate, where text is
  // turned into a value or refused.
  list->itemDelegate()->setEditorData(editor.get(), index);
  change(editor.get());
  list->itemDelegate()->setModelData(editor.get(), list->model(), index);
  QApplication::processEvents();
}

void ClickHeader(QTreeWidget* list, int viewColumn) {
  QHeaderView* h = list->header();
  // The point is the middle of the section in viewport coordinates, away from the edges where a
  // drag would resize it. A section at x = 100 that is 60 wide is clicked at 130.
  const QPoint at(h->sectionViewportPosition(viewColumn) + h->sectionSize(viewColumn) / 2, h->height() / 2);
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Qt's buttons() gives the state after the event: the left button is down on the press and no
    // longer on the release, while button() names it in both.
    QMouseEvent e(type, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &e);
  }
  QApplication::processEvents();
}

}  // namespace

// Every column edited in place keeps its value, a value the column cannot
// take changes nothing, and the saved list holds the edits.
TEST_F(TodoWindow, EditsOfEveryColumnAreStoredAndSaved) {
  Run("ActTodo");
  TToDoForm* todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  todo->AddTask();
  todo->show();
  EditWith(*todo, 0, 3, [](QWidget* e) { qobject_cast<QComboBox*>(e)->setCurrentIndex(2); });
  EditWith(*todo, 0, 4, [](QWidget* e) { qobject_cast<QComboBox*>(e)->setCurrentIndex(4); });
  EditWith(*todo, 0, 6, [](QWidget* e) { qobject_cast<QSpinBox*>(e)->setValue(40); });
  // Day comes before month: this is 3 February, as the stored day number below confirms.
  EditWith(*todo, 0, 8, [](QWidget* e) { qobject_cast<QLineEdit*>(e)->setText("3/02/2027"); });
  // "None" is how an unset date is typed; it is stored as 0.
  EditWith(*todo, 0, 9, [](QWidget* e) { qobject_cast<QLineEdit*>(e)->setText("None"); });
  // A decimal comma is accepted on input, while the cell shows the value with a point and an "h"
  // behind it.
  EditWith(*todo, 0, 10, [](QWidget* e) { qobject_cast<QLineEdit*>(e)->setText("2,5"); });
  QTreeWidgetItem* row = todo->List()->topLevelItem(0);
  // The "Complete" column has no editor to open. Its check box is changed on the item itself, and
  // the form has to pick that up from the list.
  row->setCheckState(ViewColumn(*todo, 5), Qt::Checked);
  QApplication::processEvents();
  const TTodoItem& t = todo->Items()[0];
  EXPECT_TRUE(todo->Modified());
  EXPECT_EQ(t.Status, TTodoStatus::InProgress);
  EXPECT_EQ(t.Priority, TTodoPriority::Highest);
  EXPECT_EQ(t.Completion, 40);
  // Day 0 is 30 December 1899. 1 January 2027 is day 46388, and 33 days later is 46421.
  EXPECT_EQ(t.DueDate, 46421);  // 3 February 2027
  EXPECT_EQ(t.CompletionDate, 0);
  EXPECT_EQ(t.TotalTime, 2.5);
  EXPECT_TRUE(t.Complete);
  // An item pointer is good only while the list keeps that item, so the row is fetched again after
  // the edits.
  row = todo->List()->topLevelItem(0);
  EXPECT_EQ(row->text(ViewColumn(*todo, 3)), QString::fromUtf8("En cours"));
  EXPECT_EQ(row->text(ViewColumn(*todo, 10)), "2.5h");
  // An impossible date: the old one stays, shown as it was.
  EditWith(*todo, 0, 8, [](QWidget* e) { qobject_cast<QLineEdit*>(e)->setText("31/02/2027"); });
  EXPECT_EQ(todo->Items()[0].DueDate, 46421);
  EXPECT_EQ(todo->List()->topLevelItem(0)->text(ViewColumn(*todo, 8)), "3/02/2027");
  todo->window()->resize(1000, 400);
  todo->grab().save(QString::fromStdString(ScreenshotPath("TodoF-edited.png")));

  ui.FileAnswers = {dir + "edited.tod"};
  todo->SaveList();
  const auto saved = ReadTodoFile(dir + "edited.tod");
  ASSERT_EQ(saved.size(), 1u);
  // Comparing whole tasks checks that the edited fields survive being written and read back.
  EXPECT_EQ(saved[0], todo->Items()[0]);
  EXPECT_FALSE(todo->Modified());
}

// A click on a column's header orders the list by it; a second click turns it round.
TEST_F(TodoWindow, AClickOnAHeaderSortsByThatColumn) {
  Run("ActTodo");
  TToDoForm* todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  for (const char* s : {"B", "C", "A"}) {
    todo->AddTask();
    // AddTask appends, so back() is the new task. Writing to Items() directly does not go through
    // the list, and the SortBy below brings the rows in line.
    todo->Items().back().Subject = s;
  }
  // B becomes high, A lowest, and C keeps the normal priority of a new task. Sorting by priority
  // therefore gives A, C, B, which no sort by subject would give.
  todo->Items()[0].Priority = TTodoPriority::High;
  todo->Items()[2].Priority = TTodoPriority::Lowest;
  todo->SortBy(0, true);
  todo->show();
  QApplication::processEvents();
  // Reads the rows as shown, top to bottom, so it tests the visible order and not that of Items().
  auto subjects = [&] {
    std::string out;
    for (int i = 0; i < todo->List()->topLevelItemCount(); ++i)
      out += todo->List()->topLevelItem(i)->text(ViewColumn(*todo, 0)).toStdString();
    return out;
  };
  EXPECT_EQ(subjects(), "ABC");
  // Saved, so that the flag shows what sorting does.
  ui.FileAnswers = {dir + "sorted.tod"};
  todo->SaveList();
  ASSERT_FALSE(todo->Modified());
  ClickHeader(todo->List(), ViewColumn(*todo, 4));
  EXPECT_EQ(todo->SortColumn(), 4);
  EXPECT_EQ(subjects(), "ACB");  // lowest, normal, high
  ClickHeader(todo->List(), ViewColumn(*todo, 4));
  EXPECT_EQ(subjects(), "BCA");
  EXPECT_FALSE(todo->Modified());
  // Completion shows as a bar: a picture to look at with fewer columns.
  for (int c : {1, 2, 7, 9}) todo->SetColumnShown(c, false);
  todo->Items()[0].Completion = 80;
  todo->Items()[1].Completion = 35;
  todo->SortBy(6, false);
  todo->window()->resize(1400, 600);
  todo->parentWidget()->resize(1300, 420);
  QApplication::processEvents();
  todo->grab().save(QString::fromStdString(ScreenshotPath("TodoF-sorted.png")));
}

TEST_F(TodoWindow, FollowsTheLanguageAndKeepsItsChoicesInFrench) {
  // The translation store is one object shared by the whole program. The destructor puts language
  // 1 back even when an ASSERT leaves the test early, so later tests don't inherit German or
  // Chinese.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  Run("ActTodo");
  TToDoForm* todo = TodoFormInstance();
  ASSERT_NE(todo, nullptr);
  todo->AddTask();
  todo->show();
  auto header = [&](int column) { return todo->List()->headerItem()->text(ViewColumn(*todo, column)).toStdString(); };
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(todo->windowTitle().toStdString(), "Aufgabenverwaltung");
  EXPECT_EQ(todo->findChild<QPushButton*>("Button3")->text().toStdString(), "Aufgabe hinzufügen");
  EXPECT_EQ(header(4), "Priorität");
  EXPECT_EQ(todo->FieldList()->item(2)->text().toStdString(), "Kunde");
  EXPECT_EQ(todo->List()->topLevelItem(0)->text(ViewColumn(*todo, 4)).toStdString(), "Normal");
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(header(3), "状态");
  // The combo box is chosen by index, so entry 2 must mean InProgress in any language; only the
  // text shown in the cell is translated.
  EditWith(*todo, 0, 3, [](QWidget* e) { qobject_cast<QComboBox*>(e)->setCurrentIndex(2); });
  EXPECT_EQ(todo->Items()[0].Status, TTodoStatus::InProgress);
  EXPECT_EQ(todo->List()->topLevelItem(0)->text(ViewColumn(*todo, 3)).toStdString(), "进行中");
  // Switching the language touches neither the view nor the list.
  EXPECT_EQ(todo->Columns().size(), std::size_t(TodoColumnCount));
  todo->window()->resize(1000, 400);
  todo->grab().save(QString::fromStdString(ScreenshotPath("TodoF-zh.png")));
}

// Adding, deleting and clearing change the list: closing asks before they are lost.
TEST_F(TodoWindow, AddedDeletedOrClearedTasksAreNotLostWithoutAQuestion) {
  // Each case changes a freshly opened list of one task. They leave two, none and none, and the
  // saved file must match.
  struct {
    const char* Name;
    std::function<void(TToDoForm&)> Change;
  } cases[] = {
      {"add", [](TToDoForm& t) { t.AddTask(); }},
      {"delete",
       [](TToDoForm& t) {
         // DeleteTask works on the list's current row, so one has to be chosen first.
         t.List()->setCurrentItem(t.List()->topLevelItem(0));
         t.DeleteTask();
       }},
      {"clear", [](TToDoForm& t) { t.ClearList(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTodoItem t;
    t.Subject = "Carte 12";
    ForceDirectories(folders.DataRootFolder);
    ASSERT_TRUE(SaveTodoFile(folders.DataRootFolder + "Todo.tdo", {t}));
    WriteFileAtomic(Ini(), "[History]\r\nFilename=" + folders.DataRootFolder + "Todo.tdo\r\n");
    Run("ActTodo");
    TToDoForm* todo = TodoFormInstance();
    ASSERT_NE(todo, nullptr);
    ASSERT_EQ(todo->Items().size(), 1u);
    c.Change(*todo);
    EXPECT_TRUE(todo->Modified());
    // No, then a file picked: the changed list is saved and the window stays.
    ui.Questions.clear();
    ui.Answers = {TAnswer::No};
    ui.FileAnswers = {dir + c.Name + ".tod"};
    EXPECT_FALSE(todo->CanClose());
    EXPECT_EQ(ui.Questions.size(), 1u);
    EXPECT_EQ(ReadTodoFile(dir + c.Name + ".tod").size(), todo->Items().size());
    // The save has cleared the modified state, so the same call that refused a moment ago now lets
    // the window close.
    EXPECT_TRUE(todo->CanClose());
    form->DocumentArea()->closeAllSubWindows();
    // The form must really be gone before the next pass: while one is open, running "ActTodo"
    // opens no second window and the new file would not be loaded.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(TodoFormInstance(), nullptr);
  }
}
