/*
 * Drives the colourway editor through synthetic keys, drags, drops and actions, then checks both
 * what its grids show and what the document holds. A small fabric with known yarns is put in the
 * document before the editor opens on it, and the editor is closed before that document goes. Some
 * tests run the form alone, others open it from the main window with its ribbon page. Throughout,
 * grid column 0 is the colourway's name, so slot s stands in column s + 1, while rows match the
 * document's colourways, counted from 0.
 */
#include "colourtools/ui/VarianteF.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <filesystem>
#include <tuple>

#include "../../document/YarnFileBytes.h"
#include "../../support/MainWindowFixture.h"
#include "colour/ColorLib.h"
#include "colourtools/ui/ColourwayGrid.h"
#include "document/formats/FabricFileWriter.h"
#include "document/formats/VirtualYarnPicture.h"
#include "colourtools/ui/ColorBox.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/YarnExplorer.h"

namespace {

using enum TColourwaySide;

// The fabric of the editor's tests: three colourways, four warp and three
// weft slots, yarn files of the library in the warp of colourway 0 and a
// virtual yarn in slot 2.
struct TEditorFabric {
  // A new GUID for each object keeps two fabrics from sharing a folder, which matters because the
  // destructor removes the whole of it.
  std::string Dir = PrivateTempFolder() + "variante-" + NewGuidText() + "/";
  std::vector<std::string> Yarns;

  TEditorFabric() {
    ForceDirectories(Dir);
    for (const char* name : {"coton", "lin", "laine"}) {
      fixture::TYarn y;
      y.Colours = 1;
      fixture::TOut o = y.Head();
      // The size is read before the push_back below, so the three files get 0, 40 and 80 and are
      // written with different values.
      fixture::PutCompressedPicture(o, 4, 3, std::uint8_t(Yarns.size() * 40));
      Yarns.push_back(Dir + name + ".fil");
      // EXPECT and not ASSERT: a constructor cannot hold the return that ASSERT makes. A failed
      // write is reported and the setup goes on.
      EXPECT_TRUE(WriteFileAtomic(Yarns.back(), o.b));
    }
  }
  ~TEditorFabric() { std::filesystem::remove_all(Dir); }

  // Takes the document as a parameter so that a second one can be given the same content and serve
  // as the expected result. It stores paths into Dir, so this object must outlive the use of those
  // files.
  void Fill(TDM& dm) const {
    auto& d = dm.Doc();
    d.ColourwayCount = 3;
    d.WarpRepeat = 4;
    // Thread e takes slot e, so each slot occurs in the repeat. The repeat and its entries must be
    // set before RepeatWarpSequence extends them.
    for (int e = 0; e < 4; ++e) d.WarpSequence[e] = std::uint8_t(e);
    dm.RepeatWarpSequence();
    d.WeftRepeat = 3;
    for (int p = 0; p < 3; ++p) d.WeftSequence[p] = std::uint8_t(p);
    dm.RepeatWeftSequence();
    for (int c = 0; c < 3; ++c) {
      d.ColourwayWarpNames[c] = d.ColourwayWeftNames[c] = "Variante " + std::to_string(c + 1);
      for (int s = 0; s < 4; ++s) {
        if (s == 2) continue;  // the start yarns stay there: virtual ones
        d.WarpYarnParams[c][s] = {};
        // Slots 0, 1 and 3 take files 0, 1 and 0 (3 % 3), so colourway 0 reads coton, lin,
        // virtual, coton. No slot gets "laine", so a test that puts it somewhere sees a real
        // change. The other colourways have empty names here.
        d.WarpYarnFiles[c][s] = c == 0 ? Yarns[std::size_t(s % 3)] : "";
        if (c == 0) LoadYarnFile(Yarns[std::size_t(s % 3)], d.WarpYarnParams[c][s], d.ColourwayWarpColours[c][s]);
      }
      // The number is the colourway's index from 0, so a copied or dropped virtual yarn shows
      // which colourway it came from.
      d.WarpYarnFiles[c][2] = "Flammé " + std::to_string(c);
      TColor colour = 0;
      BuildVirtualYarnImages(d.WarpYarnParams[c][2], colour, dm.YarnContext());
      d.ColourwayWarpColours[c][2] = colour;
    }
    dm.YarnFileList = {{"coton", Yarns[0]}, {"lin", Yarns[1]}, {"laine", Yarns[2]}};
  }
};

// Turns a document into one byte string for comparing two of them. The warp and weft colours are
// added after the body, so a difference in them shows whatever the body contains.
TBytes EditorDocumentBytes(const TDM& dm) {
  TFabricOptions options;
  TBinaryWriter w;
  TFabricFileWriter(dm.Doc(), options).WriteBody(w);
  for (TColor c : dm.Doc().WarpColours) w.WriteU32(c);
  for (TColor c : dm.Doc().WeftColours) w.WriteU32(c);
  return w.Take();
}

void EditorKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Only the press is sent, no release. sendEvent delivers it before returning, so the event can
  // live on the stack.
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &press);
}

// Opens the in-place editor of a cell (F2, with the modifiers held) and gives it back.
template <class Editor>
Editor* OpenCellEditor(TColourwayGrid* grid, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  grid->setFocus();
  grid->setCurrentIndex(grid->Table()->index(row, column));
  EditorKey(grid, Qt::Key_F2, modifiers);
  // Null when no child of the asked type exists, so callers check it before use. Asked for
  // QWidget, it finds an editor of whatever type, which is how a test proves that none opened.
  return grid->viewport()->findChild<Editor*>();
}

// A drag of mime over the cell (row, column) of a grid, then its drop; false when the grid refuses it.
bool DropOnCell(TColourwayGrid* grid, int row, int column, const char* format, const QByteArray& data) {
  QMimeData mime;
  mime.setData(format, data);
  // The position comes from the grid's layout, so the form must be shown and the cell visible for
  // the events to reach it.
  const QPoint pos = grid->visualRect(grid->Table()->index(row, column)).center();
  QWidget* viewport = grid->viewport();
  QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  // A real drag gives no drop where the move was refused, so none is sent here either.
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QApplication::processEvents();
  return drop.isAccepted();
}

struct VarianteFormFixture : ::testing::Test {
  TScopedScriptedUI ui;
  TEditorFabric fabric;
  TDM dm{std::make_unique<TFabricDocument>(7)};
  // Turns null once the form is deleted, so TearDown can tell that a test has already closed it
  // and not touch a dead object.
  QPointer<TVarianteForm> form;

  void SetUp() override {
    fabric.Fill(dm);
    form = new TVarianteForm(dm, nullptr);
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form works on dm, a member of this fixture, so it is closed here while dm still exists.
    if (form) form->close();
    QApplication::processEvents();
  }
};

TEST_F(VarianteFormFixture, GridsShowEveryColourwayAndSlot) {
  TColourwayGrid* warp = form->GrilleChaine();
  TColourwayGrid* weft = form->GrilleTrame();
  EXPECT_EQ(warp->Table()->rowCount(), 3);
  // One name column and four warp slots make five; the weft has three slots, so four.
  EXPECT_EQ(warp->Table()->columnCount(), 5);
  EXPECT_EQ(weft->Table()->columnCount(), 4);
  EXPECT_EQ(warp->Table()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Variante :");
  EXPECT_EQ(warp->Table()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Fil B");
  EXPECT_EQ(weft->Table()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Duite C");
  EXPECT_EQ(warp->Table()->headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
  EXPECT_EQ(warp->Table()->index(0, 2).data().toString(), "lin");
  // Row 1, column 3 is slot 2 of colourway 1, the virtual yarn named with index 1.
  EXPECT_EQ(warp->Table()->index(1, 3).data().toString(), "Flammé 1");
  EXPECT_TRUE(warp->Table()->index(1, 3).data(TColourwayTableModel::IsVirtualRole).toBool());
  EXPECT_EQ(VarianteForm, form);

  const QDir dir(WEAVE_SCREENSHOT_DIR);
  QDir().mkpath(dir.path());
  warp->setCurrentIndex(warp->Table()->index(0, 2));
  // The picture is for looking at: the result of save is not checked, so a failed write does not
  // fail the test.
  form->grab().save(dir.filePath("colourway-editor.png"));
}

TEST_F(VarianteFormFixture, AComboEditAndAPastedRowGiveTheCoreOperationsDocument) {
  TColourwayGrid* warp = form->GrilleChaine();
  TColourwayGrid* weft = form->GrilleTrame();
  // Slot B of colourway 2 through the drop-down list.
  auto* combo = OpenCellEditor<QComboBox>(warp, 1, 2);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  combo->setCurrentIndex(combo->findText("laine"));
  EditorKey(combo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(warp->Table()->index(1, 2).data().toString(), "laine");

  // Warp row 1 into weft row 3.
  warp->setCurrentIndex(warp->Table()->index(0, 1));
  form->Action("ActCopyChaine")->trigger();
  weft->setCurrentIndex(weft->Table()->index(2, 1));
  // The scripted answer must be in place before the paste, which asks its question during
  // trigger().
  ui.Answers = {TAnswer::Yes};
  form->Action("ActPasteTrame")->trigger();
  // The question counts colourways from 1: row 2 is number 3.
  EXPECT_EQ(ui.Questions.back().text, "Voulez-vous remplacer la variante trame n° : 3 ?");
  EXPECT_EQ(weft->Table()->index(2, 1).data().toString(), "coton");
  form->close();
  QApplication::processEvents();
  EXPECT_FALSE(VarianteForm);

  // The same steps are made directly on the model, from an equally filled document. Row 1, column
  // 2 of the grid becomes colourway 1, slot 1 here, and closing the editor is part of both
  // sequences. Equal bytes then show that the form changed nothing more and nothing less.
  TDM expected{std::make_unique<TFabricDocument>(7)};
  fabric.Fill(expected);
  TColourwayModel model(expected);
  model.OpenEditor();
  model.EditSlot(Warp, 1, 1, "laine", false);
  model.Copy(Warp, model.RowRect(Warp, 0));
  model.Paste(Weft, 0, 2);
  model.CloseEditor();
  EXPECT_EQ(EditorDocumentBytes(dm), EditorDocumentBytes(expected));
  EXPECT_TRUE(ui.Messages.empty());
}

TEST_F(VarianteFormFixture, AVirtualYarnIsRenamedInPlaceAndAltOpensTheList) {
  TColourwayGrid* weft = form->GrilleTrame();
  TColourwayGrid* warp = form->GrilleChaine();
  // Row 2, column 3 is a virtual yarn, so plain F2 gives a text field; with Alt, further down, the
  // same cell gives the list of yarn files.
  auto* edit = OpenCellEditor<QLineEdit>(warp, 2, 3);
  ASSERT_NE(edit, nullptr);
  edit->setText("Chiné");
  EditorKey(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(dm.Doc().WarpYarnFiles[2][2], "Chiné");

  auto* combo = OpenCellEditor<QComboBox>(warp, 2, 3, Qt::AltModifier);
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(combo->findText("lin"));
  EditorKey(combo, Qt::Key_Return);
  QApplication::processEvents();
  // The same field holds a free name for a virtual yarn and a file path for a library yarn, so
  // choosing "lin" stores its path and clears IsVirtual.
  EXPECT_EQ(dm.Doc().WarpYarnFiles[2][2], fabric.Yarns[1]);
  EXPECT_FALSE(dm.Doc().WarpYarnParams[2][2].IsVirtual);

  // Ctrl held: no edit starts.
  EXPECT_EQ(OpenCellEditor<QWidget>(weft, 0, 1, Qt::ControlModifier), nullptr);
}

TEST_F(VarianteFormFixture, InsertKeyAndRowHeaderDragChangeTheRows) {
  TColourwayGrid* warp = form->GrilleChaine();
  warp->setCurrentIndex(warp->Table()->index(1, 0));
  EditorKey(warp, Qt::Key_Insert);
  EXPECT_EQ(dm.Doc().ColourwayCount, 4);
  EXPECT_EQ(warp->Table()->rowCount(), 4);
  EXPECT_EQ(form->GrilleTrame()->Table()->rowCount(), 4);
  EXPECT_EQ(dm.Doc().CurrentColourway, 1);

  // Written straight into the document to mark the last row, so that the move below can be
  // followed.
  dm.Doc().ColourwayWarpNames[3] = "Last";
  // Stands for the user's drag of row 4 to the top. The move is carried out on the document's rows
  // and the header goes back to its own order; if it kept the moved order too, the rows would be
  // shown shifted twice.
  warp->verticalHeader()->moveSection(3, 0);
  EXPECT_EQ(dm.Doc().ColourwayWarpNames[0], "Last");
  EXPECT_EQ(warp->Table()->index(0, 0).data().toString(), "Last");
  EXPECT_EQ(warp->verticalHeader()->visualIndex(0), 0);  // the header keeps its order
}

TEST_F(VarianteFormFixture, DropsOfALibraryColourAYarnFileAndASlot) {
  TColourwayGrid* warp = form->GrilleChaine();
  TColourwayGrid* weft = form->GrilleTrame();
  auto colour = std::make_unique<TColorLib>();
  colour->Name = "Ciel";
  colour->L = 70;
  colour->A = -5;
  colour->B = -30;
  // The list takes ownership; the drag then names the colour by its index, as "library:0".
  dm.ColourLibraries.push_back(std::move(colour));
  // The colour on the plain yarn "coton" of warp slot A, colourway 1.
  ASSERT_TRUE(DropOnCell(warp, 0, 1, ColourDragMimeType, "library:0"));
  EXPECT_EQ(warp->Table()->index(0, 1).data().toString(), "Ciel");
  EXPECT_TRUE(dm.Doc().WarpYarnParams[0][0].IsVirtual);
  EXPECT_TRUE(ui.Questions.empty());

  // A yarn file from the yarn browser, while it says which.
  EXPECT_FALSE(DropOnCell(weft, 1, 2, YarnDragMimeType, "x"));
  dm.DraggedYarnFile = fabric.Yarns[2];
  ASSERT_TRUE(DropOnCell(weft, 1, 2, YarnDragMimeType, "x"));
  EXPECT_EQ(dm.Doc().WeftYarnFiles[1][1], fabric.Yarns[2]);
  EXPECT_EQ(weft->Table()->index(1, 2).data().toString(), "laine");
  EXPECT_TRUE(dm.DraggedYarnFile.empty());

  // The virtual yarn of warp slot C, colourway 2, onto weft slot A of colourway 3.
  ASSERT_TRUE(DropOnCell(weft, 2, 1, ColourwaySlotMimeType, "warp:1:2"));
  EXPECT_EQ(weft->Table()->index(2, 1).data().toString(), "Flammé 1");
  EXPECT_TRUE(weft->Table()->index(2, 1).data(TColourwayTableModel::IsVirtualRole).toBool());
  // A slot over itself is refused.
  EXPECT_FALSE(DropOnCell(warp, 1, 3, ColourwaySlotMimeType, "warp:1:2"));
  EXPECT_TRUE(ui.Messages.empty());
}

// The editor in the main window: ActVar, the page "Variante", its actions.
struct VarianteInMainWindow : WindowFixture {
  TEditorFabric fabric;
  void SetUp() override {
    WindowFixture::SetUp();
    // The base SetUp runs first, then its dm is filled, before a test opens the editor. TearDown
    // goes the other way and closes the editor before the window is taken down.
    fabric.Fill(dm);
  }
  void TearDown() override {
    if (VarianteForm) VarianteForm->close();
    QApplication::processEvents();
    WindowFixture::TearDown();
  }
};

TEST_F(VarianteInMainWindow, ActVarOpensOneEditorWithItsRibbonPage) {
  Act("ActVar")->setEnabled(true);  // as with a fabric open
  Run("ActVar");
  QApplication::processEvents();
  ASSERT_TRUE(VarianteForm);
  // Kept to compare addresses: a second ActVar must give the open editor back, not a new one.
  TVarianteForm* first = VarianteForm;
  EXPECT_TRUE(form->Ribbon()->PageTabShown("ColorwayPage"));
  EXPECT_EQ(form->Ribbon()->ActivePage(), "ColorwayPage");
  Run("ActVar");
  EXPECT_EQ(VarianteForm, first);

  // The page's actions go to the editor.
  VarianteForm->GrilleChaine()->setCurrentIndex(VarianteForm->GrilleChaine()->Table()->index(2, 0));
  Run("ActNewVarCopy");
  EXPECT_EQ(dm.Doc().ColourwayCount, 4);
  // The copy of row 2 is added at the end, as colourway 3, and keeps the source's yarn name with
  // its index 2.
  EXPECT_EQ(dm.Doc().WarpYarnFiles[3][2], "Flammé 2");
  EXPECT_EQ(VarianteForm->GrilleTrame()->Table()->rowCount(), 4);

  const QDir dir(WEAVE_SCREENSHOT_DIR);
  QDir().mkpath(dir.path());
  form->resize(1400, 900);
  QApplication::processEvents();
  form->grab().save(dir.filePath("colourway-editor-main-window.png"));

  VarianteForm->close();
  QApplication::processEvents();
  EXPECT_FALSE(VarianteForm);
  EXPECT_FALSE(form->Ribbon()->PageTabShown("ColorwayPage"));
  EXPECT_EQ(form->Ribbon()->ActivePage(), "MainPage");
  // Closed, the new colourway command works on the document alone.
  Run("ActNewVar");
  EXPECT_EQ(dm.Doc().ColourwayCount, 5);
}

TEST_F(VarianteInMainWindow, ARightClickOnASlotHandsItToTheDesigner) {
  std::vector<std::tuple<TColourwaySide, int, int>> opened;
  // A reference to the hook itself, so the assignment below replaces it for the whole program; the
  // former value is copied into kept first.
  auto& hook = TVarianteForm::OpenVirtualYarnDesigner();
  const auto kept = hook;
  hook = [&](TColourwaySide side, int c, int s) { opened.emplace_back(side, c, s); };
  TVarianteForm* editor = ShowColourwayEditor(*form, dm);
  // A second, maximized window in the document area, to see that opening the designer takes it out
  // of that state.
  auto* other = form->DocumentArea()->addSubWindow(new QWidget);
  other->showMaximized();
  TColourwayGrid* weft = editor->GrilleTrame();
  auto rightClick = [](TColourwayGrid* grid, int row, int column) {
    const QPoint pos = grid->visualRect(grid->Table()->index(row, column)).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, grid->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(grid->viewport(), &e);
  };
  rightClick(weft, 2, 3);
  rightClick(weft, 1, 0);  // a name: no yarn to design
  // Put back before the ASSERT, which may leave the test at once; the lambda refers to the local
  // vector and must not outlive it.
  hook = kept;
  ASSERT_EQ(opened.size(), 1u);
  // Row 2, column 3 arrives as colourway 2, slot 2, the name column having been taken off.
  EXPECT_EQ(opened[0], std::make_tuple(Weft, 2, 2));
  EXPECT_FALSE(other->isMaximized());
}

}  // namespace
