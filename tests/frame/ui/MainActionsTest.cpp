/*
 * Checks that TMainActions turns the entries of ActionEntries into QActions owned by a widget, and
 * that commands are then attached to them by name. An action without a command is disabled;
 * attaching one enables it unless it has to wait for a fabric. Groups, checked states and guarded
 * commands are tested through trigger(), which takes the same path as a menu click.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QKeySequence>
#include <QWidget>
#include <map>

#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/QtText.h"

namespace {

TEST(MainActions, EveryActionOfTheTableOnceWithItsTagAndShortcut) {
  QWidget owner;
  TMainActions actions(&owner);
  ASSERT_EQ(actions.Count(), int(ActionEntries().size()));
  for (const auto& entry : ActionEntries()) {
    // Searching the owner's direct children finds duplicates that Find, which returns a single
    // action, would hide.
    auto found = owner.findChildren<QAction*>(Q(entry.Name), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(found.size(), 1) << entry.Name;
    QAction* a = found.front();
    EXPECT_EQ(actions.Find(entry.Name), a);
    EXPECT_EQ(TMainActions::Tag(a), entry.Tag) << entry.Name;
    // Undo and redo take the platform's list of key bindings, not the table's shortcut, so the
    // whole list is compared.
    if (entry.Name == "ActUndo" || entry.Name == "ActRedo")
      EXPECT_EQ(a->shortcuts(), QKeySequence::keyBindings(entry.Name == "ActUndo" ? QKeySequence::Undo : QKeySequence::Redo));
    else
      EXPECT_EQ(a->shortcut(), QKeySequence::fromString(Q(entry.Shortcut), QKeySequence::PortableText)) << entry.Name;
    EXPECT_EQ(a->isCheckable(), IsCheckable(entry)) << entry.Name;
    EXPECT_EQ(a->isChecked(), entry.StartChecked) << entry.Name;
    // No command yet: visible (unless the table hides it) and disabled.
    EXPECT_EQ(a->isVisible(), !entry.StartHidden) << entry.Name;
    EXPECT_FALSE(a->isEnabled()) << entry.Name;
  }
  EXPECT_EQ(actions.Find("NoSuchAction"), nullptr);
  // Undo takes Ctrl+Z; no other action takes the keys of undo and redo.
  EXPECT_TRUE(actions.Find("ActUndo")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
  // A platform may bind several keys to these two, so the shortcuts of the other actions are
  // checked against all of them.
  const auto undoRedo = QKeySequence::keyBindings(QKeySequence::Undo) + QKeySequence::keyBindings(QKeySequence::Redo);
  for (const auto& entry : ActionEntries())
    if (entry.Name != "ActUndo" && entry.Name != "ActRedo") {
      for (const QKeySequence& key : actions.Find(entry.Name)->shortcuts()) EXPECT_FALSE(undoRedo.contains(key)) << entry.Name;
    }
}

TEST(MainActions, RadioGroupsAreExclusiveWithinTheirList) {
  QWidget owner;
  TMainActions actions(&owner);
  // A disabled action ignores trigger(), so the ones triggered below get an empty command first.
  for (auto name : {"English", "Turkish", "ActionProfile3", "ActCrochetsDessin", "ActGrayDrawDown"}) actions.Attach(name, [](QAction*) {});
  actions.Find("Turkish")->trigger();
  for (auto name : {"French", "English", "German", "Spanish", "Chinese"}) EXPECT_FALSE(actions.Find(name)->isChecked()) << name;
  EXPECT_TRUE(actions.Find("Turkish")->isChecked());
  actions.Find("Turkish")->trigger();  // a checked radio stays checked
  EXPECT_TRUE(actions.Find("Turkish")->isChecked());
  actions.Find("ActCrochetsDessin")->trigger();
  EXPECT_FALSE(actions.Find("ActCrochetsVides")->isChecked());
  actions.Find("ActGrayDrawDown")->trigger();
  EXPECT_FALSE(actions.Find("ActColorDrawdown")->isChecked());
  // Every group holds the actions of one list and group number.
  std::map<std::pair<int, int>, int> members;
  // Entries share a group only when both list and number agree, and a number of 0 means no group.
  // Three entries with the same pair make each of them expect a group of three actions.
  for (const auto& s : ActionEntries())
    if (s.Group > 0) ++members[{int(s.List), s.Group}];
  for (const auto& s : ActionEntries())
    if (s.Group > 0) {
      QActionGroup* g = actions.Find(s.Name)->actionGroup();
      ASSERT_NE(g, nullptr) << s.Name;
      EXPECT_TRUE(g->isExclusive());
      int expected = members[{int(s.List), s.Group}];
      EXPECT_EQ(int(g->actions().size()), expected) << s.Name;
    }
}

TEST(MainActions, AttachedCommandsRunGuardedAndSetActionsStayChecked) {
  QWidget owner;
  TMainActions actions(&owner);
  TScopedScriptedUI ui;
  int runs = 0;
  EXPECT_TRUE(actions.Attach("ActOpen", [&](QAction*) { ++runs; }));
  // An unknown name is reported by false, not by an exception.
  EXPECT_FALSE(actions.Attach("Nope", [](QAction*) {}));
  EXPECT_TRUE(actions.Find("ActOpen")->isEnabled());
  // The exception thrown by the command ends as a message, so trigger() returns normally and
  // ActOpen can still run after it.
  actions.Attach("ActSave", [](QAction*) { throw EFileError("cannot write /x.zqf"); });
  EXPECT_FALSE(actions.Find("ActSave")->isEnabled());  // starts disabled until a fabric exists
  actions.Find("ActSave")->setEnabled(true);
  actions.Find("ActSave")->trigger();
  actions.Find("ActOpen")->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ui.Messages, (std::vector<std::string>{"cannot write /x.zqf"}));

  // ActGradientSeq can only be set: a second trigger leaves it checked. ActCasseTrame is an
  // ordinary toggle, so its second trigger clears it.
  actions.Attach("ActGradientSeq", [](QAction*) {});
  actions.Find("ActGradientSeq")->trigger();
  actions.Find("ActGradientSeq")->trigger();
  EXPECT_TRUE(actions.Find("ActGradientSeq")->isChecked());
  actions.Attach("ActCasseTrame", [](QAction*) {});
  actions.Find("ActCasseTrame")->trigger();
  EXPECT_TRUE(actions.Find("ActCasseTrame")->isChecked());
  actions.Find("ActCasseTrame")->trigger();
  EXPECT_FALSE(actions.Find("ActCasseTrame")->isChecked());
}

TEST(MainActions, BlockingDisablesEverythingAndRestoresTheStates) {
  QWidget owner;
  TMainActions actions(&owner);
  actions.Attach("ActOpen", [](QAction*) {});
  int updates = 0;
  actions.AttachUpdate("ActOpen", [&](QAction*) { ++updates; });
  actions.SetBlocked(true);
  EXPECT_FALSE(actions.Find("ActOpen")->isEnabled());
  // While blocked, RunUpdates calls no handler; one that enabled its action would otherwise undo
  // the block.
  actions.RunUpdates();
  EXPECT_EQ(updates, 0);
  actions.SetBlocked(false);
  EXPECT_TRUE(actions.Find("ActOpen")->isEnabled());
  // ActSave was disabled before the block, so unblocking has to bring back that state and not
  // enable everything.
  EXPECT_FALSE(actions.Find("ActSave")->isEnabled());
  actions.RunUpdates();
  EXPECT_EQ(updates, 1);
}

}  // namespace
