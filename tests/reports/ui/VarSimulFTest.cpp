/*
 * Checks that the form renders each ticked colourway into its own cell of one sheet and then puts
 * the document back on the colourway it started with, using a stub renderer in place of a real
 * simulation.
 */
#include "reports/ui/VarSimulF.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <filesystem>

#include "../ReportsFixture.h"
#include "imaging/DibImage.h"

TEST(VarSimulForm, TickedColourwaysShowSideBySideAndTheColourwayComesBack) {
  TReportsFixture f;
  f.D().ColourwayCount = 5;
  for (int i = 0; i < 5; ++i) f.D().ColourwayWeftNames[i] = "Coloris " + std::to_string(i + 1);
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 0;
  auto* form = new TVarSimulForm(f.Dm);
  // The stub's grey depends on the document's weft colourway, so the ticked items 1 and 3 should
  // come out as 40 and 120 in the saved screenshot.
  form->Render = [](TDM& dm, double, double) {
    auto p = std::make_shared<TDibImage>();
    p->CreateDib(120, 90, 32);
    const std::uint8_t shade = std::uint8_t(40 * dm.Doc().WeftColourway);
    for (int y = 0; y < 90; ++y) std::memset(p->GetScanLine(y), shade, 120 * 4);
    return p;
  };
  ASSERT_EQ(form->VARCBList->count(), 5);
  EXPECT_EQ(form->VARCBList->item(1)->text().toStdString(), "Coloris 2 - (2)");
  form->VARCBList->item(1)->setCheckState(Qt::Checked);
  form->VARCBList->item(3)->setCheckState(Qt::Checked);
  form->BuildSheet();
  ASSERT_EQ(form->Cells().size(), 2u);
  EXPECT_EQ(form->Cells()[0].PictureLeft, 50);
  // The second picture starts at 50 + 120, the stub's picture width, so the two stand edge to
  // edge.
  EXPECT_EQ(form->Cells()[1].PictureLeft, 170);
  EXPECT_EQ(form->Cells()[1].PictureTop, 12);
  EXPECT_EQ(f.D().CurrentColourway, 0);
  ASSERT_NE(form->ScrollBox1->widget(), nullptr);
  EXPECT_EQ(form->ScrollBox1->widget()->findChildren<QLabel*>().size(), 4);
  form->show();
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR, ec);
  form->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/colourway-sheet.png");
  form->close();
}
