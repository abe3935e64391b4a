/*
 * Drives the Jacquard ribbon of a main window and checks what its actions and controls do to the
 * fabric document, to their own state and to the point-paper window. The fixture attaches the
 * commands to a form and gives the ribbon a function that returns a recording window, or null
 * while a flag says the window is closed. A typical test fills the document, runs the action
 * updates, triggers an action or sets a control, then reads the document, the recorder's counters
 * and the scripted messages and questions. A test that changes the document by hand must run the
 * updates before it reads enabled states. One test puts the real window behind the same interface,
 * and another checks the tile drawing without a form.
 */
#include "jacquard/ui/JacquardRibbonCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <filesystem>

#include "../JacquardFixture.h"
#include "../../support/MainWindowFixture.h"
#include "dobby/DesignCommands.h"
#include "dobby/TechDobbyCommands.h"
#include "dobby/TechDobbyF.h"
#include "dobby/TechSection.h"
#include "document/MainWindowHooks.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/JacquardF.h"
#include "jacquard/ui/WeaveLibraryCommands.h"
#include "jacquard/ui/PointPaperWindow.h"
#include "jacquard/ui/WeaveTileList.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "frame/ui/FineTrackBar.h"
#include "frame/ui/MainActions.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"
#include "frame/ui/RibbonGroup.h"
#include "frame/ui/WhisperSplitter.h"

namespace {

// A point-paper window that records what the commands ask of it: three
// panels side by side, the outer two collapsible.
struct TRecordingPointPaper : IPointPaperWindow, IFabricObserver {
  // Host is held by value and is the Qt parent of the splitter and of both fold controls, so its
  // destructor deletes them. The raw pointers below own nothing.
  QWidget Host;
  QSplitter* Splitter;
  QWidget *Left, *Middle, *Right;
  TWhisperSplitter* Lisage;
  TWhisperSplitter* FinalWeave;
  // The tests set these counters back to zero just before the step they measure, because setup
  // steps may already have raised them.
  int GridBuilds = 0, Layouts = 0, WeftDraws = 0;
  bool FailGrid = false;

  // The panels get real sizes (150 + 300 + 150 fills the 600 pixels) and the host is shown before
  // the two fold controls are made, so there is a laid-out width to fold away and to restore.
  TRecordingPointPaper() {
    Splitter = new QSplitter(Qt::Horizontal, &Host);
    Left = new QWidget;
    Middle = new QWidget;
    Right = new QWidget;
    for (QWidget* w : {Left, Middle, Right}) Splitter->addWidget(w);
    Host.resize(600, 200);
    Splitter->resize(600, 200);
    Splitter->setSizes({150, 300, 150});
    Host.show();
    Lisage = new TWhisperSplitter(Splitter, Left, &Host);
    FinalWeave = new TWhisperSplitter(Splitter, Right, &Host);
  }
  QWidget* DesignPanel() const override { return Middle; }
  TWhisperSplitter* LisageSplitter() const override { return Lisage; }
  TWhisperSplitter* FinalWeaveSplitter() const override { return FinalWeave; }
  // The call is counted before the refusal is thrown, so a failed build still shows in GridBuilds.
  void BuildLisageGrid() override {
    ++GridBuilds;
    if (FailGrid) throw ERefusedValue("The lisage grid could not be built");
  }
  void LayoutViews() override { ++Layouts; }
  void DrawWeftPatternView() override { ++WeftDraws; }
};

// Joins the main window of the base fixture to the recording point-paper window. The recorder is
// both what the ribbon asks for and an observer of the data module, so it has to be attached and
// detached together with the window.
class JacquardRibbon : public WindowFixture {
protected:
  JacquardRibbon() : WindowFixture({"jacribbon", 3, false}) {}
  void Prepare() override { dm.NewJacquardFabric(); }
  // The Jacquard commands are attached before JacquardRibbonOf is asked for the ribbon object, and
  // only then can its window function be replaced.
  void Attach() override {
    AttachTechDobbyCommands(*form, dm);
    AttachJacquardCommands(*form, dm);
    ribbon_ = JacquardRibbonOf(*form);
    // The flag is read at each call, not when the function is installed, so a test closes or
    // reopens the window by setting windowOpen_ alone.
    ribbon_->PointPaperWindow = [this]() -> IPointPaperWindow* { return windowOpen_ ? &window_ : nullptr; };
    dm.AttachObserver(&window_);
    form->resize(1400, 900);
  }
  // The observer is detached before the base class tears down. The recorder is a member of this
  // derived class and is destroyed before the base's data module, which would otherwise keep a
  // dangling pointer.
  void TearDown() override {
    dm.DetachObserver(&window_);
    WindowFixture::TearDown();
  }
  // Uses EXPECT because an ASSERT cannot return from a function with a result. A wrong name is
  // therefore reported with its text first, and the null pointer then reaches the caller.
  QAction* Act(const char* name) {
    QAction* a = form->Actions().Find(name);
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  // The cast yields null both for an unknown name and for a control of another type, so a failure
  // here can mean either.
  template <class T>
  T* Control(const char* name) {
    auto* c = qobject_cast<T*>(form->Ribbon()->Control(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Runs the update handlers at once instead of waiting for the application to become idle, which
  // makes the states below predictable.
  void Updates() { form->Actions().RunUpdates(); }
  QToolButton* KindButton() { return Control<QToolButton>("ActDamasseBtn"); }
  // isHidden tells whether the group itself was put away. isVisible would also be false when a
  // parent, such as another ribbon page, is not on show.
  bool GroupShown(const char* name) { return !form->Ribbon()->Group(name)->isHidden(); }
  TFabricDocument& Doc() { return dm.Doc(); }

  TJacquardRibbon* ribbon_ = nullptr;
  TRecordingPointPaper window_;
  bool windowOpen_ = true;
};

// A refused kind must leave three things alone: the document's kind, the checked action and the
// default action of the kind button. Kind 1 is chosen first so that a fall back to the starting
// kind would be noticed.
TEST_F(JacquardRibbon, RefusedKindsKeepTheCurrentKindOnTheButton) {
  jacfix::Design(Doc(), 6, 4, 3);
  Updates();
  QMenu* menu = KindButton()->menu();
  ASSERT_NE(menu, nullptr);
  Act("ActComplexe")->trigger();
  EXPECT_EQ(Doc().JacquardFabricKind, 1);
  EXPECT_EQ(KindButton()->defaultAction(), Act("ActComplexe"));
  const struct {
    const char* action;
    const char* message;
  } refusals[] = {{"Actphoto", "This is not a True-colors picture !"},
                  {"ActColorshade", "This is not a color shaded picture !"}};
  for (const auto& r : refusals) {
    // Cleared on each pass so that the comparison below demands exactly one message, the one of
    // this refusal.
    ui.Messages.clear();
    Act(r.action)->trigger();
    EXPECT_EQ(ui.Messages, std::vector<std::string>{r.message});
    EXPECT_EQ(Doc().JacquardFabricKind, 1);
    EXPECT_TRUE(Act("ActComplexe")->isChecked()) << r.action;
    EXPECT_FALSE(Act(r.action)->isChecked());
    EXPECT_EQ(KindButton()->defaultAction(), Act("ActComplexe")) << r.action;
  }
  EXPECT_EQ(KindButton()->menu(), menu) << "the kinds stay in the button's menu";
}

// Starts from four warps and four lats, so that the drop to one and one is a real change in the
// document and in both spin boxes.
TEST_F(JacquardRibbon, ShadedKindSetsBothLayerCountsToOneAndShowsTheShadingBar) {
  jacfix::Design(Doc(), 6, 4, 3);
  Control<QSpinBox>("nbChaineEdit")->setValue(4);
  Control<QSpinBox>("nbTrameEdit")->setValue(4);
  ASSERT_EQ(Doc().JacquardWarpLayers, 4);
  ASSERT_EQ(Doc().JacquardWeftLayers, 4);
  Act("ActLisagetoolbar")->trigger();
  EXPECT_TRUE(GroupShown("ConvJacToolbar2"));
  EXPECT_FALSE(GroupShown("MECToolbar3"));
  EXPECT_FALSE(GroupShown("ConvJacToolbar4")) << "damask has no shading";
  // The two earlier spin edits have already rebuilt the grid, so the count restarts here.
  window_.GridBuilds = 0;
  Act("ActShaded")->trigger();
  EXPECT_EQ(Doc().JacquardFabricKind, 2);
  EXPECT_EQ(Doc().JacquardWarpLayers, 1);
  EXPECT_EQ(Doc().JacquardWeftLayers, 1);
  EXPECT_EQ(Control<QSpinBox>("nbChaineEdit")->value(), 1);
  EXPECT_EQ(Control<QSpinBox>("nbTrameEdit")->value(), 1);
  // Both spin boxes move from 4 to 1 and each change rebuilds the grid once, which makes two.
  EXPECT_EQ(window_.GridBuilds, 2);
  EXPECT_EQ(KindButton()->defaultAction(), Act("ActShaded"));
  EXPECT_TRUE(GroupShown("ConvJacToolbar4"));
  // The drawing tools put the shading bar away with the other lisage tools, and keep it away.
  Act("ActMECToolbar")->trigger();
  Updates();
  EXPECT_FALSE(GroupShown("ConvJacToolbar4"));
  EXPECT_TRUE(GroupShown("MECToolbar3"));
  // Back on the lisage tools but with a kind that has no shading: the shading bar depends on the
  // tool set and on the kind together, so it stays hidden.
  Act("ActLisagetoolbar")->trigger();
  Act("ActComplexe")->trigger();
  Updates();
  EXPECT_FALSE(GroupShown("ConvJacToolbar4"));
}

// Follows one edit through its possible ends: stored and rebuilt, stored without a window, and
// stored although the rebuild fails. In each case the document keeps the new value.
TEST_F(JacquardRibbon, LayerSpinEditsStoreTheirValueAndRebuildTheGridOnce) {
  jacfix::Design(Doc(), 6, 4, 3);
  auto* warps = Control<QSpinBox>("nbChaineEdit");
  auto* lats = Control<QSpinBox>("nbTrameEdit");
  EXPECT_EQ(warps->minimum(), 1);
  EXPECT_EQ(warps->maximum(), 16);
  window_.GridBuilds = 0;
  warps->setValue(3);
  EXPECT_EQ(Doc().JacquardWarpLayers, 3);
  EXPECT_EQ(window_.GridBuilds, 1);
  lats->setValue(5);
  EXPECT_EQ(Doc().JacquardWeftLayers, 5);
  EXPECT_EQ(window_.GridBuilds, 2);
  // Without the window the value is stored and nothing is said.
  windowOpen_ = false;
  ui.Messages.clear();
  // The count stays at the 2 reached above, which shows that the closed window was not called.
  warps->setValue(2);
  EXPECT_EQ(Doc().JacquardWarpLayers, 2);
  EXPECT_EQ(window_.GridBuilds, 2);
  EXPECT_TRUE(ui.Messages.empty());
  // Any other failure reaches the message box.
  windowOpen_ = true;
  window_.FailGrid = true;
  // The value is stored before the rebuild throws, so the document holds 7 even though the
  // refusal's text ends up in the message box.
  lats->setValue(7);
  EXPECT_EQ(Doc().JacquardWeftLayers, 7);
  EXPECT_EQ(ui.Messages, std::vector<std::string>{"The lisage grid could not be built"});
  // A lisage read shows its counts without rebuilding anything.
  window_.FailGrid = false;
  window_.GridBuilds = 0;
  Doc().JacquardWarpLayers = 4;
  // The box has to move from 2 to 4 here. The zero count afterwards shows that setting it from a
  // notification does not run the same path as a user's edit.
  dm.NotifyObservers([](IFabricObserver& o) { o.ShowJacquardKind(0, 4, 7); });
  EXPECT_EQ(warps->value(), 4);
  EXPECT_EQ(window_.GridBuilds, 0);
}

// The two outer panels fold through their splitters, while the middle one is simply hidden and
// shown. The actions must follow both ways of folding, by command and by handle.
TEST_F(JacquardRibbon, PanelActionsFoldAndUnfoldThePointPaperSidePanels) {
  Updates();
  for (auto name : {"ActShowMEC", "ActShowLisage", "Actshowfinalweave"}) {
    EXPECT_TRUE(Act(name)->isEnabled()) << name;
    EXPECT_TRUE(Act(name)->isChecked()) << name;
  }
  // Kept so that unfolding can be checked to restore the same width, not merely some width.
  const int open = window_.Lisage->PanelSize();
  Act("ActShowLisage")->trigger();
  EXPECT_TRUE(window_.Lisage->Folded());
  EXPECT_FALSE(window_.FinalWeave->Folded());
  Updates();
  EXPECT_FALSE(Act("ActShowLisage")->isChecked());
  Act("ActShowLisage")->trigger();
  EXPECT_FALSE(window_.Lisage->Folded());
  EXPECT_EQ(window_.Lisage->PanelSize(), open);
  Act("Actshowfinalweave")->trigger();
  EXPECT_TRUE(window_.FinalWeave->Folded());
  Act("Actshowfinalweave")->trigger();
  EXPECT_FALSE(window_.FinalWeave->Folded());
  // A fold by the handle shows in the action at the next update.
  window_.FinalWeave->Collapse();
  Updates();
  EXPECT_FALSE(Act("Actshowfinalweave")->isChecked());
  Act("ActShowMEC")->trigger();
  EXPECT_TRUE(window_.Middle->isHidden());
  Act("ActShowMEC")->trigger();
  EXPECT_FALSE(window_.Middle->isHidden());
  // With no window there is nothing to fold, so the next update has to disable the three actions.
  windowOpen_ = false;
  Updates();
  for (auto name : {"ActShowMEC", "ActShowLisage", "Actshowfinalweave"}) EXPECT_FALSE(Act(name)->isEnabled()) << name;
}

// Repeats the folding with the real window instead of the recorder, to show that its interface
// returns the very panels and splitters it displays.
TEST_F(JacquardRibbon, RealWindowFoldsItsOwnPanelsThroughTheInterface) {
  jacfix::Design(Doc(), 6, 4, 3);
  TJacquardFrom paper(dm, JacquardDesignOf(*form));
  paper.resize(1000, 600);
  paper.show();
  // Lets the pending show and layout events run, so that the panels have their sizes before they
  // are folded.
  QApplication::processEvents();
  IPointPaperWindow* w = PointPaperWindowOf(&paper);
  ASSERT_NE(w, nullptr);
  // A null widget gives a null interface, so callers can pass on a window pointer without testing
  // it first.
  EXPECT_EQ(PointPaperWindowOf(nullptr), nullptr);
  EXPECT_EQ(w->DesignPanel(), paper.PanelMiddle());
  EXPECT_EQ(w->LisageSplitter(), paper.LeftSplitter());
  EXPECT_EQ(w->FinalWeaveSplitter(), paper.RightSplitter());
  ASSERT_NE(w->LisageSplitter(), nullptr);
  ASSERT_NE(w->FinalWeaveSplitter(), nullptr);
  // The function now returns a pointer into the local window, which is why it is swapped back at
  // the end of the test.
  ribbon_->PointPaperWindow = [w] { return w; };
  Updates();
  Act("ActShowLisage")->trigger();
  EXPECT_TRUE(paper.LeftSplitter()->Folded());
  EXPECT_FALSE(paper.RightSplitter()->Folded());
  Act("Actshowfinalweave")->trigger();
  EXPECT_TRUE(paper.RightSplitter()->Folded());
  Updates();
  EXPECT_FALSE(Act("ActShowLisage")->isChecked());
  EXPECT_FALSE(Act("Actshowfinalweave")->isChecked());
  Act("ActShowLisage")->trigger();
  EXPECT_FALSE(paper.LeftSplitter()->Folded());
  Act("ActShowMEC")->trigger();
  EXPECT_TRUE(paper.PanelMiddle()->isHidden());
  Act("ActShowMEC")->trigger();
  EXPECT_FALSE(paper.PanelMiddle()->isHidden());
  w->BuildLisageGrid();
  w->LayoutViews();
  // The local window dies when the test returns, and the ribbon would otherwise keep a function
  // that hands out a dangling pointer.
  ribbon_->PointPaperWindow = [this]() -> IPointPaperWindow* { return windowOpen_ ? &window_ : nullptr; };
}

// Checks the command in three situations: window closed, question answered with Yes, and too many
// colours for the action to be offered.
TEST_F(JacquardRibbon, AutomaticLattageNeedsTheWindowAndRedrawsTheWeftPattern) {
  // 3 colours; every line uses colours 0 and 2.
  jacfix::Design(Doc(), 6, 4, 3);
  for (int x = 0; x < 6; ++x)
    for (int k = 0; k < 4; ++k) jacfix::SetCell(Doc(), x, k, x % 2 ? 2 : 0);
  Doc().WarpColourUsageMap = jacfix::Map8(6, 3, 4, 3);
  Doc().WeftColourUsageMap = jacfix::Map8(3, 4, 4, 3);
  // The weft map is indexed by colour and line: on each of the 4 lines colour 2 gets the value 0
  // and colour 0 gets the value 2.
  for (int y = 0; y < 4; ++y) {
    Doc().WeftColourUsageMap->SetByte(2, y, 0);
    Doc().WeftColourUsageMap->SetByte(0, y, 2);
  }
  Updates();
  ASSERT_TRUE(Act("ActLattageAuto")->isEnabled());
  windowOpen_ = false;
  // No update runs after the window was closed, so the command itself has to notice the null
  // window. It must do so before asking anything.
  Act("ActLattageAuto")->trigger();
  EXPECT_TRUE(ui.Questions.empty());
  windowOpen_ = true;
  ui.Answers = {TAnswer::Yes};
  window_.WeftDraws = 0;
  Act("ActLattageAuto")->trigger();
  ASSERT_EQ(ui.Questions.size(), 1u);
  // The strip's first line holds 200 and 202, which matches 200 plus the colour index for the two
  // colours in use, 0 and 2.
  EXPECT_EQ(Doc().DesignPickStrip->GetByte(0, 0), 200);
  EXPECT_EQ(Doc().DesignPickStrip->GetByte(1, 0), 202);
  EXPECT_EQ(Doc().JacquardWeftLayers, 3);
  EXPECT_EQ(window_.WeftDraws, 1);
  // With 3 colours the action was enabled. With 11 the update must switch it off.
  Doc().DesignColourCount = 11;
  Updates();
  EXPECT_FALSE(Act("ActLattageAuto")->isEnabled());
}

// The conversion replaces the technical section's form, so the test follows the form's lifetime as
// well as the document.
TEST_F(JacquardRibbon, ConversionReopensTheTechnicalSectionAndUndoGivesTheFabricBack) {
  Updates();
  EXPECT_FALSE(Act("ActDobby2Jac")->isEnabled());
  ASSERT_TRUE(Act("ActJacq2Dobby")->isEnabled());
  ShowTechDobbyForm(*form, dm);
  // A QPointer turns null when its object is deleted, so it can tell the old form from a new one
  // later on.
  QPointer<TTechDobbyForm> before = TechDobbyForm.data();
  ASSERT_TRUE(before);
  ui.Answers = {TAnswer::No};
  Act("ActJacq2Dobby")->trigger();
  EXPECT_TRUE(Doc().JacquardMode);
  EXPECT_EQ(TechDobbyForm.data(), before.data());
  ui.Answers = {TAnswer::Yes};
  Act("ActJacq2Dobby")->trigger();
  EXPECT_FALSE(Doc().JacquardMode);
  // The starting weave {{0,1},{1,0}} has two different threads, and the conversion reports two
  // frames.
  EXPECT_EQ(ui.Messages.back(), "2 cadres générés ");
  // Objects given to deleteLater wait for this event, so it is delivered by hand to finish the old
  // form before its pointer is read.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(TechDobbyForm);
  EXPECT_FALSE(before) << "the old section is gone";
  Updates();
  EXPECT_TRUE(Act("ActDobby2Jac")->isEnabled());
  EXPECT_FALSE(Act("ActJacq2Dobby")->isEnabled());
  Updates();
  Act("ActUndo")->trigger();
  EXPECT_TRUE(Doc().JacquardMode);
  // Undo must bring back the whole fabric, so the shaft count and the weave are checked besides
  // the mode.
  EXPECT_EQ(Doc().ShaftCount, 0);
  EXPECT_EQ(Doc().WeaveMatrix, (TMatrix{{0, 1}, {1, 0}}));
}

// The bars are first pushed to their maximum, so that reaching zero can only come from the right
// click.
TEST_F(JacquardRibbon, CharacteristicsTrackBarsGoBackToZeroOnARightClick) {
  auto* hue = Control<TFineTrackBar>("HTB");
  auto* moire = Control<TFineTrackBar>("MoirrageTB");
  EXPECT_EQ(moire->Position(), 92);
  for (auto name : {"HTB", "STB", "LTB", "CTB", "BTB"}) {
    auto* bar = Control<TFineTrackBar>(name);
    bar->SetPosition(bar->Maximum());
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton, {});
    // The press goes to the inner slider, the widget that lies under the mouse when a user clicks
    // the bar.
    QApplication::sendEvent(bar->Slider(), &right);
    EXPECT_EQ(bar->Position(), 0) << name;
  }
  hue->SetPosition(40);
  QMouseEvent left(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(hue, &left);
  EXPECT_EQ(hue->Position(), 40);
}

// The delegates are called directly and paint into an image, so no popup has to open. The labels
// count from 1 while the rows count from 0: row 15 reads 16.
TEST_F(JacquardRibbon, CodeBoxesDrawTheirTextAndSwatchWhileTheirWindowIsOpen) {
  auto* heights = Control<QComboBox>("MECHauteurCB");
  auto* densities = Control<QComboBox>("DensiteCB");
  ASSERT_EQ(heights->count(), 16);
  EXPECT_EQ(heights->itemText(0), "Hauteur 1");
  EXPECT_EQ(Control<QComboBox>("MECDensiteCB")->itemText(15), QString::fromUtf8("Densité 16"));
  EXPECT_EQ(Control<QComboBox>("MECLisiereCB")->itemText(4), "Lisiere 5");
  ASSERT_EQ(densities->count(), 16);
  // Serves only as the source of the palette that the swatches are compared with.
  TTechSection section(dm);
  // The image starts out magenta, so a pixel that is still magenta afterwards was not touched by
  // the delegate.
  auto draw = [](QComboBox* box, int row) {
    QImage img(120, 16, QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    QStyleOptionViewItem option;
    option.rect = img.rect();
    option.palette = box->palette();
    box->itemDelegate()->paint(&p, option, box->model()->index(row, 0));
    return img;
  };
  // Entry 100 + index of the drawing palette, inside the swatch at the right.
  for (int row : {1, 3, 13}) {
    const QImage img = draw(heights, row);
    // Pixel 112 of 120 lies inside the swatch. Row 3, for example, must show palette entry 103.
    EXPECT_EQ(img.pixel(120 - 8, 7), section.DrawingPalette32[std::size_t(100 + row)]) << row;
    EXPECT_NE(img.pixel(60, 2), QColor(Qt::magenta).rgba()) << "the item's ground is filled";
  }
  windowOpen_ = false;
  EXPECT_EQ(draw(heights, 1).pixel(120 - 8, 7), QColor(Qt::magenta).rgba()) << "nothing while the window is closed";
  // The density box depends on the technical section and not on the point-paper window, so it
  // stays blank until that form is opened below.
  EXPECT_EQ(draw(densities, 1).pixel(120 - 8, 7), QColor(Qt::magenta).rgba()) << "no technical section";
  ShowTechDobbyForm(*form, dm);
  EXPECT_EQ(draw(densities, 3).pixel(120 - 8, 7), section.DrawingPalette32[103]);
}

// Walks through the life of the towel layer: refused with one warp, refused without a window, made
// on the first click and then kept when the mode is switched off and on.
TEST_F(JacquardRibbon, TowelModeNeedsTwoWarpsAndTheWindowAndKeepsItsLayer) {
  jacfix::Design(Doc(), 6, 4, 3);
  // A fixed seed makes the generated layer the same on each run, so a byte of it can be checked.
  ribbon_->TowelSeed = [] { return 7u; };
  // A file set towel mode on a fabric of one warp: the update clears it.
  Doc().TowelMode = true;
  Doc().JacquardWarpLayers = 1;
  // This update does more than refresh states: it also writes to the document, clearing a towel
  // mode that a single warp cannot have.
  Updates();
  EXPECT_FALSE(Act("ActModeEponge")->isEnabled());
  EXPECT_FALSE(Doc().TowelMode);
  EXPECT_FALSE(Act("ActInitTowelMode")->isEnabled());
  Control<QSpinBox>("nbChaineEdit")->setValue(2);
  Updates();
  ASSERT_TRUE(Act("ActModeEponge")->isEnabled());
  // Without the window the click changes nothing.
  windowOpen_ = false;
  Act("ActModeEponge")->trigger();
  EXPECT_FALSE(Doc().TowelMode);
  EXPECT_FALSE(Act("ActModeEponge")->isChecked());
  EXPECT_FALSE(Doc().TowelLayerImage);
  // The first click makes the layer without asking and lays the views out.
  windowOpen_ = true;
  window_.Layouts = 0;
  Act("ActModeEponge")->trigger();
  EXPECT_TRUE(Doc().TowelMode);
  ASSERT_TRUE(Doc().TowelLayerImage);
  EXPECT_TRUE(ui.Questions.empty());
  EXPECT_EQ(window_.Layouts, 1);
  EXPECT_EQ(Doc().TowelLayerImage->GetByte(1, 3), 230);
  // The pointer is kept, not the contents, so the later comparisons prove that the same layer
  // survives and not an equal new one.
  const auto layer = Doc().TowelLayerImage;
  // A later initialisation asks first; No keeps the layer.
  Updates();
  ASSERT_TRUE(Act("ActInitTowelMode")->isEnabled());
  ui.Answers = {TAnswer::No};
  Act("ActInitTowelMode")->trigger();
  ASSERT_EQ(ui.Questions.size(), 1u);
  EXPECT_EQ(ui.Questions[0].text, LangText("IDS_191"));
  EXPECT_EQ(Doc().TowelLayerImage, layer);
  // Off and on again keeps it.
  Act("ActModeEponge")->trigger();
  EXPECT_FALSE(Doc().TowelMode);
  Updates();
  EXPECT_FALSE(Act("ActInitTowelMode")->isEnabled());
  EXPECT_FALSE(Act("ActHauteurBoucle")->isEnabled());
  Act("ActModeEponge")->trigger();
  EXPECT_TRUE(Doc().TowelMode);
  EXPECT_EQ(Doc().TowelLayerImage, layer);
  // Still the one question from the refused initialisation: switching the mode back on did not ask
  // again.
  EXPECT_EQ(ui.Questions.size(), 1u);
}

// Refresh is enabled even without a window and then does nothing, while inverting is disabled as
// long as there is no layer.
TEST_F(JacquardRibbon, RefreshLaysTheWindowOutAndInvertSwapsTheTowelZonesBackAndForth) {
  jacfix::Design(Doc(), 6, 4, 3);
  Doc().JacquardWarpLayers = 2;
  windowOpen_ = false;
  Updates();
  // Without a towel layer there is nothing to invert; without the window nothing to refresh.
  EXPECT_FALSE(Act("ActinverserGalon")->isEnabled());
  ASSERT_TRUE(Act("ActRefreshMEC")->isEnabled());
  Act("ActRefreshMEC")->trigger();
  EXPECT_EQ(window_.Layouts, 0);
  windowOpen_ = true;
  Act("ActRefreshMEC")->trigger();
  EXPECT_EQ(window_.Layouts, 1);

  ribbon_->TowelSeed = [] { return 7u; };
  Act("ActModeEponge")->trigger();
  ASSERT_TRUE(Doc().TowelLayerImage);
  TZDataBitMap& layer = *Doc().TowelLayerImage;
  ASSERT_GE(layer.Height(), 3);
  // Each line's first byte marks its zone: 255, 254, or any other mark.
  layer.SetByte(0, 0, 255);
  layer.SetByte(0, 1, 254);
  layer.SetByte(0, 2, 17);
  Updates();
  ASSERT_TRUE(Act("ActinverserGalon")->isEnabled());
  window_.WeftDraws = 0;
  Act("ActinverserGalon")->trigger();
  EXPECT_EQ(layer.GetByte(0, 0), 254);
  EXPECT_EQ(layer.GetByte(0, 1), 255);
  EXPECT_EQ(layer.GetByte(0, 2), 255);
  EXPECT_EQ(layer.GetByte(1, 0), 230) << "only the zone marks change";
  EXPECT_EQ(window_.WeftDraws, 1);
  Act("ActinverserGalon")->trigger();
  EXPECT_EQ(layer.GetByte(0, 0), 255);
  EXPECT_EQ(layer.GetByte(0, 1), 254);
  // The mark 17 went to 255 on the first click and goes to 254 on the second, so two clicks
  // restore 255 and 254 but not other marks.
  EXPECT_EQ(layer.GetByte(0, 2), 254);
  // The window closed: the marks stay.
  windowOpen_ = false;
  Act("ActinverserGalon")->trigger();
  EXPECT_EQ(layer.GetByte(0, 0), 255);
}

// These actions keep their place on the ribbon, so they must be visible and disabled rather than
// hidden.
TEST_F(JacquardRibbon, SpecialWeaveOpenersStayVisibleAndDisabledUntilTheirForms) {
  AttachDesignCommands(*form);
  Updates();
  for (auto name : {"ActTowelWizard", "ActHauteurBoucle", "ActBlanket", "ActPiquageClavier", "ActClassique",
                    "ActEncantrage", "ActCustomRegulator", "ActMelangeur", "ActControler", "ActLattageWizard",
                    "ActLattageClavier", "ActCustomLattage", "ActStatLattage", "ActStat", "ActDepavage"}) {
    EXPECT_TRUE(Act(name)->isVisible()) << name;
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  }
  // The keyboard entry of the design page follows the main one.
  ASSERT_TRUE(Act("ActKeybd")->isEnabled());
  EXPECT_TRUE(Act("ActClavier")->isEnabled());
  EXPECT_EQ(Act("ActClavier")->shortcut(), QKeySequence("Ctrl+K"));
  // Disabled by hand to show that the second keyboard entry copies the state of the first at the
  // next update.
  Act("ActKeybd")->setEnabled(false);
  Updates();
  EXPECT_FALSE(Act("ActClavier")->isEnabled());
}

TEST_F(JacquardRibbon, TheWeaveLibrarysZoomReachesItsTiles) {
  AttachWeaveLibraryCommands(*form, dm);
  auto* zoom = form->findChild<QSpinBox*>("SpinEdit1");
  auto* tiles = form->findChild<TWeaveTileList*>("PanelWeaveTiles");
  ASSERT_TRUE(zoom && tiles);
  EXPECT_EQ(zoom->minimum(), 1);
  EXPECT_EQ(zoom->maximum(), 10);
  // Zero is a state the spin box cannot produce, as its minimum is 1.
  EXPECT_EQ(tiles->Zoom(), 0) << "whole weaves until the zoom is set";
  zoom->setValue(4);
  EXPECT_EQ(tiles->Zoom(), 4);
}

// Uses a weave of one black and one white point. At zoom 3 a tile 12 pixels wide shows black at 0
// to 2, white at 3 to 5, and then the same again.
TEST(WeaveTiles, AZoomedTileRepeatsTheWeaveWithEachPointZoomPixelsWide) {
  QImage weave(2, 1, QImage::Format_Grayscale8);
  weave.setPixel(0, 0, qRgb(0, 0, 0));
  weave.setPixel(1, 0, qRgb(255, 255, 255));
  const QImage tile = WeaveTileIcon(weave, QSize(12, 4), 3).toImage();
  ASSERT_EQ(tile.size(), QSize(12, 4));
  for (int x = 0; x < 12; ++x) EXPECT_EQ(qGray(tile.pixel(x, 3)), x / 3 % 2 ? 255 : 0) << x;
  const QImage fitted = WeaveTileIcon(weave, QSize(12, 4), 0).toImage();
  // With zoom 0 the weave is fitted to the tile, so pixel 7 falls in the right half, the white
  // point. The repeated tile would be black there, since 7 / 3 = 2 is even.
  EXPECT_EQ(qGray(fitted.pixel(7, 1)), 255);
  EXPECT_TRUE(WeaveTileIcon(QImage(), QSize(12, 4), 3).isNull());
}

// Saves one picture of the ribbon for each tool set. The shaded kind is chosen first so that the
// lisage picture includes the shading bar.
TEST_F(JacquardRibbon, TheJacquardPageWithItsTwoToolBarSets) {
  jacfix::Design(Doc(), 6, 4, 3);
  form->resize(2200, 900);
  form->Ribbon()->SetActivePage("MECPage");
  Control<QComboBox>("MECLisiereCB")->setCurrentIndex(3);
  Act("ActShaded")->trigger();
  Updates();
  ForceDirectories(WEAVE_SCREENSHOTS_DIR);
  const std::string base = std::string(WEAVE_SCREENSHOTS_DIR) + "/ribbon-jacquard-";
  // The lisage set comes last on purpose: the check after the loop needs it to be the active one.
  for (auto set : {"ActMECToolbar", "ActLisagetoolbar"}) {
    Act(set)->trigger();
    Updates();
    // Layout requests can post further ones, so several rounds run before the ribbon is grabbed.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const std::string name = base + (std::string(set) == "ActMECToolbar" ? "drawing" : "lisage") + ".png";
    EXPECT_TRUE(form->Ribbon()->grab().save(QString::fromStdString(name)));
  }
  EXPECT_TRUE(GroupShown("ConvJacToolbar4"));
}

}  // namespace
