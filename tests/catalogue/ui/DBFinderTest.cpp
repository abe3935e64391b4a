/*
 * Checks the finder combo and finder edit against a small weave table held in a scratch database.
 * Both controls work in two directions: FindRecord or typing moves the table, and a move of the
 * table by other means updates the control. Finders that share a group index above zero search
 * with their texts combined. The tests set the data field and data set first, then drive the
 * control or the table and read the result from the other side.
 */
#include "catalogue/ui/DBFinder.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "CatalogueDataFixture.h"

TEST(DBFinder, ComboListsSortedDistinctValuesOrDisplayValuesInTableOrder) {
  // "a" and "a " are different names to the table but give the same category below, which sets up
  // the repeats without breaking the unique name.
  TWeaveRecords w({"B", "a ", "C", "a", "b "});
  // The names are unique, so the category holds the repeats.
  for (auto [name, cat] : {std::pair{"B", "B"}, {"a ", "a"}, {"C", "C"}, {"a", "a"}, {"b ", "b"}}) {
    // Edit works on the current record, so each record has to be located before its category is
    // changed.
    ASSERT_TRUE(w.Table->Locate("Name", {std::string(name)}));
    w.Table->Edit();
    w.Table->SetValue("Category", std::string(cat));
    w.Table->Post();
  }
  TDBFinderCombo plain;
  plain.SetDataSet(w.Table.get());
  plain.S.DataField = "Category";
  int populated = 0;
  plain.OnPopulate = [&] { ++populated; };
  // Parks the table on a record that is not the first, so that Populate, which has to walk the
  // records, can be seen to return to it.
  w.Table->Locate("Name", {std::string("C")});
  plain.Populate();
  QStringList items;
  for (int i = 0; i < plain.count(); ++i) items << plain.itemText(i);
  // By name the categories come as B, C, a, a, b. The second "a" goes as a repeat and "b" goes as
  // a repeat of "B", so case does not count and the first spelling met is kept; sorting then puts
  // "a" before "B".
  EXPECT_EQ(items, (QStringList{"a", "B", "C"}));
  EXPECT_EQ(populated, 1);
  // The table is back on its record, and the combo shows it.
  EXPECT_EQ(w.Table->AsString("Name"), "C");
  EXPECT_EQ(plain.currentText(), "C");

  TDBFinderCombo display;
  display.SetDataSet(w.Table.get());
  display.S.DataField = "Name";
  // With a display field the items show the category while the search still goes by name, so equal
  // items have to stay: each stands for its own record.
  display.SetDisplayField("Category");
  display.Populate();
  items.clear();
  for (int i = 0; i < display.count(); ++i) items << display.itemText(i);
  // Table order is by name: "B", "C", "a", "a ", "b ".
  EXPECT_EQ(items, (QStringList{"B", "C", "a", "a", "b"}));
  // Picking the second "a" finds its own record through the key.
  display.setCurrentIndex(3);
  EXPECT_TRUE(display.FindRecord());
  EXPECT_EQ(w.Table->AsString("Name"), "a ");
  // Moving the table by other means selects the record's item.
  w.Table->First();
  EXPECT_EQ(display.currentIndex(), 0);
}

TEST(DBFinder, GroupedEditsSearchTogetherAndAutoClearLimitsTheGroup) {
  TWeaveRecords w({"Serge", "Serge 2", "Toile"});
  QWidget parent;
  auto* box = new QVBoxLayout(&parent);
  auto* name = new TDBFinderEdit(&parent);
  auto* cat = new TDBFinderEdit(&parent);
  box->addWidget(name);
  box->addWidget(cat);
  for (auto* e : {name, cat}) {
    // Both edits join group 1, so a search from either one uses the text of both.
    e->SetDataSet(w.Table.get());
    e->S.GroupIndex = 1;
  }
  name->S.DataField = "Name";
  cat->S.DataField = "Category";
  parent.show();
  // Records: Serge (2 shafts, Toile), Serge 2 (3, Serge), Toile (4, Toile).
  name->setText("Serge");
  cat->setText("Serge");
  // "Serge" as a name also fits the start of the record Serge, whose category is Toile. Only Serge
  // 2 meets both conditions, which shows that the category took part.
  EXPECT_TRUE(cat->FindRecord());
  EXPECT_EQ(w.Table->AsString("Name"), "Serge 2");
  name->S.AutoClear = cat->S.AutoClear = true;
  cat->setText("Serge");
  name->setText("Toi");
  // Empties the category edit, which comes after the name edit. Left at "Serge" it would rule out
  // Toile, the one name starting with "Toi", and the search below would fail.
  name->ClearFollowingFinders();
  EXPECT_TRUE(cat->text().isEmpty());
  EXPECT_TRUE(name->FindRecord());
  EXPECT_EQ(w.Table->AsString("Name"), "Toile");
  name->setText("Zz");
  int notFound = 0;
  name->S.OnNotFound = [&] { ++notFound; };
  // A failed search reports through the callback once and leaves the table on the record it was
  // on.
  EXPECT_FALSE(name->FindRecord());
  EXPECT_EQ(notFound, 1);
  EXPECT_EQ(w.Table->AsString("Name"), "Toile");
}

TEST(DBFinder, EditFollowsTheTableAndTypingSearchesIncrementally) {
  TWeaveRecords w({"Natte", "Serge", "Toile"});
  QWidget parent;
  auto* box = new QVBoxLayout(&parent);
  auto* edit = new TDBFinderEdit(&parent);
  auto* shafts = new TDBFinderEdit(&parent);
  box->addWidget(edit);
  box->addWidget(shafts);
  edit->S.DataField = "Name";
  shafts->S.DataField = "NBCADRES";
  edit->SetDataSet(w.Table.get());
  shafts->SetDataSet(w.Table.get());
  int elsewhere = 0;
  edit->S.OnFoundElsewhere = [&] { ++elsewhere; };
  parent.show();
  // The move comes from the table and not from the edit, so the edit takes the new name and
  // reports it through OnFoundElsewhere.
  w.Table->Last();
  EXPECT_EQ(edit->text(), "Toile");
  EXPECT_EQ(elsewhere, 1);
  edit->clear();
  edit->setFocus();
  // Every key runs a search: "s" and then "se" both lead to Serge, whatever the case.
  TypeKeys(edit, "se");
  EXPECT_EQ(w.Table->AsString("Name"), "Serge");
  EXPECT_EQ(edit->text(), "se");  // its own search leaves the typed text
  // A letter in a numeric field is refused.
  shafts->setText("3");
  TypeKeys(shafts, "x");
  EXPECT_EQ(shafts->text(), "3");
  // Editing the record disables the finder.
  w.Table->Edit();
  // A finder would move the table off the record being edited, so it stays disabled until the edit
  // is posted or cancelled; here Cancel gives it back.
  EXPECT_FALSE(edit->isEnabled());
  w.Table->Cancel();
  EXPECT_TRUE(edit->isEnabled());
}

TEST(DBFinder, FinderInfoAndClearKnowOnlyTheFinders) {
  TDBFinderEdit e;
  e.S.DataField = "Name";
  e.S.GroupIndex = 2;
  e.setText("x");
  auto info = GetFinderInfo(&e);
  EXPECT_TRUE(info.IsFinder);
  EXPECT_EQ(info.DataField, "Name");
  EXPECT_EQ(info.GroupIndex, 2u);
  EXPECT_EQ(info.Text, "x");
  ClearFinder(&e);
  EXPECT_TRUE(e.text().isEmpty());
  QLineEdit plain;
  // For a control that is no finder the query answers quietly, whereas clearing it throws.
  EXPECT_FALSE(GetFinderInfo(&plain).IsFinder);
  EXPECT_THROW(ClearFinder(&plain), EDBFinderError);

  TScopedScriptedUI ui;
  TDBFinderCombo c;
  c.SetDisplayField("Category");
  // The answers are used in order. No leaves the group index at 0 and keeps the display field; Yes
  // sets the index to 1 and drops the display field, as the combo does not hold both.
  ui.Answers = {TAnswer::No, TAnswer::Yes};
  c.SetGroupIndex(1);
  EXPECT_EQ(c.S.GroupIndex, 0u);
  EXPECT_EQ(c.DisplayField(), "Category");
  c.SetGroupIndex(1);
  EXPECT_EQ(c.S.GroupIndex, 1u);
  EXPECT_TRUE(c.DisplayField().empty());
  ASSERT_EQ(ui.Questions.size(), 2u);
  // rfind with position 0 tests for a prefix, so the rest of the question may change freely.
  EXPECT_EQ(ui.Questions[0].text.rfind("Cannot set GroupIndex > 0", 0), 0u);
}
