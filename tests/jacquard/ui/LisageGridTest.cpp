#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextItem>
#include <filesystem>
#include <map>

#include "../JacquardFixture.h"
#include "dobby/DrawDown.h"
#include "document/DataSet.h"
#include "document/MainWindowHooks.h"
#include "jacquard/Fabric3DObject.h"
#include "jacquard/LisageEdit.h"
#include "jacquard/WeaveCells.h"
#include "jacquard/WeaveLibrary.h"
#include "jacquard/WeavePicture.h"
#include "jacquard/ui/CompoundListF.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/LisageGridView.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"

namespace {

// Remembers the last checked state reported for an action. An action that was never reported reads
// as unchecked.
struct TLgMainWindow : IMainWindowHooks {
  // The transparent comparison lets find take a string_view without building a string first.
  std::map<std::string, bool, std::less<>> Checked;
  void SetStatusText(int, const std::string&) override {}
  void SetActionChecked(std::string_view action, bool checked) override { Checked[std::string(action)] = checked; }
  bool ActionChecked(std::string_view action) const override {
    auto it = Checked.find(action);
    return it != Checked.end() && it->second;
  }
};

// Every text a painter draws, for the printed lisage.
class TLgTextEngine : public QPaintEngine {
 public:
  // Belongs to the device and is set in its constructor, before a painter can reach drawTextItem.
  std::vector<QString>* Texts = nullptr;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { Texts->push_back(item.text()); }
  void drawRects(const QRect*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  Type type() const override { return QPaintEngine::User; }
};

// A page of 800 by 1100 that keeps texts instead of drawing them. The size agrees with the one the
// print test passes to the form.
class TLgTextDevice : public QPaintDevice {
 public:
  TLgTextDevice() { engine_.Texts = &Texts; }
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<QString> Texts;
  // Compares whole text items, so a name is found only if it was drawn as a piece of its own.
  bool Holds(const QString& text) const { return std::find(Texts.begin(), Texts.end(), text) != Texts.end(); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 800;
      case PdmHeight: return 1100;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      // Qt asks for the ratio in fixed-point form as well, so the plain 1 is multiplied by Qt's
      // own scale factor.
      case PdmDevicePixelRatioScaled: return 1 * int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  // Mutable because paintEngine is const yet has to return a pointer to an engine that can be
  // changed.
  mutable TLgTextEngine engine_;
};

// The order in which the 3D view is driven.
struct TLg3DView : TFabric3DObject {
  // Not owned: the list lives in the test, which reads it while the form holds the view.
  std::vector<std::string>* Calls;
  explicit TLg3DView(std::vector<std::string>* calls) : Calls(calls) {}
  void Init(std::uintptr_t, int, int) override { Calls->push_back("Init"); }
  // Calls with an empty body, like this one, are left out of the list, so the expected sequences
  // do not depend on window sizes or yarn colours.
  void Resize(int, int) override {}
  void MouseDown(int button, int shift, int, int) override {
    Calls->push_back("MouseDown " + std::to_string(button) + " " + std::to_string(shift));
  }
  void MouseMove(int, int, int) override { Calls->push_back("MouseMove"); }
  void MouseUp(int, int, int, int) override { Calls->push_back("MouseUp"); }
  void SetWeave(const std::vector<std::uint8_t>&, int, int) override { Calls->push_back("SetWeave"); }
  void SetWarpYarnColor(TColor, int) override {}
  void SetWeftYarnColor(TColor, int) override {}
  void SetWarpColorIndices(const std::vector<std::int32_t>&, int) override { Calls->push_back("SetWarpColorIndices"); }
  void SetWeftColorIndices(const std::vector<std::int32_t>&, int) override { Calls->push_back("SetWeftColorIndices"); }
  void SetRepeatCount(int, int) override { Calls->push_back("SetRepeatCount"); }
  void FitZoom(int, int) override {}
  void SetSeparation(float) override { Calls->push_back("SetSeparation"); }
  void SetLayerMode(int mode) override { Calls->push_back("SetLayerMode " + std::to_string(mode)); }
  void SetMoving(bool) override {}
  void BuildFabric() override { Calls->push_back("BuildFabric"); }
  void Render() override { Calls->push_back("Render"); }
  void ShowFrontSide() override {}
  void ShowBackSide() override {}
  void RotateFabric(bool) override {}
  void ZoomIn() override { Calls->push_back("ZoomIn"); }
  void ZoomOut() override { Calls->push_back("ZoomOut"); }
};

// A design of three colours woven by two warps and two lats, with a weave library on disk.
class LisageFormTest : public ::testing::Test {
 protected:
  // The user interface and the hooks are installed before any form exists. The folder name
  // contains a new GUID, so parallel or repeated runs do not share a database.
  void SetUp() override {
    SetUserInterface(&ui_);
    SetMainWindowHooks(&hooks_);
    dir_ = PrivateTempFolder() + "lisage-" + NewGuidText() + "/";
    ForceDirectories(dir_ + "db");
    ASSERT_TRUE(dm_.OpenDatabase(dir_ + "db"));
    // Three colours on 16 ends and 12 lines, with two yarns in warp and in weft. The layer counts
    // below then give each colour 2 x 2 cells.
    jacfix::Design(Doc(), 16, 12, 3, {0, 1}, {0, 1});
    Doc().JacquardWarpLayers = 2;
    Doc().JacquardWeftLayers = 2;
  }
  // The form goes first, while the hooks and the user interface it may call are still installed.
  // The global pointers are cleared before the members behind them die.
  void TearDown() override {
    form_.reset();
    SetMainWindowHooks(nullptr);
    SetUserInterface(nullptr);
    std::filesystem::remove_all(dir_);
  }
  TFabricDocument& Doc() { return dm_.Doc(); }
  // Creates a new form on the current document and runs the pending events, so that cell
  // rectangles and visibility can be relied on afterwards.
  TJacquardFrom& Open() {
    form_ = std::make_unique<TJacquardFrom>(dm_, &design_);
    form_->resize(1400, 900);
    form_->show();
    QApplication::processEvents();
    return *form_;
  }
  // Turns rows of text into the bytes of a weave picture: '0' becomes 0 and any other character
  // 255. The width comes from the first row, so the list must not be empty and the rows must be
  // equally long.
  TBytes Picture(const std::vector<std::string>& rows) {
    TZDataBitMap w;
    AllocateWeave(w, int(rows[0].size()), int(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x) w.Rows()[y][x] = rows[y][x] == '0' ? 0 : 255;
    return WeavePictureBytes(w);
  }
  void Store(const std::string& name, const std::vector<std::string>& rows) {
    TZDataBitMap w;
    LoadWeavePicture(Picture(rows), -1, -1, w);
    // One Yes is ready in case saving asks something. It is cleared afterwards so that a leftover
    // answer cannot reply to a question of the test itself.
    ui_.Answers.assign(1, TAnswer::Yes);
    ASSERT_TRUE(TWeaveLibrary(dm_.Tables().WeaveTable).Save(name, w));
    ui_.Answers.clear();
  }
  // Indexes count from 0 in the order colour, warp, lat. The reference lets a test assign a weave
  // as well as read one.
  std::shared_ptr<TDibImage>& Cell(int c, int w, int l) {
    return Doc().JacquardCellWeaves[std::size_t(c)][std::size_t(w)][std::size_t(l)];
  }
  std::string& Name(int c, int w, int l) { return Doc().JacquardCellWeaveNames[std::size_t(c)][std::size_t(w)][std::size_t(l)]; }
  // The reverse of Picture, so a cell can be compared with the rows it was made from.
  std::vector<std::string> Rows(const TDibImage& w) {
    std::vector<std::string> rows;
    for (int y = 0; y < w.GetHeight(); ++y) {
      std::string s;
      for (int x = 0; x < w.GetWidth(); ++x) s += w.GetByte(x, y) == 0 ? '0' : '1';
      rows.push_back(s);
    }
    return rows;
  }
  // The grid row of lat l of colour b, and the column of warp w.
  int RowOf(int b, int l) const { return b * 5 + 4 - l; }
  // Three columns stand before the warps: the colour's name, the lat's link and the link's check
  // box.
  static int ColumnOf(int w) { return w + 3; }
  QAction* Act(const char* name) {
    QAction* a = form_->LisageAction(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  // A drop on a cell through the grid's own drag events.
  void DropThroughEvents(TLisageGrid* grid, int column, int row, QMimeData* mime, Qt::KeyboardModifiers m = {}) {
    // The centre keeps the point well inside the cell, away from borders shared with its
    // neighbours.
    const QPoint at = grid->CellRect(column, row).center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, m);
    // Events go to the viewport, where Qt delivers drags over a scroll area. The order enter,
    // move, drop is the one a real drag produces.
    QApplication::sendEvent(grid->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, m);
    QApplication::sendEvent(grid->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, m);
    QApplication::sendEvent(grid->viewport(), &drop);
  }

  TScriptedUserInterface ui_;
  TLgMainWindow hooks_;
  TDM dm_{std::make_unique<TFabricDocument>(5)};
  // Refers to dm_, so it must be declared after it. The form below uses both and, being declared
  // last of the three, would also be destroyed first.
  TJacquardDesign design_{dm_};
  std::unique_ptr<TJacquardFrom> form_;
  std::string dir_;
};

// In these rows '0' is a raised warp. The twill has the same shape in both directions, with one
// '0' in each row and column.
const std::vector<std::string> LgTwill = {"011", "101", "110"};
// The last row has no '0', which makes the weave lopsided, so mirroring and flipping give visibly
// different first rows.
const std::vector<std::string> LgSquare = {"0111", "1011", "1101", "1111"};

// Follows a weave from the library tile into a cell, from there to another cell, and finally into
// a compound colour.
TEST_F(LisageFormTest, TheGridShowsTheBlocksAndATileDraggedOntoACellFillsIt) {
  TJacquardFrom& f = Open();
  TLisageGrid* grid = f.Grid1();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(f.LisageTb()->windowTitle(), "Lisage");
  // Three leading columns and two warps make 5 columns. Three colours with blocks of 5 rows make
  // 15 rows.
  EXPECT_EQ(grid->model()->columnCount(), 5);
  EXPECT_EQ(grid->model()->rowCount(), 15);
  EXPECT_EQ(grid->model()->index(0, 3).data().toString(), "Ch 1");
  // The second block covers rows 5 to 9, so row 7 belongs to colour index 1, which is shown as 2.
  EXPECT_EQ(grid->model()->index(7, 0).data().toString(), "Col 2");
  EXPECT_EQ(grid->rowSpan(5, 0), 1);
  EXPECT_EQ(grid->columnSpan(5, 0), 5) << "the separator of block 2";
  EXPECT_EQ(grid->rowHeight(RowOf(0, 0)), 60);
  EXPECT_GE(grid->columnWidth(3), 60);
  // A library tile dropped on lat 1 of warp 1 of colour 1.
  DropThroughEvents(grid, ColumnOf(1), RowOf(1, 1), NewWeaveMimeData("Serge", Picture(LgTwill)));
  ASSERT_TRUE(WeaveInUse(Cell(1, 1, 1)));
  EXPECT_EQ(Name(1, 1, 1), "Serge");
  EXPECT_EQ(Rows(*Cell(1, 1, 1)), LgTwill);
  const QImage& thumbnail = f.CellThumbnail(1, 1, 1);
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_EQ(thumbnail.width(), 24) << "3 points of 8 pixels: unscaled";
  const QString hint = grid->model()->index(RowOf(1, 1), ColumnOf(1)).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(hint.contains(QString::fromUtf8("Propriété de l'armure")));
  EXPECT_TRUE(hint.contains("Nom : Serge"));
  EXPECT_TRUE(hint.contains("Taille : 3 X 3"));
  // A cell dragged onto another copies it; a memo's text changes nothing.
  auto* cellMime = new QMimeData;
  // The text holds colour, warp and lat, counted from 0 like the arguments of Cell.
  cellMime->setData(LisageCellMimeType, "1,1,1");
  DropThroughEvents(grid, ColumnOf(0), RowOf(2, 0), cellMime);
  EXPECT_EQ(Name(2, 0, 0), "Serge");
  auto* memo = new QMimeData;
  memo->setText("notes");
  // The helper requires the move to be accepted even for plain text, so the memo is turned away
  // only at the drop.
  DropThroughEvents(grid, ColumnOf(0), RowOf(0, 0), memo);
  EXPECT_FALSE(WeaveInUse(Cell(0, 0, 0)));
  // The drag picture: red where the weave is not white, 3 pixels a point.
  const QImage drag = f.LisageDragPicture({1, 1, 1});
  EXPECT_EQ(drag.size(), QSize(32, 32));
  // The first row of the twill is 011: pixels 0 to 2 are red for the '0', and pixel 3 is the first
  // white one.
  EXPECT_EQ(drag.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(drag.pixel(3, 0), qRgb(255, 255, 255));
  // With Shift the drop makes the colour compound and fills its one cell.
  DropThroughEvents(grid, ColumnOf(1), RowOf(0, 1), NewWeaveMimeData("Carre", Picture(LgSquare)), Qt::ShiftModifier);
  EXPECT_TRUE(Doc().CompoundWeaveColours[0]);
  // The drop was aimed at warp 1 and lat 1, yet the weave lands in cell 0, 0, the one a compound
  // colour uses.
  EXPECT_EQ(Name(0, 0, 0), "Carre");
  // The merged cell starts at the top left, which is the row of lat 1 because lat 0 lies lowest in
  // a block. It spans 2 lats and 2 warps.
  EXPECT_EQ(grid->rowSpan(RowOf(0, 1), 3), 2);
  EXPECT_EQ(grid->columnSpan(RowOf(0, 1), 3), 2);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  EXPECT_TRUE(f.LisageTb()->grab().save(QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-lisage.png"));
}

TEST_F(LisageFormTest, LinksFromTheSpinEditorAndTheCheckBoxes) {
  TJacquardFrom& f = Open();
  TLisageGrid* grid = f.Grid1();
  Cell(0, 0, 1) = jacfix::Weave(LgTwill);
  Cell(0, 1, 1) = jacfix::Weave({"0"});
  // The cells were filled after the form had been opened, so the grid and its thumbnails have to
  // be built again.
  f.BuildLisageGrid();
  // The spin of lat 0's link set to 2: lat 0 takes lat 1's weaves.
  const QModelIndex link = grid->model()->index(RowOf(0, 0), 1);
  // The grid shows links counted from 1 while the design stores them from 0: a lat linked to
  // itself reads 1 here and is stored as 0.
  EXPECT_EQ(link.data().toInt(), 1);
  grid->edit(link);
  auto* spin = grid->findChild<QSpinBox*>("SuiSpinEdit1");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->maximum(), 16);
  // The change takes effect while the editor is still open, without leaving the cell: shown 2,
  // stored 1.
  spin->setValue(2);
  EXPECT_EQ(design_.LatCellIndex(0, 0), 1);
  ASSERT_TRUE(WeaveInUse(Cell(0, 0, 0)));
  EXPECT_EQ(Rows(*Cell(0, 0, 0)), LgTwill);
  EXPECT_FALSE(f.CellThumbnail(0, 0, 0).isNull());
  // A value past the fabric's two lats is refused.
  spin->setValue(9);
  EXPECT_EQ(design_.LatCellIndex(0, 0), 1);
  // Text that is not a number must leave the link as it was.
  f.ApplyLisageLinkEdit(1, RowOf(0, 0), "x");
  EXPECT_EQ(design_.LatCellIndex(0, 0), 1);
  // The check boxes: the warp switch of row 2 and a lat's link switch.
  grid->model()->setData(grid->model()->index(2, ColumnOf(1)), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(WarpRowCheck(Doc(), 0, 1));
  grid->model()->setData(grid->model()->index(RowOf(0, 1), 2), Qt::Checked, Qt::CheckStateRole);
  // The second index is the lat whose row was ticked, here lat 1.
  EXPECT_TRUE(design_.WarpCellIndexUsed[0][1]);
}

// Runs one cell after another through the popup's actions. The steps build on each other: names
// and weaves set early, such as Serge and Fond, are expected again further down.
TEST_F(LisageFormTest, PopupActionsOnACell) {
  TJacquardFrom& f = Open();
  Cell(1, 0, 0) = jacfix::Weave(LgSquare);
  Name(1, 0, 0) = "Carre";
  f.BuildLisageGrid();
  // Chooses the cell that the actions below work on. It also loads the name box and refreshes the
  // action states, so it is called again whenever the target changes.
  f.SetPopupCell(ColumnOf(0), RowOf(1, 0));
  EXPECT_EQ(f.WeaveNameEdit()->text(), "Carre");
  Act("ActInvertWeave")->trigger();
  EXPECT_EQ(Rows(*Cell(1, 0, 0))[0], "1000");
  Act("ActInvertWeave")->trigger();
  EXPECT_EQ(Rows(*Cell(1, 0, 0)), LgSquare);
  Act("ActMirrorWeave")->trigger();
  EXPECT_EQ(Rows(*Cell(1, 0, 0))[0], "1110");
  Act("ActMirrorWeave")->trigger();
  Act("ActFlipWeave")->trigger();
  EXPECT_EQ(Rows(*Cell(1, 0, 0))[0], "1111");
  Act("ActFlipWeave")->trigger();
  // Start points: right four times restores; up then down restores.
  Act("ActMoveWeaveFromLisage")->trigger();
  EXPECT_TRUE(f.MoveWeavePanel()->isVisible());
  ASSERT_TRUE(Act("ActMoveWeaveRight")->isEnabled());
  Act("ActMoveWeaveRight")->trigger();
  // The points move one place to the right and the last comes round to the front: 0111 becomes
  // 1011. The weave is 4 wide, so four steps restore it.
  EXPECT_EQ(Rows(*Cell(1, 0, 0))[0], "1011");
  for (int i = 0; i < 3; ++i) Act("ActMoveWeaveRight")->trigger();
  EXPECT_EQ(Rows(*Cell(1, 0, 0)), LgSquare);
  Act("ActMoveWeaveTop")->trigger();
  Act("ActMoveWeaveBottom")->trigger();
  EXPECT_EQ(Rows(*Cell(1, 0, 0)), LgSquare);
  // A drop replaces the weave under the arrows: the next arrow moves the new one.
  f.DropOnLisageCell(ColumnOf(0), RowOf(1, 0), NewWeaveMimeData("Serge", Picture(LgTwill)), false);
  Act("ActMoveWeaveRight")->trigger();
  // The first row of the twill, 011, moved right gives 101. Arrows still holding the old weave
  // would have given a row of four points.
  EXPECT_EQ(Rows(*Cell(1, 0, 0))[0], "101");
  // A cell without weave: the arrows are off.
  f.SetPopupCell(ColumnOf(1), RowOf(2, 1));
  Act("ActMoveWeaveFromLisage")->trigger();
  EXPECT_FALSE(Act("ActMoveWeaveRight")->isEnabled());
  // The selvedge popup's entry moves a selvedge weave with the same arrows.
  Doc().SelvedgeWeaves[3] = jacfix::Weave({"011", "111"});
  // The popup counts selvedge rows from 1, so row 4 stands for the weave at index 3.
  f.SetPopupSelvedgeRow(4);
  f.ActMoveWeaveFromLisiere()->trigger();
  ASSERT_TRUE(Act("ActMoveWeaveLeft")->isEnabled());
  Act("ActMoveWeaveLeft")->trigger();
  // Moved left, 011 becomes 110: the arrows now act on the selvedge weave and not on the last
  // cell.
  EXPECT_EQ(Rows(*Doc().SelvedgeWeaves[3])[0], "110");
  f.SetPopupCell(ColumnOf(1), RowOf(2, 1));
  Act("ActMoveWeaveFromLisage")->trigger();
  // Masse and Fond.
  Act("ActArmureMasse")->trigger();
  ASSERT_TRUE(WeaveInUse(Cell(2, 1, 1)));
  // Masse fills the cell with 0, the value of a raised warp, and Fond fills it with 255.
  EXPECT_EQ(Cell(2, 1, 1)->GetByte(0, 0), 0);
  EXPECT_EQ(Name(2, 1, 1), "Masse");
  EXPECT_TRUE(Act("ActMoveWeaveRight")->isEnabled()) << "the cell has a weave now";
  Act("ActArmureFond")->trigger();
  EXPECT_EQ(Cell(2, 1, 1)->GetByte(0, 0), 255);
  EXPECT_EQ(Name(2, 1, 1), "Fond");
  // The weave editor: " Modifiée" once, the card is not regenerated.
  int edits = 0;
  // Returns a copy of the weave it was given, like an editor closed without a change, so only the
  // name can show that an edit took place.
  f.EditWeave = [&edits](std::unique_ptr<TZDataBitMap> w, std::string&) {
    ++edits;
    return WeaveToMap(WeaveFromMap(*w).get());
  };
  f.SetPopupCell(ColumnOf(0), RowOf(1, 0));
  // Triggered twice because the suffix must not be added a second time.
  Act("ActWeaveChoice")->trigger();
  Act("ActWeaveChoice")->trigger();
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(Name(1, 0, 0), QString::fromUtf8("Serge Modifiée").toStdString());
  // The resulting weave of colour 2 from the editor's layers.
  f.SetPopupCell(ColumnOf(1), RowOf(2, 0));
  EXPECT_TRUE(Act("ActModifyResultingWeave")->isEnabled());
  int asked = -1;
  // The colour arrives counted from 0 while the proposed name counts from 1, hence 2 and the name
  // ending in 3.
  f.EditResultingWeave = [&asked](int colour, std::string& name) {
    asked = colour;
    EXPECT_EQ(name, "Armure resultante 3");
    auto w = std::make_unique<TZDataBitMap>();
    AllocateWeave(*w, 4, 4, 0);
    return w;
  };
  Act("ActModifyResultingWeave")->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(Doc().CompoundWeaveColours[2]);
  // The result becomes the colour's compound weave and is therefore stored in cell 0, 0.
  EXPECT_EQ(Name(2, 0, 0), "Armure resultante 3");
  EXPECT_EQ(Cell(2, 0, 0)->GetWidth(), 4);
  EXPECT_EQ(f.Grid1()->rowSpan(RowOf(2, 1), 3), 2) << "merged";
  f.SetPopupCell(ColumnOf(1), RowOf(2, 0));
  EXPECT_TRUE(Act("ActCompoundWeave")->isChecked());
  EXPECT_FALSE(Act("ActModifyResultingWeave")->isEnabled());
  // Toggling the compound state twice gives the separate cells back.
  Act("ActCompoundWeave")->trigger();
  EXPECT_FALSE(Doc().CompoundWeaveColours[2]);
  EXPECT_EQ(f.Grid1()->rowSpan(RowOf(2, 1), 3), 1);
  EXPECT_EQ(Name(2, 1, 1), "Fond");
  // A typed name names the cell.
  f.SetPopupCell(ColumnOf(1), RowOf(2, 1));
  f.WeaveNameEdit()->setText("Mon fond");
  // Emits the signal by name, which stands for pressing Enter in the box.
  QMetaObject::invokeMethod(f.WeaveNameEdit(), "returnPressed");
  EXPECT_EQ(Name(2, 1, 1), "Mon fond");
}

TEST_F(LisageFormTest, NamesResetAndTheCompoundList) {
  // Stored before the form is opened, so that the list of names is expected to hold it from the
  // start.
  Store("Toile", {"01", "10"});
  TJacquardFrom& f = Open();
  ASSERT_EQ(f.WeaveNameFindEdit()->count(), 1);
  EXPECT_EQ(f.WeaveNameFindEdit()->itemText(0), "Toile");
  f.SetPopupCell(ColumnOf(0), RowOf(0, 1));
  // An unknown name must fail, give one message and leave the cell empty.
  EXPECT_FALSE(f.AssignCellWeaveByName("Absente"));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], MissingWeaveMessage("Absente"));
  EXPECT_FALSE(WeaveInUse(Cell(0, 0, 1)));
  EXPECT_TRUE(f.AssignCellWeaveByName("Toile"));
  EXPECT_EQ(Name(0, 0, 1), "Toile");
  EXPECT_EQ(Cell(0, 0, 1)->GetWidth(), 2);
  // Reset asks first; No keeps everything.
  ui_.Answers = {TAnswer::No};
  Act("ActResetlisage")->trigger();
  EXPECT_EQ(Cell(0, 0, 1)->GetWidth(), 2);
  ui_.Answers = {TAnswer::Yes};
  Act("ActResetlisage")->trigger();
  ASSERT_FALSE(ui_.Questions.empty());
  EXPECT_EQ(ui_.Questions.back().text, LisageText("IDS_41"));
  // After the reset the 3 x 2 x 2 = 12 cells hold a white weave. A thumbnail takes 8 pixels for a
  // point, so 8 by 8 means one single point.
  for (int c = 0; c < 3; ++c)
    for (int w = 0; w < 2; ++w)
      for (int l = 0; l < 2; ++l) {
        ASSERT_TRUE(WeaveInUse(Cell(c, w, l)));
        EXPECT_EQ(Cell(c, w, l)->GetByte(0, 0), 255);
        const QImage& t = f.CellThumbnail(c, w, l);
        ASSERT_EQ(t.size(), QSize(8, 8)) << "one white square";
        EXPECT_EQ(t.pixel(4, 4), qRgb(255, 255, 255));
      }
  // All compound, all separate, and the list's ticks round trip.
  Act("ActCompoundWeaves")->trigger();
  EXPECT_TRUE(Doc().CompoundWeaveColours[0] && Doc().CompoundWeaveColours[2]);
  Act("ActSeparatedWeaves")->trigger();
  EXPECT_FALSE(Doc().CompoundWeaveColours[1]);
  // Set in the document before the list is made, because the list is expected to open with this
  // tick.
  Doc().CompoundWeaveColours[1] = true;
  TCompoundListForm list(Doc(), 3);
  ASSERT_EQ(list.Compoundlist()->count(), 3);
  EXPECT_EQ(list.Compoundlist()->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(list.Compoundlist()->item(2)->text(), "Couleur 3");
  EXPECT_EQ(list.SwatchPalette().size(), 3u);
  list.Compoundlist()->item(1)->setCheckState(Qt::Unchecked);
  list.Compoundlist()->item(2)->setCheckState(Qt::Checked);
  // The ticks were changed in opposite directions, one off and one on, so a list that merely kept
  // or inverted the old state would fail.
  list.OkBtnClick();
  EXPECT_FALSE(Doc().CompoundWeaveColours[1]);
  EXPECT_TRUE(Doc().CompoundWeaveColours[2]);
  // A colour-shade design: Ctrl on a cell with a weave toggles its "DT" flag.
  Doc().JacquardFabricKind = 4;
  f.LisageCtrlPress(ColumnOf(1), RowOf(1, 0));
  // The flag is looked up by colour, warp and lat: grid column 4 is warp 1, and row 9 is lat 0 of
  // colour 1.
  EXPECT_TRUE(CellShadeFlag(Doc(), {1, 1, 0}));
}

// Goes from the cells of one colour to the woven result and on to the 3D view, whose calls are
// compared as one ordered list.
TEST_F(LisageFormTest, ThePreviewComposesTheColoursWeavesAndDrivesThe3DView) {
  // Warp 0 gets a weave that lifts it throughout and warp 1 one that keeps it down, so a result
  // point shows at once which warp it came from.
  for (int w = 0; w < 2; ++w)
    for (int l = 0; l < 2; ++l) Cell(0, w, l) = jacfix::Weave({w == 0 ? "0" : "1"});
  TJacquardFrom& f = Open();
  EXPECT_FALSE(f.CompoundTab()->isTabEnabled(1)) << "no 3D views yet";
  EXPECT_FALSE(f.CompoundWeaveTB()->isVisible());
  // Colour 1 has no weaves: IDS_10 and no preview.
  EXPECT_FALSE(f.OpenCompoundPreview(1));
  ASSERT_EQ(ui_.Messages.size(), 1u);
  EXPECT_EQ(ui_.Messages[0], LisageText("IDS_10"));
  std::vector<std::string> calls;
  // Installed before the first successful preview, which is when the view is created.
  f.Create3DView = [&calls] { return std::make_unique<TLg3DView>(&calls); };
  // The button cell of colour 1's block opens the preview.
  f.Grid1()->OnClickCell(1, 2);
  EXPECT_TRUE(f.CompoundWeaveTB()->isVisible());
  EXPECT_EQ(f.WarpEdit()->text(), "AB");
  EXPECT_EQ(f.WeftEdit()->text(), "AB");
  // A reference, not a copy: the checks after the next composition read the renewed layer through
  // it.
  const TZDataBitMap& r = f.ResultLayer();
  ASSERT_EQ(r.Width(), 2);
  ASSERT_EQ(r.Height(), 2);
  // The lowest row is lat 0. A raised warp shows its own colour, and a lowered one shows 16 plus
  // the weft's colour: 16 for lat 0 and 17 for lat 1.
  EXPECT_EQ(r.GetByte(0, 1), 0) << "warp 0 up: warp colour 0";
  EXPECT_EQ(r.GetByte(1, 1), 16) << "warp 1 down: the weft of lat 0";
  EXPECT_EQ(r.GetByte(1, 0), 17);
  // BA puts warp 1 in the first column, so the lowered warp and its weft point change places with
  // the raised one.
  f.WarpEdit()->setText("BA");
  f.LisageAction("ActCreateResultlayer")->trigger();
  EXPECT_EQ(r.GetByte(0, 1), 16);
  EXPECT_EQ(r.GetByte(1, 1), 0);
  // Init, the separation and the first repeat count occur once. Each composition then sends the
  // weave, the repeat and the colours before building, so the second one reuses the same view.
  EXPECT_EQ(calls, (std::vector<std::string>{"Init", "SetSeparation", "SetRepeatCount", "SetWeave", "SetRepeatCount",
                                            "SetWarpColorIndices", "SetWeftColorIndices", "BuildFabric", "SetWeave",
                                            "SetRepeatCount", "SetWarpColorIndices", "SetWeftColorIndices",
                                            "BuildFabric"}));
  EXPECT_TRUE(f.LisageAction("ActDoubleLayer")->isEnabled());
  calls.clear();
  f.LisageAction("ActDoubleLayer")->trigger();
  EXPECT_EQ(calls, (std::vector<std::string>{"SetLayerMode 1", "Render"}));
  // The mouse on the render panel goes to the object; Ctrl and Alt releases zoom.
  calls.clear();
  QWidget* panel = f.PanelRendu3D1();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(panel, &press);
  // A release with Ctrl zooms instead of ending a drag, so it must not arrive as MouseUp.
  QMouseEvent ctrl(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, {}, Qt::ControlModifier);
  QApplication::sendEvent(panel, &ctrl);
  QMouseEvent alt(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, {}, Qt::AltModifier);
  QApplication::sendEvent(panel, &alt);
  QMouseEvent plain(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, {}, {});
  QApplication::sendEvent(panel, &plain);
  EXPECT_EQ(calls, (std::vector<std::string>{"MouseDown 1 1", "ZoomIn", "ZoomOut", "MouseUp"}));
  // Closing the lisage hides the preview.
  f.LisageTb()->close();
  EXPECT_FALSE(f.CompoundWeaveTB()->isVisible());
  EXPECT_FALSE(hooks_.ActionChecked("ActShowLisage"));
}

// Prints the same grid twice, once to a device that keeps the texts and once to a PDF file,
// because the text of the PDF cannot easily be read back.
TEST_F(LisageFormTest, ThePrintedGridHoldsTheWeaveNames) {
  Cell(0, 0, 0) = jacfix::Weave(LgTwill);
  Name(0, 0, 0) = "Serge";
  Cell(2, 1, 1) = jacfix::Weave(LgSquare);
  Name(2, 1, 1) = "Carre";
  TJacquardFrom& f = Open();
  TLgTextDevice device;
  // Starts at 1 for the page already open. The callback is asked for a further page and returns
  // true to go on, so a count still at 1 means the grid fitted on one page.
  int pages = 1;
  {
    // The inner scope ends the painter before the collected texts are examined.
    QPainter p(&device);
    f.PaintLisagePrint(p, QSize(800, 1100), [&pages] {
      ++pages;
      return true;
    });
  }
  EXPECT_TRUE(device.Holds("Serge"));
  EXPECT_TRUE(device.Holds("Carre"));
  EXPECT_TRUE(device.Holds("Col 3"));
  EXPECT_TRUE(device.Holds("Ch 2"));
  EXPECT_EQ(pages, 1);
  // And to a PDF file, kept as an artefact.
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  const QString pdf = QString(WEAVE_SCREENSHOTS_DIR) + "/point-paper-lisage.pdf";
  {
    // The writer is destroyed at the end of this scope, so the file is complete before its bytes
    // are read.
    QPdfWriter writer(pdf);
    f.PrintLisage(writer);
  }
  const auto bytes = ReadFileBytes(pdf.toStdString());
  ASSERT_TRUE(bytes);
  EXPECT_GT(bytes->size(), 1000u);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
}

// A card for the area tool: colour 1 covers the left half of the design.
TEST_F(LisageFormTest, TheAreaArrowsMoveTheWeaveOverOneRegionOfTheCard) {
  // One warp and one lat leave a single cell per colour, so the card can be traced directly to the
  // weaves below.
  Doc().JacquardWarpLayers = 1;
  Doc().JacquardWeftLayers = 1;
  jacfix::Design(Doc(), 8, 4, 2);
  for (int k = 0; k < 4; ++k)
    for (int x = 0; x < 4; ++x) jacfix::SetCell(Doc(), x, k, 1);
  Cell(0, 0, 0) = jacfix::Weave({"1"});
  Cell(1, 0, 0) = jacfix::Weave({"0111"});
  // The card has to exist before the form opens, because the area tool works on the generated
  // maps.
  design_.GenerateCarton(false, true);
  ASSERT_TRUE(Doc().FinalWeaveMap && Doc().FinalWeaveMap->Allocated());
  ASSERT_TRUE(Doc().FinalDesignPreview && Doc().FinalDesignPreview->Allocated());
  TJacquardFrom& f = Open();
  ASSERT_TRUE(f.ActMoveWeave()->isEnabled());
  f.ActMoveWeave()->setChecked(true);
  // Pick 0 is the lowest row of the map, so the row is counted from the bottom. '0' again stands
  // for a raised warp.
  auto row = [this](int pick) {
    std::string s;
    const TZDataBitMap& m = *Doc().FinalWeaveMap;
    for (int x = 0; x < m.Width(); ++x) s += m.GetByte(x, m.Height() - 1 - pick) == CardWarpUp ? '0' : '1';
    return s;
  };
  const std::string before = row(0);
  // The click at end 1 falls on colour 1, which covers ends 0 to 3.
  f.ZArmure()->OnImageMouseDown(f.ZArmure(), Qt::LeftButton, {}, 1, 0, false, false);
  EXPECT_TRUE(f.Area().Holds());
  EXPECT_TRUE(f.MoveWeaveAreaPanel()->isVisible());
  EXPECT_EQ(row(0), before) << "unshifted, the area shows what the generation made";
  for (int i = 0; i < 3; ++i) f.LisageAction("ActMoveWeaveAreaLeft")->trigger();
  const std::string lefts = row(0);
  EXPECT_EQ(lefts.substr(4), before.substr(4)) << "colour 0's ends stay";
  f.LisageAction("ActMoveWeaveAreaRight")->trigger();  // back to 2 lefts
  f.LisageAction("ActMoveWeaveAreaRight")->trigger();
  f.LisageAction("ActMoveWeaveAreaRight")->trigger();
  f.LisageAction("ActMoveWeaveAreaRight")->trigger();  // one right of the start
  // Three steps left and four right end one step right of the start. On a weave 4 points wide that
  // equals three steps left, so the row must match the earlier one.
  EXPECT_EQ(row(0), lefts);
  f.ActMoveWeave()->setChecked(false);
  EXPECT_FALSE(f.MoveWeaveAreaPanel()->isVisible());
  // "Armure Fond" on colour 1 regenerates the card at once.
  int regenerations = 0;
  f.OnRegenerate = [&regenerations] { ++regenerations; };
  // With a single lat a block has 4 rows instead of 5, so colour 1's lat is at 4 + 3 = 7. RowOf
  // counts with two lats and would give 9.
  f.SetPopupCell(3, 7);  // one warp and one lat: colour 1's lat row
  Act("ActArmureFond")->trigger();
  EXPECT_EQ(regenerations, 1);
  EXPECT_EQ(Name(1, 0, 0), "Fond");
  // Two picks are compared because the white weave must cover colour 1 over the height of the
  // card, replacing the 0111 of the start.
  EXPECT_EQ(row(0).substr(0, 4), "1111");
  EXPECT_EQ(row(2).substr(0, 4), "1111");
}

}  // namespace
