/*
 * Follows a progress window to its two ends: reaching MaxProgress closes it by itself, and Cancel
 * closes it and leaves a flag for the working loop to read. Execute opens the window; before that
 * and after the end, UpdateProgress has no form to change.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "frame/ui/FormProgress.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/ProgressDialog.h"

namespace {

TEST(ProgressDialog, ReachingTheMaximumClosesTheWindow) {
  QWidget window;
  window.show();
  TProgressDialog pd(&window);
  pd.Caption = QString::fromUtf8("Génération d'armure");
  pd.MaxProgress = 10;
  pd.UpdateProgress(0);  // no window yet: only events
  EXPECT_FALSE(pd.Active());
  pd.Execute();
  ASSERT_TRUE(pd.Active());
  EXPECT_EQ(pd.Form()->windowTitle(), QString::fromUtf8("Génération d'armure"));
  EXPECT_EQ(pd.Form()->windowModality(), Qt::WindowModal);
  pd.UpdateProgress(5, "pick 5", "of 10");
  ASSERT_TRUE(pd.Active());
  EXPECT_EQ(pd.Form()->Status1()->text(), "pick 5");
  // 10 equals MaxProgress, so this call closes the window without counting as a cancel.
  pd.UpdateProgress(10);
  EXPECT_FALSE(pd.Active());
  EXPECT_FALSE(pd.Cancelled());
  pd.UpdateProgress(11);  // nothing left to update
  pd.Close();
}

TEST(ProgressDialog, CancelStaysSetAfterTheWindowHasGone) {
  QWidget window;
  window.show();
  TMainActions actions(&window);
  actions.Attach("ActOpen", [](QAction*) {});
  TProgressDialog pd(&window, &actions);
  pd.MaxProgress = 100;
  pd.Execute();
  EXPECT_FALSE(actions.Find("ActOpen")->isEnabled());  // the window takes no commands meanwhile
  pd.Form()->CancelButton()->click();
  EXPECT_FALSE(pd.Active());
  EXPECT_TRUE(pd.Cancelled());
  // A working loop may report progress once more after the cancel, and that must not clear the
  // flag.
  pd.UpdateProgress(50);
  EXPECT_TRUE(pd.Cancelled());
  EXPECT_TRUE(actions.Find("ActOpen")->isEnabled());
  pd.Execute();  // a new run clears it
  EXPECT_FALSE(pd.Cancelled());
  pd.Close();
  EXPECT_FALSE(pd.Active());
}

}  // namespace
