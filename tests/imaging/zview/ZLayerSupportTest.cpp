/*
 * Exercises the part of a view that keeps its layers: their order and painting, the toolbar
 * buttons, the clipboard notifications and the sharing of layers with a second view. A fake view
 * owns the support object under test, and plain layers are attached to it or added directly. Layer
 * changes flow through the support to the two button bands, band 0 for layers and band 1 for the
 * active layer's commands, and on to a presenter that records them. The presenter has to be set
 * before the layers are attached where a test reads what it recorded.
 */
#include <gtest/gtest.h>

#include "../../support/EnglishTexts.h"
#include "ZViewFakes.h"
#include "imaging/zview/ZMenu.h"

namespace {

// Log has to point to a list before the layer is made active, because activation already calls
// StartClipboard and ClipboardChanged.
class TClipboardLayer : public TZGraphLayer, public IZClipboard {
public:
  std::vector<std::string>* Log = nullptr;
  bool UsesClipboard() override { return true; }
  void StartClipboard() override { Log->push_back("start"); }
  void StopClipboard() override { Log->push_back("stop"); }
  void ClipboardChanged() override { Log->push_back("changed"); }
};

// Keeps the last value reported for each property and answers with fixed sizes: buttons 23 wide
// and a bar of 46 by 30. The expected widths and positions in the tests are worked out from these
// numbers.
class TRecordingPresenter : public IZLayerToolbarPresenter {
public:
  bool Parented = false, Visible = true;
  int Width = 0, Left = 0, Top = 0, Popups = 0;
  void ToolbarParentChanged(bool p) override { Parented = p; }
  void ToolbarVisibleChanged(bool v) override { Visible = v; }
  void BandChanged(int) override {}
  void LayoutChanged(int w) override { Width = w; }
  void RepaintButton(TLayerTB&) override {}
  void BoundsChanged(int l, int t) override {
    Left = l;
    Top = t;
  }
  void PopupAtCursor(TZPopupMenu&) override { ++Popups; }
  int ButtonWidth() override { return 23; }
  int ToolbarWidth() override { return 46; }
  int ToolbarHeight() override { return 30; }
};

TEST(ZLayerSupport, PaintPassesPutNegativeZOrdersUnderAndTheActiveLayerLast) {
  // The layers are attached in the order 5, -1, 0, so a right result needs sorting. With minus
  // active, its z order no longer counts: the lower pass is empty and minus comes after five in
  // the upper one.
  struct {
    bool withActive;
    std::vector<std::string> lower, upper;
  } cases[] = {
      {true, {}, {"zero", "five", "minus"}},
      {false, {"minus"}, {"zero", "five"}},
  };
  for (auto& c : cases) {
    TFakeView view;
    TZGraphLayer five, minus, zero;
    std::vector<std::string> log;
    struct {
      TZGraphLayer* layer;
      const char* caption;
      int z;
    } layers[] = {{&five, "five", 5}, {&minus, "minus", -1}, {&zero, "zero", 0}};
    for (auto& l : layers) {
      l.layer->SetCaption(l.caption);
      l.layer->SetZOrder(l.z);
      l.layer->SetVisible(true);
      l.layer->AttachToControl(&view, true);
      LogPaints(*l.layer, log);
    }
    if (c.withActive) minus.SetActive(true);
    view.Support.PaintLayers(false);
    EXPECT_EQ(log, c.lower) << c.withActive;
    // The paint hooks hold a reference to this one list, so it is emptied between passes instead
    // of being replaced.
    log.clear();
    view.Support.PaintLayers(true);
    EXPECT_EQ(log, c.upper) << c.withActive;
    log.clear();
    view.HasCanvas = false;  // no canvas: nothing paints
    view.Support.PaintLayers(true);
    EXPECT_TRUE(log.empty());
  }
}

TEST(ZLayerSupport, ZOrderChangeResortsTheList) {
  TFakeView view;
  TZGraphLayer a, b, c;
  for (TZGraphLayer* l : {&a, &b, &c}) l->AttachToControl(&view, true);
  // Painting once beforehand gives the support a list it has already put in order; the changes
  // that follow must make it sort again.
  view.Support.PaintLayers(true);
  c.SetZOrder(-5);
  a.SetZOrder(7);
  view.Support.PaintLayers(true);
  EXPECT_EQ(view.GetLayer(0), &c);
  EXPECT_EQ(view.GetLayer(2), &a);
  // Index 3 is one past the last of three layers and gives null.
  EXPECT_EQ(view.GetLayer(3), nullptr);
}

TEST(ZLayerSupport, AddLayerIgnoresNullDuplicatesAndOtherObjects) {
  TFakeView view;
  TZGraphLayer l;
  // A component of another class: adding it must not raise the count, and removing it must not
  // disturb the layer that is there.
  TZComponent notALayer;
  view.AddLayer(nullptr);
  view.AddLayer(&notALayer);
  view.AddLayer(&l);
  view.AddLayer(&l);
  EXPECT_EQ(view.GetLayerCount(), 1);
  view.RemoveLayer(&notALayer);
  EXPECT_EQ(view.GetLayerCount(), 1);
}

TEST(ZLayerSupport, ButtonsOfLayersWithTheSameCaptionAreNumbered) {
  TFakeView view;
  TZGraphLayer a, b, c, d;
  d.SetCaption("Other");
  for (TZGraphLayer* l : {&a, &b, &d, &c}) {
    // Owner drawing is part of the default state and suppresses the number, so the bit is cleared
    // first.
    l->SetLayerState(l->LayerState() & ~LayerStateBit(lsOwnerDrawButton));
    view.AddLayer(l);
  }
  auto number = [&](TZGraphLayer& l) { return view.Support.ButtonNumber(*view.Support.LayerButton(&l)); };
  EXPECT_EQ(number(a), "");
  EXPECT_EQ(number(b), "2");
  EXPECT_EQ(number(d), "");
  // Counting goes by caption: d sits between b and c under another name and does not use up a
  // number, so c is the third and not the fourth.
  EXPECT_EQ(number(c), "3");
  c.SetLayerState(DefaultLayerState);  // owner-drawn: no number
  EXPECT_EQ(number(c), "");
}

TEST(ZLayerSupport, ClicksWalkHiddenVisibleActiveVisible) {
  TFakeView view;
  TZGraphLayer l;
  l.AttachToControl(&view, true);
  TLayerTB& b = *view.Support.LayerButton(&l);
  EXPECT_EQ(b.State, lbHidden);
  EXPECT_TRUE(b.Indeterminate);
  const int states[] = {lbVisible, lbActive, lbVisible};
  for (int expected : states) {
    b.OnClick(&b);
    EXPECT_EQ(b.State, expected);
    // Down follows the active state alone; the button of a layer that is merely visible is up.
    EXPECT_EQ(b.Down, expected == lbActive);
  }
  EXPECT_TRUE(l.Visible());
  EXPECT_FALSE(l.Active());
  // Without lsActivate a visible layer's click hides it.
  l.SetLayerState(DefaultLayerState & ~LayerStateBit(lsActivate));
  b.OnClick(&b);
  EXPECT_EQ(b.State, lbHidden);
  // A vetoed show leaves the button hidden.
  l.OnChangingVisible = [](TZComponent*, bool& change) { change = false; };
  b.OnClick(&b);
  EXPECT_EQ(b.State, lbHidden);
}

TEST(ZLayerSupport, ToolbarWidthGrowsWithTheRootOfTheButtonCount) {
  // For 3 buttons sqrt(4.8) + 1 = 3.19 gives 3 columns, for 8 sqrt(12.8) + 1 = 4.58 gives 5. Entry
  // 0 only fills the index, as the loop starts at 1.
  const int widths[] = {0, 2, 3, 3, 4, 4, 4, 4, 5, 5, 5};  // Round(sqrt(1.6 C) + 1)
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(TZLayerSupport::ToolbarWidthFor(c, 1), widths[c]) << c;
  TFakeView view;
  TRecordingPresenter p;
  view.Support.Presenter = &p;
  TZGraphLayer l;
  l.RegisterCommand("", "Run", nullptr, 0, false, false, true, true, nullptr, 0, cpBand, 0, 0);
  l.AttachToControl(&view, true);
  EXPECT_EQ(p.Width, 2 * 23);
  l.SetActive(true);  // one button on each band
  EXPECT_EQ(view.Support.Band(1).size(), 1u);
  // Each band holds one button, so the bar stays 2 columns wide. Counting both bands together
  // would give sqrt(3.2) + 1 = 2.79, thus 3 columns and 69.
  EXPECT_EQ(p.Width, 2 * 23);
}

TEST(ZLayerSupport, RemovingTheLastButtonLayerTakesTheToolbarOff) {
  TFakeView view;
  TRecordingPresenter p;
  view.Support.Presenter = &p;
  TZGraphLayer shown, hiddenFromBar;
  // Such a layer is attached like the others but counts for no button, so it cannot bring the
  // toolbar up by itself.
  hiddenFromBar.SetLayerState(DefaultLayerState | LayerStateBit(lsHideFromToolbar));
  hiddenFromBar.AttachToControl(&view, true);
  EXPECT_FALSE(p.Parented);
  shown.AttachToControl(&view, true);
  EXPECT_TRUE(p.Parented);
  EXPECT_EQ(view.Support.ButtonLayerCount(), 1);
  shown.AttachToControl(&view, false);
  EXPECT_FALSE(p.Parented);
  EXPECT_TRUE(view.Support.Band(0).empty());
}

TEST(ZLayerSupport, CommandButtonsGoWithTheActiveLayer) {
  TFakeView view;
  TZGraphLayer a, b;
  int runs = 0;
  // Adding the sender's tag shows two things at once: the handler ran, and it was handed a
  // component carrying the registered tag 12.
  a.RegisterCommand("", "Draw|Pen", [&](TZComponent* s) { runs += s->Tag; }, 1, true, true, true, true, nullptr, 12,
                    cpBoth, 0, 0);
  a.AttachToControl(&view, true);
  b.AttachToControl(&view, true);
  a.SetActive(true);
  ASSERT_EQ(view.Support.Band(1).size(), 1u);
  TLayerTB& button = *view.Support.Band(1)[0];
  EXPECT_EQ(button.State, lbCommand);
  EXPECT_TRUE(button.CheckButton);
  EXPECT_TRUE(button.Down);
  EXPECT_EQ(button.Tag, 12);
  button.OnClick(&button);
  EXPECT_EQ(runs, 12);
  // This empties the command band, so the reference to the button is not used from here on.
  b.SetActive(true);
  EXPECT_TRUE(view.Support.Band(1).empty());
  EXPECT_FALSE(view.Support.BandVisible(1));
}

TEST(ZLayerSupport, ClipboardChainFollowsTheActiveLayer) {
  TFakeView view;
  std::vector<std::string> log;
  TClipboardLayer clip;
  clip.Log = &log;
  TZGraphLayer plain;
  clip.AttachToControl(&view, true);
  plain.AttachToControl(&view, true);
  clip.SetActive(true);
  // Start comes before the first change notice, and that notice comes with activation itself,
  // without any change of the clipboard.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "changed"}));
  EXPECT_EQ(view.Joins, 1);
  plain.SetActive(true);
  EXPECT_EQ(log.back(), "stop");
  EXPECT_EQ(view.Leaves, 1);
}

TEST(ZLayerSupport, RightClickMenuOffersWhatTheStatesAllow) {
  TEnglishTexts english;
  TFakeView view;
  TRecordingPresenter p;
  view.Support.Presenter = &p;
  TZGraphLayer l;
  l.SetCaption("Marks");
  l.AttachToControl(&view, true);
  l.SetActive(true);
  view.Support.LayerButtonMouseDown(*view.Support.LayerButton(&l), mbLeft);
  EXPECT_EQ(p.Popups, 0);
  view.Support.LayerButtonMouseDown(*view.Support.LayerButton(&l), mbRight);
  EXPECT_EQ(p.Popups, 1);
  TZMenuItem& items = SharedPopup().Items;
  ASSERT_GE(items.Count(), 5);
  // For an active, visible layer the entries that take a state away are enabled and those that
  // would set it again are not.
  const char* captions[] = {"Deactivate", "Activate", "Hide", "Show"};
  const bool enabled[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items.Item(i)->Caption, captions[i]);
    EXPECT_EQ(items.Item(i)->Enabled, enabled[i]) << captions[i];
  }
  EXPECT_TRUE(items.Item(4)->IsSeparator());
  EXPECT_EQ(items.Item(5)->Caption, "Marks: Active");
  items.Item(2)->Click();  // Hide
  EXPECT_FALSE(l.Visible());
  // Hiding takes the active state along, since an active layer has to be visible.
  EXPECT_FALSE(l.Active());
}

TEST(ZLayerSupport, ToolbarStaysInsideTheWindowAndHidesInPairs) {
  TFakeView view;
  TRecordingPresenter p;
  view.Support.Presenter = &p;
  TZGraphLayer l;
  l.AttachToControl(&view, true);
  // The view is 400 by 300 and the bar 46 by 30, so 354, 270 is the furthest position. A left of
  // 390 is pulled back to 354, a top of -9 is raised to 0.
  struct {
    int left, top, x, y;
  } cases[] = {{10, 20, 10, 20}, {-5, -9, 0, 0}, {390, 290, 400 - 46, 300 - 30}};
  for (auto& c : cases) {
    view.Support.MoveToolbarTo(c.left, c.top);
    EXPECT_EQ(view.Support.ToolbarLeft(), c.x);
    EXPECT_EQ(view.Support.ToolbarTop(), c.y);
  }
  view.Support.MoveToolbarTo(30, 40);
  // Hides are counted: after two of them the first EndHide leaves the bar hidden and the second
  // shows it.
  view.Support.BeginHide();
  view.Support.BeginHide();
  EXPECT_FALSE(p.Visible);
  // Asked for while hidden, this position does not last: the bar comes back at 30, 40.
  view.Support.MoveToolbarTo(0, 0);
  view.Support.EndHide();
  EXPECT_FALSE(p.Visible);
  view.Support.EndHide();
  EXPECT_TRUE(p.Visible);
  EXPECT_EQ(p.Left, 30);
  EXPECT_EQ(p.Top, 40);
  view.Support.EndHide();  // unbalanced: ignored
  EXPECT_TRUE(p.Visible);
}

TEST(ZLayerSupport, DragCommandDependsOnTheEdge) {
  // For a width of 100, x up to 2 and x from 98 on give the two edge commands. The rows 2, 3 and
  // 97, 98 pin both limits to the unit.
  struct {
    int x, command;
  } cases[] = {{0, 0xF001}, {2, 0xF001}, {3, 0xF012}, {97, 0xF012}, {98, 0xF002}, {100, 0xF002}};
  for (auto& c : cases) EXPECT_EQ(TZLayerSupport::ToolbarDragCommand(c.x, 100), c.command) << c.x;
}

TEST(ZLayerSupport, AutoToolbarOffTakesTheBarAwayAndBackWithTheLayers) {
  TFakeView view;
  TRecordingPresenter p;
  view.Support.Presenter = &p;
  TZGraphLayer l;
  l.AttachToControl(&view, true);
  view.Support.SetAutoToolbar(false);
  EXPECT_FALSE(p.Parented);
  view.Support.SetAutoToolbar(true);
  EXPECT_TRUE(p.Parented);
  EXPECT_TRUE(p.Visible);
  // The layer stayed attached while the bar was off, so its button returns without attaching it
  // again.
  EXPECT_EQ(view.Support.Band(0).size(), 1u);
}

TEST(ZLayerSupport, LensSharesTheLayersAndTheActiveOne) {
  TFakeView master, lens;
  TZGraphLayer a, b;
  a.AttachToControl(&master, true);
  b.AttachToControl(&master, true);
  a.SetActive(true);
  master.Support.AttachLayersTo(lens.Support);
  EXPECT_EQ(lens.GetLayerCount(), 2);
  // The lens holds the same layer objects and not copies, which is why the pointers compare equal
  // and the host count of a is 2.
  EXPECT_EQ(lens.GetActiveLayer(), &a);
  EXPECT_EQ(a.GetHostCount(), 2);
  master.Support.DetachSharedLayers(lens.Support);
  EXPECT_EQ(lens.GetLayerCount(), 0);
  EXPECT_EQ(lens.GetActiveLayer(), nullptr);
  EXPECT_EQ(master.GetActiveLayer(), &a);
}

TEST(ZLayerSupport, FreedActiveLayerLeavesNoDanglingButton) {
  TFakeView view;
  {
    // The inner scope ends the layer's life before the view's, so the view must drop its pointers
    // and buttons when the layer goes.
    TZGraphLayer l;
    // The command is registered so that there can be a button on band 1 as well when the layer is
    // destroyed.
    l.RegisterCommand("", "Cut", nullptr, 0, false, false, true, true, nullptr, 0, cpBand, 0, 0);
    view.AddLayer(&l);  // added without being a host of it
    l.SetActive(true);
    view.SetActiveLayer(&l);
    EXPECT_EQ(view.GetActiveLayer(), &l);
  }
  EXPECT_EQ(view.GetLayerCount(), 0);
  EXPECT_EQ(view.GetActiveLayer(), nullptr);
  EXPECT_TRUE(view.Support.Band(0).empty());
  EXPECT_TRUE(view.Support.Band(1).empty());
}

}  // namespace
