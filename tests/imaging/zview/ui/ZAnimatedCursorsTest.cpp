/*
 * Checks that animated cursors are loaded from numbered XPM frames, stepped round, and shown
 * through the application's override cursor and through widgets. The first test loads the
 * program's own cursors; the others point the resources folder at a temporary one with files they
 * write themselves. Installed cursors are shared by the whole process, so tests clear them when
 * done. The Qt parts need a running QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "imaging/zview/ui/ZAnimatedCursors.h"
#include "imaging/zview/ui/ZCursors.h"
#include "platform/Folders.h"

namespace {

// Stands in for the resources folder during one test. It must exist before cursors are loaded, and
// its end clears the installed cursors so that their frames do not leak into the next test.
struct TCursorFolder {
  std::filesystem::path Dir;
  TCursorFolder() {
    // The process id keeps test programs running at the same time out of each other's folder.
    Dir = std::filesystem::temp_directory_path() / ("zcur-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir / "cursors");
    SetResourcesFolder(Dir.string());
  }
  ~TCursorFolder() {
    SetResourcesFolder("");
    ClearAnimatedCursors();
    std::filesystem::remove_all(Dir);
  }
  // The stream is a temporary, so the file is written and closed when the statement ends and can
  // be loaded at once.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Dir / "cursors" / name) << text;
  }
};

// A 2 by 2 picture with hot spot (1, 1), black on one diagonal and transparent on the other.
const char* CursorFrameXpm =
    "/* XPM */\nstatic const char* f[] = {\n\"2 2 2 1 1 1\",\n\". c None\",\n\"k c #000000\",\n\"k.\",\n\".k\"};\n";

}  // namespace

TEST(ZAnimatedCursors, TheProgramsBusyCursorsLoadWithSeveralFrames) {
  ClearAnimatedCursors();
  EXPECT_EQ(InstallAnimatedCursors(), 10);
  for (int id : {901, 902, 903, 904, 905, 906, 907, 908, crHourGlass, crSQLWait}) {
    const TZAnimatedCursor* c = FindAnimatedCursor(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_GE(c->Frames.size(), 2u) << id;
  }
  EXPECT_EQ(FindAnimatedCursor(909), nullptr);
  // The frames run round.
  int frames = static_cast<int>(FindAnimatedCursor(903)->Frames.size());
  int start = AnimatedCursorFrameIndex(903);
  // As many steps as there are frames lead back to the start; one more must give the next index,
  // modulo the count.
  for (int i = 0; i < frames; ++i) StepAnimatedCursors();
  EXPECT_EQ(AnimatedCursorFrameIndex(903), start);
  StepAnimatedCursors();
  EXPECT_EQ(AnimatedCursorFrameIndex(903), (start + 1) % frames);
  ClearAnimatedCursors();
}

TEST(ZAnimatedCursors, AMissingOrBadCursorLeavesTheArrowOrTheHourGlassAndStartUpGoesOn) {
  TCursorFolder folder;
  folder.Write("BUSY_0.xpm", CursorFrameXpm);
  folder.Write("BUSY_1.xpm", CursorFrameXpm);
  folder.Write("SWIRL_0.xpm", "not a picture");
  folder.Write("BGBUSY_0.xpm", CursorFrameXpm);
  folder.Write("BGBUSY_1.xpm", "/* XPM */ cut short");
  // A cursor is installed whole or not at all: BGBUSY has one good frame, but its cut-off second
  // frame rejects it. SWIRL fails on its first frame, and the others have no files.
  EXPECT_EQ(InstallAnimatedCursors(), 1);  // only BUSY
  ASSERT_NE(FindAnimatedCursor(903), nullptr);
  EXPECT_EQ(FindAnimatedCursor(903)->Frames.size(), 2u);
  EXPECT_EQ(FindAnimatedCursor(905), nullptr);
  EXPECT_EQ(FindAnimatedCursor(crHourGlass), nullptr);
  // Without frames, an ordinary id falls back to the arrow, while the two waiting ids fall back to
  // the static wait cursor.
  EXPECT_EQ(CurrentCursorFrame(905).shape(), Qt::ArrowCursor);
  EXPECT_EQ(CurrentCursorFrame(crHourGlass).shape(), Qt::WaitCursor);
  EXPECT_EQ(CurrentCursorFrame(crSQLWait).shape(), Qt::WaitCursor);
  EXPECT_EQ(CurrentCursorFrame(903).shape(), Qt::BitmapCursor);
  // The path would lead to BUSY frames that do exist, so it is the form of the name that is
  // refused.
  EXPECT_FALSE(LoadAnimatedCursor(950, "../cursors/BUSY"));
}

TEST(ZAnimatedCursors, OverrideAndWidgetCursorsFollowTheFrames) {
  TCursorFolder folder;
  folder.Write("BUSY_0.xpm", CursorFrameXpm);
  folder.Write("BUSY_1.xpm", CursorFrameXpm);
  ASSERT_TRUE(LoadAnimatedCursor(903, "BUSY"));
  SetOverrideCursorId(903);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);
  StepAnimatedCursors();
  // A freshly loaded cursor starts at frame 0, so one step brings it to 1.
  EXPECT_EQ(AnimatedCursorFrameIndex(903), 1);
  RestoreOverrideCursorId();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  RestoreOverrideCursorId();  // one too many does nothing

  SetOverrideCursorId(crHourGlass);  // not installed: the static hour-glass
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  RestoreOverrideCursorId();

  auto widget = std::make_unique<QWidget>();
  SetWidgetCursorId(widget.get(), 903);
  EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor);
  // The widget goes while its cursor id is still registered; the next step must not touch it.
  widget.reset();
  StepAnimatedCursors();  // a destroyed widget is forgotten
}
