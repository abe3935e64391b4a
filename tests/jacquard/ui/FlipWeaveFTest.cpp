// The weave editor offscreen: the caller's exchange, painting, selection and
// clipboard, injection into the dobby fabric, picture import and export,
// the library lists and the multi-layer grid, with scripted answers.
#include "platform/Translation.h"
#include "jacquard/ui/FlipWeaveF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "../../support/LayerButtonGlyphs.h"
#include "document/DM.h"
#include "document/DataSet.h"
#include "document/FabricDocument.h"
#include "imaging/ZDataBitMap.h"
#include "imaging/zview/ui/ZGraphProperties.h"
#include "imaging/zview/ui/ZImageBox.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/LayerGrid.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace fs = std::filesystem;

namespace {

// Rows from the top: '0' warp up, anything else weft up.
std::unique_ptr<TZDataBitMap> FlipTestWeave(const std::vector<std::string>& rows) {
  // Returned as an owning pointer because the editor takes its exchange weave over. The list must
  // not be empty, and its first row sets the width.
  auto w = std::make_unique<TZDataBitMap>();
  AllocateWeave(*w, int(rows[0].size()), int(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) w->Rows()[y][x] = rows[y][x] == '0' ? 0 : 255;
  return w;
}

// Any value but 0 reads as '1'. That suits plain weaves; the multi-layer result holds yarn codes,
// so tests look at its cells directly.
std::vector<std::string> FlipTestRows(const TZDataBitMap& w) {
  std::vector<std::string> rows;
  for (int y = 0; y < w.Height(); ++y) {
    std::string s;
    for (int x = 0; x < w.Width(); ++x) s += w.Rows()[std::size_t(y)][x] == 0 ? '0' : '1';
    rows.push_back(s);
  }
  return rows;
}

}  // namespace

// Gives each test its own temporary folder with a database, and scripted answers in place of
// dialogs. Tests open the editor through Open, except where a mode must be set before the form is
// shown.
class FlipWeaveForm : public ::testing::Test {
protected:
  void SetUp() override {
    // Registered before the database is opened, so that a failure there ends up in ui_.Messages
    // and can be printed by the assertion below.
    SetUserInterface(&ui_);
    // A new GUID in the name keeps runs side by side from sharing a database.
    dir_ = PrivateTempFolder() + "flipweave-" + NewGuidText() + "/";
    ForceDirectories(dir_ + "db");
    dm_ = std::make_unique<TDM>(std::make_unique<TFabricDocument>(3));
    ASSERT_TRUE(dm_->OpenDatabase(dir_ + "db")) << (ui_.Messages.empty() ? "" : ui_.Messages[0]);
  }
  void TearDown() override {
    // The form holds a reference to the data module, so it must go first. The folder is removed
    // last, once the database in it has been released.
    form_.reset();
    dm_.reset();
    SetUserInterface(nullptr);
    fs::remove_all(dir_);
  }
  TFlipWeaveForm& Open(std::unique_ptr<TZDataBitMap> exchange) {
    // The new form is built before the old one is destroyed, so a reference from an earlier Open
    // is dead once this line is done. The events are then handled, which gives the views their
    // size before the mouse helper uses it.
    form_ = std::make_unique<TFlipWeaveForm>(*dm_, std::move(exchange));
    form_->show();
    QApplication::processEvents();
    return *form_;
  }
  void Trigger(const char* name) {
    QAction* a = form_->Action(name);
    ASSERT_NE(a, nullptr) << name;
    // The enabled state is refreshed by hand, so an action is tested as it stands now. Triggering
    // a disabled action would do nothing, and the test would fail later for a reason hard to see.
    form_->UpdateActions();
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  // Mouse on the editing view at cell centres.
  void Mouse(TZImageBox& box, QEvent::Type type, double cx, double cy, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* port = box.viewport();
    // Adding 0.5 aims at the middle of the cell. The conversion goes through the view's own zoom
    // and scroll, so tests can give cells and need not know the scale.
    QPoint p(int(std::lround(box.Image().Izc().BitmapToParentX(cx + 0.5))),
             int(std::lround(box.Image().Izc().BitmapToParentY(cy + 0.5))));
    QMouseEvent e(type, QPointF(p), QPointF(port->mapToGlobal(p)), button, held, Qt::NoModifier);
    // Sent directly rather than posted, so the editor has dealt with the event when this returns.
    // The caller gives the buttons held as they are after the event, so a release passes none.
    QApplication::sendEvent(port, &e);
  }
  void Select(int left, int top, int right, int bottom) {
    if (!form_->Action("ActSelect")->isChecked()) form_->Action("ActSelect")->trigger();
    // Right and bottom are one past the last cell here: 0, 0, 2, 2 selects a 2 x 2 block. The
    // form's SelRight and SelBottom name the last cell itself.
    form_->SelectionLayer().SetSelectionRect(TRect{left, top, right, bottom});
  }
  void StoreWeave(const std::string& name, const std::vector<std::string>& rows) {
    TWeaveLibrary lib(dm_->Tables().WeaveTable);
    // One Yes is queued in case the library asks before writing. It is cleared afterwards, or an
    // unused answer would go to the next question of the test.
    ui_.Answers.assign(1, TAnswer::Yes);
    ASSERT_TRUE(lib.Save(name, *FlipTestWeave(rows)));
    ui_.Answers.clear();
  }
  TScriptedUserInterface ui_;
  std::string dir_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TFlipWeaveForm> form_;
};

TEST_F(FlipWeaveForm, OpensOnTheCallersWeaveOrOnAOneCellMasse) {
  auto& f = Open(FlipTestWeave({"010", "110"}));
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"010", "110"}));
  // Cadres counts the ends and Duites the picks: three columns, two rows.
  EXPECT_EQ(f.findChild<QSpinBox*>("NBCadresEdit")->value(), 3);
  EXPECT_EQ(f.findChild<QSpinBox*>("NBDuitesEdit")->value(), 2);
  // The view shows the editor's own weave and not a copy, so a painted cell needs no transfer.
  EXPECT_EQ(f.EditView().GetBitmap(), &f.Weave());
  EXPECT_EQ(f.EditView().Image().ScaleX(), 10);
  EXPECT_FALSE(f.Action("ActUndo")->isEnabled());

  auto& g = Open(nullptr);
  EXPECT_EQ(FlipTestRows(g.Weave()), (std::vector<std::string>{"0"}));
  // The ring already holds the opening state. One retained state means there is nothing to undo.
  EXPECT_EQ(g.UndoRing().Retained(), 1);
}

TEST_F(FlipWeaveForm, LeftDragAcrossFourCellsPaintsFourAndLeavesOneUndoStep) {
  auto& f = Open(FlipTestWeave({"111111", "111111"}));
  TZImageBox& box = f.EditView();
  Mouse(box, QEvent::MouseButtonPress, 1, 0, Qt::LeftButton, Qt::LeftButton);
  // The moves carry no button of their own, only the held left one, and that is what makes them
  // part of the drag.
  for (int x = 2; x <= 4; ++x) Mouse(box, QEvent::MouseMove, x, 0, Qt::NoButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, 4, 0, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"100001", "111111"}));
  // Positions count from 1, and picks from the bottom: column 4 is X 5, and the top row of two is
  // Y 2.
  EXPECT_EQ(f.PositionText().toStdString(), "X : 5 | Y : 2");
  // With the button released there is no last cell, so the next stroke starts afresh.
  EXPECT_EQ(f.LastCellX, -1);
  // A right button clears again.
  Mouse(box, QEvent::MouseButtonPress, 1, 0, Qt::RightButton, Qt::RightButton);
  Mouse(box, QEvent::MouseButtonRelease, 1, 0, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"110001", "111111"}));
  // The first undo takes back the single cleared cell and the second takes back the whole drag of
  // four cells. A drag is one step, however many cells it covers.
  f.UndoRing().Undo();
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"100001", "111111"}));
  EXPECT_TRUE(f.Action("ActRedo")->isEnabled());
  f.UndoRing().Undo();
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"111111", "111111"}));
  EXPECT_FALSE(f.Action("ActUndo")->isEnabled());
  // Outside the weave nothing is painted.
  Mouse(box, QEvent::MouseButtonPress, 8, 5, Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, 8, 5, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"111111", "111111"}));
}

TEST_F(FlipWeaveForm, SelectionDrawnWithTheMouseSnapsToCellsAndStopsPainting) {
  auto& f = Open(FlipTestWeave({"1111", "1111", "1111"}));
  f.Action("ActSelect")->trigger();
  TZImageBox& box = f.EditView();
  // A rectangle clicked from inside cell (1, 0) to inside cell (2, 1).
  Mouse(box, QEvent::MouseButtonPress, 1, 0, Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, 1, 0, Qt::LeftButton, Qt::NoButton);
  // No button is held: the rectangle is drawn with two separate clicks, and the pointer moves
  // freely between them.
  Mouse(box, QEvent::MouseMove, 2, 1, Qt::NoButton, Qt::NoButton);
  Mouse(box, QEvent::MouseButtonPress, 2, 1, Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, 2, 1, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(f.SelectionLayer().HasRect());
  // These bounds are cell indices with both ends included, so the rectangle covers ends 1 to 2 and
  // rows 0 to 1.
  EXPECT_EQ(f.SelLeft, 1);
  EXPECT_EQ(f.SelTop, 0);
  EXPECT_EQ(f.SelRight, 2);
  EXPECT_EQ(f.SelBottom, 1);
  // The same clicks would have painted cells outside selection mode.
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"1111", "1111", "1111"}));
  f.UpdateActions();
  EXPECT_TRUE(f.Action("ActCopy")->isEnabled());
  // Nothing has been copied yet, so paste stays off although there is a selection to paste into.
  EXPECT_FALSE(f.Action("ActPaste")->isEnabled());
  QApplication::processEvents();
  EXPECT_GE(ShownLayerButtons(box), 2);
  EXPECT_EQ(LayerButtonsWithoutGlyph(box), "");
  // The layer's property dialog is among its commands.
  InstallMarkerProperties();
  TZComponent command;
  // The layer reads the command from the Tag of its sender, as the command number times 256. A
  // bare component can therefore stand in for a menu item.
  command.Tag = scProperties * 256;
  f.SelectionLayer().CommandClick(&command);
  auto* props = dynamic_cast<TfrmGraphProperties*>(f.SelectionLayer().PropertiesForm());
  ASSERT_NE(props, nullptr);
  props->Cancel();
  // The test closes and deletes the dialog itself, before the selection is switched off and the
  // form goes away.
  delete props;
  // Off: the whole weave again.
  f.Action("ActSelect")->trigger();
  f.UpdateActions();
  // With no selection the bounds cover the whole 4 x 3 weave, but copy is disabled, as it asks for
  // a drawn rectangle.
  EXPECT_EQ(f.SelRight, 3);
  EXPECT_EQ(f.SelBottom, 2);
  EXPECT_FALSE(f.Action("ActCopy")->isEnabled());
}

// Copies a 2 x 2 toile and pastes it over a 5 x 3 selection. Yes to both questions tiles it over
// the whole area, cut off at the right and bottom edges; No to both places it once, at the top
// left corner.
TEST_F(FlipWeaveForm, PasteTilesOrFillsByTheAnswersAndKeepsToExistingRows) {
  struct {
    std::vector<TAnswer> answers;
    std::vector<std::string> rows;
  } cases[] = {
      {{TAnswer::Yes, TAnswer::Yes}, {"01010", "10101", "01010"}},
      {{TAnswer::No, TAnswer::No}, {"01111", "10111", "11111"}},
  };
  for (auto& c : cases) {
    // Each case starts with a new form, so the second does not depend on what the first one
    // pasted.
    auto& f = Open(FlipTestWeave({"01111", "10111", "11111"}));
    Select(0, 0, 2, 2);
    Trigger("ActCopy");
    Select(0, 0, 5, 3);
    ui_.Answers.assign(c.answers.begin(), c.answers.end());
    // Emptied per case, because the scripted interface outlives the form and the count of two
    // below would otherwise add up.
    ui_.Questions.clear();
    Trigger("ActPaste");
    EXPECT_EQ(FlipTestRows(f.Weave()), c.rows);
    ASSERT_EQ(ui_.Questions.size(), 2u);
    // The width is asked before the height, so the first queued answer decides the spread across
    // and the second the spread down.
    EXPECT_EQ(ui_.Questions[0].text, "Etendre l' armure sur toute la largeur?");
    EXPECT_EQ(ui_.Questions[1].text, "Etendre l' armure sur toute la hauteur?");
    f.UndoRing().Undo();
    EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"01111", "10111", "11111"}));
  }
  // A selection past the bottom pastes into the rows that exist.
  auto& f = Open(FlipTestWeave({"0111", "1111", "1111"}));
  // Copies a single raised cell, so the pasted area shows as a block of zeros.
  Select(0, 0, 1, 1);
  Trigger("ActCopy");
  // The bottom edge lies at 9 but the weave has three rows, so only rows 1 and 2 receive cells, in
  // columns 2 and 3.
  Select(2, 1, 4, 9);
  ui_.Answers.assign({TAnswer::Yes, TAnswer::Yes});
  Trigger("ActPaste");
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"0111", "1100", "1100"}));
  // Crop keeps the clipboard and starts from the selection.
  Select(1, 1, 4, 3);
  Trigger("ActCrop");
  // Columns 1 to 3 of "1100" are "100". The spin box has to follow the new width, and the
  // selection is dropped, as its rectangle belonged to the old weave.
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"100", "100"}));
  EXPECT_EQ(f.findChild<QSpinBox*>("NBCadresEdit")->value(), 3);
  EXPECT_FALSE(f.SelectionLayer().HasRect());
}

TEST_F(FlipWeaveForm, TransformsEditTheWeaveWithUndoAndNewWeavesRestartTheHistory) {
  auto& f = Open(FlipTestWeave({"011", "111"}));
  Trigger("ActInvert");
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"100", "000"}));
  Trigger("ActRotate90");
  EXPECT_EQ(f.Weave().Width(), 2);
  // The turn makes 3 x 2 into 2 x 3, and the boxes follow the new size.
  EXPECT_EQ(f.findChild<QSpinBox*>("NBDuitesEdit")->value(), 3);
  f.UndoRing().Undo();
  // The second of two undos, one for the turn and one for the inversion. The first must bring back
  // the old size as well as the cells.
  f.UndoRing().Undo();
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"011", "111"}));
  Trigger("ActNewFond");
  // The new weave is one weft-up cell. It cannot be undone: the history starts again from it.
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"1"}));
  EXPECT_FALSE(f.Action("ActUndo")->isEnabled());
}

TEST_F(FlipWeaveForm, OkHandsTheWeaveBackCancelHandsNothingAndMultiLayerWithoutResultKeepsTheCallers) {
  {
    auto& f = Open(FlipTestWeave({"01", "11"}));
    Trigger("ActInvert");
    f.OkButton()->click();
    // Takes the result out of the form. It is there after OK and null after Cancel, so a caller
    // has to check it before use.
    auto back = f.TakeExchangeWeave();
    ASSERT_TRUE(back);
    EXPECT_EQ(FlipTestRows(*back), (std::vector<std::string>{"10", "00"}));
  }
  {
    auto& f = Open(FlipTestWeave({"01", "11"}));
    f.findChild<QPushButton*>("CancelBtn")->click();
    EXPECT_FALSE(f.TakeExchangeWeave());
  }
  {
    auto& f = Open(FlipTestWeave({"01", "11"}));
    // In this mode OK hands back the composed result. None was composed here, so the caller's
    // weave comes back as it was, without the inversion made in the editor.
    f.MultiLayerMode = true;
    Trigger("ActInvert");
    f.OkButton()->click();
    auto back = f.TakeExchangeWeave();
    ASSERT_TRUE(back);
    EXPECT_EQ(FlipTestRows(*back), (std::vector<std::string>{"01", "11"}));
  }
  {
    // The name typed stays for the next editor.
    auto& f = Open(nullptr);
    f.findChild<QComboBox*>("WeaveNameEdit")->setEditText("Serge 3");
    f.OkButton()->click();
    // The name is kept outside the form. That is why an editor opened later shows it, and also why
    // it can reach from one test into another.
    EXPECT_EQ(LastWeaveName(), "Serge 3");
    auto& g = Open(nullptr);
    EXPECT_EQ(g.findChild<QComboBox*>("WeaveNameEdit")->currentText().toStdString(), "Serge 3");
  }
}

TEST_F(FlipWeaveForm, InjectSetsAStraightDraftAndABottomFirstPegPlanAndUndoRestoresTheFabric) {
  const int shaftsBefore = dm_->Doc().ShaftCount;
  // A copy, not a reference, because the injection changes the document's own plan.
  const auto pegBefore = dm_->Doc().PegPlan;
  // In library mode OK waits for an injection.
  form_ = std::make_unique<TFlipWeaveForm>(*dm_, FlipTestWeave({"0111", "1011", "1101"}));
  // Set before show, which Open would not allow, so this form is built by hand. In this mode OK
  // stays disabled until the weave has been put to use.
  form_->LibraryMode = true;
  form_->show();
  QApplication::processEvents();
  auto& g = *form_;
  EXPECT_FALSE(g.OkButton()->isEnabled());
  Trigger("ActUseThisWeave");
  EXPECT_TRUE(g.OkButton()->isEnabled());
  const auto& doc = dm_->Doc();
  // Four ends give four shafts and a repeat of four, three rows give three picks, and end k is
  // drawn on shaft k.
  EXPECT_EQ(doc.ShaftCount, 4);
  EXPECT_EQ(doc.DraftingRepeat, 4);
  EXPECT_EQ(doc.PegPlanPicks, 3);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(doc.Drafting[k], k);
  // Row 0 is the bottom pick "1101": only shaft 3 raised.
  ASSERT_EQ(doc.PegPlan.size(), 3u);
  // The peg plan keeps the weave's sense, 0 for raised and 1 for lowered, but not its order: row 0
  // here is the last row of the weave.
  EXPECT_EQ(doc.PegPlan[0], (std::vector<std::uint8_t>{1, 1, 0, 1}));
  EXPECT_EQ(doc.PegPlan[1], (std::vector<std::uint8_t>{1, 0, 1, 1}));
  EXPECT_EQ(doc.PegPlan[2], (std::vector<std::uint8_t>{0, 1, 1, 1}));
  // The injection is one edit of the fabric's own undo, separate from the editor's undo ring.
  dm_->UndoEdit();
  EXPECT_EQ(dm_->Doc().ShaftCount, shaftsBefore);
  EXPECT_EQ(dm_->Doc().PegPlan, pegBefore);
  // A jacquard fabric takes no injection.
  dm_->Doc().JacquardMode = true;
  // The switch to jacquard was made behind the form's back, so the actions must be refreshed
  // before they show it.
  g.UpdateActions();
  EXPECT_FALSE(g.Action("ActUseThisWeave")->isEnabled());
  dm_->Doc().JacquardMode = false;
}

TEST_F(FlipWeaveForm, LibraryModeEnablesOkOnlyAfterASaveOrReplaceAndTheListsFollowTheTable) {
  // Stored before the form is made, so that its lists find both records when they are first
  // filled.
  StoreWeave("Serge", {"011", "101", "110"});
  StoreWeave("Toile", {"01", "10"});
  form_ = std::make_unique<TFlipWeaveForm>(*dm_, nullptr);
  form_->LibraryMode = true;
  form_->show();
  QApplication::processEvents();
  auto& f = *form_;
  EXPECT_FALSE(f.OkButton()->isEnabled());
  EXPECT_EQ(f.WeaveList().count(), 2);
  EXPECT_EQ(f.LayerWeaveList().count(), 2);
  auto* names = f.findChild<QComboBox*>("WeaveNameEdit");
  EXPECT_EQ(names->count(), 2);
  // Nothing clicked yet: opening and replacing wait for a click.
  f.UpdateActions();
  EXPECT_FALSE(f.Action("ActValidLibraryWeave")->isEnabled());
  EXPECT_FALSE(f.Action("ActSaveInDB")->isEnabled());
  // Three letters in lower case are enough to find "Toile". The search moves the table to that
  // record and the list's current row along with it.
  names->setEditText("toi");
  Trigger("ActFindWeave");
  EXPECT_EQ(dm_->Tables().WeaveTable.AsString("Name"), "Toile");
  EXPECT_EQ(f.WeaveList().currentRow(), 1);
  // A click on the first row, then a double click opens it.
  QListWidgetItem* first = f.WeaveList().item(0);
  // The signal is emitted directly, which saves finding the item on screen. The click puts the
  // record's name into the name box.
  emit f.WeaveList().itemClicked(first);
  EXPECT_EQ(names->currentText().toStdString(), "Serge");
  Trigger("ActValidLibraryWeave");
  EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"011", "101", "110"}));
  // Opening a library weave changes nothing in the library, so OK remains disabled.
  EXPECT_FALSE(f.OkButton()->isEnabled());
  // An empty name is refused before anything changes.
  names->setEditText("");
  Trigger("ActSaveAsInDB");
  // The refusal comes with its own message and writes no record, and OK is still waiting for a
  // save.
  EXPECT_EQ(ui_.Messages.back(), "Veuillez affecter un nom à l' armure");
  EXPECT_FALSE(f.OkButton()->isEnabled());
  names->setEditText("Serge inverse");
  // Inverted so that the new record differs in its cells from "Serge". Otherwise the search for an
  // identical weave further down would have two matches.
  Trigger("ActInvert");
  Trigger("ActSaveAsInDB");
  EXPECT_TRUE(f.OkButton()->isEnabled());
  // The list and the name box have both been filled again from the table, without a new form.
  EXPECT_EQ(f.WeaveList().count(), 3);
  EXPECT_EQ(names->count(), 3);
  // Find identical lands on the new record.
  names->setEditText("");
  // The name box was emptied first, so the name that appears can only come from the search by
  // cells.
  Trigger("ActFindsimilarWeave");
  EXPECT_EQ(names->currentText().toStdString(), "Serge inverse");
  // Delete after a Yes.
  emit f.WeaveList().itemClicked(f.WeaveList().item(f.WeaveList().currentRow()));
  // The row clicked is the one the search landed on, so the Yes deletes the record just saved and
  // two remain.
  ui_.Answers.assign(1, TAnswer::Yes);
  Trigger("ActDeleteWeaveFromDB");
  EXPECT_EQ(f.WeaveList().count(), 2);
}

TEST_F(FlipWeaveForm, ImportThresholdsPicturesOfEveryDepthAndRefusesAnOversizedOne) {
  // 4 x 2 greys, top row first: 0 127 128 255 / 255 128 127 0.
  const std::string pgm = dir_ + "g.pgm";
  // The greys lie on both sides of the middle: 127 must become warp up and 128 weft up. The lower
  // row is the mirror of the upper one, so a picture read upside down would fail.
  ASSERT_TRUE(WriteFileAtomic(pgm, std::string_view("P2\n4 2\n255\n0 127 128 255\n255 128 127 0\n")));
  // The same picture in 24, 8 and 1 bit. For the last one the converter has already applied a
  // threshold, so the import meets just two colours there.
  struct {
    const char* args;
    const char* file;
    std::vector<std::string> rows;
  } cases[] = {
      {"-type TrueColor", "c24.bmp", {"0011", "1100"}},
      {"-type Palette", "c8.bmp", {"0011", "1100"}},
      {"-threshold 50% -type Bilevel", "c1.bmp", {"0011", "1100"}},
  };
  auto& f = Open(nullptr);
  for (auto& c : cases) {
    const std::string out = dir_ + c.file;
    // Needs ImageMagick's convert on the path. The BMP3 prefix asks for the version 3 header
    // instead of a later one.
    const std::string cmd = "convert " + pgm + " " + c.args + " BMP3:" + out + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Answers the file dialog that the action is about to open.
    ui_.FileAnswers.assign(1, out);
    Trigger("ActOpenFromBMP");
    EXPECT_EQ(FlipTestRows(f.Weave()), c.rows) << c.file;
    EXPECT_EQ(f.findChild<QSpinBox*>("NBCadresEdit")->value(), 4);
    // An import starts the history again, so one state is retained even after the second and third
    // picture.
    EXPECT_EQ(f.UndoRing().Retained(), 1);
  }
  EXPECT_EQ(ui_.FileDialogs.back().Title, "Ouvrir une armure");
  EXPECT_EQ(ui_.FileDialogs.back().Filter, "Windows Bitmap|*.bmp");
  // Too wide, and not a picture at all: a message, and the weave stays.
  const std::string wide = dir_ + "wide.bmp";
  // One end more than the 10000 a weave may have on a side.
  ASSERT_EQ(std::system(("convert -size 10001x1 xc:white BMP3:" + wide).c_str()), 0);
  // Starts with the right two letters, so the file must be refused for what follows them.
  ASSERT_TRUE(WriteFileAtomic(dir_ + "junk.bmp", std::string_view("BM not a picture")));
  for (const std::string& bad : {wide, dir_ + "junk.bmp"}) {
    ui_.Messages.clear();
    ui_.FileAnswers.assign(1, bad);
    Trigger("ActOpenFromBMP");
    ASSERT_EQ(ui_.Messages.size(), 1u) << bad;
    EXPECT_NE(ui_.Messages[0].find("Cette image ne peut pas devenir une armure"), std::string::npos);
    // The weave is still the one from the last good import, so a failed read must not touch it
    // before the picture has been accepted.
    EXPECT_EQ(FlipTestRows(f.Weave()), (std::vector<std::string>{"0011", "1100"}));
  }
}

TEST_F(FlipWeaveForm, ExportWritesTheWeavePictureAndAFailedExportKeepsTheOldFile) {
  auto& f = Open(FlipTestWeave({"01", "11"}));
  const std::string path = dir_ + "w.bmp";
  ui_.FileAnswers.assign(1, path);
  Trigger("ActExport");
  auto bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes);
  // The file must hold exactly what the library stores for this weave, so the two formats cannot
  // drift apart.
  EXPECT_EQ(*bytes, WeavePictureBytes(f.Weave()));
  // The picture read back by a real library: pick 1 (bottom) first.
  EXPECT_EQ((*bytes)[1078], 255);
  // Two ends take a 4-byte stride, so the second stored row starts at 1078 + 4. It is the top row
  // "01", whose first cell is raised.
  EXPECT_EQ((*bytes)[1078 + 4], 0);
  // Read-only, so that the next export to the same path cannot replace the file.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Changes the cells, so that a write that did get through would show in the bytes.
  Trigger("ActInvert");
  ui_.FileAnswers.assign(1, path);
  ui_.Messages.clear();
  Trigger("ActExport");
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_NE(ui_.Messages[0].find("le fichier précédent est intact"), std::string::npos);
  EXPECT_EQ(*ReadFileBytes(path), *bytes);
  ::chmod(path.c_str(), 0644);
}

TEST_F(FlipWeaveForm, TileDropFillsABaseWeaveAndComposesAndTheGridReadsFromTheBottom) {
  StoreWeave("Toile", {"01", "10"});
  auto& f = Open(nullptr);
  f.findChild<QTabWidget*>()->setCurrentIndex(1);
  // The last two arguments are the yarn counts: one warp yarn and two weft yarns.
  f.SetLayerCounts(0, 1, 2);
  QApplication::processEvents();
  TLayerGridWidget& grid = f.LayerGrid();
  // One header row and one row for each weft yarn. Weft yarns are numbered from the bottom, so
  // grid row 1 is yarn 2 and grid row 2 is yarn 1, index 0 in the layers.
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.CellText(0, 1).toStdString(), "2");
  EXPECT_EQ(grid.CellText(0, 2).toStdString(), "1");
  EXPECT_EQ(grid.CellText(1, 0).toStdString(), "1");
  // The corner belongs to no yarn and has no hint, while a weave cell explains its right click.
  EXPECT_EQ(grid.HintAt(0, 0).toStdString(), "");
  EXPECT_NE(grid.HintAt(1, 1).toStdString().find("Click droit"), std::string::npos);

  // The tile's drag data, dropped on the bottom cell (weft yarn 0).
  QModelIndexList rows{f.LayerWeaveList().model()->index(0, 0)};
  // Builds the data a real drag of the tile would carry. The caller owns it, so one object serves
  // the drops below and is freed at the end.
  std::unique_ptr<QMimeData> data(f.LayerWeaveList().model()->mimeData(rows));
  ASSERT_TRUE(data);
  // Drops at the middle of a grid cell. The result tells whether the grid took the data.
  auto drop = [&](const QMimeData* d, int col, int row) {
    return grid.DropAt(grid.CellRect(col, row).center(), d);
  };
  EXPECT_FALSE(drop(data.get(), 0, 2));  // a header cell takes no weave
  {
    // Through the widget's own drop handling.
    const QPointF at = grid.CellRect(1, 2).center();
    // The enter event comes first, as in a real drag, and must be accepted. The drop event follows
    // with the same data.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent e(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &e);
  }
  EXPECT_TRUE(f.Layers().LayerWeave(0, 0).Allocated());
  // A cell that already holds a weave takes another drop, here of the same tile.
  EXPECT_TRUE(drop(data.get(), 1, 2));
  EXPECT_EQ(FlipTestRows(f.Layers().LayerWeave(0, 0)), (std::vector<std::string>{"01", "10"}));
  EXPECT_FALSE(f.Thumbnail(0, 0).isNull());
  EXPECT_FALSE(f.Layers().ResultWeave().Allocated());  // weft yarn 1 still has no weave
  // The cell dragged onto the other cell: the set-up is complete and composes.
  QMimeData cell;
  // The data names a cell by its yarn indices and holds no weave. "0,0" is the cell filled above.
  cell.setData(LayerCellMimeType, "0,0");
  drop(&cell, 1, 2);  // onto itself: nothing
  EXPECT_FALSE(f.Layers().LayerWeave(0, 1).Allocated());
  drop(&cell, 1, 1);
  // The weave is now in both cells, so it was copied and not moved.
  EXPECT_EQ(FlipTestRows(f.Layers().LayerWeave(0, 1)), (std::vector<std::string>{"01", "10"}));
  // Composing waits until no pair of yarns lacks a weave, which is the case only after this second
  // drop.
  ASSERT_TRUE(f.Layers().ResultWeave().Allocated());
  EXPECT_EQ(f.ResultView().GetBitmap(), &f.Layers().ResultWeave());
  Trigger("ActValidFinalWeave");
  // The composed weave has become the edited one, so it can now be painted and handed back like
  // any other.
  EXPECT_EQ(f.Weave().Width(), f.Layers().ResultWeave().Width());

  // Painting the result: left puts the end's warp on top, right the pick's weft.
  f.findChild<QTabWidget*>()->setCurrentIndex(1);
  // The multi-layer page is chosen again and laid out, so that the result view can turn cells into
  // screen positions.
  QApplication::processEvents();
  TZImageBox& result = f.ResultView();
  const int h = f.Layers().ResultWeave().Height();
  Mouse(result, QEvent::MouseButtonPress, 0, 0, Qt::RightButton, Qt::RightButton);
  Mouse(result, QEvent::MouseButtonRelease, 0, 0, Qt::RightButton, Qt::NoButton);
  // A weft on top is stored as 16 plus its yarn index. Row 0 is the last pick, hence h - 1: with h
  // = 4 and a count of 2, the index is read at 3 % 2 = 1.
  EXPECT_EQ(f.Layers().ResultWeave().Rows()[0][0], 16 + f.Layers().WeftIndices[std::size_t((h - 1) % f.Layers().WeftCount)]);
  Mouse(result, QEvent::MouseButtonPress, 0, 0, Qt::LeftButton, Qt::LeftButton);
  Mouse(result, QEvent::MouseButtonRelease, 0, 0, Qt::LeftButton, Qt::NoButton);
  // A warp on top is stored as the bare yarn index, without the 16, which is how the two kinds are
  // told apart.
  EXPECT_EQ(f.Layers().ResultWeave().Rows()[0][0], f.Layers().WarpIndices[0]);
  Mouse(result, QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton);
  // Picks count from the bottom here too, so the top row shows Y as the full height. The size of
  // the result follows the position.
  EXPECT_EQ(f.PositionText().toStdString(), "X : 1 | Y : " + std::to_string(h) + "    |     " +
                                                 std::to_string(f.Layers().ResultWeave().Width()) + " X " +
                                                 std::to_string(h));

  // The marker view colours each cell by its pair.
  f.Layers().WarpFloatMarkColors[0][0] = 0x0000FF;
  f.Layers().WeftFloatMarkColors[0][0] = 0x00FF00;
  f.Layers().WarpFloatMarkColors[0][1] = 0xFF0000;
  f.Layers().WeftFloatMarkColors[0][1] = 0xFFFF00;
  f.findChild<QTabWidget*>()->setCurrentIndex(1);
  // The four mark colours were written straight into the layers before this, so the view draws
  // with them when it is switched on.
  f.Action("Actcheckedview")->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(f.MarkerViewOn());
  QImage shot = f.ResultView().viewport()->grab().toImage();
  TZBitmapControl& image = f.ResultView().Image();
  for (int y = 0; y < f.Layers().ResultWeave().Height(); ++y)
    for (int x = 0; x < f.Layers().ResultWeave().Width(); ++x) {
      // Samples the middle of the cell, away from lines drawn between cells.
      const QPoint p(int(image.Izc().BitmapToParentX(x + 0.5)), int(image.Izc().BitmapToParentY(y + 0.5)));
      const TColor want = f.Layers().MarkerColor(x, y);
      const QColor got = shot.pixelColor(p);
      // A TColor keeps red in its low byte and blue in its third, so the parts are taken out by
      // hand before the comparison.
      EXPECT_EQ(got.red(), int(want & 0xFF)) << x << "," << y;
      EXPECT_EQ(got.blue(), int((want >> 16) & 0xFF)) << x << "," << y;
    }
  fs::create_directories(WEAVE_SCREENSHOTS_DIR);
  f.grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/flip-weave-multilayer.png");
}

TEST_F(FlipWeaveForm, TileDragCarriesTheRecordsNameAndPicture) {
  StoreWeave("Satin 5", {"01111", "11011", "10111", "11101", "11110"});
  auto& f = Open(FlipTestWeave({"01111", "11011", "10111", "11101", "11110"}));
  QModelIndexList rows{f.WeaveList().model()->index(0, 0)};
  std::unique_ptr<QMimeData> data(f.WeaveList().model()->mimeData(rows));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->hasFormat(WeaveMimeType));
  std::string name;
  TBytes picture;
  // Reads back both parts the tile put in. The picture is the record's stored bytes unchanged, so
  // a drop needs no second look into the table.
  ASSERT_TRUE(ReadWeaveMimeData(data.get(), name, picture));
  EXPECT_EQ(name, "Satin 5");
  EXPECT_EQ(picture, dm_->Tables().WeaveTable.AsBytes("Data"));
  QMimeData other;
  other.setText("x");
  // Data without the weave format is refused, so text dragged in from elsewhere is not taken for a
  // weave.
  EXPECT_FALSE(ReadWeaveMimeData(&other, name, picture));
  f.resize(1000, 700);
  // The bar is measured below, so the form needs a fixed size and a finished layout first.
  f.show();
  QApplication::processEvents();
  // The library's commands show their whole captions.
  auto* libBar = f.findChild<QToolBar*>("SpTBXToolbar2");
  ASSERT_NE(libBar, nullptr);
  for (QAction* a : libBar->actions()) {
    auto* button = qobject_cast<QToolButton*>(libBar->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    // The button must be at least as wide as its caption in its own font, or the text would be
    // cut.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(a->text())) << a->text().toStdString();
    // The right edge must also lie within the bar. A button pushed past it would not be seen,
    // however wide it is.
    EXPECT_GE(libBar->width(), button->geometry().right()) << a->text().toStdString();
  }
  fs::create_directories(WEAVE_SCREENSHOTS_DIR);
  f.grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/flip-weave-general.png");
}

TEST(LayerThumbnail, DrawsAtTheTargetSizeAndKeepsSmallWeavesAtEightPixelsACell) {
  auto small = FlipTestWeave({"01", "10"});
  QImage a = LayerThumbnail(*small);
  // Two cells at 8 pixels each. Pixel (3, 3) is inside the raised first cell, (11, 3) inside the
  // lowered second one, and (0, 0) on the black frame.
  EXPECT_EQ(a.size(), QSize(16, 16));
  EXPECT_EQ(a.pixelColor(3, 3), QColor(255, 0, 0));
  EXPECT_EQ(a.pixelColor(11, 3), QColor(255, 255, 255));
  EXPECT_EQ(a.pixelColor(0, 0), QColor(0, 0, 0));
  TZDataBitMap big;
  AllocateWeave(big, 2000, 1000);
  QImage b = LayerThumbnail(big);
  // A large weave is scaled to 88 pixels on its longer side, and the shorter side follows: 1000 *
  // 88 / 2000 = 44.
  EXPECT_EQ(b.size(), QSize(88, 44));
  // A weave with no cells gives a null image, so callers can test for one and need not check the
  // weave first.
  EXPECT_TRUE(LayerThumbnail(TZDataBitMap()).isNull());
}

TEST_F(FlipWeaveForm, DoubleClickOnAYarnDiscChangesThatYarnsColour) {
  auto& f = Open(nullptr);
  f.findChild<QTabWidget*>()->setCurrentIndex(1);
  f.SetLayerCounts(0, 2, 3);
  QApplication::processEvents();
  TLayerGridWidget& grid = f.LayerGrid();
  std::vector<TColor> offered;
  // Takes the place of the colour dialog: it notes the colour offered and answers with a fixed
  // one. An empty optional stands for Cancel.
  f.PickColour = [&](TColor current) -> std::optional<TColor> {
    offered.push_back(current);
    return TColor(0x123456);
  };
  // The discs are in the header cells: row 0 holds the warp yarns and column 0 the weft yarns.
  auto doubleClick = [&](int col, int row) {
    const QPointF at = grid.CellRect(col, row).center();
    QMouseEvent e(QEvent::MouseButtonDblClick, at, grid.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &e);
  };
  doubleClick(2, 0);  // warp yarn 1
  doubleClick(0, 3);  // the bottom row: weft yarn 0
  EXPECT_EQ(f.Layers().WarpColors[1], 0x123456u);
  EXPECT_EQ(f.Layers().WeftColors[0], 0x123456u);
  // Only the yarn clicked changes; another weft yarn keeps its default.
  EXPECT_EQ(f.Layers().WeftColors[2], TColor(0xE6E6E6));
  // Each dialog starts from the present colour of its own yarn, first the warp default, then the
  // weft default.
  EXPECT_EQ(offered, (std::vector<TColor>{0x1E1E1E, 0xE6E6E6}));
  // Cancel keeps the colour.
  f.PickColour = [](TColor) { return std::nullopt; };
  doubleClick(1, 0);
  // This yarn was not touched before, so it must still have its default after the cancelled
  // choice.
  EXPECT_EQ(f.Layers().WarpColors[0], TColor(0x1E1E1E));
}

TEST_F(FlipWeaveForm, RightClickOffersFillOnAnEmptyCellAndTheEffectsOnAFilledOne) {
  auto& f = Open(nullptr);
  f.findChild<QTabWidget*>()->setCurrentIndex(1);
  f.SetLayerCounts(0, 1, 1);
  QApplication::processEvents();
  TLayerGridWidget& grid = f.LayerGrid();
  // Picks the item of the menu that pops up, and notes the menu's name.
  auto rightClickAndChoose = [&](const QString& caption) {
    QString menuName;
    // The menu runs its own event loop inside the mouse press, so nothing after sendEvent runs
    // while it is open. The timer has to be set beforehand; it fires within that loop and can then
    // act on the menu.
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      menuName = menu->objectName();
      for (QAction* a : menu->actions())
        if (a->text() == caption) a->trigger();
      // Ends the menu's loop. Without it sendEvent would not return if no caption matched.
      menu->close();
    });
    const QPointF at = grid.CellRect(1, 1).center();
    QMouseEvent e(QEvent::MouseButtonPress, at, grid.mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &e);
    // By now the timer has run and filled in the name. An empty name would mean that no menu came
    // up.
    return menuName.toStdString();
  };
  EXPECT_EQ(rightClickAndChoose("Armure Masse"), "PopupFill");
  // Masse is a single raised cell, the same weave the editor itself starts with when it is given
  // none.
  EXPECT_EQ(FlipTestRows(f.Layers().LayerWeave(0, 0)), (std::vector<std::string>{"0"}));
  // The cell now holds a weave, so the same click brings up the menu of effects instead of the one
  // for filling.
  EXPECT_EQ(rightClickAndChoose("Inversion de l'armure"), "LayerPopup");
  EXPECT_EQ(FlipTestRows(f.Layers().LayerWeave(0, 0)), (std::vector<std::string>{"1"}));
  EXPECT_FALSE(f.Thumbnail(0, 0).isNull());
  // The menu is made on each click: a language chosen meanwhile names its items.
  TTranslationStore::Instance().SetLanguage(3);
  EXPECT_EQ(rightClickAndChoose("Bindung umkehren"), "LayerPopup");
  // The store is shared by the whole program, so the language is set back to French for the tests
  // that follow.
  TTranslationStore::Instance().SetLanguage(1);
  // The second inversion brings back the first weave, which shows that the German item ran the
  // same command.
  EXPECT_EQ(FlipTestRows(f.Layers().LayerWeave(0, 0)), (std::vector<std::string>{"0"}));
}
