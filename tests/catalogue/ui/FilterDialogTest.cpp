/*
 * Drives the modal filter dialog from within its own event loop. RunWith queues a callback,
 * Execute blocks while the callback works the form, and the tests then look at what reached the
 * table: its FilterText, its Filtered flag and the records left. AddCondition turns a column
 * label, an operator and a value into one line of the form's list. File choices and messages come
 * from the scripted interface in the records fixture. The language test builds the form directly,
 * with no table and no Execute.
 */
#include "catalogue/ui/FilterDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "CatalogueDataFixture.h"
#include "platform/Errors.h"
#include "platform/Translation.h"

namespace {

// Runs the dialog with the steps done on its form, which the last step closes.
bool RunWith(TFilterDialog& d, const std::function<void(TFFilterDialog&)>& steps) {
  // Queued before Execute because Execute does not return until the form closes. The zero delay
  // lets the callback run as soon as the dialog's event loop turns, when the form is already
  // visible.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(d.Form()->isVisible());
    steps(*d.Form());
    // Steps that leave the form open would keep Execute waiting for ever, so they end as a cancel
    // and RunWith returns false.
    if (d.Form()->isVisible()) d.Form()->reject();
  });
  return d.Execute();
}

// Takes the label the user sees, not the field name: "Nom" is written to the list as [Name].
void AddCondition(TFFilterDialog& f, const char* label, const char* op, const char* value, bool orJoin = false) {
  f.ColumnNames()->setCurrentText(QString::fromUtf8(label));
  f.Operators()->setCurrentText(op);
  f.ValueEdit()->setText(QString::fromUtf8(value));
  // The join must be chosen before AddToList, since it is written at the end of the line already
  // in the list, not on the new one.
  if (orJoin) f.OrButton()->setChecked(true);
  f.AddToList();
}

}  // namespace

TEST(FilterDialog, ConditionsAppliedFilterTheTableAndRemoveShowsAll) {
  TWeaveRecords w({"Serge 3/1", "Toile", "Satin 5", "Sergé"});
  TFilterDialog d;
  // Without a table there are no columns to offer, so Execute throws instead of showing the form.
  EXPECT_THROW(d.Execute(), EWeaveError);
  d.SetTable(w.Table.get());
  d.Title = "Recherche d'Armures";
  d.CaseInsensitive = true;
  ASSERT_TRUE(RunWith(d, [](TFFilterDialog& f) {
    EXPECT_EQ(f.windowTitle(), "Recherche d'Armures");
    EXPECT_EQ(f.ColumnNames()->count(), 5);
    EXPECT_EQ(f.ColumnNames()->currentText(), "Nom");
    EXPECT_FALSE(f.CaseSensitive()->isChecked());
    EXPECT_TRUE(f.PartialCompare()->isChecked());
    // The list is still empty, so there is nothing to join a condition to.
    EXPECT_FALSE(f.AndButton()->isEnabled());
    AddCondition(f, "Nombre de Cadres", ">=", "4");
    EXPECT_TRUE(f.AndButton()->isChecked());
    AddCondition(f, "Nom", "=", "toile", true);
    // A picture field takes no condition.
    AddCondition(f, "Données", "=", "x");
    // A number is written bare and a text in quotes. The "or" chosen with the second condition
    // closes the first line, and the last line carries no join.
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"[NBCADRES]\t>=\t4\tor ", "[Name]\t=\t'toile'"}));
    f.grab().save(QString::fromStdString(ScreenshotPath("FilterDialog.png")));
    f.findChild<QPushButton*>("ApplyBtn")->click();
  }));
  EXPECT_TRUE(w.Table->Filtered);
  // The filter text is the list's lines, tab-separated as they are, with CR LF after both, the
  // last one included.
  EXPECT_EQ(w.Table->FilterText, "[NBCADRES]\t>=\t4\tor \r\n[Name]\t=\t'toile'\r\n");
  // 'toile' finds "Toile" because CaseInsensitive was set. "Serge 3/1" meets neither condition and
  // is the one left out of the four.
  EXPECT_EQ(w.Table->RecordCount(), 3);  // Toile, Satin 5 (4 shafts), Sergé (5)

  // Cancel changes nothing; the list is kept from the last showing.
  EXPECT_FALSE(RunWith(d, [](TFFilterDialog& f) { EXPECT_EQ(f.List()->count(), 2); }));
  EXPECT_EQ(w.Table->RecordCount(), 3);

  // Removing the filter counts as accepting the dialog, so Execute returns true although no
  // condition is applied.
  ASSERT_TRUE(RunWith(d, [](TFFilterDialog& f) { f.findChild<QPushButton*>("SuppressBtn")->click(); }));
  EXPECT_EQ(w.Table->RecordCount(), 4);
  EXPECT_EQ(w.Table->FilterText, "");
  EXPECT_FALSE(w.Table->Filtered);
}

TEST(FilterDialog, AClosedTableIsClosedAgainAndAnOpenOneReturnsToItsRecord) {
  TWeaveRecords w({"A", "B", "C"});
  TFilterDialog d;
  d.SetTable(w.Table.get());
  // Two steps lead to "C". The callback then moves to the first record, so finding "C" afterwards
  // shows that the dialog restores the position even when cancelled.
  w.Table->Next();
  w.Table->Next();
  EXPECT_FALSE(RunWith(d, [&](TFFilterDialog&) { w.Table->First(); }));
  EXPECT_EQ(w.Table->AsString("Name"), "C");
  // The dialog opens a closed table for as long as it runs and leaves it closed as it found it.
  w.Table->Close();
  EXPECT_FALSE(RunWith(d, [&](TFFilterDialog&) { EXPECT_TRUE(w.Table->Active()); }));
  EXPECT_FALSE(w.Table->Active());
}

TEST(FilterDialog, ConditionListsAreSavedAndOpenedAndBadFilesRefused) {
  TWeaveRecords w({"A", "B"});
  TFilterDialog d;
  d.SetTable(w.Table.get());
  const std::string good = w.Dir + "cond.txt", bad = w.Dir + "bad.txt";
  // The quoted value has no closing quote, so the line cannot be read as a condition.
  WriteFileAtomic(bad, std::string_view("[Name]\t=\t'A"));
  // Used up in this order: SaveList, the refused OpenList, then the OpenList that succeeds.
  w.Ui.FileAnswers = {good, bad, good};
  RunWith(d, [&](TFFilterDialog& f) {
    AddCondition(f, "Nom", "=", "A");
    AddCondition(f, "Nom", "=", "B", true);
    f.SaveList();
    f.DeleteSelected();  // nothing selected: nothing removed
    f.List()->setCurrentRow(1);
    f.DeleteSelected();
    // Without a second line the first loses its "or", but the tab before the join stays.
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"[Name]\t=\t'A'\t"}));
    f.OpenList();  // the bad file: refused, list kept
    EXPECT_EQ(f.Lines().size(), 1u);
    ASSERT_EQ(w.Ui.Messages.size(), 1u);
    EXPECT_NE(w.Ui.Messages[0].find("bad.txt"), std::string::npos);
    f.OpenList();
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"[Name]\t=\t'A'\tor ", "[Name]\t=\t'B'"}));
    // Opening a list puts the choice back to And, although the last condition had been added with
    // Or.
    EXPECT_TRUE(f.AndButton()->isChecked());
  });
  ASSERT_EQ(w.Ui.FileDialogs.size(), 3u);
  EXPECT_EQ(w.Ui.FileDialogs[0].Title, "Sauver le filtre");
  EXPECT_EQ(w.Ui.FileDialogs[1].Title, "Ouvrir un filtre");
  EXPECT_EQ(w.Ui.FileDialogs[1].Filter, "Fichier Texte|*.txt");
}

TEST(FilterDialog, FollowsTheLanguageWhileOpen) {
  // The translation store is shared by the whole process. The destructor puts language 1 back even
  // if the test ends early, so later tests find the texts they expect.
  struct TLanguageGuard {
    ~TLanguageGuard() { TTranslationStore::Instance().SetLanguage(1); }
  } guard;
  TFFilterDialog f;
  auto button = [&](const char* name) { return f.findChild<QPushButton*>(name)->text().toStdString(); };
  EXPECT_EQ(button("ApplyBtn"), "Appliquer le &filtre");
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(f.windowTitle().toStdString(), "Filter");
  EXPECT_EQ(button("ApplyBtn"), "&Filter anwenden");
  EXPECT_EQ(f.CaseSensitive()->text().toStdString(), "&Groß-/Kleinschreibung beachten");
  f.grab().save(QString::fromStdString(ScreenshotPath("FilterDialog-de.png")));
  TTranslationStore::Instance().SetLanguage(8);
  EXPECT_EQ(f.windowTitle().toStdString(), "筛选");
  EXPECT_EQ(button("CancelBtn"), "取消");
  EXPECT_EQ(f.OrButton()->text().toStdString(), "或");
  f.grab().save(QString::fromStdString(ScreenshotPath("FilterDialog-zh.png")));
  // A title set by the caller wins over the translated one: the buttons follow the next language
  // change, the caption does not.
  f.Title = "Recherche d'Armures";
  TTranslationStore::Instance().SetLanguage(5);
  EXPECT_EQ(f.windowTitle().toStdString(), "Recherche d'Armures");
  EXPECT_EQ(button("OpenBtn"), "Abrir");
}
