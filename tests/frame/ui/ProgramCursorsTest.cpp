// The program's cursors: every listed number gets its picture at start-up;
// other numbers and missing pictures leave the arrow.
#include "frame/ui/ProgramCursors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "imaging/zview/ui/ZCursors.h"
#include "platform/Folders.h"
#include "frame/ProgramCursorIds.h"

namespace {

TEST(ProgramCursors, EveryListedNumberIsInstalledAndOthersGiveTheArrow) {
  const auto& ids = ProgramCursorIds();
  ASSERT_EQ(ids.size(), 125u);
  EXPECT_EQ(ids.front(), 250);
  EXPECT_EQ(ids.back(), 398);
  {
    // Without the pictures nothing is installed, and nothing fails.
    QTemporaryDir empty;
    const std::string kept = ResourcesFolder();
    SetResourcesFolder(empty.path().toStdString() + "/");
    EXPECT_EQ(RegisterProgramCursors(), 0);
    SetResourcesFolder(kept);
  }
  EXPECT_EQ(RegisterProgramCursors(), 125);
  for (int id : ids) {
    EXPECT_TRUE(HasScreenCursor(id)) << id;
    EXPECT_EQ(ScreenCursor(id).shape(), Qt::BitmapCursor) << id;
    EXPECT_FALSE(ScreenCursor(id).pixmap().isNull()) << id;
  }
  for (int gap : {249, 257, 267, 289, 300, 311, 312, 314, 331, 336, 340, 359, 366, 370, 372, 379, 388, 399}) {
    EXPECT_FALSE(HasScreenCursor(gap)) << gap;
    EXPECT_EQ(ScreenCursor(gap).shape(), Qt::ArrowCursor) << gap;
  }
}

}  // namespace
