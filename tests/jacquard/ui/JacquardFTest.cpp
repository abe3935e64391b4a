/*
 * Drives the point-paper window by calling the mouse handlers of its drawing views with cell
 * coordinates, then reads the outcome from the shared document, the views' bitmaps and the
 * recorded status text. The base fixture owns the data module, the design and the window; a
 * derived one also opens a weave library in a temporary folder and generates a card. A design of a
 * test's own has to be in the document before Open, which otherwise makes one. Ribbon switches
 * come from a fake main window, whose map the tests may write directly.
 */
#include "jacquard/ui/JacquardF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMimeData>
#include <filesystem>
#include <map>
#include <string>

#include "../JacquardFixture.h"
#include "dobby/DrawDown.h"
#include "document/MainWindowHooks.h"
#include "document/DataSet.h"
#include "imaging/DibImage.h"
#include "jacquard/JacquardDesign.h"
#include "jacquard/WeaveCells.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/SelvedgeGrid.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// The main window as the point-paper window sees it: checked actions and the status text.
struct TFakeMainWindow : IMainWindowHooks {
  // std::less<> lets find take the string_view as it is, without building a string for each
  // lookup.
  std::map<std::string, bool, std::less<>> Checked;
  std::string Status;
  void SetStatusText(int panel, const std::string& text) override {
    if (panel == 1) Status = text;
  }
  void SetActionChecked(std::string_view action, bool checked) override { Checked[std::string(action)] = checked; }
  bool ActionChecked(std::string_view action) const override {
    auto it = Checked.find(action);
    return it != Checked.end() && it->second;
  }
};

// Member order matters: the design is built on the data module and the window on both, so they are
// destroyed in reverse. TearDown closes the window while the user interface and the hooks are
// still installed.
class JacquardFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetUserInterface(&ui_);
    SetMainWindowHooks(&hooks_);
  }
  void TearDown() override {
    form_.reset();
    SetMainWindowHooks(nullptr);
    SetUserInterface(nullptr);
  }
  TFabricDocument& Doc() { return dm_.Doc(); }
  // The size applies only when the document has no design yet. Events are processed before
  // LayoutViews so that the views are laid out for the window as shown. The reference is good
  // until the form is reset or Open is called again.
  TJacquardFrom& Open(int w = 40, int h = 30) {
    if (!Doc().DesignImage) jacfix::Design(Doc(), w, h, 4, {0, 1});
    form_ = std::make_unique<TJacquardFrom>(dm_, &design_);
    form_->resize(1200, 800);
    form_->show();
    QApplication::processEvents();
    form_->LayoutViews();
    return *form_;
  }
  std::uint8_t WeftByte(int line, int c) { return Doc().DesignPickStrip->GetByte(c, Doc().DesignPickStrip->Height() - 1 - line); }

  TScriptedUserInterface ui_;
  TFakeMainWindow hooks_;
  TDM dm_{std::make_unique<TFabricDocument>(5)};
  TJacquardDesign design_{dm_};
  std::unique_ptr<TJacquardFrom> form_;
};

TEST_F(JacquardFormTest, OpeningChecksTheViewSwitchesAndTheKind) {
  Doc().JacquardFabricKind = 1;
  Open();
  for (auto name : {"ActShowLisage", "Actshowfinalweave", "ActShowMEC", "ActComplexe"})
    EXPECT_TRUE(hooks_.ActionChecked(name)) << name;
  EXPECT_TRUE(form_->ColorWindow()->isVisible());
  EXPECT_NE(form_->LeftSplitter(), nullptr);
  EXPECT_NE(form_->RightSplitter(), nullptr);
}

TEST_F(JacquardFormTest, DraggingDownTheDensityColumnPaintsItAndTheReleaseEndsTheDrag) {
  TJacquardFrom& f = Open();
  TDrawDown* weft = f.ZEchLatWeft();
  weft->OnImageMouseDown(weft, Qt::LeftButton, {}, 10, 0, false, false);
  // The pointer wanders into the lat columns: the drag stays in column 10.
  for (int line = 1; line < 4; ++line) weft->OnImageMouseMove(weft, {}, 2, line, false, false);
  weft->OnImageMouseUp(weft, Qt::LeftButton, {}, 2, 3, false, false);
  weft->OnImageMouseMove(weft, {}, 2, 5, false, false);
  for (int line = 0; line < 4; ++line) EXPECT_EQ(WeftByte(line, 10), 230) << line;
  for (int line = 0; line < 6; ++line) EXPECT_EQ(WeftByte(line, 2), 255) << line;
  EXPECT_NE(hooks_.Status.find("Coup : 6"), std::string::npos) << hooks_.Status;
  weft->OnImageMouseLeave(weft);
  EXPECT_EQ(hooks_.Status, "");
}

TEST_F(JacquardFormTest, ReplicationOnTheRibbonCopiesALinesLatsToItsClass) {
  TJacquardFrom& f = Open(8, 4);
  Doc().JacquardWeftLayers = 3;
  Doc().DesignPickPatternNumbers = {0, 1, 0, 1};  // map rows, top-down
  Doc().DesignEndPatternNumbers.assign(8, 0);
  dm_.CurrentWeftColour = 2;
  TDrawDown* weft = f.ZEchLatWeft();
  weft->OnImageMouseDown(weft, Qt::LeftButton, {}, 2, 0, false, false);
  weft->OnImageMouseUp(weft, Qt::LeftButton, {}, 2, 0, false, false);
  EXPECT_EQ(WeftByte(0, 2), 202);
  EXPECT_EQ(WeftByte(2, 2), 255) << "replication is off";
  hooks_.Checked["ActAutoSequence"] = true;
  weft->OnImageMouseDown(weft, Qt::LeftButton, {}, 2, 1, false, false);
  weft->OnImageMouseUp(weft, Qt::LeftButton, {}, 2, 1, false, false);
  EXPECT_EQ(WeftByte(3, 2), 202) << "line 3 shares line 1's class";
  EXPECT_EQ(Doc().LatTable[3][2], 2);
  // A Ctrl repeat is refused while replicating.
  weft->OnImageMouseDown(weft, Qt::LeftButton, Qt::ControlModifier, 0, 1, false, false);
  ASSERT_FALSE(ui_.Messages.empty());
  EXPECT_EQ(ui_.Messages.back(), PointPaperMessage("IDS_2"));
}

TEST_F(JacquardFormTest, ColourUseAndTowelColumnsWidenThePatternViews) {
  jacfix::Design(Doc(), 40, 30, 4, {0, 1});
  Doc().WarpColourUsageMap = jacfix::Map8(40, 4, 16, 4);
  Doc().WeftColourUsageMap = jacfix::Map8(4, 30, 16, 4);
  Doc().TowelMode = true;
  Doc().TowelLayerImage = jacfix::Map8(2, 30, 256, 255);
  TJacquardFrom& f = Open();
  EXPECT_EQ(f.ZEchLatWarp()->Row(), 10);
  EXPECT_EQ(f.ZEchLatWeft()->Column(), 15);
  hooks_.Checked["ActShowColorUsedInWarp"] = true;
  hooks_.Checked["ActShowColorUsedInWeft"] = true;
  // Writing the fake's map tells the window nothing, so the views need a new layout. Each pattern
  // view grows by five for the four colours: the warp view from 10 rows to 15, the weft view from
  // 15 columns to 20.
  f.LayoutViews();
  EXPECT_EQ(f.ZEchLatWarp()->Row(), 15);
  EXPECT_EQ(f.ZEchLatWeft()->Column(), 20);
  EXPECT_EQ(f.ZEchLatWarp()->Bitmap().pixel(0, 10), 0xFFBFBFBFu);
  // Alt on a lat slot marks its pile end and leaves the strip.
  TDrawDown* weft = f.ZEchLatWeft();
  weft->OnImageMouseDown(weft, Qt::LeftButton, Qt::AltModifier, 1, 4, false, false);
  ASSERT_GT(Doc().TowelLayerRows.size(), 4u);
  EXPECT_EQ(Doc().TowelLayerRows[4][1], 1);
  EXPECT_EQ(WeftByte(4, 1), 201);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(f.PanelMiddle()->grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-towel-colour-use.png"));
}


const std::vector<std::string> CardSatin = {"1101", "0111", "1110", "1011"};

// Picks count from the bottom, so in the 16-row card pick 0 is row 15.
std::uint8_t CardAt(const TFabricDocument& d, int x, int p) { return d.FinalWeaveMap->GetByte(x, d.FinalWeaveMap->Height() - 1 - p); }

// A damask card of the 24 x 16 satin design, with a weave library on disk.
class JacquardCardTest : public JacquardFormTest {
protected:
  // The base comes first so that a failure to open the database can be reported through ui_. The
  // folder name holds a new GUID, which keeps runs from sharing a library. The design and card
  // exist before Open, so Open keeps them.
  void SetUp() override {
    JacquardFormTest::SetUp();
    dir_ = PrivateTempFolder() + "jaccard-" + NewGuidText() + "/";
    ForceDirectories(dir_ + "db");
    ASSERT_TRUE(dm_.OpenDatabase(dir_ + "db")) << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
    jacfix::Design(Doc(), 24, 16, 1);
    Doc().JacquardCellWeaves[0][0][0] = jacfix::Weave(CardSatin);
    design_.GenerateCarton(false, true);
    ASSERT_TRUE(Doc().FinalWeaveMap && Doc().FinalWeaveMap->Allocated());
  }
  void TearDown() override {
    JacquardFormTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // The first row gives the width, so the list must not be empty and no row may be longer than the
  // first. The character 0 becomes byte 0, any other 255.
  TBytes Picture(const std::vector<std::string>& rows) {
    TZDataBitMap w;
    AllocateWeave(w, int(rows[0].size()), int(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x) w.Rows()[y][x] = rows[y][x] == '0' ? 0 : 255;
    return WeavePictureBytes(w);
  }
  // The Yes is ready in case saving asks a question; clearing the answers afterwards keeps an
  // unused one from answering a later question in the test.
  void Store(const std::string& name, const std::vector<std::string>& rows) {
    TZDataBitMap w;
    LoadWeavePicture(Picture(rows), -1, -1, w);
    ui_.Answers.assign(1, TAnswer::Yes);
    ASSERT_TRUE(TWeaveLibrary(dm_.Tables().WeaveTable).Save(name, w));
    ui_.Answers.clear();
  }
  std::string dir_;
};

TEST_F(JacquardCardTest, CorrectionsRecolourTheCellAndReachTheFabric) {
  TJacquardFrom& f = Open();
  ASSERT_FALSE(f.PanelArmure()->isHidden());
  TDrawDown* card = f.ZArmure();
  ASSERT_GE(card->Column(), 4);
  // Only a weft-up cell can show the change to warp up, so the first one on pick 0 is looked for.
  // With the satin's row 1011 as pick 0 that is end 0.
  int x = 0;
  while (CardAt(Doc(), x, 0) != CardWeftUp) ++x;
  // Locked at start.
  card->OnImageMouseDown(card, Qt::LeftButton, {}, x, 0, false, false);
  card->OnImageMouseUp(card, Qt::LeftButton, {}, x, 0, false, false);
  EXPECT_EQ(CardAt(Doc(), x, 0), CardWeftUp);
  f.ActLockWeave()->setChecked(false);
  card->OnImageMouseDown(card, Qt::LeftButton, {}, x, 0, false, false);
  EXPECT_EQ(CardAt(Doc(), x, 0), CardWarpUp);
  // The bitmap has one pixel per cell and pick 0 on its bottom row, hence height - 1 below.
  const QImage& cells = card->Bitmap();
  EXPECT_EQ(cells.pixel(x, cells.height() - 1), 0xFFFF0000u) << "warp up shows red at once";
  // Dragging on with the button held paints the next cells too.
  card->OnImageMouseMove(card, {}, x + 1, 1, false, false);
  card->OnImageMouseUp(card, Qt::LeftButton, {}, x + 1, 1, false, false);
  EXPECT_EQ(CardAt(Doc(), x + 1, 1), CardWarpUp);
  // In yarn colours a warp-up cell shows its end's warp colour.
  f.ActShowJacquardInColor()->setChecked(true);
  EXPECT_EQ(cells.pixel(x, cells.height() - 1),
            CardCellArgb(Doc(), f.CardLook(), x, 0));
  f.ActShowJacquardInColor()->setChecked(false);
  // Agrees to the question asked when the card is applied. The fabric's matrix is indexed by pick,
  // then end, with 0 for warp up, so both painted cells must arrive as 0.
  ui_.Answers = {TAnswer::Yes};
  design_.ApplyFinalWeaveToFabric();
  EXPECT_EQ(Doc().WeaveMatrix[0][std::size_t(x)], 0);
  EXPECT_EQ(Doc().WeaveMatrix[1][std::size_t(x + 1)], 0);
  // Ctrl-release on the card doubles its zoom.
  card->OnImageMouseUp(card, Qt::LeftButton, Qt::ControlModifier, 2, 2, false, false);
  EXPECT_EQ(f.CartonZoom(), 20);
}

TEST_F(JacquardCardTest, StripPressesEditTheirCodesAndShowThem) {
  TJacquardFrom& f = Open();
  TDrawDown* picks = f.ZCarton();
  picks->OnImageMouseDown(picks, Qt::LeftButton, {}, 3, 2, false, false);
  picks->OnImageMouseUp(picks, Qt::LeftButton, {}, 3, 2, false, false);
  EXPECT_EQ(jacfix::PickStrip(Doc(), 2, 3), 32);
  picks->OnImageMouseMove(picks, {}, 3, 2, false, false);
  EXPECT_EQ(hooks_.Status, "Duite : 3 regulateur actif");
  TDrawDown* ends = f.ZRentrage();
  dm_.CurrentWarpColour = 3;
  ends->OnImageMouseDown(ends, Qt::LeftButton, {}, 1, 0, false, false);
  ends->OnImageMouseUp(ends, Qt::LeftButton, {}, 1, 0, false, false);
  EXPECT_EQ(Doc().FinalWeaveEndStrip->GetByte(1, 1), 3);
  // Ctrl on end 1 makes ends 0 and 1 the repeat: end 2 takes end 0's code and end 3 takes end 1's.
  ends->OnImageMouseDown(ends, Qt::LeftButton, Qt::ControlModifier, 1, 0, false, false);
  EXPECT_EQ(Doc().FinalWeaveEndStrip->GetByte(3, 0), 3) << "end 3 repeats end 1";
  EXPECT_EQ(Doc().FinalWeaveEndStrip->GetByte(2, 0), Doc().FinalWeaveEndStrip->GetByte(0, 0));
}

TEST_F(JacquardCardTest, SelvedgeWeavesFillRowsFollowTheCardAndGoAllAtOnce) {
  // Every line weaves selvedge weave 2 (code 232).
  for (int r = 0; r < 16; ++r) Doc().DesignPickStrip->SetByte(11, r, 232);
  TJacquardFrom& f = Open();
  TSelvedgeGrid* grid = f.LisiereGrid();
  const TBytes twill = Picture({"0111", "1011", "1101", "1110"});
  // Grid rows count from one and the weaves from zero: row 3 fills SelvedgeWeaves[2], the one code
  // 232 selects. With a null picture, as below, the last argument is the row to copy from.
  f.DropSelvedgeWeave(3, &twill, 0);
  ASSERT_TRUE(WeaveInUse(Doc().SelvedgeWeaves[2]));
  EXPECT_FALSE(grid->Thumbnails[2].isNull());
  EXPECT_FALSE(WeaveInUse(Doc().SelvedgeWeaves[0]));
  // Row 3 onto row 3 changes nothing; onto row 5 it copies.
  f.DropSelvedgeWeave(3, nullptr, 3);
  f.DropSelvedgeWeave(5, nullptr, 3);
  ASSERT_TRUE(WeaveInUse(Doc().SelvedgeWeaves[4]));
  EXPECT_EQ(Doc().SelvedgeWeaves[4]->GetByte(0, 0), 0);
  // The next generation makes the selvedge map and shows it beside the card.
  design_.GenerateCarton(true, true);
  ASSERT_TRUE(Doc().FinalSelvedgeMap && Doc().FinalSelvedgeMap->Allocated());
  EXPECT_FALSE(f.ZLisieres()->isHidden());
  const std::uint8_t before = Doc().FinalSelvedgeMap->GetByte(0, 15);
  // Inverting the weave changes the map at once.
  f.SetPopupSelvedgeRow(3);
  f.ActInvertWeaveLisiere()->trigger();
  // The cast is needed because ~ works on int: for a byte of 255 it gives -256, and only the low
  // byte, 0, can equal what the map holds.
  EXPECT_EQ(Doc().FinalSelvedgeMap->GetByte(0, 15), std::uint8_t(~before));
  // A name the library no longer has changes nothing.
  Store("Toile", {"01", "10"});
  ui_.Messages.clear();
  // Row 3 is still the chosen row. The unknown name returns false with one message and leaves the
  // 4-wide twill; Toile then replaces it with a 2-wide weave.
  EXPECT_FALSE(f.AssignSelvedgeWeaveByName("Serge disparue"));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], "L'armure Serge disparue n'existe plus dans la bibliothèque !");
  EXPECT_EQ(Doc().SelvedgeWeaves[2]->GetWidth(), 4);
  EXPECT_TRUE(f.AssignSelvedgeWeaveByName("Toile"));
  EXPECT_EQ(Doc().SelvedgeWeaves[2]->GetWidth(), 2);
  // The editor's weave comes back into the row.
  f.EditWeave = [](std::unique_ptr<TZDataBitMap> w, std::string&) {
    EXPECT_EQ(w->Width(), 2);
    auto edited = std::make_unique<TZDataBitMap>();
    AllocateWeave(*edited, 3, 1, 0);
    return edited;
  };
  f.ActModifWeaveLisiere()->trigger();
  EXPECT_EQ(Doc().SelvedgeWeaves[2]->GetWidth(), 3);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(f.grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-selvedges.png"));
  // Delete all: every row empty, the action off, the map and its view gone.
  ASSERT_TRUE(f.ActDeleteAllSelvedges()->isEnabled());
  f.ActDeleteAllSelvedges()->trigger();
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(grid->Thumbnails[std::size_t(k)].isNull()) << k;
  EXPECT_FALSE(f.ActDeleteAllSelvedges()->isEnabled());
  // The map object stays and only its storage is gone, so code that reads the map has to check
  // Allocated() as well as the pointer.
  EXPECT_FALSE(Doc().FinalSelvedgeMap->Allocated());
  EXPECT_TRUE(f.ZLisieres()->isHidden());
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(f.grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-card.png"));
}

}  // namespace
