/*
 * Plays a mouse drag on the print area form and checks that it enables OK, that OK stores the area
 * in SimulationPrintArea, and that the colourway picked in the list stays current until
 * RestoreColourway.
 */
#include "reports/ui/SelImpF.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <filesystem>

#include "../ReportsFixture.h"

TEST(SelImpForm, DragInsideTheBoxEnablesOkAndOkStoresTheOrderedArea) {
  TReportsFixture f;
  f.D().ColourwayCount = 3;
  f.D().CurrentColourway = f.D().WarpColourway = f.D().WeftColourway = 0;
  QPrinter printer;
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  TSelImpForm form(f.Dm, printer);
  EXPECT_EQ(form.VARCBList->count(), 3);
  EXPECT_EQ(form.VARCBList->item(0)->text().toStdString().substr(0, 10), "1 - Col : ");
  EXPECT_FALSE(form.okBtn->isEnabled());
  // Dragged from bottom right to top left: the label keeps the starting point, 150 and 200, while
  // the stored area is ordered, with Left 40 and Bottom 200.
  form.PageMouseDown(150, 200);
  form.PageMouseMove(40, 30, true);
  form.PageMouseUp();
  EXPECT_TRUE(form.okBtn->isEnabled());
  EXPECT_EQ(form.Label2->text().toStdString(), "Left : 150 mm Top : 200 mm  /  Width : 110 mm Height : 170 mm ");
  form.VARCBList->setCurrentRow(2);
  form.show();
  std::error_code ec;
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR, ec);
  form.grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/print-area.png");
  form.okBtn->click();
  EXPECT_EQ(SimulationPrintArea().Left, 40);
  EXPECT_EQ(SimulationPrintArea().Bottom, 200);
  EXPECT_EQ(f.D().CurrentColourway, 2);
  form.Selection.RestoreColourway();
  EXPECT_EQ(f.D().CurrentColourway, 0);
  // Landscape: the box is the wider page's.
  form.Landscape->setChecked(true);
  // A4 on its side is 297 mm wide, less the 10 mm margin.
  EXPECT_NEAR(form.Selection.Box.Right, 287, 0.5);
  // The area outlives the form, so it is cleared for other tests.
  SimulationPrintArea() = {};
}
