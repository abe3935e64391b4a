// The shared controls together on one panel, kept as a picture to look at:
// rulers with their hair lines, a unit spin edit, the drive list and a
// splitter with a folded side panel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>

#include "frame/ui/RSRulerBox.h"
#include "frame/ui/TNTDriveComboBox.h"
#include "frame/ui/UnitSpinEdit.h"
#include "frame/ui/WhisperSplitter.h"

namespace {

// Nothing compares the picture: apart from the folded panel's size, the test only checks that the
// file could be written.
TEST(SharedControlsLook, PanelOfTheSharedControlsIsKeptAsAPicture) {
  QSplitter splitter(Qt::Horizontal);
  // The widgets are created without parents; the layouts and the splitter adopt them, so the
  // splitter on the stack deletes them all.
  auto* side = new QWidget;
  auto* form = new QFormLayout(side);
  auto* width = new TUnitSpinEdit;
  width->SetFactorUnit(2.54L);
  width->SetValue(254);
  form->addRow("Width (in)", width);
  auto* drive = new TTNTDriveComboBox;
  form->addRow("Drive", drive);
  auto* centre = new QWidget;
  auto* grid = new QGridLayout(centre);
  grid->setSpacing(0);
  auto* top = new TRSRulerBox(TRulerDir::rdTop);
  auto* left = new TRSRulerBox(TRulerDir::rdLeft);
  auto* bottom = new TRSRulerBox(TRulerDir::rdBottom);
  auto* right = new TRSRulerBox(TRulerDir::rdRight);
  left->SetInverted(true);
  right->SetInverted(true);
  // Units are set before the densities below, since a change of unit brings its own tick spacing,
  // which AdjustTicks then replaces.
  right->SetUnits(TRulerUnit::ruMilli);
  bottom->SetUnits(TRulerUnit::ruInch);
  auto* picture = new QLabel("picture");
  picture->setAlignment(Qt::AlignCenter);
  picture->setMinimumSize(300, 200);
  grid->addWidget(top, 0, 1);
  grid->addWidget(left, 1, 0);
  grid->addWidget(picture, 1, 1);
  grid->addWidget(right, 1, 2);
  grid->addWidget(bottom, 2, 1);
  auto* finalWeave = new QLabel("final weave");
  splitter.addWidget(side);
  splitter.addWidget(centre);
  splitter.addWidget(finalWeave);
  splitter.resize(760, 280);
  splitter.setSizes({220, 440, 100});
  splitter.show();
  QApplication::processEvents();
  for (TRSRulerBox* r : {top, left, bottom, right}) {
    // Dots are per ruler unit: 4 per millimetre on the right, 50 per inch at the bottom, and 12
    // for the two that keep their default unit.
    r->SetDotPerUnit(r == right ? 4 : r == bottom ? 50 : 12);
    r->AdjustTicks();
    r->SetHairLine(true);
  }
  top->SetHairLineStyle(THairLineStyle::hlsRect);
  top->SetOrgShift(10);
  QApplication::processEvents();
  // Positions run along each ruler, so 120 across and 80 down both fall within the picture's
  // minimum of 300 by 200.
  for (TRSRulerBox* r : {top, bottom}) r->SetHairLinePos(120);
  for (TRSRulerBox* r : {left, right}) r->SetHairLinePos(80);
  TWhisperSplitter whisper(&splitter, finalWeave);
  whisper.HighlightColor = QColor(0xFF, 0xC0, 0x6F);
  // Folds the last pane, which setSizes gave 100; PanelSize then gives 30.
  whisper.Collapse();
  QApplication::processEvents();
  EXPECT_EQ(whisper.PanelSize(), 30);
  // save() does not create folders, so the folder must exist first.
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(splitter.grab().save(WEAVE_SCREENSHOT_DIR "/shared-controls.png"));
}

}  // namespace
