/*
 * Works the picture window of a jacquard weave with synthetic mouse events and checks the way from
 * a drawn rectangle to a saved or imported design. A sample drawn on the picture snaps to cells
 * and is reduced to a basic weave; processing then marks cells with the number of their weave, and
 * that design is laid over the picture, saved or passed to the document. Positions are given in
 * cells, with row 0 at the top although picks count from the bottom. The form stays open after its
 * command returns, so the fixture deletes it after each test.
 */
#include "assistants/ui/DepavageF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>

#include "../../support/MainWindowFixture.h"
#include "../../support/LayerButtonGlyphs.h"
#include "assistants/ui/JacqWizardF.h"
#include "assistants/ui/JacquardAssistantCommands.h"
#include "document/formats/RasterParts.h"
#include "imaging/DibImage.h"
#include "imaging/PictureIO.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ZRasterLayer.h"
#include "imaging/zview/ZRegionLayer.h"
#include "imaging/zview/ui/ZImageBox.h"

namespace {

// A jacquard fabric whose 16 x 8 card is a 4-end twill on the left half and
// plain weave on the right, pick 1 at the bottom.
struct DepavageWindow : WindowFixture {
  void Attach() override { AttachJacquardAssistantCommands(*form, dm); }
  void SetUp() override {
    WindowFixture::SetUp();
    auto& d = dm.Doc();
    d.JacquardMode = true;
    d.DraftingRepeat = 16;
    d.PegPlanPicks = 8;
    // Indexed by pick, then end, with 0 for a raised end. Counted from 0, the left half raises end
    // 1 on pick 1 and end 2 on pick 2, while the right half raises the ends whose number and pick
    // add up to an even sum.
    d.WeaveMatrix.assign(8, std::vector<std::uint8_t>(16, 1));
    for (int p = 0; p < 8; ++p)
      for (int e = 0; e < 16; ++e) d.WeaveMatrix[std::size_t(p)][std::size_t(e)] = e < 8 ? (e % 4 == p % 4 ? 0 : 1) : ((e + p) % 2);
    form->Actions().RunUpdates();
  }
  // The form sits inside an MDI subwindow; deleting that parent destroys the form with it, before
  // the base fixture is torn down.
  void TearDown() override {
    if (DepavageForm) delete DepavageForm->parentWidget();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
  TDepavageForm* Open() {
    Run("ActDepavage");
    QApplication::processEvents();
    return DepavageForm;
  }
  // Mouse events on the picture, in cells.
  QWidget* Port(TDepavageForm& f) { return f.ZImageBox1->viewport(); }
  // Turns a cell position into viewport pixels: first into bitmap pixels by the cell size, then
  // through the image box's own conversion, so the result follows the way the picture is shown.
  // Whole numbers are cell edges and .5 is a cell's middle.
  QPoint At(TDepavageForm& f, double x, double y) {
    auto& izc = f.ZImageBox1->Image().Izc();
    const double c = f.CellPixels();
    return QPoint(int(std::lround(izc.BitmapToParentX(x * c))), int(std::lround(izc.BitmapToParentY(y * c))));
  }
  // The argument button is the one that changed, and held those down after the event, as Qt
  // expects: a release passes none as held, a drag passes no button but the left one as held.
  // sendEvent delivers at once, so effects can be checked on the next line.
  void Mouse(TDepavageForm& f, QEvent::Type type, double x, double y, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint p = At(f, x, y);
    QMouseEvent e(type, QPointF(p), QPointF(Port(f)->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(Port(f), &e);
  }
  void Click(TDepavageForm& f, double x, double y) {
    Mouse(f, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    Mouse(f, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
  }
  void Hover(TDepavageForm& f, double x, double y) { Mouse(f, QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }
  // A rectangle drawn corner to corner, as the user draws it.
  void Draw(TDepavageForm& f, double x1, double y1, double x2, double y2) {
    // The pointer is moved to each corner before its click, and no button is held between the two
    // clicks.
    Hover(f, x1, y1);
    Click(f, x1, y1);
    Hover(f, x2, y2);
    Click(f, x2, y2);
  }
  // Gives left, top, right and bottom of the first region in cells; the caller must make sure that
  // a region exists.
  std::array<double, 4> Corners(TDepavageForm& f) {
    const auto& m = f.RegionLayer->Objects().GetItem(0)->Marker();
    const double c = f.CellPixels();
    return {m[0].X / c, m[0].Y / c, m[1].X / c, m[1].Y / c};
  }
};

TEST_F(DepavageWindow, OpensOnceAsADocumentWindowOnlyForAJacquardFabric) {
  dm.Doc().JacquardMode = false;
  form->Actions().RunUpdates();
  EXPECT_FALSE(Act("ActDepavage")->isEnabled());
  dm.Doc().JacquardMode = true;
  form->Actions().RunUpdates();
  TDepavageForm* f = Open();
  ASSERT_TRUE(f);
  EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(f->parentWidget()));
  EXPECT_EQ(f->WeavePicture().Width, 16);
  EXPECT_EQ(f->WeavePicture().At(0, 7), 0) << "pick 1, end 1 raised, on the bottom row";
  EXPECT_EQ(Open(), f);
  EXPECT_FALSE(f->ActSave->isEnabled());
  EXPECT_FALSE(f->ActBrute->isVisible());
}

TEST_F(DepavageWindow, TheUserDrawsAndMovesTheSampleWhichSnapsToWholeCells) {
  TDepavageForm* f = Open();
  ASSERT_TRUE(f);
  Draw(*f, 1.3, 0.4, 8.2, 4.6);
  ASSERT_EQ(f->RegionLayer->Objects().Count(), 1);
  EXPECT_GT(f->CellPixels(), 8) << "cells are shown large";
  // The drawn corners snap outwards: 1.3 to 1, 0.4 to 0, 8.2 to 9 and 4.6 to 5. SampleRect names
  // the last cell inside, so its right and bottom are one less, 8 and 4.
  EXPECT_EQ(f->SampleRect(), (TSampleRect{1, 0, 8, 4}));
  EXPECT_EQ(Corners(*f), (std::array<double, 4>{1, 0, 9, 5})) << "the drawn corners are snapped";
  // A click inside selects it; dragged by its inside two cells right and one down.
  Hover(*f, 4.5, 2.5);
  EXPECT_EQ(f->RegionLayer->HoverObject(), 0);
  Click(*f, 4.5, 2.5);
  ASSERT_NE(f->RegionLayer->Frames(), nullptr);
  Hover(*f, 4.5, 2.5);
  ASSERT_EQ(f->RegionLayer->HoverHandle(), 8);
  Mouse(*f, QEvent::MouseButtonPress, 4.5, 2.5, Qt::LeftButton, Qt::LeftButton);
  Mouse(*f, QEvent::MouseMove, 5.5, 3.0, Qt::NoButton, Qt::LeftButton);
  // In all the pointer goes 2.2 cells right and 1.1 down, which takes the left edge from 1 past 2
  // and the top edge from 0 to at least 1.
  Mouse(*f, QEvent::MouseMove, 6.7, 3.6, Qt::NoButton, Qt::LeftButton);
  Mouse(*f, QEvent::MouseButtonRelease, 6.7, 3.6, Qt::LeftButton, Qt::NoButton);
  const auto c = Corners(*f);
  for (double v : c) EXPECT_EQ(v, std::trunc(v)) << "moved corners stay on cells";
  EXPECT_EQ(f->SampleRect(), (TSampleRect{int(c[0]), int(c[1]), int(c[2]) - 1, int(c[3]) - 1}));
  EXPECT_GT(f->SampleRect().Left, 2);
  EXPECT_GE(f->SampleRect().Top, 1);
  EXPECT_GE(f->SampleRect().Width(), 8) << "the second corner snaps up";
  // A click outside lets the selection go; a new rectangle replaces the sample.
  Hover(*f, 12.5, 7.5);
  Click(*f, 12.5, 7.5);
  Draw(*f, 10.1, 6.2, 15.95, 7.95);
  EXPECT_EQ(f->RegionLayer->Objects().Count(), 1);
  EXPECT_EQ(f->SampleRect(), (TSampleRect{10, 6, 15, 7})) << "snapped up, yet kept inside the picture";
}

TEST_F(DepavageWindow, BasicWeavesFromTheMouseGiveADesignLaidOverThePicture) {
  TDepavageForm* f = Open();
  ASSERT_TRUE(f);
  f->SetWeaveColour(0, RGBColor(230, 30, 30));
  f->SetWeaveColour(1, RGBColor(30, 30, 230));
  // This covers the whole twill half. The second rectangle snaps to columns 9 to 14 and rows 1 to
  // 6, inside the plain weave, so each sample holds one weave and reduces to its repeat, 4 and 2
  // ends wide.
  Draw(*f, 0.2, 0.2, 7.5, 7.5);
  f->ActAddWeave->trigger();
  Draw(*f, 9.2, 1.2, 14.5, 6.5);
  f->ActAddWeave->trigger();
  ASSERT_EQ(f->BasicWeaves().size(), 2u);
  EXPECT_EQ(f->BasicWeaves()[0].Width, 4);
  EXPECT_EQ(f->BasicWeaves()[1].Width, 2);
  EXPECT_EQ(f->Grid1->rowCount(), 2);
  QApplication::processEvents();
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(Port(*f)->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/depavage-picture.png"));
  f->Actprocess->trigger();
  ASSERT_TRUE(f->HasDesign());
  EXPECT_EQ(f->DesignResult().At(2, 3), 1);
  EXPECT_EQ(f->DesignResult().At(12, 3), 2);
  EXPECT_EQ(f->ZRasterLayer1->Bitmap()->Width(), 16 * f->CellPixels()) << "the design is shown at the picture's cell size";
  EXPECT_EQ(f->ZRasterLayer1->Transparency().Opacity(), 128);
  EXPECT_TRUE(f->ActRemoveBackGround->isEnabled());
  QApplication::processEvents();
  // Over a white (not raised) cell the design's colour shows through half way.
  const QImage shot = Port(*f)->grab().toImage();
  const QColor twill = shot.pixelColor(At(*f, 1.5, 3.5)), plain = shot.pixelColor(At(*f, 12.5, 3.5));
  EXPECT_GT(twill.red(), twill.blue() + 40) << twill.name().toStdString();
  EXPECT_GT(plain.blue(), plain.red() + 40) << plain.name().toStdString();
  // Each shown cell is its own cell of the picture under half the design's colour.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const QColor c = shot.pixelColor(At(*f, x + 0.5, y + 0.5));
      // Half of the design's red 230 over black is 115; over white it is (230 + 255) / 2, about
      // 242. The tolerance of 3 absorbs the rounding of opacity 128 out of 255.
      const int expected = f->WeavePicture().At(x, y) == 0 ? 115 : 242;
      EXPECT_NEAR(c.red(), expected, 3) << x << "," << y;
    }
  EXPECT_GE(ShownLayerButtons(*f), 3);
  EXPECT_EQ(LayerButtonsWithoutGlyph(*f), "");
  std::filesystem::create_directories(WEAVE_SCREENSHOT_DIR);
  {
    // The window with the view as the screen shows it (a window grab leaves the view's buffer out).
    QImage window = f->grab().toImage();
    QPainter painter(&window);
    painter.drawImage(Port(*f)->mapTo(f, QPoint(0, 0)), shot);
    painter.end();
    EXPECT_TRUE(window.save(QString(WEAVE_SCREENSHOT_DIR) + "/depavage.png"));
  }
  f->OpaciteTB->setValue(255);
  EXPECT_EQ(f->ZRasterLayer1->Transparency().Opacity(), 255);
  QApplication::processEvents();
  EXPECT_TRUE(Port(*f)->grab().save(QString(WEAVE_SCREENSHOT_DIR) + "/depavage-opaque.png"));
  // Deleting the first weave keeps the second with its colour.
  const auto second = f->BasicWeaves()[1];
  f->DeleteWeave(0);
  ASSERT_EQ(f->BasicWeaves().size(), 1u);
  EXPECT_EQ(f->BasicWeaves()[0], second);
  EXPECT_EQ(f->WeaveColours()[0], RGBColor(30, 30, 230));
  EXPECT_EQ(f->Grid1->rowCount(), 1);
}

TEST_F(DepavageWindow, SaveReducesByTheSequencesAndImportMakesTheDesignWithTheAssistant) {
  TDepavageForm* f = Open();
  ASSERT_TRUE(f);
  Draw(*f, 0.2, 0.2, 7.5, 7.5);
  f->ActAddWeave->trigger();
  Draw(*f, 9.2, 1.2, 14.5, 6.5);
  f->ActAddWeave->trigger();
  f->Actprocess->trigger();
  ui.Answers.push_back(TAnswer::No);
  // 3 does not divide the 16 ends, so the message appears and the file keeps its full width. With
  // 2 further down, the saved width is 16 / 2 = 8.
  f->NBChaineEdit->setValue(3);
  const std::string unreduced = dir + "design.bmp";
  ASSERT_TRUE(f->SaveDesign(unreduced));
  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_NE(ui.Messages.back().find("ne sera pas réduite"), std::string::npos);
  TZDataBitMap saved;
  ReadPicture(unreduced, saved, mmMemory);
  EXPECT_EQ(saved.Width(), 16);
  ui.Answers.push_back(TAnswer::No);
  f->NBChaineEdit->setValue(2);
  ASSERT_TRUE(f->SaveDesign(dir + "design2.bmp"));
  ReadPicture(dir + "design2.bmp", saved, mmMemory);
  EXPECT_EQ(saved.Width(), 8);

  ui.InputAnswers.push_back(std::string("1"));
  int shown = 0;
  // The assistant is counted and refused, so what the document holds afterwards does not depend on
  // its being accepted.
  AssistantDialogRunner() = [&shown](QDialog&) {
    ++shown;
    return int(QDialog::Rejected);
  };
  f->NBChaineEdit->setValue(1);
  f->NBTrameEdit->setValue(1);
  f->ActImportIntoLisageExecute();
  // The runner above refers to the local counter and must not outlive it.
  AssistantDialogRunner() = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(shown, 1);
  const auto& d = dm.Doc();
  EXPECT_EQ(d.JacquardFabricKind, 1);
  EXPECT_EQ(d.DesignColourCount, 2);
  // The document's design counts colours from 0, so the window's 2 is stored as 1, the same index
  // that finds its weave below.
  EXPECT_EQ(d.DesignImage->GetByte(12, 3), 1) << "colour 2 is the plain weave";
  ASSERT_TRUE(d.JacquardCellWeaves[1][0][0]);
  EXPECT_EQ(d.JacquardCellWeaves[1][0][0]->GetWidth(), 2);
  EXPECT_TRUE(RasterHoldsData(d.DesignPickStrip.get())) << "the assistant applied its patterns";
}

TEST_F(DepavageWindow, AnOpenedPictureBecomesBlackAndWhiteCellsAndShowsWhereThePointerIs) {
  TDepavageForm* f = Open();
  ASSERT_TRUE(f);
  TZDataBitMap grey;
  TPalArray palette(256);
  // Entry i is the grey of brightness i, so a pixel's byte is its brightness. 100 and 127 become
  // black, 128 and 200 white: the limit lies at 128.
  for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = TPalEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  grey.AllocateInMemory(5, 3, pf8bit, false, palette);
  grey.FillBytes(200);
  grey.SetByte(1, 0, 100);
  grey.SetByte(4, 2, 127);
  grey.SetByte(3, 2, 128);
  const std::string file = dir + "weave.bmp";
  grey.SaveToFile(file);
  ASSERT_TRUE(f->LoadWeavePicture(file));
  const TCellMap& w = f->WeavePicture();
  ASSERT_EQ(w.Width, 5);
  ASSERT_EQ(w.Height, 3);
  EXPECT_EQ(w.At(1, 0), 0);
  EXPECT_EQ(w.At(4, 2), 0);
  EXPECT_EQ(w.At(3, 2), 255);
  EXPECT_EQ(w.At(0, 0), 255);
  EXPECT_FALSE(f->LoadWeavePicture(dir + "missing.png"));
  EXPECT_EQ(f->WeavePicture().Width, 5) << "a picture that cannot be read changes nothing";
  QApplication::processEvents();
  // The pointer is in column 1 of row 0. Ends are shown counted from 1, giving 2; the top row of
  // three is pick 3.
  Hover(*f, 1.5, 0.5);
  ASSERT_TRUE(form->StatusPanel(2));
  EXPECT_EQ(form->StatusPanel(2)->text(), "Fil : 2 | Duite : 3") << "picks count from the bottom";
}

}  // namespace
