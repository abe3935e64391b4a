#include "jacquard/ui/JacquardCommands.h"

#include "dobby/DrawDown.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/PointPaperDialogsF.h"
#include <QLabel>
#include "jacquard/WeavePicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>

#include "../JacquardFixture.h"
#include "../../support/MainWindowFixture.h"
#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "imaging/zview/ZBitmapControl.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "document/MainWindowHooks.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainForm.h"

namespace {

const std::vector<std::string> Satin = {"1101", "0111", "1110", "1011"};

class JacquardCommands : public WindowFixture {
protected:
  JacquardCommands() : WindowFixture({"jaccmd", 3, false}) {}
  void Prepare() override {
    ForceDirectories(dir + "yarns/Yarns");
    // The fixture: a 24 x 16 damask point paper with one satin, written by
    // one data module and opened by another.
    {
      TDM writer(std::make_unique<TFabricDocument>(7));
      writer.Settings.DefaultYarnFolder = dir + "yarns";
      writer.NewJacquardFabric();
      jacfix::Design(writer.Doc(), 24, 16, 1);
      writer.Doc().JacquardCellWeaves[0][0][0] = jacfix::Weave(Satin);
      fabric_ = dir + "damask.zqf";
      ASSERT_TRUE(writer.SaveFabricFile(fabric_)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    }
    dm.Settings.DefaultYarnFolder = dir + "yarns";
  }
  void Attach() override {
    AttachTechDobbyCommands(*form, dm);
    AttachJacquardCommands(*form, dm);
    form->resize(1400, 900);
  }
  QAction* Action(const char* name) {
    QAction* a = form->Actions().Find(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }

  std::string fabric_;
};

TEST_F(JacquardCommands, F5AndValiderPutTheCardIntoTheTechnicalSection) {
  ASSERT_TRUE(dm.LoadFabricFile(fabric_)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  QApplication::processEvents();
  form->Actions().RunUpdates();
  QAction* generate = Action("ActGenererCarton");
  QAction* apply = Action("ActValidCarton");
  ASSERT_TRUE(generate && apply);
  EXPECT_EQ(generate->shortcut(), QKeySequence(Qt::Key_F5));
  ASSERT_TRUE(generate->isEnabled());
  EXPECT_FALSE(apply->isEnabled()) << "no card yet";
  Action("ActDamasse")->trigger();
  generate->trigger();
  form->Actions().RunUpdates();
  ASSERT_TRUE(apply->isEnabled()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ui.Answers = {TAnswer::Yes};
  apply->trigger();
  EXPECT_EQ(dm.Doc().DraftingRepeat, 24);
  EXPECT_EQ(dm.Doc().PegPlanPicks, 16);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  TTechDobbyForm* tech = TechDobbyForm;
  ASSERT_NE(tech, nullptr);
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  ASSERT_GE(weave.Width, 8);
  ASSERT_GE(weave.Height, 8);
  // Raised points show warp colour 0, the others weft colour 0 (16).
  for (int p = 0; p < 8; ++p)
    for (int e = 0; e < 8; ++e) {
      const bool raised = Satin[std::size_t(3 - p % 4)][std::size_t(e % 4)] == '0';
      EXPECT_EQ(weave.At(e, weave.Height - 1 - p), raised ? 0 : 16) << e << "," << p;
    }
  // In two tones (both yarns share the start colour) for the picture.
  Action("ActGrayDrawDown")->trigger();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(tech->grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOTS_DIR) + "/jacquard-applied-card.png")));
  // The lattage check passes and says so.
  ui.Messages.clear();
  Action("ActVerifyLattage")->trigger();
  EXPECT_EQ(ui.Messages, std::vector<std::string>{LangText("IDS_267")});
  // Saving the jacquard fabric offers to drop the card.
  ui.Questions.clear();
  ui.Answers = {TAnswer::Yes};
  ui.DefaultAnswer = TAnswer::No;
  ASSERT_TRUE(dm.SaveFabricFile(dir + "again.zqf"));
  bool asked = false;
  for (const auto& q : ui.Questions) asked = asked || q.text == LangText("IDS_1772");
  EXPECT_TRUE(asked);
}

TEST_F(JacquardCommands, F2OpensAPictureAsTheDesignWhoseCardReachesTheTechnicalSection) {
  ASSERT_TRUE(dm.LoadFabricFile(fabric_)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  TMainCommands commands(*form, dm);
  form->Actions().RunUpdates();
  QAction* open = Action("ActOpenPicture");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->shortcut(), QKeySequence(Qt::Key_F2));
  ASSERT_TRUE(open->isEnabled()) << "a jacquard fabric";
  // A two-colour picture of 20 x 12: blue top-left quarter on red.
  const std::string picture = dir + "sketch.bmp";
  const std::string command = "convert -size 20x12 xc:red -fill blue -draw 'rectangle 0,0 9,5' -type Palette 'BMP3:" + picture + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ui.FileAnswers = {picture};
  ui.Answers = {TAnswer::No, TAnswer::No};  // keep the weaves; keep the yarn colours
  open->trigger();
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Ouvrir une image");
  const auto& d = dm.Doc();
  ASSERT_TRUE(d.DesignImage) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ASSERT_EQ(d.DesignImage->Width(), 20);
  ASSERT_EQ(d.DesignImage->Height(), 12);
  ASSERT_EQ(d.DesignColourCount, 2);
  // Colour 0 keeps the fabric's satin; colour 1 gets its reverse.
  const int blue = d.DesignImage->GetByte(0, 0);
  EXPECT_NE(blue, d.DesignImage->GetByte(19, 11));
  dm.Doc().JacquardCellWeaves[1][0][0] = jacfix::Weave({"0010", "1000", "0001", "0100"});
  form->Actions().RunUpdates();
  Action("ActGenererCarton")->trigger();
  form->Actions().RunUpdates();
  ASSERT_TRUE(Action("ActValidCarton")->isEnabled()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  ui.Answers = {TAnswer::Yes};
  Action("ActValidCarton")->trigger();
  EXPECT_EQ(dm.Doc().DraftingRepeat, 20);
  EXPECT_EQ(dm.Doc().PegPlanPicks, 12);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  TTechDobbyForm* tech = TechDobbyForm;
  ASSERT_NE(tech, nullptr);
  const TCellGrid& weave = tech->Grid(TTechView::Armure);
  ASSERT_GE(weave.Width, 20);
  ASSERT_GE(weave.Height, 12);
  // The top-left quarter weaves the picture's colour there, the rest the other one.
  const auto& blueWeave = blue == 0 ? Satin : std::vector<std::string>{"0010", "1000", "0001", "0100"};
  const auto& redWeave = blue == 0 ? std::vector<std::string>{"0010", "1000", "0001", "0100"} : Satin;
  for (int p = 0; p < 12; ++p)
    for (int e = 0; e < 20; ++e) {
      const bool inBlue = e < 10 && p >= 6;
      const auto& w = inBlue ? blueWeave : redWeave;
      const bool raised = w[std::size_t(3 - p % 4)][std::size_t(e % 4)] == '0';
      EXPECT_EQ(weave.At(e, weave.Height - 1 - p), raised ? 0 : 16) << e << "," << p;
    }
  Action("ActGrayDrawDown")->trigger();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(tech->grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOTS_DIR) + "/jacquard-picture-card.png")));
}

}  // namespace

namespace {

TEST_F(JacquardCommands, ShadedKindWithDoubleFaceFromTheRibbonDoublesThePicks) {
  ASSERT_TRUE(dm.LoadFabricFile(fabric_)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  QApplication::processEvents();
  form->Actions().RunUpdates();
  QAction* shaded = Action("ActShaded");
  QAction* doubleFace = Action("ActDoubleFace");
  ASSERT_TRUE(shaded && doubleFace);
  ASSERT_TRUE(shaded->isEnabled());
  ASSERT_TRUE(doubleFace->isEnabled());
  shaded->trigger();
  EXPECT_EQ(dm.Doc().JacquardFabricKind, 2);
  if (!doubleFace->isChecked()) doubleFace->trigger();
  Action("ActGenererCarton")->trigger();
  ASSERT_TRUE(dm.Doc().FinalWeaveMap && dm.Doc().FinalWeaveMap->Allocated())
      << (ui.Messages.empty() ? "" : ui.Messages[0]);
  EXPECT_EQ(dm.Doc().FinalWeaveMap->Height(), 32);
  // an 8-bit design is no photograph: the kind stays
  ui.Messages.clear();
  Action("Actphoto")->trigger();
  EXPECT_EQ(dm.Doc().JacquardFabricKind, 2);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"This is not a True-colors picture !"});
  ui.Messages.clear();
  Action("ActColorshade")->trigger();
  EXPECT_EQ(dm.Doc().JacquardFabricKind, 2);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"This is not a color shaded picture !"});
  form->Actions().RunUpdates();
  ASSERT_TRUE(Action("ActRedistLats")->isEnabled());
}

}  // namespace

namespace {

// A 400 x 300 design in five distinct colours, in stripes of colour x / 10 mod 5.
void PointPaperStripes(TFabricDocument& d) {
  jacfix::Design(d, 400, 300, 5);
  TPalArray pal = {TPalEntry{230, 40, 40, 0}, TPalEntry{40, 160, 40, 0}, TPalEntry{40, 40, 220, 0},
                   TPalEntry{240, 200, 40, 0}, TPalEntry{250, 250, 250, 0}};
  auto m = std::make_shared<TZDataBitMap>();
  m->AllocateInMemory(400, 300, pf8bit, false, pal);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) m->SetByte(x, y, std::uint8_t((x / 10 + y / 15) % 5));
  d.DesignImage = m;
}

}  // namespace

TEST_F(JacquardCommands, PointPaperWindowDrawsPicksScrollsZoomsAndCloses) {
  ASSERT_TRUE(dm.LoadFabricFile(fabric_)) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  TFabricDocument& d = dm.Doc();
  // A card of the fixture, so that the close has one to ask about.
  QApplication::processEvents();
  form->Actions().RunUpdates();
  Action("ActDamasse")->trigger();
  Action("ActGenererCarton")->trigger();
  ASSERT_TRUE(d.FinalWeaveMap) << (ui.Messages.empty() ? "" : ui.Messages[0]);
  PointPaperStripes(d);
  form->Actions().RunUpdates();
  QAction* show = Action("ActShowMiseEnCarte");
  ASSERT_TRUE(show && show->isEnabled());
  show->trigger();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QPointer<TJacquardFrom> f = JacquardForm;
  ASSERT_TRUE(f);
  TDrawDown* mec = f->ZMEC();
  ASSERT_GT(mec->Column(), 10);
  ASSERT_GT(f->ZEchLatWarp()->Max(), 0);
  auto cell = [&](int x, int line) { return int(d.DesignImage->GetByte(x, 299 - line)); };

  // Locked at start: a press edits nothing and the tools are off.
  EXPECT_FALSE(f->ActPoint()->isEnabled());
  EXPECT_FALSE(f->ActPipette()->isEnabled());
  const int before = cell(0, 0);
  mec->OnImageMouseDown(mec, Qt::LeftButton, {}, 0, 0, false, false);
  mec->OnImageMouseUp(mec, Qt::LeftButton, {}, 0, 0, false, false);
  EXPECT_EQ(cell(0, 0), before);
  EXPECT_EQ(f->CurrentPaletteIndex(), 0);

  f->ActLockdrawing()->setChecked(false);
  EXPECT_TRUE(f->ActPoint()->isEnabled());
  f->ActRealTimeUpdate()->setChecked(true);
  int regenerations = 0;
  f->OnRegenerate = [&] { ++regenerations; };
  // A right press picks; a left drag over five cells draws them, one regeneration at the release.
  mec->OnImageMouseDown(mec, Qt::RightButton, {}, 25, 0, false, false);
  mec->OnImageMouseUp(mec, Qt::RightButton, {}, 25, 0, false, false);
  EXPECT_EQ(f->CurrentPaletteIndex(), cell(25, 0));
  EXPECT_EQ(regenerations, 0);
  f->SetCurrentPaletteIndex(3);
  mec->OnImageMouseDown(mec, Qt::LeftButton, {}, 30, 5, false, false);
  for (int x = 31; x < 35; ++x) {
    mec->OnImageMouseMove(mec, {}, x, 5, false, false);
    EXPECT_EQ(regenerations, 0);
  }
  mec->OnImageMouseUp(mec, Qt::LeftButton, {}, 34, 5, false, false);
  for (int x = 30; x < 35; ++x) EXPECT_EQ(cell(x, 5), 3) << x;
  EXPECT_EQ(regenerations, 1);

  // A band of 2 lines in colour 2 after line 3: the views and the size follow.
  BandInsertRows = true;
  BandInsertAfterRow = 3;
  BandInsertRowCount = 2;
  BandInsertFillColour = 2;
  f->InsertBand();
  ASSERT_EQ(d.DesignImage->Height(), 302);
  EXPECT_EQ(f->SizeLabel()->text(), "400 X 302");
  EXPECT_EQ(int(d.DesignImage->GetByte(0, 301 - 3)), 2);
  EXPECT_EQ(int(d.DesignImage->GetByte(30, 301 - 7)), 3);
  BandInsertRowCount = 60000;
  f->InsertBand();
  EXPECT_EQ(d.DesignImage->Height(), 302);
  EXPECT_EQ(ui.Messages.back(), PointPaperMessage("IDS_45"));

  // The warp pattern's scroll moves the point paper with it.
  f->ZEchLatWarp()->SetPosition(7);
  int pos = 7;
  f->ZEchLatWarp()->OnScroll(f->ZEchLatWarp(), TScrollCode{}, pos);
  EXPECT_EQ(mec->OffsetX(), 7);
  // A drag in the overview 3 right and 2 down: 3 ends on, 2 lines back down the design.
  f->ZEchLatWeft()->SetPosition(10);
  f->SetOverviewVisible(true);
  EXPECT_TRUE(f->MECGlobalPanel()->isVisible());
  f->OverviewDragBy(3, 2);
  EXPECT_EQ(f->ZEchLatWarp()->Position(), 10);
  EXPECT_EQ(f->ZEchLatWeft()->Position(), 8);
  EXPECT_EQ(mec->OffsetY(), 8);
  // The same by the mouse: pressed inside the view's rectangle, 2 right and 1 down, released.
  TZBitmapControl& overview = f->ZGlobalMEC()->Image();
  const TCellRect r = mec->ViewRect;
  overview.OnDMouseDown(nullptr, mbLeft, 0, r.X1 + 0.5, r.Y1 + 0.5);
  overview.OnDMouseMove(nullptr, ssLeft, r.X1 + 2.5, r.Y1 + 1.5);
  overview.OnDMouseUp(nullptr, mbLeft, 0, r.X1 + 2.5, r.Y1 + 1.5);
  EXPECT_EQ(f->ZEchLatWarp()->Position(), 12);
  EXPECT_EQ(f->ZEchLatWeft()->Position(), 7);
  overview.OnDMouseMove(nullptr, ssLeft, r.X1 + 5.5, r.Y1 + 1.5);
  EXPECT_EQ(f->ZEchLatWarp()->Position(), 12) << "no drag after the release";
  f->SetOverviewVisible(false);
  // Ctrl-release at the top zoom changes nothing.
  f->SetDesignZoom(16);
  mec->OnImageMouseUp(mec, Qt::LeftButton, Qt::ControlModifier, 3, 3, false, false);
  EXPECT_EQ(f->DesignZoom(), 16);
  f->SetDesignZoom(8);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(f->grab().save(QString::fromStdString(std::string(WEAVE_SCREENSHOTS_DIR) + "/point-paper.png")));

  // A library weave dropped on a cell of colour 4 of a complex design makes the colour compound;
  // on a shaded design it replaces the single weave wherever it lands.
  TZDataBitMap twill;
  AllocateWeave(twill, 4, 4, WeaveWeftUp);
  const TBytes picture = WeavePictureBytes(twill);
  d.JacquardFabricKind = 1;
  int x4 = 0;
  while (cell(x4, 10) != 4) ++x4;
  ASSERT_TRUE(f->DropWeave(x4, 10, "Serge", picture));
  EXPECT_TRUE(d.CompoundWeaveColours[4]);
  EXPECT_EQ(d.JacquardCellWeaveNames[4][0][0], "Serge");
  ASSERT_TRUE(d.JacquardCellWeaves[4][0][0]);
  EXPECT_EQ(d.JacquardCellWeaves[4][0][0]->GetWidth(), 4);
  EXPECT_FALSE(f->DropWeave(-1, 10, "Hors", picture));
  d.JacquardFabricKind = 2;
  ASSERT_TRUE(f->DropWeave(-5, -5, "Unique", picture));
  EXPECT_EQ(d.JacquardCellWeaveNames[0][0][0], "Unique");
  d.JacquardFabricKind = 0;

  // Closing after the card was applied asks once about the card.
  d.FinalWeaveApplied = true;
  ui.Questions.clear();
  ui.DefaultAnswer = TAnswer::No;
  f->parentWidget()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ui.Questions.size(), 1u);
  EXPECT_FALSE(JacquardForm);
}
