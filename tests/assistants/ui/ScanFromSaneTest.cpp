// The scan buttons of the scanning and picture-to-drafting windows, with
// SANE's "test" backend as the scanner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "../../support/SaneTestBackend.h"
#include "assistants/ui/Image2DataF.h"
#include "assistants/ui/ScanF.h"
#include "document/DM.h"
#include "document/FabricDocument.h"
#include "platform/UserInterface.h"

namespace {

class ScanFromSane : public testing::Test {
protected:
  void SetUp() override {
    // The backend is a single instance shared by the tests, so each one starts by setting its 20
    // mm by 10 mm picture.
    TSaneTestBackend::Instance().Configure(20, 10);
    dm.Doc().WarpDensity = 30;
  }
  // Declared before dm, so the scripted interface is in place while the document is built and
  // outlives it.
  TScopedScriptedUI ui;
  TDM dm{std::make_unique<TFabricDocument>(7)};
};

}  // namespace

TEST_F(ScanFromSane, TheScanningWindowTakesThePictureAtItsResolutionAndConvertsIt) {
  TScanForm f(dm);
  f.ResolEdit()->setText("100");
  f.ActScanExecute();
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  // 20 mm by 10 mm at 100 dots per inch.
  EXPECT_EQ(f.Picture().width(), 78);
  // 10 / 25.4 x 100 = 39.37 and, for the width, 78.74. Both are cut down to whole pixels, not
  // rounded.
  EXPECT_EQ(f.Picture().height(), 39);
  EXPECT_EQ(f.ResolEdit()->text(), "100");
  EXPECT_EQ(f.Warp().Size(), 78);
  EXPECT_GT(ui.ProgressSteps.size(), 0u);
  EXPECT_EQ(ui.ProgressOpen, 0);

  // 40 columns of colour 0 and 38 of colour 1: 40 / 39.37 x 30 = 30.48 ends, 38 give 28.96.
  f.Warp().Anchor = 0;
  // Paint fills from Anchor up to and including the given column, so 0 to 39 makes 40 columns.
  f.Warp().Paint(39, 0);
  f.Warp().Anchor = 40;
  f.Warp().Paint(77, 1);
  f.ActConvertExecute();
  // Each stripe is rounded to the nearest end: 30 + 29 = 59. Cutting both down would give 58.
  EXPECT_EQ(dm.Doc().WarpRepeat, 59);
}

TEST_F(ScanFromSane, CancelAndNoScannerLeaveTheWindowAndTheDocumentAlone) {
  const auto repeat = dm.Doc().WarpRepeat;
  TScanForm f(dm);
  TSaneTestBackend::Instance().Configure(20, 10, true);
  ui.CancelAtStep = 1;
  f.ActScanExecute();
  EXPECT_TRUE(f.Picture().isNull());
  ASSERT_EQ(ui.Messages.size(), 1u);
  // rfind with position 0 tests only how the message begins, leaving the rest of its wording free.
  EXPECT_EQ(ui.Messages[0].rfind("Numérisation annulée", 0), 0u) << ui.Messages[0];

  ui.Messages.clear();
  // Stops the scripted cancelling, so that the next message can only be due to the disabled
  // scanner.
  ui.CancelAtStep = -1;
  TSaneTestBackend::Instance().Enable(false);
  f.ActScanExecute();
  EXPECT_TRUE(f.Picture().isNull());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].rfind("Aucun scanner", 0), 0u) << ui.Messages[0];
  EXPECT_EQ(dm.Doc().WarpRepeat, repeat);

  TImage2DataForm g(dm);
  ui.Messages.clear();
  g.Scan();
  EXPECT_FALSE(g.Picture().Allocated());
  EXPECT_EQ(ui.Messages.size(), 1u);
}

TEST_F(ScanFromSane, ThePictureToDraftingWindowScansInGrey) {
  TImage2DataForm g(dm);
  g.Scan();
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  ASSERT_TRUE(g.Picture().Allocated());
  EXPECT_EQ(g.Picture().PixelFormat(), pf8bit);
  EXPECT_EQ(g.Picture().Height(), 78);  // 10 mm at the default 200 dots per inch
  EXPECT_TRUE(g.ConvertButton().isEnabled());
}

TEST_F(ScanFromSane, SeveralScannersAreOfferedAndTheChosenOneScans) {
  TSaneTestBackend::Instance().Configure(20, 10, false, 2);
  TScanForm f(dm);
  f.ResolEdit()->setText("50");
  bool offered = false;
  // ActScanExecute blocks in the chooser's own event loop. The timer is queued beforehand and
  // fires inside that loop, where the chooser is the active modal window.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>("ScanSources");
    ASSERT_NE(list, nullptr);
    // Recorded outside the function, so the test also fails if the chooser never appears.
    offered = list->count() == 2;
    list->setCurrentRow(1);
    std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
    d->grab().save(WEAVE_SCREENSHOT_DIR "/scan-source-choice.png");
    d->accept();
  });
  f.ActScanExecute();
  EXPECT_TRUE(offered);
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages.front();
  // 20 mm at 50 dots per inch.
  EXPECT_EQ(f.Picture().width(), 39);

  // The next scan offers the one chosen last first; Cancel there keeps the picture.
  bool second = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    second = d->findChild<QListWidget*>("ScanSources")->currentRow() == 1;
    d->reject();
  });
  // A scan at 100 dots per inch would give 78 columns, so a width still at 39 proves that the
  // picture was not replaced.
  f.ResolEdit()->setText("100");
  f.ActScanExecute();
  EXPECT_TRUE(second);
  EXPECT_EQ(f.Picture().width(), 39);
}
