/*
 * Exercises the colour box, the colour atlas list and the background selector inside the real main
 * window, using synthetic mouse and drag events. A press and release chooses or locks a slot, and
 * a longer movement starts a QDrag that a helper then delivers to the target widget. Results are
 * read from the shared data module: the current colours, the table kept per colourway and the
 * yarns have to agree after a change. Dialog answers are queued before the command that asks for
 * them, and a colourway has to be selected before the slots show their colours.
 */
#include "colourtools/ui/ColorBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include "../../support/MainWindowFixture.h"
#include "document/formats/VirtualYarnPicture.h"
#include "imaging/zview/ui/ZCursors.h"
#include "frame/ui/Ribbon.h"

namespace {

// Sends the event straight to the widget, so no real pointer is involved. For a move, button is
// NoButton and buttons tells which ones are held down.
void ColourBoxMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
  QApplication::sendEvent(w, &e);
}

// What the windowing system does at the end of a drag: enter, move and drop
// at pos of the target, with the data of the drag that source started.
bool ColourBoxDeliverDrop(QObject* source, QWidget* target, QPoint pos) {
  // A QDrag is a child of the object that started it, which is how the pending drag is found. No
  // child means that no drag began.
  QDrag* drag = source->findChild<QDrag*>();
  if (!drag || !drag->mimeData()) return false;
  const QMimeData* mime = drag->mimeData();
  QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  // A target that refuses the move gets no drop, just as with a real pointer.
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // Removes the finished drag, and with it the mime data it owns, so a later search under the same
  // source cannot find it. It must come after the drop has been handled; the return value is read
  // from the event, not from the drag.
  delete drag;
  return drop.isAccepted();
}

struct ColorBoxFixture : WindowFixture {
  TColorBox* Box() { return form->findChild<TColorBox*>("ColorBox"); }
  TColorListBox* List() { return form->findChild<TColorListBox*>("ColorListBox"); }
  // Takes the rectangle from the geometry of the box at its present size, so the point stays right
  // after a resize. A slot is a column plus the warp or weft row.
  QPoint Centre(int column, bool weft) {
    const auto r = TColourBoxGeometry(Box()->width(), Box()->height()).CellRect({column, weft});
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void OneColourway() {
    dm.Doc().ColourwayCount = 1;
    dm.Doc().CurrentColourway = 0;
    dm.Doc().WarpColourCount = 4;
    dm.Doc().WeftColourCount = 4;
    // Comes last, so that the counts and the current index are already set when the colourway is
    // selected.
    dm.SelectColourway();
  }
  void Library() {
    // The order counts: two names contain "Bleu", at indexes 1 and 2, and the tests rely on these
    // positions.
    for (auto [name, L] : {std::pair{"Rouge", 40.0L}, {"Bleu nuit", 20.0L}, {"Bleu ciel", 75.0L}}) {
      auto c = std::make_unique<TColorLib>();
      c->Name = name;
      c->L = L;
      c->A = -5;
      c->B = -30;
      dm.ColourLibraries.push_back(std::move(c));
    }
    dm.RefreshColourLibraryList();
  }
};

TEST_F(ColorBoxFixture, WithoutAColourwayTheBoxShowsItsFrameOnly) {
  dm.Doc().ColourwayCount = 0;
  dm.Doc().WarpColours[3] = RGBColor(200, 10, 10);
  const QPoint inside = Centre(3, false) + QPoint(4, -4);
  EXPECT_NE(Box()->grab().toImage().pixelColor(inside), QColor(200, 10, 10));
  OneColourway();
  // Written again after the colourway has been selected, so the colour under test stands whatever
  // the selection loaded. The same point is read both times, which shows that the first check
  // looked in the right place.
  dm.Doc().WarpColours[3] = RGBColor(200, 10, 10);
  EXPECT_EQ(Box()->grab().toImage().pixelColor(inside), QColor(200, 10, 10));
}

TEST_F(ColorBoxFixture, ClicksChooseAndLockAndHoverWithoutAYarnClearsTheStatus) {
  OneColourway();
  TColorBox* box = Box();
  // Weft slot 6 lies beyond the four weft colours of the colourway and can still be chosen.
  ColourBoxMouse(box, QEvent::MouseButtonPress, Centre(6, true), Qt::LeftButton, Qt::LeftButton);
  ColourBoxMouse(box, QEvent::MouseButtonRelease, Centre(6, true), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(dm.CurrentWeftColour, 6);
  // Ctrl: the lock flips, no drag starts however far the pointer goes.
  ColourBoxMouse(box, QEvent::MouseButtonPress, Centre(2, false), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  ColourBoxMouse(box, QEvent::MouseMove, Centre(5, false), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(box->findChild<QDrag*>(), nullptr);
  ColourBoxMouse(box, QEvent::MouseButtonRelease, Centre(2, false), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_TRUE(dm.LockedWarpColours[2]);
  // The lock click must not also choose the slot: the current warp colour stays 0, not 2.
  EXPECT_EQ(dm.CurrentWarpColour, 0);
  // Right of the sixteenth cell nothing is chosen.
  const QPoint beyond(box->width() - 1, 5);
  // Whole-pixel cells may leave a strip at the right edge. If sixteen cells fill the width exactly
  // there is no such strip to click, and the check is passed over.
  if (TColourBoxGeometry(box->width(), box->height()).CellWidth() * 16 < box->width()) {
    ColourBoxMouse(box, QEvent::MouseButtonRelease, beyond, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(dm.CurrentWarpColour, 0);
  }

  // The status shows the yarn's bare name, so the folder and the extension have to go:
  // "/yarns/Laine.fil" becomes "Fil Laine".
  dm.Doc().WarpYarnFiles[0][1] = "/yarns/Laine.fil";
  dm.Doc().WarpYarnFiles[0][8].clear();
  ColourBoxMouse(box, QEvent::MouseMove, Centre(1, false), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form->StatusPanel(1)->text(), "Fil Laine");
  // Slot 8 has no yarn file. Moving there from slot 1 must empty the panel and not leave the
  // previous name standing.
  ColourBoxMouse(box, QEvent::MouseMove, Centre(8, false), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(form->StatusPanel(1)->text(), "");
}

TEST_F(ColorBoxFixture, ASlotDraggedOntoAnotherTakesItsColour) {
  OneColourway();
  auto& d = dm.Doc();
  // Sets the shown colour and the colourway's stored one together, so the source slot is
  // consistent before the drag.
  d.WeftColours[2] = d.ColourwayWeftColours[0][2] = RGBColor(30, 160, 90);
  // A plain warp yarn without a picture: the colour branch, no question.
  d.WarpYarnParams[0][5].ColourCount = 1;
  d.WarpYarnParams[0][5].Picture.reset();
  TColorBox* box = Box();
  ColourBoxMouse(box, QEvent::MouseButtonPress, Centre(2, true), Qt::LeftButton, Qt::LeftButton);
  ColourBoxMouse(box, QEvent::MouseMove, Centre(2, true) + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(box->findChild<QDrag*>(), nullptr) << "under the 3-pixel threshold";
  // Three pixels in one direction is just enough to start the drag, while the move by (1, 1) above
  // was not.
  ColourBoxMouse(box, QEvent::MouseMove, Centre(2, true) + QPoint(0, -3), Qt::NoButton, Qt::LeftButton);
  // Warp slots are numbered 0 to 15 and weft slots follow, so weft column 2 is 16 + 2 = 18.
  EXPECT_EQ(dm.DraggedColourSlot, 18);
  EXPECT_TRUE(HasScreenCursor(999)) << "the drag picture is cursor 999";
  ASSERT_TRUE(ColourBoxDeliverDrop(box, box, Centre(5, false)));
  EXPECT_EQ(d.WarpColours[5], RGBColor(30, 160, 90));
  EXPECT_EQ(d.ColourwayWarpColours[0][5], RGBColor(30, 160, 90));
  EXPECT_TRUE(ui.Questions.empty());
}

TEST_F(ColorBoxFixture, ALibraryColourDroppedOnASlotRecoloursItsYarn) {
  OneColourway();
  Library();
  Run("ActShowPalette");
  TColorListBox* list = List();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(form->findChild<QLabel*>("ColorCountTxt")->text().toStdString().substr(0, 1), "3");
  // A reference into the document, so the check after the drop sees the changed yarn and not a
  // copy.
  auto& yarn = dm.Doc().WarpYarnParams[0][3];
  TColor shown = 0;
  // Builds the yarn's images first, so the colour is dropped on a drawn yarn. The slot-to-slot
  // test above takes the picture away instead and follows the plain colour branch.
  ASSERT_TRUE(BuildVirtualYarnImages(yarn, shown, dm.YarnContext()));
  const QPoint item = list->visualItemRect(list->item(2)).center();
  // Item views receive their mouse events on the viewport, and visualItemRect uses viewport
  // coordinates as well.
  ColourBoxMouse(list->viewport(), QEvent::MouseButtonPress, item, Qt::LeftButton, Qt::LeftButton);
  ColourBoxMouse(list->viewport(), QEvent::MouseMove, item + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(list->findChild<QDrag*>(), nullptr) << "under the 10-pixel threshold";
  ColourBoxMouse(list->viewport(), QEvent::MouseMove, item + QPoint(12, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dm.DraggedLibraryIndex, 2);
  EXPECT_EQ(dm.DraggedColourName, "Bleu ciel");
  ASSERT_TRUE(ColourBoxDeliverDrop(list, Box(), Centre(3, false)));
  EXPECT_EQ(dm.Doc().WarpYarnFiles[0][3], "Bleu ciel");
  // 75 x 255 / 100 = 191.25, stored as the byte 191.
  EXPECT_EQ(yarn.Colours[0][0], 191) << "L 75";
  EXPECT_EQ(dm.Doc().WarpColours[3], dm.Doc().ColourwayWarpColours[0][3]);
}

TEST_F(ColorBoxFixture, AnotherButtonEditsTheSlotInThePicker) {
  OneColourway();
  TColourBoxCommands* commands = Box()->Commands();
  ASSERT_TRUE(commands->Picker) << "the colour picker is attached";
  dm.Doc().WarpYarnParams[0][4].Picture.reset();
  dm.Doc().WarpYarnParams[0][4].ColourCount = 1;
  int opened = 0;
  // Stands in for the dialog once the real one is known to be attached. Returning true means OK,
  // and a* and b* bytes of 128 are neutral, so the three screen channels must come out equal.
  commands->Picker = [&](TLabBytes& lab) {
    ++opened;
    lab = {128, 128, 128};
    return true;
  };
  ColourBoxMouse(Box(), QEvent::MouseButtonPress, Centre(4, false), Qt::RightButton, Qt::RightButton);
  ColourBoxMouse(Box(), QEvent::MouseButtonRelease, Centre(4, false), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(opened, 1);
  const TColor grey = dm.Doc().WarpColours[4];
  EXPECT_EQ(RedOf(grey), GreenOf(grey));
  EXPECT_EQ(GreenOf(grey), BlueOf(grey));
}

TEST_F(ColorBoxFixture, TheAtlasFindsNamesAndKeepsItsLibraryThroughCancelAndClosing) {
  Library();
  // Answers are used in this order, one per run: a name in other letter case, a name not in the
  // library, and a cancelled question.
  ui.InputAnswers = {std::string("BLEU"), std::string("vert"), std::nullopt};
  Run("ActfindColor");
  // The search stops at the first match, "Bleu nuit" at row 1, and not at "Bleu ciel" below it.
  EXPECT_EQ(List()->currentRow(), 1);
  Run("ActfindColor");
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "Pas de nom de coloris ressemblant !");
  Run("ActfindColor");
  // The count is still 1: cancelling the question is not a failed search and brings no message.
  EXPECT_EQ(ui.Messages.size(), 1u);

  // No file chosen. The loaded library must stay, so the old colours may not be cleared before a
  // new file is certain.
  ui.FileAnswers = {std::nullopt};
  Run("ActOpenPalette");
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Filter, "CIELab Color File|*.clr");
  EXPECT_EQ(dm.ColourLibraries.size(), 3u);
  EXPECT_EQ(List()->count(), 3);

  Run("ActShowPalette");
  EXPECT_TRUE(form->Panel("ColorsWindow")->isVisible());
  Run("ActColorsClose");
  EXPECT_FALSE(form->Panel("ColorsWindow")->isVisible());
  EXPECT_FALSE(Act("ActShowPalette")->isChecked());
  Run("ActShowPalette");
  EXPECT_EQ(List()->count(), 3);
  EXPECT_EQ(dm.ColourLibraries.size(), 3u);
}

TEST_F(ColorBoxFixture, TheBackgroundSelectorSetsTheColourAndTheTransparentMark) {
  auto* button = qobject_cast<QToolButton*>(form->Ribbon()->Control("AdvColorSelector1"));
  ASSERT_NE(button, nullptr);
  auto* selector = static_cast<TBackgroundSelector*>(button->findChild<QObject*>("AdvColorSelector1Selector"));
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->Menu()->actions().size(), TBackgroundSelector::EntryCount);
  EXPECT_TRUE(selector->Menu()->actions()[44]->isChecked()) << "Opaque at start";
  selector->Select(14);  // the blue of the third row
  EXPECT_EQ(dm.FabricOptions.SimulationBackgroundColour, RGBColor(0, 0, 255));
  // Entries 43 and 44 set the transparency mark and exclude each other. They leave the background
  // colour alone, as the blue chosen before shows.
  selector->Select(43);
  EXPECT_TRUE(dm.SemiTransparentBackground);
  EXPECT_TRUE(selector->Menu()->actions()[43]->isChecked());
  EXPECT_FALSE(selector->Menu()->actions()[44]->isChecked());
  EXPECT_EQ(dm.FabricOptions.SimulationBackgroundColour, RGBColor(0, 0, 255)) << "every entry keeps the selected colour";
  // Replaces the colour question, so entry 41 gets its answer at once and no dialog opens.
  selector->AskColour = [](TColor) { return std::optional<TColor>(RGBColor(1, 2, 3)); };
  selector->Select(41);
  EXPECT_EQ(dm.FabricOptions.SimulationBackgroundColour, RGBColor(1, 2, 3));
  selector->Select(44);
  EXPECT_FALSE(dm.SemiTransparentBackground);
}

TEST_F(ColorBoxFixture, ScreenshotOfTheColourBox) {
  OneColourway();
  // Locked and current slots are different ones in each row, so the loop below meets plain, locked
  // and current cells.
  dm.LockedWarpColours[1] = true;
  dm.LockedWeftColours[3] = true;
  dm.CurrentWarpColour = 2;
  dm.CurrentWeftColour = 1;
  form->resize(1100, 500);
  Library();
  Run("ActShowPalette");
  // Lets the resize and the newly opened panel take effect before the box is drawn and its cell
  // positions are computed.
  QApplication::processEvents();
  // Every warp and weft cell shows its yarn's colour, the locked and current ones too.
  const QImage box = Box()->grab().toImage();
  for (bool weft : {false, true})
    for (int i = 0; i < 4; ++i) {
      const TColor c = weft ? dm.Doc().WeftColours[std::size_t(i)] : dm.Doc().WarpColours[std::size_t(i)];
      EXPECT_EQ(box.pixelColor(Centre(i, weft) + QPoint(4, -4)), QColor(RedOf(c), GreenOf(c), BlueOf(c)))
          << (weft ? "weft " : "warp ") << i;
    }
  QDir().mkpath(WEAVE_SCREENSHOT_DIR);
  EXPECT_TRUE(form->grab().save(WEAVE_SCREENSHOT_DIR "/colour-box.png"));
  EXPECT_TRUE(form->Panel("ColorsWindow")->grab().save(WEAVE_SCREENSHOT_DIR "/colour-atlas.png"));
}

}  // namespace
